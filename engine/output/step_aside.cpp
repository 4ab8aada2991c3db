#include "engine/output/step_aside.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "engine/output/file_system_probes.h"

namespace {

constexpr int Attempts = 100;  // free aside names tried, and names that vanish meanwhile

// The previous file under `aside` goes; when it cannot, its name is kept
// in `out.Left` for the caller to report.
void RemoveAside(int folder, const char* aside, SteppedAside& out) {
  if (::unlinkat(folder, aside, 0) != 0) std::memcpy(out.Left, aside, sizeof out.Left);
}

}  // namespace

SteppedAside RenameSteppingAside(int folder, const char* temporary, const char* target) {
  SteppedAside out;
  out.Err = EEXIST;
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    char suffix[SuffixLetters + 1];
    RandomSuffix(suffix);
    char aside[MaxTemporaryBytes + 1];
    if (!TemporaryNameOf(target, suffix, NameLimit(folder), aside, TemporaryKind::Previous)) {
      out.Err = ENAMETOOLONG;
      return out;
    }
    if (::renameat(folder, target, folder, aside) != 0) {
      out.Err = errno;
      if (out.Err == EEXIST) continue;  // the aside name is taken: another one
      if (out.Err != ENOENT) return out;
      // The name went meanwhile: it may now be taken directly.
      out.Err = ::renameat(folder, temporary, folder, target) == 0 ? 0 : errno;
      if (out.Err != EEXIST) return out;
      continue;
    }
    if (::renameat(folder, temporary, folder, target) == 0) {
      out.Err = 0;
      RemoveAside(folder, aside, out);
      return out;
    }
    out.Err = errno;
    if (::renameat(folder, aside, folder, target) == 0) return out;  // the previous file is back
    if (errno == EEXIST) {
      // Another program's file took the name while it was absent: it
      // replaced the previous file, as it would have replaced the new one.
      out.Err = 0;
      out.Superseded = true;
      RemoveAside(folder, aside, out);
      return out;
    }
    std::memcpy(out.Left, aside, sizeof out.Left);
    return out;
  }
  return out;
}
