#!/usr/bin/python3
"""Opens the installed window program and works it as a screen reader
does: every control is named on the AT-SPI bus, and Make File, answered
OK, writes the same file as orvanta-cli."""

import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The controls' names, roles and values, as the desktop scenarios of the
# source tree expect them.
sys.dont_write_bytecode = True  # leave the tested tree as it is
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from controls import CONTROLS  # noqa: E402


def wait_until(look, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = look()
        if found:
            return found
        time.sleep(0.05)
    sys.exit(f"FAIL: no {what} after {seconds} s")


def walk(obj):
    yield obj
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def showing(obj):
    return obj.get_state_set().contains(Atspi.StateType.SHOWING)


# AT-SPI's name for a push button: "push button" before version 2.52,
# "button" from then on (Debian 13).
ROLE_NAMES = {"push button": {"push button", "button"}}


def find(root, name, role):
    for obj in walk(root):
        if (obj.get_name() == name and obj.get_role_name() in ROLE_NAMES.get(role, {role})
                and showing(obj)):
            return obj
    return None


# Interface calls go through the interface's class: newer bindings give the
# object's own methods of the same name (get_text) precedence.
def press(obj):
    action = obj.get_action_iface()
    names = [Atspi.Action.get_action_name(action, i) for i in range(Atspi.Action.get_n_actions(action))]
    for wanted in ("press", "click", "Press"):
        if wanted in names:
            Atspi.Action.do_action(action, names.index(wanted))
            return
    sys.exit(f"FAIL: {obj.get_name()} cannot be pressed ({names})")


def tells(obj, wanted):
    """Whether obj tells wanted as its value: a bar and a small button tell
    theirs in their description."""
    return obj.get_description() == wanted


def main():
    # The desktop's accessibility switched on, as its settings do.
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                    "--object-path", "/org/a11y/bus", "--method",
                    "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                    "<true>"], check=True, stdout=subprocess.DEVNULL)
    program = subprocess.Popen(["orvanta"], env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    try:
        def application():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                try:
                    if app is not None and app.get_process_id() == program.pid:
                        return app
                except gi.repository.GLib.Error:
                    continue
            return None
        app = wait_until(application, 30, "accessible application of orvanta")

        for name, role, value in CONTROLS:
            control = wait_until(lambda: find(app, name, role), 15, f"{role} named {name!r}")
            if value is not None and not tells(control, value):
                sys.exit(f"FAIL: {name} tells {control.get_description()!r}, not {value!r}")
            print(f"{role} {name!r}" + (f": {value}" if value else ""))

        press(find(app, "Make File", "push button"))
        box = wait_until(lambda: find(app, "ATTENTION", "alert"), 15, "size question")
        expected = subprocess.run(["orvanta-cli", "--size-only"], check=True,
                                  capture_output=True, text=True).stdout.strip()
        question = f"The SIZE of the .wav file will be {expected} bytes."
        if box.get_description() != question:
            sys.exit(f"FAIL: the box asks {box.get_description()!r}, not {question!r}")
        press(wait_until(lambda: find(box, "OK", "push button"), 15, "OK button"))

        size = int(expected)
        wait_until(lambda: os.path.exists("anyname.wav") and os.path.getsize("anyname.wav") == size
                   and find(app, "Make File", "push button"), 60, "complete anyname.wav")
        subprocess.run(["orvanta-cli", "reference.wav", "--quiet"], check=True)
        with open("anyname.wav", "rb") as a, open("reference.wav", "rb") as b:
            if a.read() != b.read():
                sys.exit("FAIL: the window's file differs from orvanta-cli's")
        print(f"Make File wrote anyname.wav, {size} bytes, the same as orvanta-cli")

        press(find(app, "Exit", "push button"))
        if program.wait(timeout=30) != 0:
            sys.exit(f"FAIL: Exit ended the program with status {program.returncode}")
        print("Exit ended the program with status 0")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


if __name__ == "__main__":
    main()
