#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "cli/cli_run.h"

int main(int argc, char** argv) {
  // A file-size limit is a write error to report (EFBIG), not a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader that goes away ends the program the way it ends any writer in a
  // pipeline, quietly, even when the parent left the signal ignored or blocked.
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  return RunCli(argc, argv, stdout, stderr, ::isatty(STDERR_FILENO) != 0);
}
