#!/usr/bin/env python3
"""The window's file output on a full disk and under signals, as a person's
system does it to the program: the previous file is kept and nothing is
left beside it.

Usage: file_safety_e2e.py SCENARIO --orvanta PATH --cli PATH [--artifacts DIR]

Exit status 77 means the scenario cannot run here (it says why).
"""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (CheckFailed, Skipped, check, files_equal, reference_file,  # noqa: E402
                     run_main, set_length_to_ten)

PARTIAL = ".orvanta-partial-"


def answer_runtime_error(s, status):
    s.d.wait_window("Error")
    box = s.d.find_windows("Error")[0]
    s.d.activate(box)
    s.d.key("Return")
    got = s.exit_status()
    check(got == status, f"the failed write should end with status {status}, got {got}")


def acl_of(path):
    """The file's ACL as getfacl prints it, without the header."""
    return subprocess.run(["getfacl", "-c", path], capture_output=True, text=True, check=True).stdout


def scenario_full_disk(s):
    """A disk too small for the new file beside the previous one, which has
    an ACL: it is kept byte for byte, with its ACL."""
    disk = os.path.join(s.d.workdir, "small-disk")
    os.mkdir(disk)
    mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128k", "tmpfs", disk],
                           capture_output=True, text=True)
    if mount.returncode != 0:
        raise Skipped(f"cannot mount a small tmpfs here: {mount.stderr.strip()}")
    try:
        ref = reference_file(s, "reference.wav", [])
        out = os.path.join(disk, "tone.wav")
        shutil.copyfile(ref, out)  # the previous file, 88292 bytes of 128 KiB
        subprocess.run(["setfacl", "-m", "u:nobody:rw", out], check=True)
        acl = acl_of(out)
        s.enter_file_name(os.path.join("small-disk", "tone.wav"))  # relative: short whatever $TMPDIR is
        s.make_file_and_answer("Return")
        answer_runtime_error(s, 101)
        check(files_equal(out, ref), "the previous file is kept, byte for byte")
        check(acl_of(out) == acl, f"the previous file keeps its ACL, got {acl_of(out)!r}")
        left = sorted(os.listdir(disk))
        check(left == ["tone.wav"], f"nothing is left beside the file, found {left}")
    finally:
        subprocess.run(["umount", disk], capture_output=True)


def writing_temporary(s):
    """True while the program has a temporary open: a named one beside the
    file, or an unnamed one, which its descriptor shows as "#N (deleted)"
    in the folder."""
    if any(PARTIAL in n for n in os.listdir(s.d.workdir)):
        return True
    fds = f"/proc/{s.proc.pid}/fd"
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith(os.path.join(s.d.workdir, "#")) and target.endswith("(deleted)"):
            return True
    return False


def run_until_temporary(s, out, previous):
    """Lets the stopped program run in slices of about a millisecond until
    it writes its temporary; True when it is stopped mid-write so."""
    for _ in range(20000):
        if writing_temporary(s):
            return True
        if os.path.getsize(out) != len(previous):
            return False  # the run was over before it could be caught
        s.proc.send_signal(signal.SIGCONT)
        time.sleep(0.001)
        s.proc.send_signal(signal.SIGSTOP)
    return False


def signal_mid_write(s, sig):
    """The signal arrives while the file is being written: the program
    removes its temporary and dies of that signal, as a shell expects."""
    previous = b"previous file"
    out = s.path("tone.wav")
    whole = 44 + 10 * 22050 * 4 + 48  # 10 s of the default stereo 16 bit tone
    set_length_to_ten(s)
    s.enter_file_name("tone.wav")  # relative: short whatever $TMPDIR is
    for _ in range(5):
        with open(out, "wb") as f:
            f.write(previous)
        s.press("Make File")
        box = s.d.wait_window("ATTENTION")
        s.d.activate(box)
        # Stopped before OK is pressed: the key waits for the program, which
        # then runs in slices, so however busy the machine, the run cannot
        # finish before the harness looks.
        s.proc.send_signal(signal.SIGSTOP)
        s.d.key("Return")
        if run_until_temporary(s, out, previous):
            s.proc.send_signal(sig)
            s.proc.send_signal(signal.SIGCONT)
            got = s.exit_status()
            check(got == -sig, f"the program should die of {sig.name}, got status {got}")
            with open(out, "rb") as f:
                check(f.read() == previous, "the previous file is kept")
            left = [n for n in os.listdir(s.d.workdir) if PARTIAL in n]
            check(not left, f"nothing is left beside the file, found {left}")
            return
        s.proc.send_signal(signal.SIGCONT)
        s.wait_run_finished(out, whole)
    raise CheckFailed("no run could be caught in the middle of writing")


SCENARIOS = {
    "full_disk": scenario_full_disk,
    "sigterm_mid_write": lambda s: signal_mid_write(s, signal.SIGTERM),
    "sigint_mid_write": lambda s: signal_mid_write(s, signal.SIGINT),
    "sighup_mid_write": lambda s: signal_mid_write(s, signal.SIGHUP),
}


def main():
    return run_main(SCENARIOS)


if __name__ == "__main__":
    sys.exit(main())
