// The manual pages as `cmake --install` puts them: gzipped, where man looks,
// and rendered by man without a warning.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Reads the command's standard output to its end before pclose, so a long page cannot stall the
// child on a full pipe. Error output arrives only where cmd redirects it. If popen fails, the text
// is empty and status keeps the caller's value; a command ended by a signal gives -1.
std::string Capture(const std::string& cmd, int& status) {
  std::string text;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return text;
  for (int c; (c = std::fgetc(p)) != EOF;) text += static_cast<char>(c);
  const int raw = ::pclose(p);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

TEST(ManualPages, InstalledGzippedAndRenderCleanly) {
  const ScratchFolder scratch;
  const fs::path prefix = scratch / "install";
  // The install rules of the pages' own folder, as `cmake --install` runs them.
  const std::string install = std::string("'") + CMAKE_COMMAND + "' -DCMAKE_INSTALL_PREFIX='" + prefix.string() +
                              "' -P '" + MAN_INSTALL_SCRIPT + "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);

  const struct {
    const char* page;
    // Both rows fill all six slots; a shorter row would leave null pointers for the search below.
    const char* shows[6];
  } cases[] = {
      {"orvanta-cli.1.gz",
       {"orvanta-cli - write a pure test tone", "--size-only", "-m,--mode", "(default 22050)", "Exit status",
        "orvanta-cli " ORVANTA_VERSION}},
      {"orvanta.1.gz",
       {"orvanta - write a pure test tone", "Make File", "EXIT STATUS", "Runtime error 101", "orvanta-cli(1)",
        "Orvanta " ORVANTA_VERSION}},
  };
  for (const auto& c : cases) {
    const fs::path page = prefix / MAN_DIR / "man1" / c.page;
    ASSERT_TRUE(fs::exists(page)) << page;
    // Starts at -1 so that a failed popen, whose text is also empty, does not pass for a quiet
    // gzip.
    int status = -1;
    EXPECT_EQ(Capture("gzip -t '" + page.string() + "' 2>&1", status), "");
    EXPECT_EQ(status, 0);
    // Redirection order matters: stderr takes over the pipe first, then stdout goes to /dev/null,
    // leaving only the warnings.
    const std::string warnings =
        Capture("MANWIDTH=80 man --warnings -l '" + page.string() + "' 2>&1 >/dev/null", status);
    EXPECT_EQ(warnings, "") << c.page;
    // The wide setting keeps line wrapping from splitting the phrases searched for.
    const std::string text = Capture("MANWIDTH=200 man -l '" + page.string() + "' 2>/dev/null", status);
    EXPECT_EQ(status, 0);
    for (const char* shown : c.shows) EXPECT_NE(text.find(shown), std::string::npos) << c.page << ": " << shown;
  }
}

}  // namespace
