"""A signal that reaches the window program after it has written a file, as
a logout (SIGTERM), Ctrl-C in its terminal (SIGINT) or abort() does: the
program ends as any program does, by that signal (a shell reports 128+N),
not with 0, and the file it wrote stays.
"""

import os
import resource
import signal

import pytest

from session import check, files_equal, reference_file


def no_core():
    # SIGABRT makes a core where the limit allows one: none in the folder.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGABRT],
                         ids=lambda sig: sig.name.lower())
@pytest.mark.program(preexec=no_core)
def test_after_a_run(session, sig):
    s = session
    ref = reference_file(s, "reference.wav", [])
    out = s.path("tone.wav")
    before = set(os.listdir(s.d.workdir)) | {"tone.wav"}
    s.enter_file_name("tone.wav")
    s.make_file_and_answer("Return")
    s.wait_run_finished(out, os.path.getsize(ref))
    os.kill(s.proc.pid, sig)
    got = s.exit_status()
    check(got == -sig, f"the program should die of {sig.name} after the run, got status {got}")
    check(files_equal(out, ref), "the file written stays")
    left = sorted(set(os.listdir(s.d.workdir)) - before)
    check(not left, f"nothing is left beside the file, found {left}")
