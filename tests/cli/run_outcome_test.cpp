// What a run leaves under the name and the status it ends with, where a
// signal, a failure or another writer meets its last steps: a signal once
// the file is complete, a file written in place (cut short, or on a
// copy-on-write file system that is full), and a file system that renames
// nothing over an existing name, so that the previous file steps aside.
// Each row runs the real orvanta-cli from a shell; the program is held at
// the step that matters by strace's delay injection, awaited in strace's
// log, and what is left is read back by the standard tools.
//
// ORVANTA_CLI in the environment names another build to try the rows on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "tests/cli/shell_rows.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using shell_rows::Quote;
using shell_rows::Row;

enum Need : unsigned { Nothing = 0, Root = 1, Strace = 2, Fuse = 4, Btrfs = 8 };

// Shell helpers for the rows, besides shell_rows::Helpers (await_line,
// expect_status, same, seconds, holds).
//   hold OPTIONS ARGS  the program under strace with those options, in
//                      the background, logging to ../hold.trace; $S is strace
//   held PATTERN       awaits PATTERN in that log (the program is then in
//                      that call, held by the injected delay); $A is the program
//   mounted DIR        awaits a mount on DIR, at most 20 s
//   claims_none FILE   fails unless FILE's header claims no samples
const char* const Helpers = R"sh(
hold() {
  options=$1; shift
  rm -f ../hold.trace
  set -m  # as at a terminal: a background job would start with SIGINT ignored
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -o ../hold.trace -f --seccomp-bpf $options "$CLI" "$@" &
  S=$!
}
held() {
  await_line "$1" ../hold.trace || return 1
  A=$(cut -d' ' -f1 /proc/$S/task/$S/children)
}
# Reading the kernel's mount table arms its poll: a mount after the first look
# wakes the wait.
mounted() {
  timeout 20 python3 -c 'import os, select, sys
with open("/proc/self/mountinfo") as table:
    kernel = select.poll()
    kernel.register(table, select.POLLPRI)
    while table.read() is not None and not os.path.ismount(sys.argv[1]):
        kernel.poll()
        table.seek(0)' "$1"
}
claims_none() {
  python3 -c 'import struct, sys
h = open(sys.argv[1], "rb").read(44)
sys.exit(0 if h[:4] == b"RIFF" and struct.unpack("<I", h[4:8])[0] == 0 and struct.unpack("<I", h[40:44])[0] == 0 else 1)' "$1" ||
    echo "FAIL: $1 has a header that claims samples"
}
said() { grep -q -- "$1" err.txt || echo "FAIL: said '$(cat err.txt)', not '$1'"; }
one() { set -- $1; [ $# = 1 ] && echo "$1" || echo "FAIL: not one file but '$*'"; }
# The position among the writes of the first traced call that matches
# PATTERN (a write itself, or the write after it), in a dry run of ARGS
# traced for the calls in SET: the same calls as the held run's.
position() {
  pattern=$1 set=$2; shift 2
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o ../dry.trace -f -e trace=$set "$CLI" "$@" \
    >/dev/null 2>&1
  awk -v p="$pattern" '$0 ~ p {print n+1; found=1; exit} / write\(/ {n++} END {if (!found) print 0}' ../dry.trace
  rm -f ../dry.trace
}
)sh";

// Held for 3 s at a call's exit: long enough for the row's next step,
// however busy the machine, since the step is awaited in the log.
const std::string Delay = "delay_exit=3000000";

// A signal once the name holds the new file (the unnamed temporary's one
// rename), on ext4 or tmpfs alike.
Row AfterTheRename(const char* name, const char* sig, const char* status) {
  return {name,
          Strace,
          "\"$CLI\" -q f.wav",
          "ulimit -c 0; hold '-e trace=renameat -e inject=renameat:" + Delay +
              ":when=1' -q f.wav -l 2; held 'renameat('; kill -" + sig + " $A; wait $S; st=$?",
          std::string("expect_status ") + status + "; seconds f.wav 2.000000; holds . 'f.wav '",
          ""};
}

// A file written in place (an append-only folder), cut short just after
// the old file was cut to the new, shorter size: killed there, or the
// next write failing. (A dry run in d2 finds that write.)
Row CutInPlace(const char* name, bool kill, const char* status) {
  const std::string fault = kill ? "-e inject=ftruncate:" + Delay + ":when=1"
                                 : "-e inject=write:error=EIO:when=$(position ftruncate write,ftruncate -q d2/f.wav -l 1)";
  return {name,
          Root | Strace,
          "mkdir d d2 && \"$CLI\" -q d/f.wav -l 2 && cp d/f.wav d2/ && chattr +a d d2",
          "hold \"-e trace=ftruncate,write " + fault + "\" -q d/f.wav -l 1 2>err.txt; " +
              (kill ? "held 'ftruncate('; kill -KILL $A; " : "") + "wait $S; st=$?",
          std::string("expect_status ") + status + "; claims_none d/f.wav; holds d 'f.wav '",
          "chattr -a d d2"};
}

// The file system of no_replace_fs over ./back, mounted on ./m.
const std::string StepAsideFs =
    "mkdir back m && { \"$NO_REPLACE_FS\" back m -f -o auto_unmount & } && mounted m && \"$CLI\" -q m/f.wav && "
    "cp m/f.wav old.wav";
const std::string StepAsideGone = "fusermount3 -u m 2>/dev/null || umount m 2>/dev/null; true";
// The program's renameat calls there: the direct rename (refused), the
// previous file's step aside, the new file's rename, the way back.
const std::string SecondRenameFails = "-e trace=renameat -e inject=renameat:error=EIO:when=3";

const Row Rows[] = {
    // 1, 4: a signal with the new file complete under the name ends the
    // program with 0, unless the signal makes a core; later signals (the
    // window's case, tests/e2e/test_late_signal.py) end it as usual.
    AfterTheRename("1 SIGTERM once the name holds the new file", "TERM", "0"),
    AfterTheRename("1 SIGINT once the name holds the new file", "INT", "0"),
    AfterTheRename("1 SIGABRT once the name holds the new file: ends by the signal", "ABRT", "134"),
    {"1 SIGTERM before the rename: the previous file",
     Strace,
     "\"$CLI\" -q f.wav && cp f.wav old.wav",
     "hold '-e trace=linkat -e inject=linkat:" + Delay + ":when=1' -q f.wav -l 2; held 'linkat('; kill -TERM $A; "
     "wait $S; st=$?",
     "expect_status 143; same f.wav old.wav; holds . 'f.wav old.wav '",
     ""},
    {"4 in place, SIGTERM once the real header is written",
     Root | Strace,
     "mkdir d && \"$CLI\" -q d/f.wav && chattr +a d",
     "hold '-e trace=pwrite64 -e inject=pwrite64:" + Delay + ":when=1' -q d/f.wav -l 2; held 'pwrite64('; "
     "kill -TERM $A; wait $S; st=$?",
     "expect_status 0; seconds d/f.wav 2.000000; holds d 'f.wav '",
     "chattr -a d"},
    {"4 in place, SIGTERM once the trailer is written, before the real header",
     Root | Strace,
     "mkdir d d2 && \"$CLI\" -q d/f.wav && cp d/f.wav d2/ && chattr +a d d2",
     "hold \"-e trace=write -e inject=write:" + Delay + ":when=$(position INFO write -q d2/f.wav -l 2)\" -q d/f.wav -l 2; "
     "held 'write(.*INFO'; kill -TERM $A; wait $S; st=$?",
     "expect_status 143; claims_none d/f.wav; holds d 'f.wav '",
     "chattr -a d d2"},
    // 3: the header that claims no samples goes before the cut.
    CutInPlace("3 in place, shorter, SIGKILL after the cut", true, "137"),
    CutInPlace("3 in place, shorter, EIO at the first write after the cut", false, "101"),
    // 2: copy on write keeps nothing for the old blocks, so a full disk is
    // found by the free space, before a byte is written.
    {"2 btrfs, in place in an append-only folder, disk full",
     Root | Btrfs,
     "truncate -s 128M img && mkfs.btrfs -q img >/dev/null && mkdir m && mount -o loop img m && mkdir m/d && "
     "\"$CLI\" -q m/d/f.wav -r 44100 -l 10 && cp m/d/f.wav old.wav && chattr +a m/d && "
     "{ dd if=/dev/zero of=m/fill bs=64k 2>/dev/null || true; sync; }",
     "\"$CLI\" -q m/d/f.wav -r 44100 -l 10 -s square 2>err.txt; st=$?",
     "expect_status 101; same m/d/f.wav old.wav; said 'written in place, as its folder is append-only'; "
     "said 'Runtime error 101 at 0001:0A2C'",
     "chattr -a m/d 2>/dev/null; umount m 2>/dev/null; true"},
    // 5, 6, 7: the step-aside path.
    {"5 step aside, the new file's rename fails: the previous file is back",
     Fuse | Strace,
     StepAsideFs,
     "hold '" + SecondRenameFails + "' -q m/f.wav -l 2 2>err.txt; wait $S; st=$?",
     "expect_status 101; same m/f.wav old.wav; holds m 'f.wav '",
     StepAsideGone},
    {"5 step aside, the new file's rename and the way back fail: the previous file is named",
     Fuse | Strace,
     StepAsideFs,
     "hold '-e trace=renameat -e inject=renameat:error=EIO:when=3+' -q m/f.wav -l 2 2>err.txt; wait $S; st=$?",
     "expect_status 101; a=$(one \"$(cd m && ls -A | grep '^\\.f\\.wav\\.orvanta-old-......$')\"); "
     "same \"m/$a\" old.wav; said \"the previous file is left as $a\"; holds m \"$a \"",
     StepAsideGone},
    {"5 step aside, another writer takes the name between the two renames",
     Fuse | Strace,
     StepAsideFs,
     "hold '-e trace=renameat -e inject=renameat:" + Delay + ":when=2' -q m/f.wav -l 2; held 'renameat(.*orvanta-old'; "
     "\"$CLI\" -q m/f.wav -l 3; other=$?; wait $S; st=$?",
     "expect_status 0; [ $other = 0 ] || echo \"FAIL: the other writer ended with $other\"; seconds m/f.wav 3.000000; "
     "holds m 'f.wav '",
     StepAsideGone},
    {"6 step aside, the previous file cannot be removed: it is named",
     Fuse | Strace,
     StepAsideFs,
     "hold '-e trace=unlinkat -e inject=unlinkat:error=EIO:when=1' -q m/f.wav -l 2 2>err.txt; wait $S; st=$?",
     "expect_status 0; seconds m/f.wav 2.000000; a=$(one \"$(cd m && ls -A | grep '^\\.f\\.wav\\.orvanta-old-......$')\"); "
     "same \"m/$a\" old.wav; said \"warning: m/f.wav: the previous file is left as $a\"",
     StepAsideGone},
    {"7 step aside, SIGKILL between the two renames: as --help says",
     Fuse | Strace,
     StepAsideFs,
     "hold '-e trace=renameat -e inject=renameat:" + Delay + ":when=2' -q m/f.wav -l 2; held 'renameat(.*orvanta-old'; "
     "kill -KILL $A; wait $S; st=$?; \"$CLI\" --help >help.txt",
     "expect_status 137; [ ! -e m/f.wav ] || echo 'FAIL: the name holds a file'; "
     "a=$(one \"$(cd m && ls -A | grep '^\\.f\\.wav\\.orvanta-old-......$')\"); same \"m/$a\" old.wav; "
     "t=$(one \"$(cd m && ls -A | grep '^\\.f\\.wav\\.orvanta-partial-......$')\"); seconds \"m/$t\" 2.000000; "
     "holds m \"$a $t \"; "
     "tr -s ' \\n' '  ' <help.txt | grep -q 'the previous file as .NAME.orvanta-old-XXXXXX' || "
     "echo 'FAIL: --help does not say which temporary is the previous file'",
     StepAsideGone},
};

class RunOutcome : public testing::TestWithParam<Row> {
 protected:
  // Runs shell text in the row's folder; its standard output (the failed
  // checks), its standard error and whether it exited 0.
  bool Shell(const std::string& text, std::string& output, std::string* errors = nullptr) {
    const char* cli = std::getenv("ORVANTA_CLI");
    const std::string script = "cd " + Quote(Dir.string()) + " || exit 99\nCLI=" +
                               Quote(cli && *cli ? cli : ORVANTA_CLI) + "\nSOXI=" + Quote(SOXI) +
                               "\nNO_REPLACE_FS=" + Quote(NO_REPLACE_FS) + "\n" + Helpers + text;
    return shell_rows::Run(script, Scratch / "shell", output, errors);
  }

  ScratchFolder Scratch;
  fs::path Dir = Scratch / "w";
};

TEST_P(RunOutcome, LeavesWhatItsStatusSays) {
  const Row& row = GetParam();
  std::string said;
  fs::create_directories(Dir);
  if ((row.need & (Root | Fuse | Btrfs)) != 0 && ::geteuid() != 0) GTEST_SKIP() << "needs root (mounts)";
#ifdef ORVANTA_EMULATED
  if ((row.need & Strace) != 0) GTEST_SKIP() << "under an emulator strace would hold the emulator's calls";
#endif
  if ((row.need & Strace) != 0 && !Shell("strace -o /dev/null -f --seccomp-bpf -e trace=write true", said))
    GTEST_SKIP() << "strace cannot trace here: " << said;
  if ((row.need & Fuse) != 0 && (std::string(NO_REPLACE_FS).empty() || ::access("/dev/fuse", R_OK | W_OK) != 0))
    GTEST_SKIP() << "no FUSE here, or no_replace_fs was not built (libfuse3)";
  if ((row.need & Btrfs) != 0 && !Shell("command -v mkfs.btrfs && grep -qw btrfs /proc/filesystems", said))
    GTEST_SKIP() << "no btrfs here (mkfs.btrfs from btrfs-progs, and the kernel's)";
  shell_rows::Play(
      row, [this](const std::string& text, std::string& output, std::string* errors) { return Shell(text, output, errors); },
      "the shell");
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOutcome, testing::ValuesIn(Rows), shell_rows::RowName);

}  // namespace
