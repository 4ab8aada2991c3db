"""Child processes and scratch folders of the desktop tests.

Each child starts in a session of its own and dies with the test process
(PR_SET_PDEATHSIG); stop_processes ends them, last started first. Scratch
folders are made with mkdtemp under $TMPDIR and removed afterwards whatever
happened. wait_until is the one polling loop: everything that awaits an
event the tests cannot be told of looks through it, bounded.
"""

import contextlib
import ctypes
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time

PR_SET_PDEATHSIG = 1


def die_with_parent():
    """A child's preexec: should the test process be killed outright (a
    test timeout), the child goes with it."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def spawn(argv, procs, preexec_fn=None, **kw):
    """Starts argv in a session of its own that dies with the test process,
    and adds it to procs, the list stop_processes ends."""
    def prepare():
        die_with_parent()
        if preexec_fn:
            preexec_fn()
    kw.setdefault("stdin", subprocess.DEVNULL)
    proc = subprocess.Popen(argv, start_new_session=True, preexec_fn=prepare, **kw)
    procs.append(proc)
    return proc


def stop_processes(procs):
    """Ends processes started in sessions of their own, last started first:
    SIGTERM to each one's process group, then SIGKILL to any still there
    after 5 s."""
    for proc in reversed(procs):
        if proc.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGTERM)
    for proc in reversed(procs):
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(proc.pid, signal.SIGKILL)
            proc.wait(timeout=5)
        if proc.stdout:
            proc.stdout.close()
    procs.clear()


def wait_until(predicate, timeout, what, interval=0.05, error=TimeoutError):
    """Polls predicate until it returns a true value, and returns that;
    raises error after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise error(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def make_scratch_folder(prefix="orvanta-e2e-"):
    """A fresh folder under $TMPDIR (or /tmp); remove it with
    remove_scratch_folder."""
    return tempfile.mkdtemp(prefix=prefix)


def remove_scratch_folder(path):
    """Removes the folder and all in it, giving back the rights a test took
    away from folders inside it first."""
    for top, dirs, _ in os.walk(path):
        for name in dirs:
            full = os.path.join(top, name)
            with contextlib.suppress(OSError):
                if not os.path.islink(full):
                    os.chmod(full, os.stat(full).st_mode | stat.S_IRWXU)
    shutil.rmtree(path, ignore_errors=True)


class Running:
    """The processes of one service (a display, a bus) as a context manager:
    _start starts them, adding each to procs; close, when _start fails or
    the block ends, ends them and removes their scratch folder, workdir."""

    def __init__(self, prefix):
        self.procs = []
        self.workdir = make_scratch_folder(prefix)

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        stop_processes(self.procs)
        remove_scratch_folder(self.workdir)

    def log(self, name):
        """The text of a log in this service's folder, "" when there is none."""
        try:
            with open(os.path.join(self.workdir, name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""
