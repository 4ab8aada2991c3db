// The old file, its permissions and the honesty of a cut file, one row per
// case, through the real orvanta-cli run by a shell as a user's script runs
// it. Races are held still at the step that matters by strace's delay
// injection, and the program is then signalled or another writer runs;
// what is left is read back by the standard tools (cmp, getfacl, soxi, ls).
//
// ORVANTA_CLI in the environment names another build to try the rows on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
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

enum Need : unsigned { Nothing = 0, Root = 1, Strace = 2 };

// Shell helpers for the rows.
//   hold SPEC ARGS  runs the program under strace with SPEC's injections in
//                   the background, its log in $T; sets $S (strace) and, once
//                   the program is held, $A (the program). A delay on exit is
//                   awaited; for one on entry, set HELD_AT to the call's name.
//   held PATTERN [N] the pid of the program once strace's log has N (1 unless
//                   given) lines that match PATTERN (grep's): the held call's
// and shell_rows::Helpers (await_line, expect_status, same, seconds, holds).
const char* const Helpers = R"sh(
T=../hold.trace
# strace writes the line of a call it holds before the hold begins: on entry
# the call's name and arguments (the line ends once the call returns), on
# exit the whole line with " (DELAYED)".
held() {
  await_line "$1" "$T" "${2:-1}" >/dev/null || return 1
  a=$(cat /proc/$S/task/$S/children 2>/dev/null); a=${a%% *}
  [ -n "$a" ] && echo $a
}
# strace with its options; a sanitizer's leak check cannot run under a tracer.
traced() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o /dev/null -f --seccomp-bpf "$@"
}
# The writes the program makes before it opens its output (a sanitizer's
# runtime makes some), so that a hold can count the program's own.
startup_writes() {
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o ../startup.trace -f -e trace=write,openat2 \
    "$CLI" -q ../startup.wav -l 0.1 >/dev/null 2>&1
  awk '/openat2\(/ {exit} /write\(/ {c++} END {print c+0}' ../startup.trace
  rm -f ../startup.trace ../startup.wav
}
hold() {
  spec=$1; shift
  # With job control, as at a terminal: a shell script's background job
  # would otherwise start with SIGINT and SIGQUIT ignored.
  set -m
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o "$T" -f --seccomp-bpf $spec "$CLI" "$@" &
  S=$!
  at=' (DELAYED)$'; [ -z "${HELD_AT:-}" ] || at="^[0-9][0-9]*  *$HELD_AT("
  A=$(held "$at") || echo "FAIL: the program was never held"
}
# The position (for strace's when=) among the COUNTED calls of the first
# line that matches PATTERN, in a run of the program with ARGS traced for the
# calls in SET (with $NTH_EXTRA's options) on a copy of FILE in a folder
# beside this one: the same names, the same descriptors, the same calls.
nth() {
  set=$1 counted=$2 pattern=$3 file=$4; shift 4
  rm -rf ../dry && mkdir ../dry && { [ ! -e "$file" ] || cp -p "$file" ../dry/; } &&
  (cd ../dry && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -o ../nth.trace -f \
     -e trace=$set $NTH_EXTRA "$CLI" "$@" >/dev/null 2>&1)
  awk -v c="$counted(" -v p="$pattern" 'index($0, c) {n++} $0 ~ p {print n; found=1; exit} END {if (!found) print 0}' \
    ../nth.trace
  rm -rf ../dry ../nth.trace
}
xattr() { python3 -c 'import os, sys; sys.stdout.buffer.write(os.getxattr(sys.argv[1], sys.argv[2]))' "$1" "$2" 2>/dev/null; }
)sh";

// The delay that holds the program, and what makes temporaries named.
const std::string Delay = "delay_exit=3000000";
// The program's first openat2 resolves the name; its second makes the
// temporary, and EOPNOTSUPP there is a filesystem without unnamed ones.
const std::string NamedOnly = "-e inject=openat2:error=EOPNOTSUPP:when=2+";
// Shell text quoted in single quotes.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Writing the largest file held at its third write, in the middle of the
// data; the run's text must start with MidWriteCount.
const std::string MidWriteCount = "W=$(($(startup_writes) + 3)); ";
std::string MidWrite(const std::string& extra = "") {
  return "\"-e trace=write,openat2 " + extra + " -e inject=write:" + Delay + ":when=$W\"";
}

// A signal in the middle of the write: the old file stays, nothing is left
// beside it; only SIGKILL leaves a named temporary.
Row SignalRow(const char* name, int sig, bool named) {
  const std::string n = std::to_string(sig);
  const std::string left =
      named && sig == 9 ? "ls -A | grep -c '^\\.tone\\.wav\\.orvanta-partial-......$' | grep -qx 1 || echo 'FAIL: no named temporary'; "
                        : "holds . 'before.wav tone.wav '; ";
  return {name,
          Strace,
          "\"$CLI\" -q tone.wav; cp tone.wav before.wav",
          MidWriteCount + "ulimit -c 0; hold " + MidWrite(named ? NamedOnly : "") + " -q tone.wav -r 44100 -l 10; kill -" + n +
              " $A; wait $S; st=$?",
          "expect_status " + std::to_string(128 + sig) + "; same tone.wav before.wav; " + left,
          ""};
}

