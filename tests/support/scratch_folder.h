// A folder of one test's own: made with mkdtemp under $TMPDIR (or /tmp),
// removed with everything in it when the test ends, passed or failed.
//
// A death test's child runs the test body again in a new process; it takes
// over its parent's folder when the parent has named it in the environment
// (ScratchFolder::ShareWithChildren before EXPECT_EXIT), and then leaves the
// removal to the parent.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class ScratchFolder {
 public:
  static constexpr const char* kInheritedVariable = "ORVANTA_TEST_SCRATCH";

  explicit ScratchFolder(const std::string& prefix = "orvanta-test-") {
    if (const char* inherited = ::getenv(kInheritedVariable); inherited && *inherited) {
      path_ = inherited;
      owned_ = false;
      return;
    }
    const char* tmp = ::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    if (!owned_) return;
    Unshare();
    // Tests take rights away from folders; give them back so that nothing
    // stays behind.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Names the folder for the children of death tests started from now on.
  void ShareWithChildren() const { ::setenv(kInheritedVariable, path_.c_str(), 1); }
  static void Unshare() { ::unsetenv(kInheritedVariable); }

 private:
  std::filesystem::path path_;
  bool owned_ = true;
};

// Makes a folder the working folder for as long as it lives, then returns
// to the one before. Names relative to it stay short whatever $TMPDIR is.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// A test fixture that gives each test its own ScratchFolder and works in it:
// a relative name is a name in the scratch folder.
class InScratchFolder : public testing::Test {
 protected:
  ScratchFolder Scratch;
  WorkingFolder Here{Scratch.Path()};
};
