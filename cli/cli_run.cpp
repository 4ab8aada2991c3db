#include "cli/cli_run.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "cli/cli_options.h"
#include "cli/progress_text.h"
#include "cli/shown_text.h"
#include "engine/output/fatal_io_error.h"
#include "engine/output/signal_cleanup.h"
#include "engine/tone_plan.h"
#include "engine/output/tone_writer.h"

namespace {

std::FILE* ProgressStream = nullptr;
// The run's file, for the runtime-error text: where the previous file was
// left aside, the text names it.
const OutputFile* ReportedFile = nullptr;
const char* ReportedName = nullptr;

void ShowProgress(ToneState& state, void*) {
  char text[48];
  FormatProgress(state.SamplesDone, state.SamplesTotal, text, sizeof text);
  std::fputs(text, ProgressStream);
  std::fflush(ProgressStream);
}

// Where the previous file was left under another name, says which.
void SayWherePreviousIs(std::FILE* to, const char* prefix = "orvanta-cli: ") {
  if (ReportedFile == nullptr || ReportedFile->Pending.Aside[0] == '\0') return;
  std::fprintf(to, "%s%s: ", prefix, QuotedName(ReportedName).c_str());
  std::fprintf(to, PreviousLeftText, QuotedName(ReportedFile->Pending.Aside).c_str());
  std::fputc('\n', to);
}

void Report(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  SayWherePreviousIs(stderr);
}

// Starts the runtime-error text on a line of its own after the bar.
void ReportAfterProgress(const char* text) {
  std::fprintf(ProgressStream, "\n%s\n", text);
  SayWherePreviousIs(ProgressStream);
}

// A tone above half the sample rate is written as asked, but what is heard
// is its image folded back below that; say which.
void WarnOfAliasing(const ToneSettings& tone, std::FILE* err) {
  const std::int16_t asked[] = {tone.Left, tone.Right};
  const int channels = tone.Channels == 1 || tone.Right == tone.Left ? 1 : 2;
  for (int i = 0; i < channels; ++i) {
    const auto hz = static_cast<std::uint32_t>(asked[i]);
    if (2 * hz <= tone.Rate) continue;
    std::fprintf(err, "orvanta-cli: warning: %u Hz at %u samples/s sounds as %u Hz\n", static_cast<unsigned>(hz),
                 static_cast<unsigned>(tone.Rate), static_cast<unsigned>(HeardFrequency(hz, tone.Rate)));
  }
}

// What went to `out` must have reached it: a full disk or a closed stream
// is a failure, as for any Unix tool, said once however often it is
// checked. Returns the status to end with.
// `earlier` is the errno of a write that failed before (a text longer than
// the stream's buffer is written out while it is put).
int OutputStatus(CliStreams& s, int status, int earlier = 0) {
  errno = 0;
  if (!s.outputFailed && earlier == 0 && std::fflush(s.out) == 0 && !std::ferror(s.out)) return status;
  if (!s.outputFailed) {
    const int reason = earlier != 0 ? earlier : errno != 0 ? errno : EIO;
    std::fprintf(s.err, "orvanta-cli: standard output: %s\n", std::strerror(reason));
    s.outputFailed = true;
  }
  return status == 0 ? FailureExitCode : status;
}

// One run's record: it holds the block buffers, too big for a small stack.
struct RunState {
  ToneFile tone;
  std::uint8_t staging[15 * 2 * BlockSamples];
};

}  // namespace

int CloseStandardOutput(CliStreams& s, int status) {
  std::FILE* out = s.out;
  std::FILE* err = s.err;
  if (!s.wroteOut) return status;
  status = OutputStatus(s, status);
  if (s.outputFailed) return status;
  // Some errors (a network file system's) show only when it is closed.
  if (::close(fileno(out)) != 0 && errno != EBADF) {
    std::fprintf(err, "orvanta-cli: standard output: %s\n", std::strerror(errno));
    if (status == 0) status = FailureExitCode;
  }
  return status;
}

