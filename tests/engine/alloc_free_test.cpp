// A whole run allocates nothing: operator new is replaced in this binary and
// malloc, calloc and realloc are wrapped at link time, all counting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <sys/xattr.h>

#include "engine/tone_plan.h"
#include "engine/output/file_service.h"
#include "engine/output/tone_writer.h"
#include "engine/tone_settings.h"
#include "tests/engine/file_name.h"
#include "tests/support/io_faults.h"
#include "tests/support/scratch_folder.h"

namespace {
// Limits the count to the stretch under test, leaving out set-up and gtest's own allocations.
bool Counting = false;
int Allocations = 0;
void Note() {
  if (Counting) ++Allocations;
}
}  // namespace

extern "C" {
// With the linker's wrap option, calls to malloc land in __wrap_malloc, and __real_malloc names
// the allocator itself; calling malloc inside a wrapper would recurse.
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void* __wrap_malloc(std::size_t n) {
  Note();
  return __real_malloc(n);
}
void* __wrap_calloc(std::size_t n, std::size_t m) {
  Note();
  return __real_calloc(n, m);
}
void* __wrap_realloc(void* p, std::size_t n) {
  Note();
  return __real_realloc(p, n);
}
}

void* operator new(std::size_t n) {
  Note();
  // This malloc is wrapped too, so one new can count twice; only zero is an exact result. A size
  // of 0 becomes 1 because malloc(0) may return null, which would throw here.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// Memory from the replaced new comes from malloc, so every form of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Shows that the hooks are live; without it, a count of zero in the next test could mean that
// nothing was hooked.
TEST(NoAllocation, CountingSeesAnAllocation) {
  Counting = true;
  Allocations = 0;
  // A hundred characters outgrow the string's inline buffer, so both the object and its text need
  // the heap.
  auto* s = new std::string(100, 'x');
  void* m = std::malloc(10);
  Counting = false;
  std::free(m);
  delete s;
  EXPECT_GE(Allocations, 2);
}

// New files and replaced ones (with an attribute to carry over), through
// unnamed and named temporaries alike.
TEST(NoAllocation, PlanOpenAndWriteAllocateNothing) {
  const ScratchFolder scratch;
  const std::string path = (scratch / "alloc.wav").string();
  for (const bool named : {false, true}) {
    for (const ToneSettings& s : {ToneSettings{}, ToneSettings{1, 8, 11025, 37, 10000, 0, true},
                                  ToneSettings{2, 16, 44100, 100, 440, 1000}}) {
      static ToneFile state;
      // The static object outlives each run, so it is reset before the next settings go in.
      state = ToneFile{};
      Apply(s, state);
      SetFileName(state, path.c_str());
      // True from the second run on, since the runs share one path and leave the file there.
      const bool existed = std::filesystem::exists(path);
      if (existed) ::setxattr(path.c_str(), "user.kept", "yes", 3, 0);
      IoFaults seam;
      seam.NoUnnamedTemporaries = named;
      ArmIoFaults(seam);
      int progressCalls = 0;
      Allocations = 0;
      Counting = true;
      PlanToneFile(state);
      const bool open = OpenToneFile(state);
      if (open) WriteToneFile(state, [](ToneState&, void* n) { ++*static_cast<int*>(n); }, &progressCalls);
      // Counting stops before any assertion, as gtest may allocate while reporting.
      Counting = false;
      DisarmIoFaults();
      ASSERT_TRUE(open);
      // Shows that the writer really ran, so the zero below covers writing as well.
      EXPECT_GT(progressCalls, 0);
      EXPECT_EQ(Allocations, 0) << (named ? "named" : "unnamed") << (existed ? ", replacing" : ", new");
    }
  }
}

}  // namespace
