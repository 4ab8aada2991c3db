// Each progress update of a file run, watched from outside the window: the
// test program's calls to the engine's WriteToneFile pass through this
// library (the linker's --wrap, in tests/ui/CMakeLists.txt), which hands
// every progress notification the caller gave to the watcher in force.
#pragma once

#include <functional>

class ProgressWatch {
 public:
  // Stands in for each notification while it lives; it is given the
  // notification as update, to run once.
  using Watcher = std::function<void(const std::function<void()>& update)>;
  explicit ProgressWatch(Watcher watcher);
  ~ProgressWatch();
  ProgressWatch(const ProgressWatch&) = delete;
  ProgressWatch& operator=(const ProgressWatch&) = delete;
};
