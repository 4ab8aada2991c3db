"""Where a screen-reader user is and what they are told, and when the
keyboard path is on: the desktop's accessibility flags on the AT-SPI bus,
set at start or after the window is open, as a screen reader or the
desktop's setting sets them.
"""

import os

import pytest

import atspi
from atspi import CONTROLS, Reader, wait_focus
from layout import MARKED, ring_drawn
from pixels import changed_pixels
from session import check, files_equal, reference_file

# What the bars read as text, for a review of the screen.
BAR_TEXTS = [("Length", "Length 1.0 Sec"), ("Left Freq", "Left Freq 440 Hz"),
             ("Right Freq", "Right Freq 1000 Hz")]


@pytest.mark.a11y_flags("ScreenReaderEnabled")
def test_where_and_what(session, bus):
    """With a screen reader running: the focus is on Filename at start; the
    bars read their name and value as text; after OK the file is written,
    "File written: NAME, N bytes." is told as a notification and the focus
    is back on Make File."""
    s = session
    r = Reader(s, bus)
    wait_focus(r, "Filename", "at start, before any key")
    for name, shown in BAR_TEXTS:
        told = atspi.text(r.control(name))
        check(told == shown, f"the {name} bar reads {told!r}, expected {shown!r}")

    out = s.path("told.wav")
    ref = reference_file(s, "reference.wav", [])
    # A relative name: short whatever $TMPDIR is, in the program's folder.
    atspi.set_text(r.control("Filename"), "told.wav")
    atspi.wait_until(lambda: atspi.text(r.control("Filename")) == "told.wav", 5,
                     "the file name to be set")
    s.d.activate(s.window)
    size = os.path.getsize(ref)
    walk(r, s, [
        (("Tab",) * 4, "Make File", "four Tabs on"),
        (("space",), box_tells(f"The SIZE of the .wav file will be {size} bytes."), "Space"),
        # The name as typed.
        (("Return",), told_note(f"File written: told.wav, {size} bytes."), "Return on OK"),
    ])
    check(os.path.getsize(out) == size and files_equal(out, ref),
          "the window's file differs from orvanta-cli's")
    walk(r, s, [
        ((), "Make File", "after the file was written"),
        (("Tab",), "Exit", "Tab after the run"),
        (("space",), ends_with(0), "Exit by Space"),
    ])


# The keyboard path, as steps: the keys pressed, then what they lead to: the
# control that has the focus, or a check of its own (r, s).

def tells(name, description):
    return lambda r, s: r.wait_description(r.control(name), description, f"{name}")


def box_tells(question):
    def expect(r, s):
        box = r.box("ATTENTION")
        told = atspi.description(box)
        check(told == question, f"the box tells {told!r}, expected {question!r}")
        # The box shows before the window manager hands it the keyboard.
        r.wait_focus_in(box, "the ATTENTION box")
    return expect


def told_note(text):
    return lambda r, s: atspi.find(r.frame, text, "notification",
                                   lambda o: atspi.has_state(o, "showing"), timeout=60)


def closed(name, role):
    def expect(r, s):
        r.wait_closed(name, role)
        # The keyboard back on the window, for the keys that follow.
        r.wait_focus_in(r.frame, "the window")
    return expect


def ends_with(status):
    def expect(r, s):
        got = s.exit_status()
        check(got == status, f"the program should end with status {status}, got {got}")
    return expect


def walk(r, s, steps):
    """Goes the keyboard path step by step: presses each step's keys and
    awaits what it leads to. A control with the focus whose mark is looked
    at must show the mark, and no other such control may show one."""
    for keys, expect, what in steps:
        for key in keys:
            s.d.key(key)
        if callable(expect):
            expect(r, s)
            continue
        wait_focus(r, expect, what)
        if expect in MARKED:
            others = [name for name in MARKED if name != expect]
            s.wait_shot(lambda img: ring_drawn(img, s.place(expect))
                        and not any(ring_drawn(img, s.place(o)) for o in others),
                        f"{what}: the focus mark on {expect} alone")


# With a screen reader: ten Tabs visit the other controls in reading order
# and come round; Shift+Tab goes back; Space presses a small button; a
# hidden control is skipped; Make File, Escape and Exit by Space.
TAB_PATH = ([((), "Filename", "at start")]
            + [(("Tab",), name, f"Tab {i}") for i, (name, _, _) in enumerate(CONTROLS[1:], 1)]
            + [(("Tab",), "Filename", "the eleventh Tab, back at the start"),
               (("shift+Tab",), "Samples per Second", "Shift+Tab"),
               (("shift+Tab",) * 2, "Output Mode", "two more Shift+Tabs"),
               (("space",), tells("Output Mode", "Mono"), "Output Mode after Space"),
               # In mono the right bar is hidden: Tab goes from Freq to Make File.
               (("Tab",) * 5, "Freq", "five Tabs on, at the only frequency bar"),
               (("Tab",), "Make File", "Tab past the hidden Right Freq bar"),
               # Mono halves the default size.
               (("space",), box_tells("The SIZE of the .wav file will be 44192 bytes."),
                "Space on Make File"),
               (("Escape",), closed("ATTENTION", "alert"), "Escape"),
               (("Tab",), "Exit", "Tab after the box"),
               (("space",), ends_with(0), "Exit by Space")])

# With the desktop's accessibility setting and no screen reader, the path
# works all the same, round the end backwards too.
DESKTOP_SETTING = [
    ((), "Filename", "at start"),
    (("Tab",), "Length", "Tab"),
    (("Tab",), "Left Freq", "a second Tab"),
    (("shift+Tab",) * 3, "Samples per Second", "three Shift+Tabs, round to the end"),
    (("space",), tells("Samples per Second", "44100"), "Samples per Second after Space"),
    (("shift+Tab",) * 5, "Exit", "five Shift+Tabs back"),
    (("space",), ends_with(0), "Exit by Space"),
]


@pytest.mark.parametrize("a11y_flags, steps",
                         [(("ScreenReaderEnabled",), TAB_PATH), (("IsEnabled",), DESKTOP_SETTING)],
                         ids=["screen_reader", "desktop_setting"])
def test_keyboard_path(session, bus, steps):
    r = Reader(session, bus)
    session.d.activate(session.window)
    walk(r, session, steps)


@pytest.mark.parametrize("flag", ["ScreenReaderEnabled", "IsEnabled"])
def test_flag_after_start(session, bus, flag):
    """The window is open before the flag is set (that keys move nothing
    until then is no_tool's check); once it is set, the window is on the
    bus and the keyboard path works, starting on Filename; cleared again,
    the path goes and Tab moves nothing."""
    s = session
    s.d.activate(s.window)
    bus.set_status(flag, True)
    r = Reader(s, bus)
    walk(r, s, [((), "Filename", f"once {flag} is set"),
                (("Tab",), "Length", f"Tab with {flag} set")])
    # Off again: the classic keys. (A screen reader's flag turns the
    # desktop's IsEnabled on with it; that stays until it is cleared.)
    bus.set_status("ScreenReaderEnabled", False)
    bus.set_status("IsEnabled", False)
    s.wait_shot(lambda img: not ring_drawn(img, s.place("Length")),
                "the focus mark to go with the keyboard path")
    # The barrier's clicks leave the focus on Wave; on the path, a Tab would
    # move it and its mark on.
    s.barrier()
    shown = s.shot()
    s.d.key("Tab")
    mark = s.barrier()
    changed = changed_pixels(shown, s.shot(), apart_from=mark)
    check(not changed, f"keys changed the window after {flag} was cleared: {changed[:10]}")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")
