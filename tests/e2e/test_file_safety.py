"""The window's file output on a full disk and under signals, as a person's
system does it to the program: the previous file is kept and nothing is
left beside it. Names are typed relative to the program's folder, short
whatever $TMPDIR is.
"""

import os
import shutil
import signal
import subprocess

import pytest

from processes import wait_until
from session import check, files_equal, reference_file

PARTIAL = ".orvanta-partial-"


def answer_runtime_error(s, status):
    box = s.d.wait_window("Error")
    s.d.activate(box)
    s.d.key("Return")
    got = s.exit_status()
    check(got == status, f"the failed write should end with status {status}, got {got}")


def acl_of(path):
    """The file's ACL as getfacl prints it, without the header."""
    return subprocess.run(["getfacl", "-c", path], capture_output=True, text=True, check=True).stdout


def test_full_disk(session):
    """A disk too small for the new file beside the previous one, which has
    an ACL: it is kept byte for byte, with its ACL."""
    s = session
    disk = s.path("small-disk")
    os.mkdir(disk)
    mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=128k", "tmpfs", disk],
                           capture_output=True, text=True)
    if mount.returncode != 0:
        pytest.skip(f"cannot mount a small tmpfs here: {mount.stderr.strip()}")
    try:
        ref = reference_file(s, "reference.wav", [])
        out = os.path.join(disk, "tone.wav")
        shutil.copyfile(ref, out)  # the previous file, 88292 bytes of 128 KiB
        subprocess.run(["setfacl", "-m", "u:nobody:rw", out], check=True)
        acl = acl_of(out)
        s.enter_file_name(os.path.join("small-disk", "tone.wav"))
        s.make_file_and_answer("Return")
        answer_runtime_error(s, 101)
        check(files_equal(out, ref), "the previous file is kept, byte for byte")
        check(acl_of(out) == acl, f"the previous file keeps its ACL, got {acl_of(out)!r}")
        left = sorted(os.listdir(disk))
        check(left == ["tone.wav"], f"nothing is left beside the file, found {left}")
    finally:
        subprocess.run(["umount", disk], capture_output=True)


# The program under strace, held still for 5 s once its second openat2 (the
# first resolves the name) has made the temporary: the signal comes in the
# middle of the write, however busy the machine. The program's handler
# leaves the clean-up to the writing thread, so it dies once the hold ends.
HOLD_SECONDS = 5
HOLD = ["strace", "-o", "/dev/null", "-f", "--seccomp-bpf", "-e", "trace=openat2",
        "-e", f"inject=openat2:delay_exit={HOLD_SECONDS * 1000000}:when=2"]


@pytest.fixture
def strace_works():
    probe = subprocess.run(["strace", "-o", "/dev/null", "-f", "--seccomp-bpf", "-e", "trace=write",
                            "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        pytest.skip(f"strace cannot trace here: {probe.stderr.strip()}")


def traced_program(s):
    """The pid of the program that strace (the session's process) runs."""
    with open(f"/proc/{s.proc.pid}/task/{s.proc.pid}/children") as f:
        return int(f.read().split()[0])


def writing_temporary(s, pid):
    """True while the program has a temporary open: a named one beside the
    file, or an unnamed one, which its descriptor shows as "#N (deleted)"
    in the folder."""
    if any(PARTIAL in n for n in os.listdir(s.d.workdir)):
        return True
    fds = f"/proc/{pid}/fd"
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue
        if target.startswith(os.path.join(s.d.workdir, "#")) and target.endswith("(deleted)"):
            return True
    return False


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=lambda sig: sig.name.lower())
@pytest.mark.program(wrapper=HOLD)
def test_signal_mid_write(strace_works, session, sig):
    """The signal arrives while the file is being written: the program
    removes its temporary and dies of that signal, as a shell expects."""
    s = session
    previous = b"previous file"
    out = s.path("tone.wav")
    with open(out, "wb") as f:
        f.write(previous)
    s.enter_file_name("tone.wav")
    s.make_file_and_answer("Return")
    program = traced_program(s)
    wait_until(lambda: writing_temporary(s, program), HOLD_SECONDS,
               "the program to hold its temporary")
    os.kill(program, sig)
    # strace ends as its tracee did.
    got = s.exit_status(timeout=HOLD_SECONDS + 15)
    check(got == -sig, f"the program should die of {sig.name}, got status {got}")
    with open(out, "rb") as f:
        check(f.read() == previous, "the previous file is kept")
    left = [n for n in os.listdir(s.d.workdir) if PARTIAL in n]
    check(not left, f"nothing is left beside the file, found {left}")
