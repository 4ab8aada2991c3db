// A test program that starts the toolkit meets none of the desktop it was
// started from: before anything reads the environment it is built anew from
// the few variables the test run itself gives, so that a caller's display,
// compositor, session and accessibility buses, input method, platform theme,
// style, configuration folders and locale never reach the tests. On top come
// a home and a runtime folder of the program's own (removed when it ends),
// the C locale, and no session bus: libdbus would otherwise start one on the
// side through dbus-launch, a daemon that outlives the test.
//
// A death test's child inherits its parent's environment and folders, and
// leaves their removal to the parent.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// Set once the environment is built; a death test's child finds it set.
constexpr const char* kBuiltVariable = "ORVANTA_TEST_OWN_ENVIRONMENT";

// What the test run gives: where programs and libraries are found, the
// temporary folder, the sanitizers' and GoogleTest's settings, the project's
// own variables, and the platform that ctest sets for each test.
// An X display is kept only for the X11 platform, which a test's command
// runs with a server of its own (xvfb-run).
bool Kept(std::string_view name, bool x11) {
  for (const std::string_view exact : {"PATH", "LD_LIBRARY_PATH", "TMPDIR", "QT_QPA_PLATFORM"}) {
    if (name == exact) return true;
  }
  for (const std::string_view prefix : {"ORVANTA_", "GTEST_", "ASAN_", "LSAN_", "UBSAN_"}) {
    if (name.starts_with(prefix)) return true;
  }
  return x11 && (name == "DISPLAY" || name == "XAUTHORITY");
}

class OwnEnvironment {
 public:
  OwnEnvironment() {
    if (const char* built = ::getenv(kBuiltVariable); built && *built) return;
    const char* platform = ::getenv("QT_QPA_PLATFORM");
    const bool x11 = platform && std::string_view(platform).starts_with("xcb");
    std::vector<std::pair<std::string, std::string>> kept;
    for (char** entry = environ; entry && *entry; ++entry) {
      const std::string_view text(*entry);
      const auto equals = text.find('=');
      if (equals != std::string_view::npos && Kept(text.substr(0, equals), x11))
        kept.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    ::clearenv();
    for (const auto& [name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    const char* tmp = ::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/orvanta-desktop-XXXXXX";
    // Without a folder of its own the toolkit falls back on defaults of its own.
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    // The runtime folder is the mkdtemp folder itself: only its owner may
    // enter it (0700), as the toolkit demands.
    const std::string home = path_ + "/home";
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    ::setenv(kBuiltVariable, path_.c_str(), 1);
  }
  ~OwnEnvironment() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  OwnEnvironment(const OwnEnvironment&) = delete;
  OwnEnvironment& operator=(const OwnEnvironment&) = delete;

 private:
  std::string path_;
};

const OwnEnvironment ownEnvironment;

}  // namespace
