#pragma once

#include <cstdio>

// The whole of orvanta-cli: parse, plan, print the size, create and write.
// Returns the exit status; a failed write or close ends the process. With
// "-" as the file, the file goes to `out`'s descriptor, which the run then
// closes; everything else it says goes to `err`.
int RunCli(int argc, const char* const* argv, std::FILE* out, std::FILE* err, bool errIsTerminal);
