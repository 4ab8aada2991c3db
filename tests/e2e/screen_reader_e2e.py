#!/usr/bin/env python3
"""Where a screen-reader user is and what they are told, and when the
keyboard path is on: the desktop's accessibility flags on the AT-SPI bus,
set at start or after the window is open, as a screen reader or the
desktop's setting sets them.

Usage: screen_reader_e2e.py SCENARIO --orvanta PATH --cli PATH
                            [--screen WxH] [--artifacts DIR]
"""

import contextlib
import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import atspi  # noqa: E402
from atspi import Reader, focus_name, wait_focus  # noqa: E402
from harness import check, files_equal, reference_file, run_main, wait_until  # noqa: E402

# What the bars read as text, for a review of the screen.
BAR_TEXTS = [("Length", "Length 1.0 Sec"), ("Left Freq", "Left Freq 440 Hz"),
             ("Right Freq", "Right Freq 1000 Hz")]


def showing_notes(r, text):
    return atspi.find_all(r.frame, text, "notification", lambda o: atspi.has_state(o, "showing"))


def scenario_where_and_what(s, bus):
    """With a screen reader running: the focus is on Filename at start; the
    bars read their name and value as text; after OK the file is written,
    "File written: NAME, N bytes." is told as a notification and the focus
    is back on Make File."""
    r = Reader(s, bus)
    wait_focus(r, "Filename", "at start, before any key")
    for name, shown in BAR_TEXTS:
        told = atspi.text(r.control(name))
        check(told == shown, f"the {name} bar reads {told!r}, expected {shown!r}")

    out = s.path("told.wav")
    ref = reference_file(s, "reference.wav", [])
    # A relative name: short whatever $TMPDIR is, in the program's folder.
    atspi.set_text(r.control("Filename"), "told.wav")
    wait_until(lambda: atspi.text(r.control("Filename")) == "told.wav", 5,
               "the file name to be set")
    s.d.activate(s.window)
    # As the user goes: four Tabs from Filename to Make File, Space, Return.
    for _ in range(4):
        s.d.key("Tab")
    wait_focus(r, "Make File", "four Tabs on")
    s.d.key("space")
    r.box("ATTENTION")
    s.d.key("Return")
    size = os.path.getsize(ref)
    done = f"File written: told.wav, {size} bytes."  # the name as typed
    atspi.find(r.frame, done, "notification", lambda o: atspi.has_state(o, "showing"), timeout=60)
    check(os.path.getsize(out) == size and files_equal(out, ref),
          "the window's file differs from orvanta-cli's")
    wait_focus(r, "Make File", "after the file was written")
    s.d.key("Tab")
    wait_focus(r, "Exit", "Tab after the run")
    s.d.key("space")
    check(s.exit_status() == 0, "Exit by Space should end with status 0")


def scenario_desktop_setting(s, bus):
    """The desktop's accessibility setting on (IsEnabled) and no screen
    reader: the keyboard path works all the same."""
    r = Reader(s, bus)
    s.d.activate(s.window)
    wait_focus(r, "Filename", "at start")
    s.d.key("Tab")
    wait_focus(r, "Length", "Tab")
    s.d.key("Tab")
    wait_focus(r, "Left Freq", "a second Tab")
    s.d.key("shift+Tab")
    s.d.key("shift+Tab")
    s.d.key("shift+Tab")
    wait_focus(r, "Samples per Second", "three Shift+Tabs, round to the end")
    s.d.key("space")
    r.wait_description(r.control("Samples per Second"), "44100", "Samples per Second after Space")
    for _ in range(5):
        s.d.key("shift+Tab")
    wait_focus(r, "Exit", "five Shift+Tabs back")
    s.d.key("space")
    check(s.exit_status() == 0, "Exit by Space should end with status 0")


def flag_after_start(flag):
    def scenario(s, bus):
        """The window is open before the flag is set: nothing moves until
        then; once it is set, the window is on the bus and the keyboard path
        works, starting on Filename."""
        s.d.activate(s.window)
        before = s.shot()
        s.d.key("Tab")
        time.sleep(0.5)
        check(s.shot().data == before.data, "Tab changed the window before the flag was set")
        bus.set_status(flag, True)
        r = Reader(s, bus)
        wait_focus(r, "Filename", f"once {flag} is set")
        s.d.key("Tab")
        wait_focus(r, "Length", f"Tab with {flag} set")
        # Off again: the classic keys. (A screen reader's flag turns the
        # desktop's IsEnabled on with it; that stays until it is cleared.)
        bus.set_status("ScreenReaderEnabled", False)
        bus.set_status("IsEnabled", False)
        time.sleep(0.5)
        shown = s.shot()
        s.d.key("Tab")
        time.sleep(0.5)
        now = focus_name(r)
        check(now in ("Length", None), f"Tab moved the focus to {now} after {flag} was cleared")
        check(s.shot().data == shown.data, f"Tab changed the window after {flag} was cleared")
        s.press("Exit")
        check(s.exit_status() == 0, "Exit should end with status 0")
    return scenario


# Each scenario and the flag set before the window starts (None: none).
SCENARIOS = {
    "where_and_what": (scenario_where_and_what, "ScreenReaderEnabled"),
    "desktop_setting": (scenario_desktop_setting, "IsEnabled"),
    "screen_reader_after_start": (flag_after_start("ScreenReaderEnabled"), None),
    "desktop_setting_after_start": (flag_after_start("IsEnabled"), None),
}


@contextlib.contextmanager
def on_the_bus(d, name):
    run, flag = SCENARIOS[name]
    with atspi.AccessibilityBus(d.env, screen_reader=False) as bus:
        if flag:
            bus.set_status(flag, True)
        d.env = bus.env
        yield lambda s: run(s, bus)


def main():
    return run_main(SCENARIOS, around=on_the_bus, errors=(atspi.AtspiError,),
                    artifact_prefix="screen-reader-")


if __name__ == "__main__":
    sys.exit(main())
