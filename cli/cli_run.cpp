#include "cli/cli_run.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "cli/cli_options.h"
#include "cli/progress_text.h"
#include "cli/shown_text.h"
#include "engine/output/fatal_io_error.h"
#include "engine/tone_plan.h"
#include "engine/output/tone_writer.h"

namespace {

std::FILE* ProgressStream = nullptr;

void ShowProgress(ToneState& state, void*) {
  char text[48];
  FormatProgress(state.SamplesDone, state.SamplesTotal, text, sizeof text);
  std::fputs(text, ProgressStream);
  std::fflush(ProgressStream);
}

// Starts the runtime-error text on a line of its own after the bar.
void ReportAfterProgress(const char* text) { std::fprintf(ProgressStream, "\n%s\n", text); }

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
// is a failure, as for any Unix tool. Returns the status to end with.
bool OutputFailed = false;  // said once, however often it is checked

int OutputStatus(std::FILE* out, std::FILE* err, int status) {
  errno = 0;
  if (!OutputFailed && std::fflush(out) == 0 && !std::ferror(out)) return status;
  if (!OutputFailed) {
    const int reason = errno != 0 ? errno : EIO;
    std::fprintf(err, "orvanta-cli: standard output: %s\n", std::strerror(reason));
    OutputFailed = true;
  }
  return status == 0 ? 1 : status;
}

}  // namespace

int CloseStandardOutput(std::FILE* out, std::FILE* err, int status) {
  status = OutputStatus(out, err, status);
  if (OutputFailed) return status;
  // Some errors (a network file system's) show only when it is closed. A
  // stream the run handed on as "-" is closed already.
  if (::close(fileno(out)) != 0 && errno != EBADF) {
    std::fprintf(err, "orvanta-cli: standard output: %s\n", std::strerror(errno));
    if (status == 0) status = 1;
  }
  return status;
}

int RunCli(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal) {
  CliOptions options;
  std::string help, complaint;
  const int parsed = ParseCliOptions(argc, argv, options, help, complaint);
  if (parsed >= 0) {
    std::fputs(help.c_str(), out);
    std::fputs(ShownControls(complaint).c_str(), err);
    return OutputStatus(out, err, parsed);
  }

  // Static: the record holds the block buffers, too big for a small stack.
  static ToneFile state;
  state = ToneFile{};
  Apply(options.Tone, state);
  WarnOfAliasing(options.Tone, err);

  const std::uint32_t size = PlanToneFile(state);
  if (options.SizeOnly) {
    std::fprintf(out, "%u\n", static_cast<unsigned>(size));
    return OutputStatus(out, err, 0);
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
      return 1;
    }
    std::fflush(out);
    BindOutputDescriptor(state.OutFile, fileno(out));
  } else {
    BindOutput(state.OutFile, options.File.c_str());
  }
  CreateOutput(state.OutFile, 1);
  if (IoResult() != 0) {
    std::fprintf(err, "%s %s: %s\n", OpenFailureText, QuotedName(options.File).c_str(),
                 std::strerror(IoSystemError()));
    return 1;
  }

  const bool progress = errIsTerminal && !options.Quiet;
  if (progress) {
    ProgressStream = err;
    SetFatalIoReporter(ReportAfterProgress);
    WriteToneFile(state, ShowProgress, nullptr);
    std::fputc('\n', err);
    SetFatalIoReporter(nullptr);
  } else {
    // Without a display nothing needs each block: fewer, larger writes.
    static std::uint8_t staging[15 * 2 * BlockSamples];
    WriteToneFileGathered(state, staging, sizeof staging);
  }
  return 0;
}
