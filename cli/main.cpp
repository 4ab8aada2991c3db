#include <cstdio>
#include <unistd.h>

#include "cli/cli_run.h"

int main(int argc, char** argv) { return RunCli(argc, argv, stdout, stderr, ::isatty(STDERR_FILENO) != 0); }
