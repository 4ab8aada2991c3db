// Clean-up on fatal signals: the temporary being written is removed by
// any signal whose default action ends the process, which then ends by
// that same signal, as if never caught (with a core where the signal makes
// one). Only in a run's last step, once the name holds the new file, does
// such a signal end the process with status 0 instead, since the run has
// done its job; a signal that makes a core (SIGQUIT, SIGABRT, a fault)
// always ends it by the signal.
#pragma once

#include <signal.h>

// Every signal whose default action ends the process, and whose action is
// still the default, gets the clean-up handler. Called on the thread that
// writes, before any other thread starts; false if the system refused.
bool RemoveTemporaryOnSignals();
// What the programs say when it returns false, after their own name.
inline constexpr char SignalCleanupWarning[] = "warning: a signal may leave a named temporary behind";

// Holds back the clean-up signals in this thread while in scope, so that
// the handler never sees a temporary half published or half forgotten.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t kept_{};
  bool held_ = false;
};

// The temporary `name` in the folder `folder` is what a signal removes;
// `name` stays unchanged until Forget. Call with the signals held.
void PublishTemporary(int folder, const char* name);
void ForgetTemporary();
// Whether the run is in its last step with the new file complete under
// the name: while it is, a clean-up signal that makes no core ends the
// process with status 0. The file service sets it once the file is
// complete and clears it when the close returns; a caller whose process
// ends with the run may set it again for its own last step.
void MarkDelivered(bool delivered);
