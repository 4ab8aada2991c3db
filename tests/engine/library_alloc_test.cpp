// A whole run allocates nothing, counting the allocations made inside the
// shared libraries too: this binary defines malloc, calloc, realloc and
// free itself, so every caller in the process, GMP and MPFR included,
// reaches these and they hand on to the C library's own allocator.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cstddef>
#include <string>

#include "engine/output/file_service.h"
#include "engine/output/tone_writer.h"
#include "engine/tone_plan.h"
#include "engine/tone_settings.h"
#include "tests/engine/exact_settings.h"
#include "tests/engine/file_name.h"
#include "tests/support/scratch_folder.h"

namespace {
bool Counting = false;
int Allocations = 0;
void Note() {
  if (Counting) ++Allocations;
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* malloc(std::size_t n) noexcept {
  Note();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t m) noexcept {
  Note();
  return __libc_calloc(n, m);
}
void* realloc(void* p, std::size_t n) noexcept {
  Note();
  return __libc_realloc(p, n);
}
void free(void* p) noexcept { __libc_free(p); }
}

namespace {

// GMP's default allocation, called inside the libraries, is seen.
TEST(NoLibraryAllocation, CountingSeesTheLibrariesAllocations) {
  mpfr_t x;
  Allocations = 0;
  Counting = true;
  mpfr_init2(x, 4096);
  Counting = false;
  mpfr_clear(x);
  EXPECT_GE(Allocations, 1);
}

// Every table setting, some of which take the rare exact sine many times.
TEST(NoLibraryAllocation, WholeRunsOfTheTableAllocateNothing) {
  const ScratchFolder scratch;
  const std::string path = (scratch / "table.wav").string();
  for (const ToneSettings& s : TableSettings()) {
    static ToneFile state;
    state = ToneFile{};
    Apply(s, state);
    SetFileName(state, path.c_str());
    Allocations = 0;
    Counting = true;
    PlanToneFile(state);
    const bool open = OpenToneFile(state);
    if (open) WriteToneFile(state, [](ToneState&, void*) {}, nullptr);
    Counting = false;
    ASSERT_TRUE(open);
    EXPECT_EQ(Allocations, 0) << s.Channels << " channels, " << s.Bits << " bits, " << s.Rate << " Hz, "
                              << s.Tenths << " tenths, " << s.Left << "/" << s.Right << " Hz"
                              << (s.Square ? ", square" : ", sine");
  }
}

}  // namespace