const Row Rows[] = {
    {"1 overlay over two tmpfs, disk full",
     Root,
     "mkdir lo up mnt && mount -t tmpfs -o size=4m tmpfs lo && mount -t tmpfs -o size=256k tmpfs up && "
     "mkdir up/u up/w && \"$CLI\" -q lo/tone.wav && cp lo/tone.wav before.wav && "
     "mount -t overlay overlay -o lowerdir=lo,upperdir=up/u,workdir=up/w mnt",
     "\"$CLI\" -q mnt/tone.wav -r 44100 -l 10; st=$?",
     "expect_status 101; same mnt/tone.wav before.wav; holds mnt 'tone.wav '",
     "umount mnt; umount up; umount lo"},
    {"1 overlay over two tmpfs, file replaced",
     Root,
     "mkdir lo up mnt && mount -t tmpfs -o size=4m tmpfs lo && mount -t tmpfs -o size=1m tmpfs up && "
     "mkdir up/u up/w && \"$CLI\" -q lo/tone.wav && ln lo/tone.wav lo/backup.wav && cp lo/tone.wav before.wav && "
     "mount -t overlay overlay -o lowerdir=lo,upperdir=up/u,workdir=up/w mnt",
     "\"$CLI\" -q mnt/tone.wav -l 2; st=$?",
     "expect_status 0; seconds mnt/tone.wav 2.000000; same mnt/backup.wav before.wav; holds mnt 'backup.wav tone.wav '",
     "umount mnt; umount up; umount lo"},
    // The first writer is held just after its resolution found no file (or
    // the old one), while the second writer's whole run renames its file in.
    {"2 two writers, new name, the first stopped by SIGTERM mid-write",
     Strace,
     "",
     MidWriteCount + "hold \"-e trace=openat2,write -e inject=openat2:" + Delay + ":when=1 -e inject=write:" + Delay +
         ":when=$W\" -q new.wav -r 44100 -l 10; "
     "\"$CLI\" -q new.wav -l 3 || echo 'FAIL: the second writer failed'; "
     "A=$(held ' (DELAYED)$' 2) || echo 'FAIL: never held mid-write'; kill -TERM $A; wait $S; st=$?",
     "expect_status 143; seconds new.wav 3.000000; holds . 'new.wav '",
     ""},
    {"2 two writers, new name, both complete",
     Strace,
     "",
     "hold '-e trace=openat2 -e inject=openat2:" + Delay + ":when=1' -q new.wav -l 2; "
     "\"$CLI\" -q new.wav -l 3 || echo 'FAIL: the second writer failed'; wait $S; st=$?",
     "expect_status 0; seconds new.wav 2.000000; holds . 'new.wav '",
     ""},
    {"3 two writers, old file with a hard-linked backup",
     Strace,
     "\"$CLI\" -q same.wav && ln same.wav backup.wav && cp same.wav before.wav",
     "hold '-e trace=openat2 -e inject=openat2:" + Delay + ":when=1' -q same.wav -l 2; "
     "\"$CLI\" -q same.wav -l 3 || echo 'FAIL: the second writer failed'; wait $S; st=$?",
     "expect_status 0; same backup.wav before.wav; seconds same.wav 2.000000; "
     "holds . 'backup.wav before.wav same.wav '",
     ""},
    {"3 two writers, old file, the first held after opening it",
     Strace,
     "\"$CLI\" -q same.wav && ln same.wav backup.wav && cp same.wav before.wav",
     "hold '-e trace=statx -e inject=statx:" + Delay + ":when=1' -q same.wav -l 2; "
     "\"$CLI\" -q same.wav -l 3 || echo 'FAIL: the second writer failed'; wait $S; st=$?",
     "expect_status 0; same backup.wav before.wav; seconds same.wav 2.000000; "
     "holds . 'backup.wav before.wav same.wav '",
     ""},
    {"4 a magic link in the path: /proc/self/cwd",
     Nothing,
     "mkdir d && \"$CLI\" -q d/keep.wav && ln d/keep.wav backup.wav && cp d/keep.wav before.wav",
     "(cd d && exec \"$CLI\" -q /proc/self/cwd/keep.wav -l 2); st=$?",
     "expect_status 0; seconds d/keep.wav 2.000000; same backup.wav before.wav; holds d 'keep.wav '",
     ""},
    {"4 a magic link in the path: /dev/fd/N",
     Nothing,
     "mkdir d && \"$CLI\" -q d/keep.wav && ln d/keep.wav backup.wav && cp d/keep.wav before.wav",
     "\"$CLI\" -q /dev/fd/3/keep.wav -l 2 3<d; st=$?",
     "expect_status 0; seconds d/keep.wav 2.000000; same backup.wav before.wav; holds d 'keep.wav '",
     ""},
    {"4 a magic link in the path: /proc/PID/root, disk full",
     Root,
     "mkdir d && mount -t tmpfs -o size=256k tmpfs d && \"$CLI\" -q d/keep.wav && cp d/keep.wav before.wav",
     "\"$CLI\" -q /proc/$$/root\"$PWD\"/d/keep.wav -r 44100 -l 10; st=$?",
     "expect_status 101; same d/keep.wav before.wav; holds d 'keep.wav '",
     "umount d"},
    {"5 an ACL and a user attribute on the old file",
     Nothing,
     "\"$CLI\" -q f.wav && chmod 640 f.wav && setfacl -m u:nobody:rw f.wav && "
     "python3 -c 'import os; os.setxattr(\"f.wav\", \"user.origin\", b\"kept\")' && "
     "getfacl -c f.wav > acl.before && stat -c '%a %u %g' f.wav > mode.before",
     "\"$CLI\" -q f.wav -l 2; st=$?",
     "expect_status 0; seconds f.wav 2.000000; getfacl -c f.wav | cmp -s - acl.before || echo 'FAIL: ACL changed'; "
     "stat -c '%a %u %g' f.wav | cmp -s - mode.before || echo 'FAIL: mode changed'; "
     "[ \"$(python3 -c 'import os; print(os.getxattr(\"f.wav\", \"user.origin\").decode())')\" = kept ] || "
     "echo 'FAIL: attribute lost'; holds . 'acl.before f.wav mode.before '",
     ""},
    {"5 an ACL on the old file, disk full",
     Root,
     "mkdir d && mount -t tmpfs -o size=256k tmpfs d && \"$CLI\" -q d/f.wav && setfacl -m u:nobody:rw d/f.wav && "
     "getfacl -c d/f.wav > acl.before && cp d/f.wav before.wav",
     "\"$CLI\" -q d/f.wav -r 44100 -l 10; st=$?",
     "expect_status 101; same d/f.wav before.wav; getfacl -c d/f.wav | cmp -s - acl.before || echo 'FAIL: ACL changed'; "
     "holds d 'f.wav '",
     "umount d"},
    {"5 an owner the writer cannot keep: written in place",
     Root,
     "mkdir d && chmod 0777 d && \"$CLI\" -q d/f.wav && chmod 666 d/f.wav && ln d/f.wav backup.wav && "
     "chmod o+x . .. && setpriv --reuid=65534 --regid=65534 --clear-groups test -w d -a -x \"$CLI\"",
     "setpriv --reuid=65534 --regid=65534 --clear-groups \"$CLI\" -q d/f.wav -l 2; st=$?",
     "expect_status 0; [ \"$(stat -c %u d/f.wav)\" = 0 ] || echo 'FAIL: owner changed'; "
     "seconds backup.wav 2.000000; holds d 'f.wav '",
     ""},
    {"6 a new file under a default ACL, umask 077",
     Nothing,
     "mkdir d && setfacl -d -m u:nobody:rw d",
     "(umask 077; \"$CLI\" -q d/n.wav && touch d/t); st=$?",
     "expect_status 0; [ \"$(getfacl -c d/n.wav)\" = \"$(getfacl -c d/t)\" ] || echo 'FAIL: not a writer'\\''s ACL'; "
     "[ \"$(stat -c %a d/n.wav)\" = \"$(stat -c %a d/t)\" ] || echo 'FAIL: not a writer'\\''s mode'",
     ""},
    {"6 a new file under a default ACL, named temporary",
     Strace,
     "mkdir d && setfacl -d -m u:nobody:rw d",
     "(umask 077; traced -e trace=openat2 " + NamedOnly +
         " \"$CLI\" -q d/n.wav && touch d/t); st=$?",
     "expect_status 0; [ \"$(getfacl -c d/n.wav)\" = \"$(getfacl -c d/t)\" ] || echo 'FAIL: not a writer'\\''s ACL'; "
     "[ \"$(stat -c %a d/n.wav)\" = \"$(stat -c %a d/t)\" ] || echo 'FAIL: not a writer'\\''s mode'",
     ""},
    SignalRow("7 SIGINT mid-write", 2, false),
    SignalRow("7 SIGTERM mid-write", 15, false),
    SignalRow("7 SIGHUP mid-write", 1, false),
    SignalRow("7 SIGINT mid-write, named temporary", 2, true),
    SignalRow("7 SIGTERM mid-write, named temporary", 15, true),
    SignalRow("7 SIGHUP mid-write, named temporary", 1, true),
    SignalRow("7 SIGQUIT mid-write", 3, false),
    SignalRow("7 SIGXCPU mid-write", 24, false),
    SignalRow("7 SIGKILL mid-write", 9, false),
    SignalRow("7 SIGALRM mid-write", 14, false),
    SignalRow("7 SIGUSR1 mid-write", 10, false),
    SignalRow("7 SIGQUIT mid-write, named temporary", 3, true),
    SignalRow("7 SIGXCPU mid-write, named temporary", 24, true),
    SignalRow("7 SIGPROF mid-write, named temporary", 27, true),
    SignalRow("7 SIGKILL mid-write, named temporary", 9, true),
    // While it is written, a temporary is closed to everyone else: an
    // unnamed one has no name to open, a named one is 0600 (a second user
    // may look into the folder but not open it); the finished file gets
    // the old file's mode.
    {"7 the temporary is closed to others until complete, unnamed",
     Root | Strace,
     "chmod o+x . .. && \"$CLI\" -q tone.wav && chmod 644 tone.wav && "
     "setpriv --reuid=65534 --regid=65534 --clear-groups test -r tone.wav",
     MidWriteCount + "hold " + MidWrite() + " -q tone.wav -r 44100 -l 10; during=$(ls -A | tr '\\n' ' '); wait $S; st=$?",
     "expect_status 0; [ \"$during\" = 'tone.wav ' ] || echo \"FAIL: $during seen while written\"; "
     "[ \"$(stat -c %a tone.wav)\" = 644 ] || echo 'FAIL: mode not kept'; seconds tone.wav 10.000000; "
     "holds . 'tone.wav '",
     ""},
    {"7 the temporary is closed to others until complete, named",
     Root | Strace,
     "chmod o+x . .. && \"$CLI\" -q tone.wav && chmod 644 tone.wav && "
     "setpriv --reuid=65534 --regid=65534 --clear-groups test -r tone.wav",
     MidWriteCount + "hold " + MidWrite(NamedOnly) + " -q tone.wav -r 44100 -l 10; t=$(ls -A | grep partial); "
     "mode=$(stat -c %a \"$t\"); setpriv --reuid=65534 --regid=65534 --clear-groups stat \"$t\" >/dev/null || "
     "echo 'FAIL: the folder is closed to the second user'; "
     "setpriv --reuid=65534 --regid=65534 --clear-groups cat \"$t\" >/dev/null 2>&1 && "
     "echo 'FAIL: another user read the temporary'; wait $S; st=$?",
     "expect_status 0; [ \"$mode\" = 600 ] || echo \"FAIL: the temporary's mode is $mode\"; "
     "[ \"$(stat -c %a tone.wav)\" = 644 ] || echo 'FAIL: mode not kept'; seconds tone.wav 10.000000; "
     "holds . 'tone.wav '",
     ""},
    {"8 - onto a file open for appending, killed mid-write",
     Strace,
     "printf abc > app.wav",
     MidWriteCount + "hold " + MidWrite() + " - -q -r 44100 -l 10 >> app.wav; kill -KILL $A; wait $S; st=$?",
     "expect_status 137; [ \"$(head -c 3 app.wav)\" = abc ] || echo 'FAIL: earlier bytes changed'; "
     "tail -c +4 app.wav > got.wav; seconds got.wav 0.000000",
     ""},
    {"8 - onto a file open for appending, complete",
     Nothing,
     "printf abc > app.wav && \"$CLI\" -q whole.wav -r 44100 -l 10",
     "\"$CLI\" - -q -r 44100 -l 10 >> app.wav; st=$?",
     "expect_status 0; tail -c +4 app.wav > got.wav; same got.wav whole.wav; "
     "[ \"$(head -c 3 app.wav)\" = abc ] || echo 'FAIL: earlier bytes changed'",
     ""},
    {"9 standard output closed",
     Nothing,
     "",
     "\"$CLI\" -q - >&- 2>err.txt; st=$?",
     "expect_status 1; [ \"$(cat err.txt)\" = 'orvanta-cli: standard output: Bad file descriptor' ] || "
     "echo \"FAIL: said $(cat err.txt)\"",
     ""},
    {"10 a link whose target's full path is over 4095 bytes",
     Nothing,
     "top=$PWD; n=$(printf 'd%.0s' $(seq 200)); mkdir deep && cd deep && for i in $(seq 25); do "
     "mkdir $n && cd $n || exit 1; done; [ ${#PWD} -gt 4095 ] && \"$CLI\" -q t.wav && ln t.wav backup.wav && "
     "ln -s t.wav link.wav && cp t.wav \"$top\"/before.wav",
     "top=$PWD; n=$(printf 'd%.0s' $(seq 200)); cd deep && for i in $(seq 25); do cd $n; done; "
     "\"$CLI\" -q link.wav -l 2; st=$?; cd \"$top\"",
     "cd deep && for i in $(seq 25); do cd $n; done; expect_status 0; seconds t.wav 2.000000; "
     "same backup.wav \"$top\"/before.wav; [ -L link.wav ] || echo 'FAIL: link replaced'; "
     "holds . 'backup.wav link.wav t.wav '",
     "rm -rf deep"},
    {"11 remounted read-only between close and rename",
     Root | Strace,
     "mkdir d && mount -t tmpfs -o size=4m tmpfs d && \"$CLI\" -q d/tone.wav && cp d/tone.wav before.wav",
     "HELD_AT=renameat hold '-e trace=renameat -e inject=renameat:delay_enter=3000000:when=1' -q d/tone.wav -l 2; "
     "mount -o remount,ro d || echo 'FAIL: no remount'; wait $S; st=$?",
     "expect_status 150; same d/tone.wav before.wav; "
     "ls -A d | grep -c '^\\.tone\\.wav\\.orvanta-partial-......$' | grep -qx 1 || echo 'FAIL: no temporary left'",
     "mount -o remount,rw d; umount d"},
    // ---- Round three -------------------------------------------------
    // Attributes carried byte for byte, or the file written in place with
    // them: a record is a name, a 4-byte size and the value, 8192 bytes in
    // all, so an 11-byte head and 8181 bytes of value fill it exactly.
    {"12 user attributes that fill the carried buffer exactly",
     Root,
     "mkdir d && mount -t tmpfs -o size=4m tmpfs d && \"$CLI\" -q d/f.wav && ln d/f.wav d/backup.wav && "
     "cp d/f.wav before.wav && python3 -c 'import os; os.setxattr(\"d/f.wav\", \"user.Z\", b\"z\" * 8181)' && "
     "xattr d/f.wav user.Z > z.before",
     "\"$CLI\" -q d/f.wav -l 2 2>err.txt; st=$?",
     "expect_status 0; seconds d/f.wav 2.000000; same d/backup.wav before.wav; xattr d/f.wav user.Z | cmp -s - z.before || "
     "echo 'FAIL: user.Z changed'; [ -s err.txt ] && echo \"FAIL: said $(cat err.txt)\"; holds d 'backup.wav f.wav '",
     "umount d"},
    {"12 user attributes one byte past the carried buffer: in place, said so",
     Root,
     "mkdir d && mount -t tmpfs -o size=4m tmpfs d && \"$CLI\" -q d/f.wav && ln d/f.wav d/backup.wav && "
     "python3 -c 'import os; os.setxattr(\"d/f.wav\", \"user.Z\", b\"z\" * 8182)' && xattr d/f.wav user.Z > z.before",
     "\"$CLI\" -q d/f.wav -l 2 2>err.txt; st=$?",
     "expect_status 0; seconds d/f.wav 2.000000; seconds d/backup.wav 2.000000; xattr d/f.wav user.Z | cmp -s - z.before || "
     "echo 'FAIL: user.Z changed'; grep -q 'written in place, as its attributes are too large' err.txt || "
     "echo \"FAIL: said $(cat err.txt)\"; holds d 'backup.wav f.wav '",
     "umount d"},
    {"12 user attributes that reach the buffer's edge with a second one",
     Root,
     "mkdir d && mount -t tmpfs -o size=4m tmpfs d && \"$CLI\" -q d/f.wav && "
     "python3 -c 'import os; os.setxattr(\"d/f.wav\", \"user.Z\", b\"z\" * 8170); "
     "os.setxattr(\"d/f.wav\", \"user.A\", b\"hello-A\")' && xattr d/f.wav user.Z > z.before",
     "\"$CLI\" -q d/f.wav -l 2 2>/dev/null; st=$?",
     "expect_status 0; seconds d/f.wav 2.000000; xattr d/f.wav user.Z | cmp -s - z.before || echo 'FAIL: user.Z changed'; "
     "[ \"$(xattr d/f.wav user.A)\" = hello-A ] || echo \"FAIL: user.A is $(xattr d/f.wav user.A | od -c | head -2)\"; "
     "holds d 'f.wav '",
     "umount d"},
    // A file that must be written in place, and a disk too small for the
    // new one: the size is claimed before the old bytes are touched.
    {"13 in place on a disk too small: another user's file in the user's folder",
     Root,
     "chmod o+x . .. && mkdir d && mount -t tmpfs -o size=256k,mode=0755 tmpfs d && chown 65534:65534 d && "
     "\"$CLI\" -q d/f.wav && chmod 666 d/f.wav && cp d/f.wav before.wav && "
     "setpriv --reuid=65534 --regid=65534 --clear-groups test -w d -a -x \"$CLI\"",
     "setpriv --reuid=65534 --regid=65534 --clear-groups \"$CLI\" -q d/f.wav -r 44100 -l 10 2>err.txt; st=$?",
     "expect_status 101; same d/f.wav before.wav; [ \"$(stat -c %u d/f.wav)\" = 0 ] || echo 'FAIL: owner changed'; "
     "grep -q 'written in place, as its owner or group cannot be given' err.txt || echo \"FAIL: said $(cat err.txt)\"; "
     "grep -q 'Runtime error 101 at 0001:0A2C' err.txt || echo \"FAIL: said $(cat err.txt)\"; holds d 'f.wav '",
     "umount d"},
    // An append-only folder takes new names but lets none go: written in
    // place as a plain writer writes, with no temporary made.
    {"14 an append-only folder, existing name",
     Root,
     "mkdir d && \"$CLI\" -q d/f.wav && chattr +a d",
     "\"$CLI\" -q d/f.wav -l 2 2>err.txt; st=$?",
     "expect_status 0; seconds d/f.wav 2.000000; holds d 'f.wav '; "
     "grep -q 'written in place, as its folder is append-only' err.txt || echo \"FAIL: said $(cat err.txt)\"",
     "chattr -a d"},
    {"14 an append-only folder, new name",
     Root,
     "mkdir d && chattr +a d",
     "\"$CLI\" -q d/n.wav -l 2 2>/dev/null; st=$?",
     "expect_status 0; seconds d/n.wav 2.000000; holds d 'n.wav '",
     "chattr -a d"},
    // An append-only file keeps O_APPEND, so the header could only go
    // first, claiming the whole file: refused before a byte is written.
    {"15 - onto an append-only file",
     Root,
     "printf abc > app.wav && chattr +a app.wav",
     "\"$CLI\" - -q -r 44100 -l 10 >> app.wav 2>err.txt; st=$?",
     "expect_status 1; [ \"$(cat app.wav)\" = abc ] || echo 'FAIL: app.wav changed'; "
     "grep -q 'append-only file' err.txt || echo \"FAIL: said $(cat err.txt)\"",
     "chattr -a app.wav"},
    // A file system that keeps no owners, modes or attributes (FUSE vfat,
    // exFAT) answers ENOSYS or EOPNOTSUPP, and has no unnamed temporaries.
    {"16 owner, mode and attribute calls refused, new name",
     Strace,
     "",
     "traced -e trace=openat2,fchown,fchmod,fsetxattr,fremovexattr -e inject=fchown:error=ENOSYS "
     "-e inject=fchmod:error=ENOSYS -e inject=fsetxattr:error=EOPNOTSUPP -e inject=fremovexattr:error=EOPNOTSUPP " +
         NamedOnly + " \"$CLI\" -q n.wav; st=$?",
     "expect_status 0; seconds n.wav 1.000000; holds . 'n.wav '",
     ""},
    {"16 owner, mode and attribute calls refused, existing name: replaced",
     Strace,
     "\"$CLI\" -q f.wav && chmod 644 f.wav && ln f.wav backup.wav && cp f.wav before.wav",
     "traced -e trace=openat2,fchown,fchmod,fsetxattr,fremovexattr -e inject=fchown:error=ENOSYS "
     "-e inject=fchmod:error=ENOSYS -e inject=fsetxattr:error=EOPNOTSUPP -e inject=fremovexattr:error=EOPNOTSUPP " +
         NamedOnly + " \"$CLI\" -q f.wav -l 2; st=$?",
     "expect_status 0; seconds f.wav 2.000000; same backup.wav before.wav; holds . 'backup.wav before.wav f.wav '",
     ""},
    // The same on real FUSE file systems, where they can be mounted.
    {"16 FUSE vfat: a new name, then the name replaced",
     Root,
     "truncate -s 8M ../vfat.img && mkfs.vfat ../vfat.img >/dev/null && mkdir m && fusefat -o rw+ ../vfat.img m "
     ">/dev/null",
     "\"$CLI\" -q m/n.wav && \"$CLI\" -q m/n.wav -l 2 2>err.txt; st=$?",
     "expect_status 0; seconds m/n.wav 2.000000; holds m 'n.wav '; [ -s err.txt ] && echo \"FAIL: said $(cat err.txt)\"; "
     "true",
     "fusermount -u m 2>/dev/null || umount m; rm -f ../vfat.img"},
    {"22 exFAT (FUSE): a name of 100 Chinese characters (304 bytes) replaced",
     Root,
     "truncate -s 8M ../exfat.img && mkfs.exfat ../exfat.img >/dev/null && L=$(losetup -f --show ../exfat.img) && "
     "echo $L > ../loop && mkdir m && mount.exfat-fuse $L m >/dev/null 2>&1",
     "n=$(printf '\\346\\265\\213%.0s' $(seq 100)).wav; \"$CLI\" -q \"m/$n\" && \"$CLI\" -q \"m/$n\" -l 2; st=$?",
     "expect_status 0; seconds \"m/$n\" 2.000000; holds m \"$n \"",
     "umount m; losetup -d $(cat ../loop); rm -f ../exfat.img ../loop"},
    {"23 exFAT (FUSE): two writers racing, twenty times",
     Root,
     "truncate -s 8M ../exfat.img && mkfs.exfat ../exfat.img >/dev/null && L=$(losetup -f --show ../exfat.img) && "
     "echo $L > ../loop && mkdir m && mount.exfat-fuse $L m >/dev/null 2>&1 && \"$CLI\" -q m/r.wav",
     "st=0; for i in $(seq 20); do \"$CLI\" -q m/r.wav -l 2 & a=$!; \"$CLI\" -q m/r.wav -l 3 || st=$?; "
     "wait $a || st=$?; done",
     "expect_status 0; holds m 'r.wav '",
     "umount m; losetup -d $(cat ../loop); rm -f ../exfat.img ../loop"},
    // An unnamed temporary that cannot be linked (no /proc, and a kernel
    // that wants a capability for AT_EMPTY_PATH): its bytes go to a named one.
    {"17 an unnamed temporary that cannot be linked, existing name",
     Strace,
     "\"$CLI\" -q f.wav && chmod 640 f.wav && ln f.wav backup.wav && cp f.wav before.wav",
     "traced -e trace=linkat -e inject=linkat:error=ENOENT \"$CLI\" -q f.wav -l 2; st=$?",
     "expect_status 0; seconds f.wav 2.000000; same backup.wav before.wav; "
     "[ \"$(stat -c %a f.wav)\" = 640 ] || echo 'FAIL: mode not kept'; holds . 'backup.wav before.wav f.wav '",
     ""},
    {"17 an unnamed temporary that cannot be linked, new name",
     Strace,
     "",
     "(umask 022; traced -e trace=linkat -e inject=linkat:error=ENOENT \"$CLI\" -q n.wav && touch t); st=$?",
     "expect_status 0; seconds n.wav 1.000000; [ \"$(stat -c %a n.wav)\" = \"$(stat -c %a t)\" ] || "
     "echo 'FAIL: not a writer'\\''s mode'; holds . 'n.wav t '",
     ""},
    // The file vanishes after the walk has found it; the run is then
    // ended mid-write: nothing of the run is left, not even an empty file.
    {"18 the file vanishes between the walk and the open, then SIGTERM",
     Strace,
     "\"$CLI\" -q f.wav",
     "K=$(nth newfstatat newfstatat '\"f.wav\".*AT_SYMLINK_NOFOLLOW' f.wav -q f.wav); "
     "hold \"-e trace=newfstatat,openat2,write -e inject=newfstatat:" + Delay + ":when=$K "
     "-e inject=write:delay_enter=3000000:when=2+\" -q f.wav -r 44100 -l 10; rm f.wav; "
     "A=$(held '^[0-9][0-9]*  *write(' 2) || echo 'FAIL: never held mid-write'; kill -TERM $A; wait $S; st=$?",
     "expect_status 143; holds . ''",
     ""},
    // SIGKILL in the moment between the link and the rename leaves a
    // complete named temporary, as --help says.
    {"19 SIGKILL between the link and the rename",
     Strace,
     "\"$CLI\" -q f.wav && cp f.wav before.wav",
     "HELD_AT=renameat hold '-e trace=renameat -e inject=renameat:delay_enter=3000000:when=1' -q f.wav -l 2; kill -KILL $A; wait $S; st=$?",
     "expect_status 137; same f.wav before.wav; t=$(ls -A | grep '^\\.f\\.wav\\.orvanta-partial-......$'); "
     "[ -n \"$t\" ] && seconds \"$t\" 2.000000 || echo 'FAIL: no complete temporary'; rm -f \"$t\"",
     ""},
    // A signal that comes while the rename is made finds the new file
    // under the name: the run has done its job.
    {"20 SIGTERM during the rename",
     Strace,
     "\"$CLI\" -q f.wav",
     "hold '-e trace=renameat -e inject=renameat:delay_exit=3000000:when=1' -q f.wav -l 2; kill -TERM $A; wait $S; st=$?",
     "expect_status 0; seconds f.wav 2.000000; holds . 'f.wav '",
     ""},
    // A write by its owner clears a file's set-id bits; so does replacing it.
    {"21 set-id bits of a file replaced by its owner",
     Root,
     "chmod o+x . .. && mkdir d && chown 65534:65534 d && \"$CLI\" -q d/f.wav && chown 65534:65534 d/f.wav && "
     "chmod 6755 d/f.wav && cp -p d/f.wav d/g.wav && chmod 6745 d/g.wav && "
     "setpriv --reuid=65534 --regid=65534 --clear-groups test -w d -a -x \"$CLI\"",
     "setpriv --reuid=65534 --regid=65534 --clear-groups \"$CLI\" -q d/f.wav -l 2 && "
     "setpriv --reuid=65534 --regid=65534 --clear-groups \"$CLI\" -q d/g.wav -l 2; st=$?",
     "expect_status 0; [ \"$(stat -c %a d/f.wav)\" = 755 ] || echo \"FAIL: f.wav is $(stat -c %a d/f.wav)\"; "
     "[ \"$(stat -c %a d/g.wav)\" = 2745 ] || echo \"FAIL: g.wav is $(stat -c %a d/g.wav)\"; seconds d/f.wav 2.000000",
     ""},
    // A temporary's name longer than the file system takes is cut shorter
    // (exFAT counts its limit in characters, not bytes).
    {"22 the temporary's name refused as too long, unnamed",
     Strace,
     "\"$CLI\" -q f.wav && ln f.wav backup.wav && cp f.wav before.wav",
     "traced -e trace=linkat -e inject=linkat:error=ENAMETOOLONG:when=1 \"$CLI\" -q f.wav -l 2; st=$?",
     "expect_status 0; seconds f.wav 2.000000; same backup.wav before.wav; holds . 'backup.wav before.wav f.wav '",
     ""},
    {"22 the temporary's name refused as too long, named",
     Strace,
     "\"$CLI\" -q f.wav && ln f.wav backup.wav && cp f.wav before.wav",
     "K=$(NTH_EXTRA=" + Quoted(NamedOnly) + " nth openat2,openat openat 'openat\\(.*orvanta-partial' f.wav -q f.wav -l 2); "
     "traced -e trace=openat2,openat " + NamedOnly + " -e inject=openat:error=ENAMETOOLONG:when=$K \"$CLI\" -q f.wav -l 2; "
     "st=$?",
     "expect_status 0; seconds f.wav 2.000000; same backup.wav before.wav; holds . 'backup.wav before.wav f.wav '",
     ""},
    // Another writer's rename leaves a stale entry (FUSE): the open finds
    // no file, and the whole resolution is tried again.
    {"23 the open of the old file finds it gone (a stale entry)",
     Strace,
     "\"$CLI\" -q f.wav && ln f.wav backup.wav && cp f.wav before.wav",
     "K=$(nth openat openat '\"f.wav\", O_WRONLY' f.wav -q f.wav -l 2); "
     "traced -e trace=openat -e inject=openat:error=ENOENT:when=$K \"$CLI\" -q f.wav -l 2; st=$?",
     "expect_status 0; seconds f.wav 2.000000; same backup.wav before.wav; holds . 'backup.wav before.wav f.wav '",
     ""},
    // A replaced file's data is on the disk before the rename; a new name
    // needs no flush.
    {"24 fsync before the rename of a replaced file, none for a new name",
     Strace,
     "\"$CLI\" -q f.wav",
     "ASAN_OPTIONS=detect_leaks=0 strace -o ../sync.trace -f -e trace=fsync,fdatasync,renameat \"$CLI\" -q f.wav -l 2 && "
     "ASAN_OPTIONS=detect_leaks=0 strace -o ../new.trace -f -e trace=fsync,fdatasync,renameat,linkat \"$CLI\" -q n.wav; "
     "st=$?; order=$(grep -oE '(fsync|fdatasync|renameat)\\(' ../sync.trace | tr -d '(' | tr '\\n' ' '); "
     "synced=$(grep -cE 'fsync|fdatasync' ../new.trace); rm -f ../sync.trace ../new.trace",
     "expect_status 0; [ \"$order\" = 'fsync renameat ' ] || echo \"FAIL: calls were '$order'\"; "
     "[ \"$synced\" = 0 ] || echo 'FAIL: a new name was flushed'; seconds f.wav 2.000000",
     ""},
    // A full standard output is a failed write of the file: 101.
    {"25 - onto a full device",
     Nothing,
     "",
     "\"$CLI\" - -q >/dev/full 2>err.txt; st=$?",
     "expect_status 101; [ \"$(cat err.txt)\" = 'Runtime error 101 at 0001:0A2C.' ] || echo \"FAIL: said $(cat err.txt)\"",
     ""},
};

