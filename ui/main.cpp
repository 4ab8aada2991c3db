#include <csignal>
#include <cstdio>

#include "engine/output/signal_cleanup.h"
#include "resources/program_resources.h"
#include "ui/tone_app.h"

int main(int argc, char** argv) {
  // The program takes no command line: only the program name reaches the
  // framework.
  static char fallbackName[] = "orvanta";
  static int argCount = 1;
  static char* args[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
  // A file-size limit is a write error for the runtime-error box, not a
  // silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  // Interrupted, terminated or logged out in the middle of a run: the
  // temporary goes and the previous file stays.
  if (!RemoveTemporaryOnSignals()) std::fprintf(stderr, "orvanta: %s\n", SignalCleanupWarning);
  RegisterProgramResources();
  static ToneApp app(argCount, args);
  // A window that could not be created ends the program with Run's status.
  return app.Run();
}