int RunCli(int argc, const char* const* argv, CliStreams& streams, bool errIsTerminal) {
  std::FILE* out = streams.out;
  std::FILE* err = streams.err;
  CliOptions options;
  std::string help, complaint;
  const int parsed = ParseCliOptions(argc, argv, options, help, complaint);
  if (parsed >= 0) {
    errno = 0;
    streams.wroteOut = !help.empty();
    const int failed = std::fputs(help.c_str(), out) == EOF ? (errno != 0 ? errno : EIO) : 0;
    std::fputs(ShownControls(complaint).c_str(), err);
    return OutputStatus(streams, parsed, failed);
  }

  const auto run = std::make_unique<RunState>();
  ToneFile& state = run->tone;
  Apply(options.Tone, state);
  WarnOfAliasing(options.Tone, err);

  const std::uint32_t size = PlanToneFile(state);
  if (options.SizeOnly) {
    streams.wroteOut = true;
    std::fprintf(out, "%u\n", static_cast<unsigned>(size));
    return OutputStatus(streams, 0);
  }
  const bool toOut = options.File == "-";
  if (toOut && ::isatty(fileno(out))) {
    std::fputs("orvanta-cli: standard output is a terminal; redirect it to a file or a pipe, or give a file name\n",
               err);
    return UsageExitCode;
  }
  if (!options.Quiet) {
    char question[64];
    FormatSizeQuestion(size, question, sizeof(question));
    std::fprintf(err, "%s\n", question);
  }
  std::fflush(err);

  if (toOut) {
    // A closed standard output (held open for reading by main) cannot take
    // the file: the same failure as for the size or the help.
    const int flags = ::fcntl(fileno(out), F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      std::fprintf(err, "orvanta-cli: standard output: %s\n", std::strerror(flags < 0 ? errno : EBADF));
      return FailureExitCode;
    }
    std::fflush(out);
    BindOutputDescriptor(state.OutFile, fileno(out));
  } else {
    BindOutput(state.OutFile, options.File.c_str());
  }
  CreateOutput(state.OutFile, 1);
  if (IoResult() != 0) {
    if (toOut && IoSystemError() == EPERM) {
      // O_APPEND could not be cleared: the header would go first and claim
      // the whole file before it is there.
      std::fputs("orvanta-cli: standard output: an append-only file cannot take a header written last; "
                 "nothing was written\n",
                 err);
    } else {
      std::fprintf(err, "%s %s: %s\n", OpenFailureText, QuotedName(options.File).c_str(),
                   std::strerror(IoSystemError()));
    }
    return FailureExitCode;
  }
  if (const char* why =
          state.OutFile.Pending.Way == WriteWay::InPlace ? InPlaceReasonText(state.OutFile.Pending.Why) : nullptr) {
    std::fprintf(err, "orvanta-cli: warning: %s ", QuotedName(options.File).c_str());
    std::fprintf(err, InPlaceWarning, why);
    std::fputc('\n', err);
  }

  const bool progress = errIsTerminal && !options.Quiet;
  ReportedFile = &state.OutFile;
  ReportedName = options.File.c_str();
  // Once the file is written nothing is left but to end: from then on a
  // signal ends the program with the status the run has earned (0).
  if (progress) {
    ProgressStream = err;
    SetFatalIoReporter(ReportAfterProgress);
    WriteToneFile(state, ShowProgress, nullptr);
    MarkDelivered(true);
    std::fputc('\n', err);
  } else {
    // Without a display nothing needs each block: fewer, larger writes.
    SetFatalIoReporter(Report);
    WriteToneFileGathered(state, run->staging, sizeof run->staging);
    MarkDelivered(true);
  }
  SetFatalIoReporter(nullptr);
  SayWherePreviousIs(err, "orvanta-cli: warning: ");
  ReportedFile = nullptr;
  return 0;
}
