#!/usr/bin/env python3
"""Every system call of one way of writing a file, cut by a fault.

    write_path_sweep.py --cli ORVANTA-CLI --way WAY --codes FILE_SERVICE_H
                        [--fs NO_REPLACE_FS] [--jobs N] [--size shorter|longer]
                        [--only CALL:N:FAULT]

WAY is one of the ways orvanta-cli writes a file through a name:
  new           a name that does not exist yet
  replace       a temporary renamed over an existing file
  in-place      an existing file in an append-only folder, written in place
  in-place-new  a new name in an append-only folder, made in place
  bind-mount    a bind-mounted file, written in place
  named-new     a new name on a file system without unnamed temporaries (the
                no_replace_fs fixture with --rename-over): a named temporary
  named         an existing file there, replaced through a named temporary
  step-aside    a file system that renames nothing over an existing name
                (the no_replace_fs fixture), so the old file steps aside first

A clean run under strace gives the list of system calls, from the first one
that names the output to the exit. Then, for each call in that list and each
fault (SIGKILL, SIGTERM, ENOSPC, EIO), a fresh folder is set up as for the
clean run and the program is run once more with that one fault injected at
that call (strace's inject=NAME:...:when=N, N counting that call's name from
the start). strace delivers SIGKILL as the call is entered, so the program
dies before it; SIGTERM's handler runs once the call has returned.

What each case leaves is checked against the table of outcomes in --help
("What a run leaves") and its exit statuses: the name holds the complete
old file or the complete new one (in place also a file whose header claims
no samples; stepping aside it may be absent, the old file then beside it
under a temporary's name), the status is the one given for what the name
holds (0 once it holds the new file), and nothing is left beside it but the
temporaries the table allows, under the names --help gives. A replaced
file keeps its owner and mode. In place, a new name in an append-only
folder may also be left empty (it is made before its header can go in), and
a failed close of the written file (101) may leave the whole new file, its
storage not confirmed.

Cases run in parallel, in a tmpfs of the sweep's own (mounted in a mkdtemp
folder, removed at the end). Needs root: the mounts, chattr +a, /dev/fuse.
Exit status 0 when every case holds, 1 with the list of those that do not,
77 (skipped) where the sweep cannot run here.
"""

import argparse
import collections
import concurrent.futures
import itertools
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

NAME = "tone.wav"
OLD_ARGS = ["-l", "1"]  # stereo 16-bit 22050/s: 88,292 bytes
OLD_OWNER = (65534, 65534)  # nobody:nogroup, given away by root
OLD_MODE = 0o640
# The new file, shorter than the old one (in place: cut to its size) and
# longer (in place: grown, its size claimed first).
NEW_ARGS = {
    "shorter": ["-l", "0.1", "-m", "mono", "-b", "8", "-r", "11025"],  # 1,194 bytes
    "longer": ["-l", "2"],  # 176,492 bytes, in three writes of samples
}
FAULTS = {
    "SIGKILL": "signal=KILL",
    "SIGTERM": "signal=TERM",
    "ENOSPC": "error=ENOSPC",
    "EIO": "error=EIO",
}
# How each fault shows in strace's log once injected (SIGKILL: by the status).
INJECTED = {
    "SIGKILL": re.compile(r"^(?!)"),
    "SIGTERM": re.compile(r"^(?:\d+\s+)?--- SIGTERM \{si_signo=SIGTERM, si_code=SI_KERNEL", re.M),
    "ENOSPC": re.compile(r"= -1 ENOSPC .*\(INJECTED\)$", re.M),
    "EIO": re.compile(r"= -1 EIO .*\(INJECTED\)$", re.M),
}
SKIP = 77
OWN_MOUNTS = "ORVANTA_SWEEP_OWN_MOUNTS"  # set once in namespaces of its own
CALL = re.compile(r"^(?:\d+\s+)?([a-z_0-9]+)\(")


