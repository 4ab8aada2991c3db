"""Each shell, asked for the completions of a partly typed orvanta-cli
command, offers what the command line accepts: the completion scripts are
installed into a scratch prefix as the package installs them, and each shell
loads them from where it looks for them.

Run by ctest, with ORVANTA_BUILD_DIR naming the build folder.
"""

import os
import shutil
import subprocess
import tempfile
import time

import pytest

RATES = ["11025", "22050", "44100"]
# The partly typed command, and what every shell must offer after it.
CASES = [
    ("--rate ", RATES),
    ("-r ", RATES),
    ("--mode ", ["mono", "stereo"]),
    ("--bits ", ["16", "8"]),
    ("--shape ", ["sine", "square"]),
    ("--sh", ["--shape"]),
    ("--si", ["--size-only"]),
    # A flag takes no value: options go on after it.
    ("-q --ra", ["--rate"]),
]


@pytest.fixture(scope="module")
def prefix():
    """The build's install of orvanta-cli and its completions, in a scratch
    folder of its own."""
    build = os.environ["ORVANTA_BUILD_DIR"]
    folder = tempfile.mkdtemp(prefix="orvanta-completion-")
    try:
        subprocess.run(["cmake", f"-DCMAKE_INSTALL_PREFIX={folder}", "-P",
                        os.path.join(build, "cli", "cmake_install.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        yield folder
    finally:
        shutil.rmtree(folder)


def environment(prefix, home):
    return {"PATH": f"{prefix}/bin:/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "TERM": "xterm"}


def bash_offers(prefix, home, typed):
    script = os.path.join(prefix, "share/bash-completion/completions/orvanta-cli")
    # The words as bash splits them for a completion function; the last one
    # is the word being completed.
    words = ["orvanta-cli"] + typed.split(" ")
    program = (f"source {script}; COMP_WORDS=({' '.join(repr(w) for w in words)}); "
               f"COMP_CWORD={len(words) - 1}; _orvanta_cli; printf '%s\\n' \"${{COMPREPLY[@]}}\"")
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", program], env=environment(prefix, home),
                            cwd=home, capture_output=True, text=True, check=True)
    return result.stdout.split()


def fish_offers(prefix, home, typed):
    folder = os.path.join(prefix, "share/fish/vendor_completions.d")
    program = f"set -p fish_complete_path {folder}; complete -C 'orvanta-cli {typed}'"
    result = subprocess.run(["fish", "--no-config", "-c", program], env=environment(prefix, home),
                            cwd=home, capture_output=True, text=True, check=True)
    # Each line is a candidate, then a tab and its description. fish 4 also
    # offers looser matches ("--version" for "--si"); those that begin with
    # the typed word are what the completion itself offers.
    word = typed.split(" ")[-1]
    return [c for c in (line.split("\t")[0] for line in result.stdout.splitlines()) if c.startswith(word)]


def zsh_offers(prefix, home, typed, wanted):
    """zsh completes only at an interactive prompt: a terminal in tmux is
    given the words and a Tab, and the screen is read until the candidates
    show or the wait runs out."""
    folder = os.path.join(prefix, "share/zsh/vendor-completions")
    session = f"orvanta-zsh-{os.getpid()}"
    # The socket is named relative to home: a socket's path must fit in 108
    # bytes, and TMPDIR may be a long folder.
    tmux = ["tmux", "-S", "tmux"]
    env = environment(prefix, home)
    subprocess.run(tmux + ["new-session", "-d", "-s", session, "-x", "200", "-y", "40", "zsh", "-f"],
                   env=env, cwd=home, check=True)
    try:
        def screen():
            return subprocess.run(tmux + ["capture-pane", "-p", "-t", session], env=env, cwd=home,
                                  capture_output=True, text=True, check=True).stdout

        def type_keys(*keys):
            subprocess.run(tmux + ["send-keys", "-t", session] + list(keys), env=env, cwd=home, check=True)

        type_keys(f"PS1='ready> '; fpath=({folder} $fpath); autoload -U compinit; compinit -u; print loaded",
                  "Enter")
        await_screen(screen, lambda text: "\nloaded" in text, "zsh to load the completions")
        type_keys("clear", "Enter")
        # Keys typed before the prompt is back would be echoed above it.
        await_screen(screen, lambda text: text.strip() == "ready>", "zsh's prompt on a clear screen")
        type_keys(f"orvanta-cli {typed}", "Tab")
        # One candidate is put on the line; several are listed below it.
        return await_screen(screen, lambda text: all(w in text.split("orvanta-cli", 1)[-1] for w in wanted),
                            f"zsh to offer {wanted}")
    finally:
        subprocess.run(tmux + ["kill-server"], env=env, cwd=home, check=False)


def await_screen(screen, ready, what, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        text = screen()
        if ready(text):
            return text
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {seconds} s waiting for {what}; the screen:\n{text}")
        time.sleep(0.05)


@pytest.fixture
def home():
    folder = tempfile.mkdtemp(prefix="orvanta-shell-home-")
    yield folder
    shutil.rmtree(folder)


@pytest.mark.parametrize("typed,wanted", CASES)
def test_bash(prefix, home, typed, wanted):
    assert sorted(bash_offers(prefix, home, typed)) == sorted(wanted)


@pytest.mark.parametrize("typed,wanted", CASES)
def test_fish(prefix, home, typed, wanted):
    assert sorted(fish_offers(prefix, home, typed)) == sorted(wanted)


@pytest.mark.parametrize("typed,wanted", CASES[:3])
def test_zsh(prefix, home, typed, wanted):
    text = zsh_offers(prefix, home, typed, wanted)
    shown = text.split("orvanta-cli", 1)[-1].split()
    # Nothing but the wanted values is offered (a file name would show).
    assert all(word in wanted or word.startswith("--") or word == "-r" for word in shown), text


def test_values_are_not_files(prefix, home):
    """After an option with a closed set of values, no file name is
    offered, even where one would match."""
    open(os.path.join(home, "11025-notes.txt"), "w").close()
    assert sorted(bash_offers(prefix, home, "--rate 1")) == ["11025"]
    assert sorted(fish_offers(prefix, home, "--rate 1")) == ["11025"]


def test_file_names_after_the_options(prefix, home):
    """Where a file is wanted, file names are offered."""
    open(os.path.join(home, "tone-a.wav"), "w").close()
    assert bash_offers(prefix, home, "-r 44100 tone") == ["tone-a.wav"]
    assert fish_offers(prefix, home, "-r 44100 tone") == ["tone-a.wav"]
