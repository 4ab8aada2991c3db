#pragma once

#include <cstdio>

// The streams of one run of orvanta-cli, whether the run put anything on
// `out` itself (the size, the help, the version), and whether a failure of
// `out` has been said already.
struct CliStreams {
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  bool wroteOut = false;
  bool outputFailed = false;
};

// The whole of orvanta-cli: parse, plan, print the size, create and write.
// Returns the exit status; a failed write or close ends the process. With
// "-" as the file, the file goes to `out`'s descriptor, which the run then
// closes; everything else it says goes to `err`.
int RunCli(int argc, const char* const* argv, CliStreams& streams, bool errIsTerminal);

// Flushes and closes `out`, the process's standard output, as the last step
// of the program, where the run put something on it: a failure is said on
// `err` (unless said already) and turns a status of 0 into 1. A run that
// put nothing there (a file written through a name) has nothing on it to
// confirm, and its status stands; "-" is closed, and judged, by the writer.
int CloseStandardOutput(CliStreams& streams, int status);
