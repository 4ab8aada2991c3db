"""The window as an assistive tool and its user meet it: a session bus with
the AT-SPI bus on the desktop, a screen reader said to be running, and the
program read and worked through AT-SPI (gi's Atspi) as a screen reader
does; without one (no_tool), keys move and press nothing.
"""

import os
import re
import subprocess

import pytest

import atspi
from atspi import CONTROLS, Reader
from pixels import TEXT_HEIGHT, changed_pixels, is_bluish, left_edge
from processes import wait_until
from session import check, files_equal, reference_file


# Each small button's choices, in the order its presses step through them.
CHOICES = [
    ("Output Mode", ["Stereo", "Mono", "Stereo"]),
    ("Sample Size", ["16 Bit", "8 Bit", "16 Bit"]),
    ("Samples per Second", ["22050", "44100", "11025", "22050"]),
    ("Wave", ["Sine", "Square", "Sine"]),
]



def qt_version(pid):
    """(major, minor) of the Qt the program at pid runs on, from the core
    library it mapped."""
    with open(f"/proc/{pid}/maps") as f:
        found = re.search(r"libQt6Core\.so\.6\.(\d+)\.\d+", f.read())
    check(found, "the program has no Qt 6 core library mapped")
    return (6, int(found.group(1)))


def check_controls(r):
    found = [c for c in atspi.children(r.frame) if atspi.has_state(c, "showing")
             and atspi.role(c) != "notification"]
    names = sorted(atspi.name(c) for c in found)
    check(names == sorted(n for n, _, _ in CONTROLS),
          f"the window's controls are named {names}")
    for name, role, told in CONTROLS:
        obj = r.control(name)
        check(atspi.role(obj) == role, f"{name} is a {atspi.role(obj)}, expected {role}")
        if told is not None:
            check(atspi.description(obj) == told,
                  f"{name} tells {atspi.description(obj)!r}, expected {told!r}")


@pytest.mark.a11y_flags("ScreenReaderEnabled")
def test_drive(session, bus):
    s = session
    """Names and roles, the small buttons' choices, and a 10.0 s file made
    and the program ended, all through AT-SPI alone."""
    r = Reader(s, bus)
    check(atspi.role(r.frame) == "frame", f"the main window is a {atspi.role(r.frame)}")
    check_controls(r)
    log = atspi.EventLog(bus, ["object:property-change:accessible-value",
                               "object:property-change:accessible-description"])

    for name, steps in CHOICES:
        button = r.control(name)
        for before, after in zip(steps, steps[1:]):
            r.wait_description(button, before, name)
            atspi.press(button)
            r.wait_description(button, after, f"{name} after Press")
            # The new choice is told as a notification a screen reader speaks.
            atspi.find(r.frame, after, "notification",
                       predicate=lambda o: atspi.has_state(o, "showing"), timeout=5)
            if name == "Output Mode":
                mono = after == "Mono"
                left = r.control("Freq" if mono else "Left Freq")
                right = r.control("Right Freq")
                check(atspi.has_state(right, "showing") != mono,
                      f"the Right Freq bar should {'hide' if mono else 'show'} in {after}")
                check(atspi.role(left) == "scroll bar", "the left bar keeps its role")

    # Each press announced the new choice: one description change each.
    for name, steps in CHOICES:
        def told(events, name=name):
            return [e for e in events if e[0].endswith("description") and e[2] == name]
        log.wait(lambda ev: len(told(ev)) >= len(steps) - 1, 5, f"{name}'s changes announced")
        log.settle(r.control("Filename"))
        count = len(told(log.events))
        check(count == len(steps) - 1, f"{name} announced {count} changes for {len(steps) - 1}")

    # The length bar reads and takes seconds; its top is 10.0.
    length = r.control("Length")
    current, low, high, step = atspi.value(length)
    check((round(current, 3), round(low, 3), round(high, 3), round(step, 3)) == (1.0, 0.1, 10.0, 0.1),
          f"the Length bar's value is {current} in {low}..{high} step {step}")
    value_text = (96, 80, 176, 80 + TEXT_HEIGHT)
    before = s.shot()
    atspi.set_value(length, high)
    r.wait_description(length, "10.0 Sec", "Length after its value was set")
    check(round(atspi.value(length)[0], 3) == 10.0, "the Length bar stays at 10.0")
    # The window redraws the value text at once, in the wider " 10.0 Sec".
    wide_before = left_edge(before, value_text, is_bluish)
    s.wait_shot(lambda i: left_edge(i, value_text, is_bluish) is not None
                and left_edge(i, value_text, is_bluish) < wide_before - 4,
                "the length text to read 10.0 Sec on screen")

    # Increase and Decrease act as the bar's arrows do.
    left = r.control("Left Freq")
    atspi.do_action(left, "Increase")
    r.wait_description(left, "441 Hz", "Left Freq after Increase")
    atspi.do_action(left, "Decrease")
    r.wait_description(left, "440 Hz", "Left Freq after Decrease")

    # From Qt 6.8 on, the toolkit carries a bar's value as shown ("valuetext",
    # which screen readers speak for a new value) and answers for the line
    # of a text; Qt 6.4 carries neither (the README says so).
    if qt_version(s.proc.pid) >= (6, 8):
        for bar, shown in ((length, "10.0 Sec"), (left, "440 Hz")):
            told = atspi.attributes(bar).get("valuetext")
            check(told == shown, f"{atspi.name(bar)}'s valuetext is {told!r}, not {shown!r}")
        edit = r.control("Filename")
        for offset in (0, 5):
            line = atspi.line_at(edit, offset)
            check(line == atspi.text(edit), f"the Filename's line at {offset} reads {line!r}")

    # A relative name: short whatever $TMPDIR is, in the program's folder.
    out = s.path("ten.wav")
    ref = reference_file(s, "reference.wav", ["--length", "10"])
    atspi.set_text(r.control("Filename"), "ten.wav")
    wait_until(lambda: atspi.text(r.control("Filename")) == "ten.wav", 5,
               "the file name to be set")

    atspi.press(r.control("Make File"))
    box = r.box("ATTENTION")
    size = os.path.getsize(ref)
    question = f"The SIZE of the .wav file will be {size} bytes."
    check(atspi.description(box) == question,
          f"the box tells {atspi.description(box)!r}, expected {question!r}")
    atspi.press(atspi.find(box, "OK", "push button"))
    wait_until(lambda: os.path.exists(out) and os.path.getsize(out) == size, 60,
               f"{out} to reach {size} bytes")
    # The buttons come back after the run.
    wait_until(lambda: atspi.has_state(r.control("Make File"), "showing"), 20,
               "Make File to show again")
    soxi = subprocess.run(["soxi", "-D", out], capture_output=True, text=True, timeout=15)
    check(soxi.returncode == 0, f"soxi cannot read the file: {soxi.stderr.strip()}")
    check(float(soxi.stdout) == 10.0, f"soxi reads {soxi.stdout.strip()} s, expected 10.0")
    check(files_equal(out, ref), "the window's file differs from orvanta-cli's")
    # The run's percentage reached assistive tools as a progress bar whose
    # value changed block by block, and that is gone from view again.
    progress = log.wait(lambda ev: [e for e in ev if e[1] == "progress bar"], 10,
                        "the progress bar's value changes")
    check(len(progress) >= 5, f"only {len(progress)} progress changes during a 10 s run")
    bar = atspi.find(r.frame, "Progress", "progress bar")
    check(atspi.value(bar)[0] == 100, f"the progress ended at {atspi.value(bar)[0]}")
    check(not atspi.has_state(bar, "showing"), "the progress bar stays in view after the run")
    log.close()

    atspi.press(r.control("Exit"))
    check(s.exit_status() == 0, "Exit should end with status 0")




