#include "cli/cli_run.h"

#include <cstring>
#include <string>

#include "cli/cli_options.h"
#include "cli/progress_text.h"
#include "engine/fatal_io_error.h"
#include "engine/tone_plan.h"
#include "engine/tone_writer.h"
#include "engine/windows_1252.h"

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

}  // namespace

int RunCli(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal) {
  CliOptions options;
  std::string help, complaint;
  const int parsed = ParseCliOptions(argc, argv, options, help, complaint);
  if (parsed >= 0) {
    std::fputs(help.c_str(), out);
    std::fputs(complaint.c_str(), err);
    return parsed;
  }

  // Static: the record holds the block buffers, too big for a small stack.
  static ToneState state;
  state = ToneState{};
  state.Header.Channels = options.Channels;
  state.Header.BitsPerSample = options.Bits;
  state.Header.SampleRate = options.Rate;
  state.LengthSecs = Real::FromInt(options.LengthTenths) / Real::FromInt(10);
  state.LeftFreq = options.LeftFreq;
  state.RightFreq = options.RightFreq;
  state.SquareWave = options.Square;
  // Checked when parsed: the name fits the buffer in the ANSI character set.
  if (!Utf8ToWindows1252(options.File.c_str(), state.FileName, sizeof state.FileName)) {
    std::fprintf(err, "orvanta-cli: the file name cannot be held: %s\n", options.File.c_str());
    return 2;
  }

  const std::uint32_t size = PlanToneFile(state);
  std::fprintf(out, "The SIZE of the .wav file will be %u bytes.\n", static_cast<unsigned>(size));
  std::fflush(out);
  if (options.SizeOnly) return 0;

  if (!OpenToneFile(state)) {
    std::fprintf(err, "Unable to open .wav file. %s: %s\n", options.File.c_str(), std::strerror(IoSystemError()));
    return 1;
  }

  const bool progress = errIsTerminal && !options.Quiet;
  if (progress) {
    ProgressStream = err;
    SetFatalIoReporter(ReportAfterProgress);
  }
  if (progress) {
    WriteToneFile(state, ShowProgress, nullptr);
  } else {
    // Without a display nothing needs each block: fewer, larger writes.
    static std::uint8_t staging[15 * 2 * BlockSamples];
    WriteToneFileGathered(state, staging, sizeof staging);
  }
  if (progress) {
    std::fputc('\n', err);
    SetFatalIoReporter(nullptr);
  }
  return 0;
}
