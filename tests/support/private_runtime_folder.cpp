// Qt wants a runtime folder; without XDG_RUNTIME_DIR it makes one of a fixed
// name in the temporary folder and leaves it there. A test program without
// one gets a fresh folder of its own for as long as it runs (a death test's
// child inherits its parent's).
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder() {
    if (const char* set = ::getenv("XDG_RUNTIME_DIR"); set && *set) return;
    const char* tmp = ::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/orvanta-runtime-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;  // Qt then falls back on its own
    path_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~PrivateRuntimeFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
};

const PrivateRuntimeFolder runtimeFolder;

}  // namespace