def test_no_tool(session, bus):
    s = session
    """With nothing listening, Tab and Space move and press nothing: the
    frame keeps the focus and not a pixel changes."""
    s.d.activate(s.window)
    before = s.shot()
    for key in ("Tab", "Tab", "shift+Tab", "space", "Tab", "Return"):
        s.d.key(key)
    # The keys are handled before the clicks of the barrier.
    focus_mark = s.barrier()
    after = s.shot()
    changed = changed_pixels(before, after, apart_from=focus_mark)
    check(not changed, f"keys changed the window although no tool listens: {changed[:10]}")
    check(not s.d.find_windows("ATTENTION"), "a key pressed a button")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


@pytest.mark.a11y_flags("ScreenReaderEnabled")
def test_info_box(session, bus):
    s = session
    """The Info dialog's texts and the open-failure box are readable."""
    r = Reader(s, bus)
    atspi.press(r.control("Info"))
    dialog = atspi.find(r.app, "Information", "dialog",
                        predicate=lambda o: atspi.has_state(o, "showing"))
    labels = [atspi.name(o) for o in atspi.find_all(dialog, role="label")]
    check(any("pure sine or square wave tone" in t for t in labels),
          f"the Info texts are not readable: {labels}")
    # The note's two lines are one text: read whole, without the break.
    check("Pure tones for testing. Free to use and share." in labels,
          f"the Info note is not read whole: {labels}")
    # The main window takes nothing from a tool while the dialog is open:
    # once the dialog is closed, Wave pressed the same way takes effect,
    # and the press before it did not.
    atspi.press(r.control("Output Mode"))
    atspi.press(atspi.find(dialog, "OK", "push button"))
    r.wait_closed("Information", "dialog")
    atspi.press(r.control("Wave"))
    r.wait_description(r.control("Wave"), "Square", "Wave after the dialog closed")
    check(atspi.description(r.control("Output Mode")) == "Stereo",
          "a small button was pressed through the open Info dialog")
    atspi.press(r.control("Wave"))
    r.wait_description(r.control("Wave"), "Sine", "Wave pressed again")
    atspi.set_text(r.control("Filename"), os.path.join("missing", "x.wav"))
    atspi.press(r.control("Make File"))
    atspi.press(atspi.find(r.box("ATTENTION"), "OK", "push button"))
    error = r.box("Error")
    check(atspi.description(error).strip() == "Unable to open .wav file.",
          f"the error box tells {atspi.description(error)!r}")
    atspi.press(atspi.find(error, "OK", "push button"))
    r.wait_closed("Error", "alert")
    atspi.press(r.control("Exit"))
    check(s.exit_status() == 0, "Exit should end with status 0")
