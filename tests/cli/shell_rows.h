// What the command-line tests made of rows of shell text share: the shell
// helpers every row may call, the shell that runs a row, quoting, and the
// rows' test names.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace shell_rows {

// A case: the shell text that sets it up, runs it, checks what it left and
// cleans up, in the row's folder; NEED is the test's own flags of what the
// case needs.
struct Row {
  const char* name;  // the case's number and what it is
  unsigned need;
  std::string setup;    // shell text, in the row's folder
  std::string run;      // shell text that sets $st to the status that counts
  std::string check;    // shell text that prints a line per failed check
  std::string cleanup;  // shell text run whatever happened
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Shell helpers for every row:
//   await_line PATTERN LOG [N]  returns once LOG has N (1) lines that match
//                               PATTERN (grep's)
//   expect_status N, same A B, seconds FILE S, holds DIR "NAMES"
inline const char* const Helpers = R"sh(
# Waits until the log $2 has $3 (1 unless given) lines matching $1 (grep's
# pattern; the last line may be unfinished, as strace's for a call held on
# entry), at most 60 s. The folder is watched (inotify) before each look, so
# a line written after the look wakes the wait.
await_line() {
  timeout 60 python3 -c 'import ctypes, os, subprocess, sys
pattern, log, lines = sys.argv[1], sys.argv[2], int(sys.argv[3])
libc = ctypes.CDLL(None, use_errno=True)
watch = libc.inotify_init1(os.O_CLOEXEC)
IN_MODIFY, IN_CREATE = 0x2, 0x100
if watch < 0 or libc.inotify_add_watch(watch, os.path.dirname(os.path.abspath(log)).encode(), IN_MODIFY | IN_CREATE) < 0:
    sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
count = lambda: int(subprocess.run(["grep", "-c", "--", pattern, log], capture_output=True, text=True).stdout or 0)
while count() < lines:
    os.read(watch, 4096)' "$1" "$2" "${3:-1}" || { echo "FAIL: never saw $1"; return 1; }
}
expect_status() { [ "$st" = "$1" ] || echo "FAIL: status $st, not $1"; }
same() { cmp -s "$1" "$2" || echo "FAIL: $1 differs from $2"; }
seconds() { d=$("$SOXI" -D "$1" 2>&1); [ "$d" = "$2" ] || echo "FAIL: $1 lasts $d, not $2"; }
holds() { got=$(ls -A "$1" | tr '\n' ' '); [ "$got" = "$2" ] || echo "FAIL: $1 holds '$got', not '$2'"; }
)sh";

// Shell text quoted in single quotes, any quote in it included.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string Contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs SCRIPT (the helpers above first) in bash, its output in the files
// NAMED.log and NAMED.err; gives its standard output (the failed checks), its standard error
// if asked (else mixed into the output) and whether it exited 0.
inline bool Run(const std::string& script, const std::filesystem::path& named, std::string& output,
                std::string* errors) {
  const std::string log = named.string() + ".log", err = named.string() + ".err";
  const std::string cmd = "bash -c " + Quote(Helpers + script) + " >" + Quote(log) + " 2>" +
                          (errors ? Quote(err) : std::string("&1"));
  const int raw = std::system(cmd.c_str());
  output = Contents(log);
  if (errors) *errors = Contents(err);
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// Plays ROW through SHELL (text, output, errors: exited 0, as Run): the
// set-up, skipping the test where it fails; the run and the checks in one
// shell, so that the checks see $st; the clean-up whatever happened. Every
// check that printed a line fails the test; WHO names the errors' writers.
template <class Shell>
void Play(const Row& row, Shell&& shell, const char* who) {
  std::string said, errors;
  if (!shell("set -e\n" + row.setup, said, nullptr)) {
    shell(row.cleanup, said, nullptr);
    GTEST_SKIP() << "cannot be set up here: " << said;
  }
  const bool ran = shell(row.run + "\n" + row.check, said, &errors);
  std::string cleanup;
  shell(row.cleanup, cleanup, nullptr);
  EXPECT_TRUE(ran) << errors;
  EXPECT_EQ(said, "") << row.name << "; " << who << " said:\n" << errors;
}

// A row's name as a test's: "3 two writers" is Case3TwoWriters.
inline std::string RowName(const testing::TestParamInfo<Row>& info) {
  std::string name = "Case";
  bool upper = true;
  for (const char* c = info.param.name; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

}  // namespace shell_rows
