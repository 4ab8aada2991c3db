#pragma once

#include <cstdio>

// The whole of orvanta-cli: parse, plan, print the size, create and write.
// Returns the exit status; a failed write or close ends the process. With
// "-" as the file, the file goes to `out`'s descriptor, which the run then
// closes; everything else it says goes to `err`.
int RunCli(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal);

// Flushes and closes `out`, the process's standard output, as the last step
// of the program: a failure is said on `err` and turns a status of 0 into 1.
int CloseStandardOutput(std::FILE* out, std::FILE* err, int status);