class Way:
    """How a case's folder is made, and what the documentation allows there."""

    def __init__(self, name, old, in_place=None, step_aside=False, named_temporaries=False, fixture=None):
        self.name = name
        self.old = old  # an old file under the name before the run
        self.in_place = in_place  # what makes it: "append-only" or "bind-mount"
        self.step_aside = step_aside
        self.fixture = fixture  # the no_replace_fs options, for a way on it
        self.named_temporaries = named_temporaries  # no unnamed (O_TMPFILE) ones


WAYS = {
    "new": Way("new", old=False),
    "replace": Way("replace", old=True),
    "in-place": Way("in-place", old=True, in_place="append-only"),
    "in-place-new": Way("in-place-new", old=False, in_place="append-only"),
    "bind-mount": Way("bind-mount", old=True, in_place="bind-mount"),
    "named-new": Way("named-new", old=False, named_temporaries=True, fixture=["--rename-over"]),
    "named": Way("named", old=True, named_temporaries=True, fixture=["--rename-over"]),
    "step-aside": Way("step-aside", old=True, step_aside=True, named_temporaries=True, fixture=[]),
}


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, **kwargs)


class Sweep:
    def __init__(self, args, way, size):
        self.size = size
        self.new_args = NEW_ARGS[size]
        self.cli = os.path.abspath(args.cli)
        self.fs = args.fs and os.path.abspath(args.fs)
        self.way = way
        self.jobs = args.jobs or len(os.sched_getaffinity(0))
        # A failed run's statuses: 1 (the file cannot be created), or the
        # runtime error code the failure gives (101 for a write or close).
        with open(args.codes, encoding="utf-8") as f:
            codes = re.search(r"namespace IoCode \{(.*?)\}", f.read(), re.S).group(1)
        self.failures = {1} | {int(n) for n in re.findall(r"=\s*(\d+);", codes)}
        self.scratch = tempfile.mkdtemp(prefix="orvanta-sweep-")
        self.mounts = []
        self.fixture = None  # the no_replace_fs process
        self.serial = itertools.count(1)  # next() is atomic: cases start on many threads
        self.env = dict(os.environ, LC_ALL="C")
        # A sanitizer's leak check cannot run under a tracer.
        asan = os.environ.get("ASAN_OPTIONS")
        self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        self.temporary = self.documented_temporaries()

    def documented_temporaries(self):
        """The names of temporaries that --help says a run may leave
        (.NAME.orvanta-WORD-XXXXXX), as one pattern for this NAME."""
        result = run([self.cli, "--help"], env=self.env)
        text = " ".join(result.stdout.decode(errors="replace").split())
        words = sorted(set(re.findall(r"\.NAME\.orvanta-([a-z]+)-XXXXXX", text)))
        if not words:
            sys.exit("orvanta-cli --help names no temporary .NAME.orvanta-WORD-XXXXXX")
        return re.compile(r"^\." + re.escape(NAME) + r"\.orvanta-(?:" + "|".join(words) + r")-[A-Za-z0-9]{6}$")

    # ---- The folders ------------------------------------------------------

    def mount(self):
        disk = os.path.join(self.scratch, "t")
        os.mkdir(disk)
        result = run(["mount", "-t", "tmpfs", "-o", "size=256m,mode=0700", "tmpfs", disk])
        if result.returncode != 0:
            raise Skipped("cannot mount a tmpfs: " + result.stderr.decode(errors="replace"))
        self.mounts.append(disk)
        self.disk = self.view = disk
        if self.way.fixture is not None:
            self.view = os.path.join(self.scratch, "m")
            os.mkdir(self.view)
            # In the foreground, so that its end can be awaited.
            log = open(os.path.join(self.scratch, "fixture.log"), "wb")
            command = [self.fs] + self.way.fixture + [disk, self.view, "-f", "-o", "auto_unmount"]
            self.fixture = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            log.close()
            self.await_mount()
            self.mounts.append(self.view)
        self.references()

    def await_mount(self):
        """Returns once the fixture has mounted the view; exits if it ends first
        or takes over 60 s. Reading the kernel's mount table arms its poll, so
        a mount after the first look wakes the wait, as does the fixture's end."""
        deadline = time.monotonic() + 60
        ended = os.pidfd_open(self.fixture.pid)
        try:
            with open("/proc/self/mountinfo") as table:
                events = select.poll()
                events.register(table, select.POLLPRI)
                events.register(ended, select.POLLIN)
                while table.read() is not None and not os.path.ismount(self.view):
                    left = deadline - time.monotonic()
                    if self.fixture.poll() is not None or left <= 0:
                        with open(os.path.join(self.scratch, "fixture.log"), "rb") as f:
                            said = f.read().decode(errors="replace")
                        sys.exit(f"the fixture did not mount (exit {self.fixture.poll()}): {said}")
                    events.poll(left * 1000)
                    table.seek(0)
        finally:
            os.close(ended)

    def references(self):
        """The old and the new file, each from a clean run to a new name."""
        folder = os.path.join(self.disk, "references")
        os.mkdir(folder)
        self.old = self.made(folder, "old.wav", OLD_ARGS)
        self.new = self.made(folder, "new.wav", self.new_args)
        assert (len(self.new) < len(self.old)) == (self.size == "shorter")

    def made(self, folder, name, args):
        result = run([self.cli, "-q", name] + args, cwd=folder, env=self.env)
        if result.returncode != 0:
            sys.exit(f"orvanta-cli {name} {' '.join(args)} failed: {result.stderr.decode(errors='replace')}")
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def fresh_case(self):
        """A new folder as the way wants it; its path as the program sees it."""
        name = f"c{next(self.serial)}"
        folder = os.path.join(self.disk, name)
        os.mkdir(folder)
        if self.way.old:
            with open(os.path.join(folder, NAME), "wb") as f:
                f.write(self.old)
                # An owner and a mode that the replacement must keep.
                os.fchown(f.fileno(), *OLD_OWNER)
                os.fchmod(f.fileno(), OLD_MODE)
        if self.way.in_place == "append-only":
            subprocess.run(["chattr", "+a", folder], check=True)
        if self.way.in_place == "bind-mount":
            target = os.path.join(folder, NAME)
            subprocess.run(["mount", "--bind", target, target], check=True)
        return folder, os.path.join(self.view, name)

    def remove_case(self, folder):
        if self.way.in_place == "append-only":
            subprocess.run(["chattr", "-a", folder], check=True)
        if self.way.in_place == "bind-mount":
            # Detached at once: a killed writer's last hold on the file can
            # outlive its exit by a moment (the kernel defers the final
            # release), and an unmount meanwhile is refused as busy.
            subprocess.run(["umount", "--lazy", os.path.join(folder, NAME)], check=True)
        shutil.rmtree(folder)

    def close(self):
        for mount in reversed(self.mounts):
            # Lazily, for the same reason as a case's bind mount.
            result = run(["umount", "--lazy", mount])
            if result.returncode != 0:
                sys.exit(f"cannot unmount {mount}: {result.stderr.decode(errors='replace')}")
            if mount == self.view and self.fixture:
                # It ends once unmounted, and lets go of the folder under it.
                self.fixture.wait(timeout=60)
        if self.fixture and self.fixture.poll() is None:
            self.fixture.kill()
            self.fixture.wait()
        shutil.rmtree(self.scratch)

    # ---- The calls ----------------------------------------------------------

    def calls(self):
        """(name, nth) of each call from the first that names the output to
        the exit, from a clean run under strace; checks that the run took
        this way and wrote the new file."""
        folder, seen_as = self.fresh_case()
        log = os.path.join(self.scratch, "clean.trace")
        result = run(["strace", "-f", "-qq", "-o", log, self.cli, "-q", NAME] + self.new_args, cwd=seen_as, env=self.env)
        with open(os.path.join(folder, NAME), "rb") as f:
            written = f.read()
        entries = sorted(os.listdir(folder))
        self.remove_case(folder)
        with open(log, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        os.unlink(log)
        problems = []
        if result.returncode != 0 or written != self.new or entries != [NAME]:
            problems.append(f"the clean run gave {result.returncode}, {entries}, "
                            f"{'the new file' if written == self.new else 'other bytes'}")
        taken = self.way_taken(lines, result.stderr.decode(errors="replace"))
        if taken:
            problems.append(taken)
        if problems:
            sys.exit("; ".join(problems) + "\n" + "\n".join(lines))

        counted = collections.Counter()
        window = []
        started = False
        for line in lines:
            match = CALL.match(line)
            if not match:
                continue  # a signal, an exit, a resumed call
            call = match.group(1)
            counted[call] += 1
            started = started or (call != "execve" and f'"{NAME}"' in line)
            if started and call != "exit_group":
                window.append((call, counted[call], line.split(None, 1)[1] if line[0].isdigit() else line))
        if not window:
            sys.exit(f"no call names {NAME} in the clean run's trace")
        # In place, the descriptor the file is written through: its close
        # is the run's last word on whether the bytes were stored.
        opened = [re.search(r"= (\d+)$", text) for call, _, text in window
                  if call == "openat" and f'"{NAME}"' in text and "O_WRONLY" in text]
        self.output_fd = opened[-1].group(1) if opened and opened[-1] else None
        self.shown = {(call, nth): text for call, nth, text in window}
        return window

    def way_taken(self, lines, stderr):
        """Why the clean run did not go this way, or None."""
        text = "\n".join(lines)
        renamed_over = re.search(r'renameat2?\(.*"' + re.escape(NAME) + r'".*= 0$', text, re.M)
        refused = re.search(r'renameat2?\(.*"' + re.escape(NAME) + r'".*= -1 EEXIST', text, re.M)
        if self.way.in_place:
            return None if "in place" in stderr and not renamed_over else f"not written in place: {stderr!r}"
        if not renamed_over:
            return "no temporary was renamed to the name"
        named = re.search(r'openat\(.*"\.' + re.escape(NAME) + r'\.orvanta-partial-.*O_CREAT.*= \d+$', text, re.M)
        if self.way.named_temporaries != bool(named):
            return "a named temporary was made" if named else "no named temporary was made"
        if self.way.step_aside and not refused:
            return "no rename over the name was refused"
        if not self.way.step_aside and refused:
            return "a rename over the name was refused"
        return None

    # ---- One case -----------------------------------------------------------

    def case(self, call, nth, fault):
        folder, seen_as = self.fresh_case()
        log = folder + ".trace"
        try:
            # (strace 6.1 delivers no injected signal with --seccomp-bpf.)
            command = ["strace", "-f", "-qq", "-o", log, "-e", f"trace={call}",
                       "-e", f"inject={call}:{FAULTS[fault]}:when={nth}", self.cli, "-q", NAME] + self.new_args
            try:
                result = run(command, cwd=seen_as, env=self.env)
                status, stderr = result.returncode, result.stderr.decode(errors="replace")
            except subprocess.TimeoutExpired:
                return "did not end within 120 s"
            with open(log, encoding="utf-8", errors="replace") as f:
                trace = f.read()
            if not INJECTED[fault].search(trace) and status != -signal.SIGKILL:
                return f"strace injected nothing (exit {status}): the calls differ from the clean run's"
            left = {}
            for entry in os.listdir(folder):
                with open(os.path.join(folder, entry), "rb") as f:
                    left[entry] = f.read()
            if self.way.old and NAME in left:
                st = os.lstat(os.path.join(folder, NAME))
                if (st.st_uid, st.st_gid, st.st_mode & 0o7777) != (*OLD_OWNER, OLD_MODE):
                    return (f"the name's owner and mode are {st.st_uid}:{st.st_gid} {st.st_mode & 0o7777:o}, "
                            f"not the old file's {OLD_OWNER[0]}:{OLD_OWNER[1]} {OLD_MODE:o}")
            return self.judge(call, nth, fault, status, stderr, left)
        finally:
            self.remove_case(folder)
            if os.path.exists(log):
                os.unlink(log)

    def state(self, data):
        if data is None:
            return "absent"
        if data == self.new:
            return "new"
        if data == self.old:
            return "old"
        if not data:
            return "empty"
        if self.claims_no_samples(data):
            return "no samples"
        return f"other ({len(data)} bytes)"

    @staticmethod
    def claims_no_samples(data):
        """A RIFF/WAVE file whose data chunk claims no bytes."""
        if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
            return False
        at = 12
        while at + 8 <= len(data):
            tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
            if tag == b"data":
                return size == 0
            at += 8 + size + (size & 1)
        return False

    def judge(self, call, nth, fault, status, stderr, left):
        """What breaks the documentation in what the case left, or None."""
        way = self.way
        name = self.state(left.pop(NAME, None))
        kept = "old" if way.old else "absent"
        # A new name in an append-only folder exists, empty, from its create
        # until its header is written, and no one can remove it then.
        cut = {"no samples"} | ({"empty"} if not way.old else set()) if way.in_place else set()
        # In place, a close of the written file that fails: the bytes may all
        # be there, but the system did not confirm them stored.
        unconfirmed = way.in_place and fault in ("ENOSPC", "EIO") and call == "close" and \
            self.output_fd is not None and self.shown.get((call, nth), "").startswith(f"close({self.output_fd})")
        problems = []
        temporaries = {}
        for entry, data in left.items():
            if not self.temporary.match(entry):
                problems.append(f"left {entry!r}")
            else:
                temporaries[entry] = self.state(data)
        said = " ".join(stderr.split())[:300]
        shown = f"exit {status}, the name {name}, temporaries {sorted(temporaries.values())}, stderr {said!r}"

        if fault == "SIGKILL":
            if status != -signal.SIGKILL:
                problems.append("not ended by SIGKILL")
            # A complete temporary between its link and the rename; the old
            # file set aside; in place, no temporary at all.
            allowed = set() if way.in_place else {"new"} | ({"old"} if way.step_aside else set())
            for entry, what in temporaries.items():
                if what not in allowed and not (way.named_temporaries and what != "old"):
                    problems.append(f"a temporary holds {what}")
            kinds = collections.Counter("new" if w == "new" else "old" if w == "old" else "cut"
                                        for w in temporaries.values())
            if any(n > 1 for n in kinds.values()) or (kinds["new"] and kinds["cut"]):
                problems.append("more temporaries than one run makes")
            fine = {kept, "new"} | cut
            if way.step_aside and name == "absent":
                if kinds["old"] != 1:
                    problems.append("the name is absent and no temporary holds the old file")
            elif name not in fine:
                problems.append(f"the name holds {name}")
            if way.step_aside and kinds["old"] and name not in ("absent", "new"):
                problems.append("the old file is both under the name and beside it")
        else:
            removal_failed = fault in ("ENOSPC", "EIO") and call == "unlinkat"
            # Stepping aside, the previous file that could not be put back
            # stays beside the absent name, named in the message (a signal
            # that came meanwhile says nothing).
            not_put_back = way.step_aside and name == "absent" and status != 0 and \
                [w for w in temporaries.values()] == ["old"]
            for entry in temporaries:
                named = entry in stderr or (not_put_back and fault == "SIGTERM")
                if not ((removal_failed or not_put_back) and named):
                    problems.append(f"left {entry} ({temporaries[entry]})"
                                    + (" without naming it" if removal_failed or not_put_back else ""))
            if fault == "SIGTERM":
                ended = (128 + signal.SIGTERM, -signal.SIGTERM)
                expected = "0 or 143"
            else:
                ended = self.failures
                expected = "0 or one of " + ", ".join(map(str, sorted(self.failures)))
            if status == 0:
                if name != "new":
                    problems.append(f"exit 0, the name holds {name}")
            elif status in ended:
                # In place, once its first byte is written: a file whose
                # header claims no samples (a new name: empty before that).
                fine = {kept} | (cut if status != 1 else set()) | \
                    ({"new"} if unconfirmed and status in self.failures - {1} else set())
                if name not in fine and not removal_failed and not not_put_back:
                    problems.append(f"exit {status}, the name holds {name}")
                if fault != "SIGTERM" and not stderr.strip():
                    problems.append(f"exit {status} without a message")
            else:
                problems.append(f"exit {status}, not {expected}")
        return f"{'; '.join(problems)} -- {shown}" if problems else None


class Skipped(Exception):
    pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--way", required=True, choices=sorted(WAYS))
    parser.add_argument("--codes", required=True, help="engine/output/file_service.h, for the runtime error codes")
    parser.add_argument("--fs", help="the no_replace_fs fixture (for step-aside)")
    parser.add_argument("--jobs", type=int, default=0)
    parser.add_argument("--size", choices=sorted(NEW_ARGS), help="one new file's size alone")
    parser.add_argument("--only", help="CALL:N:FAULT, one case alone (to look at a failure)")
    args = parser.parse_args()
    way = WAYS[args.way]
    if os.geteuid() != 0:
        print("skipped: needs root (mounts, chattr +a, /dev/fuse)")
        return SKIP
    if shutil.which("strace") is None or (way.in_place and shutil.which("chattr") is None):
        print("skipped: needs strace and chattr")
        return SKIP
    if way.fixture is not None and not (args.fs and os.access("/dev/fuse", os.R_OK | os.W_OK)):
        print("skipped: needs the no_replace_fs fixture and /dev/fuse")
        return SKIP

    if os.environ.get(OWN_MOUNTS) is None:
        # In mount and process namespaces of its own, so that no mount
        # outlives the sweep, however it ends (a timeout's SIGKILL too).
        if shutil.which("unshare") is None:
            print("skipped: needs unshare")
            return SKIP
        os.environ[OWN_MOUNTS] = "1"
        # Its mounts private to it; in a chroot, where / is no mount and
        # cannot be made private, as the mounts around it are.
        with open("/proc/self/mountinfo", encoding="utf-8") as f:
            root_is_a_mount = any(line.split()[4] == "/" for line in f)
        propagation = "private" if root_is_a_mount else "unchanged"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", propagation, "--pid", "--fork",
                              "--kill-child", sys.executable, os.path.abspath(__file__)] + sys.argv[1:])

    any_failed = False
    for size in [args.size] if args.size else NEW_ARGS:
        started = time.monotonic()
        sweep = Sweep(args, way, size)
        try:
            sweep.mount()
            window = sweep.calls()
            cases = [(call, nth, fault) for call, nth, _ in window for fault in FAULTS]
            if args.only:
                call, nth, fault = args.only.split(":")
                cases = [(call, int(nth), fault)]
            with concurrent.futures.ThreadPoolExecutor(sweep.jobs) as pool:
                results = list(pool.map(lambda c: sweep.case(*c), cases))
        except Skipped as skipped:
            print(f"skipped: {skipped}")
            return SKIP
        finally:
            sweep.close()

        shown = {(call, nth): text for call, nth, text in window}
        failed = [(case, why) for case, why in zip(cases, results) if why]
        label = f"{way.name}, new file {size}"
        for (call, nth, fault), why in failed:
            print(f"FAIL {label}: {fault} at {call} #{nth} [{shown.get((call, nth), '')[:100]}]: {why}")
        print(f"{label}: {len(window)} calls x {len(FAULTS)} faults = {len(cases)} cases, "
              f"{len(failed)} failed, {time.monotonic() - started:.1f} s on {sweep.jobs} jobs")
        any_failed = any_failed or bool(failed)
    return 1 if any_failed else 0


if __name__ == "__main__":
    sys.exit(main())
