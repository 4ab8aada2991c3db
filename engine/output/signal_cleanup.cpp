#include "engine/output/signal_cleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What the handler reads: atomics only, since it may run on any thread.
// The name's bytes are written before the pointer is stored and stay
// unchanged until it is cleared.
std::atomic<int> CleanupFolder{-1};
std::atomic<const char*> CleanupName{nullptr};
std::atomic<bool> Delivered{false};
std::atomic<pid_t> WriterThread{0};

bool EndsTheProcess(int sig) {
  switch (sig) {
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGILL: case SIGTRAP: case SIGABRT: case SIGBUS:
    case SIGFPE: case SIGUSR1: case SIGSEGV: case SIGUSR2: case SIGPIPE: case SIGALRM: case SIGTERM:
    case SIGSTKFLT: case SIGXCPU: case SIGXFSZ: case SIGVTALRM: case SIGPROF: case SIGIO: case SIGPWR:
    case SIGSYS:
      return true;
    default:
      return sig >= SIGRTMIN && sig <= SIGRTMAX;
  }
}

void CleanupSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int sig = 1; sig < NSIG; ++sig)
    if (EndsTheProcess(sig)) sigaddset(&set, sig);
}

// A fault of the thread itself: returning would only repeat it.
bool Synchronous(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP || sig == SIGSYS;
}

// A signal whose default action writes a core: a crash, abort() or a
// request for a core, which is honoured even once the file is delivered.
bool MakesCore(int sig) {
  return Synchronous(sig) || sig == SIGQUIT || sig == SIGABRT || sig == SIGXCPU || sig == SIGXFSZ;
}

// Async-signal-safe. Sent to the process and taken by another thread, the
// signal is passed on to the writer, which takes it as soon as its
// temporary's name is settled. The writer (or a thread that faulted, or any
// thread when the writer is gone) removes the temporary, restores the
// default action and raises the signal again; it stays blocked until the
// handler returns and then ends the process as if never caught. In a
// run's last step, with the new file under the name, a signal that makes
// no core ends the process with 0 instead.
void RemoveTemporaryAndDie(int sig) {
  const int saved = errno;
  const pid_t writer = WriterThread.load();
  if (writer != 0 && !Synchronous(sig) && static_cast<pid_t>(::syscall(SYS_gettid)) != writer &&
      ::syscall(SYS_tgkill, ::getpid(), writer, sig) == 0) {
    errno = saved;
    return;
  }
  if (!MakesCore(sig) && Delivered.load()) ::_exit(0);
  if (const char* name = CleanupName.load(); name != nullptr) ::unlinkat(CleanupFolder.load(), name, 0);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
  errno = saved;
}

}  // namespace

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t held;
  CleanupSignals(held);
  held_ = ::pthread_sigmask(SIG_BLOCK, &held, &kept_) == 0;
}

CleanupSignalsHeld::~CleanupSignalsHeld() {
  if (held_) ::pthread_sigmask(SIG_SETMASK, &kept_, nullptr);
}

void PublishTemporary(int folder, const char* name) {
  CleanupFolder.store(folder);
  CleanupName.store(name);
}

void ForgetTemporary() { CleanupName.store(nullptr); }

void MarkDelivered(bool delivered) { Delivered.store(delivered); }

bool RemoveTemporaryOnSignals() {
  WriterThread.store(static_cast<pid_t>(::syscall(SYS_gettid)));
  sigset_t all;
  CleanupSignals(all);
  bool installed = true;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!EndsTheProcess(sig)) continue;
    struct sigaction kept {};
    if (::sigaction(sig, nullptr, &kept) != 0) {
      installed = false;
      continue;
    }
    // A signal the parent left ignored stays ignored, and a handler that is
    // already there (a sanitizer's) stays.
    if ((kept.sa_flags & SA_SIGINFO) != 0 || kept.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    action.sa_mask = all;
    action.sa_flags = SA_RESTART;
    if (::sigaction(sig, &action, nullptr) != 0) installed = false;
  }
  return installed;
}
