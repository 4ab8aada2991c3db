#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "cli/cli_run.h"
#include "engine/output/signal_cleanup.h"

int main(int argc, char** argv) {
  // A standard stream the parent closed is held by /dev/null opened for
  // reading: no file the run opens can take its number (and receive
  // messages meant for a terminal), and writing to it still fails.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (held >= 0 && held != fd) ::close(held);
  }
  // A file-size limit is a write error to report (EFBIG), not a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader that goes away ends the program the way it ends any writer in a
  // pipeline, quietly, even when the parent left the signal ignored or blocked.
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  if (!RemoveTemporaryOnSignals()) std::fprintf(stderr, "orvanta-cli: %s\n", SignalCleanupWarning);
  CliStreams streams{stdout, stderr};
  const int status = RunCli(argc, argv, streams, ::isatty(STDERR_FILENO) != 0);
  return CloseStandardOutput(streams, status);
}
