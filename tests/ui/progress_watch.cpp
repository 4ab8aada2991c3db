#include "tests/ui/progress_watch.h"

#include <utility>

#include "engine/output/tone_writer.h"

// WriteToneFile(ToneFile&, ProgressNotification, void*) by its name for
// the linker; a changed signature leaves __real_ undefined, and the link
// fails rather than watch nothing.
extern "C" {
void __real__Z13WriteToneFileR8ToneFilePFvR9ToneStatePvES3_(ToneFile& state, ProgressNotification notify,
                                                            void* context);
void __wrap__Z13WriteToneFileR8ToneFilePFvR9ToneStatePvES3_(ToneFile& state, ProgressNotification notify,
                                                            void* context);
}

namespace {

ProgressWatch::Watcher& Current() {
  static ProgressWatch::Watcher watcher;
  return watcher;
}

// The caller's notification, handed to the watcher.
struct Watched {
  ProgressNotification notify;
  void* context;
};

void Notify(ToneState& state, void* watched) {
  const Watched& caller = *static_cast<const Watched*>(watched);
  Current()([&] { caller.notify(state, caller.context); });
}

}  // namespace

ProgressWatch::ProgressWatch(Watcher watcher) { Current() = std::move(watcher); }
ProgressWatch::~ProgressWatch() { Current() = nullptr; }

void __wrap__Z13WriteToneFileR8ToneFilePFvR9ToneStatePvES3_(ToneFile& state, ProgressNotification notify,
                                                            void* context) {
  if (!Current() || notify == nullptr) {
    __real__Z13WriteToneFileR8ToneFilePFvR9ToneStatePvES3_(state, notify, context);
    return;
  }
  Watched caller{notify, context};
  __real__Z13WriteToneFileR8ToneFilePFvR9ToneStatePvES3_(state, Notify, &caller);
}