class FileSafety : public testing::TestWithParam<Row> {
 protected:
  // Runs shell text in the row's folder; its standard output (the failed
  // checks), its standard error (what the programs said) and whether it
  // exited 0.
  bool Shell(const std::string& text, std::string& output, std::string* errors = nullptr) {
    const char* cli = std::getenv("ORVANTA_CLI");
    const std::string script = "cd " + Quote(Dir.string()) + " || exit 99\nCLI=" + Quote(cli && *cli ? cli : ORVANTA_CLI) +
                               "\nSOXI=" + Quote(SOXI) + "\n" + Helpers + text;
    return shell_rows::Run(script, Scratch / "shell", output, errors);
  }

  ScratchFolder Scratch;
  fs::path Dir = Scratch / "w";
};

TEST_P(FileSafety, KeepsTheOldFileOrEndsHonestly) {
  const Row& row = GetParam();
  std::string said;
  fs::create_directories(Dir);
  if ((row.need & Root) != 0 && ::geteuid() != 0) GTEST_SKIP() << "needs root (mounts, a second user)";
#ifdef ORVANTA_EMULATED
  if ((row.need & Strace) != 0)
    GTEST_SKIP() << "the program runs under an emulator, whose system calls strace would hold instead";
#endif
  if ((row.need & Strace) != 0 && !Shell("strace -o /dev/null -f --seccomp-bpf -e trace=write true", said))
    GTEST_SKIP() << "strace cannot trace here: " << said;
  shell_rows::Play(
      row, [this](const std::string& text, std::string& output, std::string* errors) { return Shell(text, output, errors); },
      "the programs");
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSafety, testing::ValuesIn(Rows), shell_rows::RowName);

}  // namespace
