#!/usr/bin/env python3
"""The window repaints what another window uncovers.

Usage: exposure_e2e.py --orvanta PATH --controls control_places.json [--artifacts DIR]

On a 1024-wide X desktop the right frequency goes to 10000 Hz (End) and
straight to 0 Hz (Home): the right-aligned "     0 Hz" is narrower than
" 10000 Hz" was, so pixels of the old digits stay beside it (the window
only ever draws over them). A window of another client then covers the whole screen and
goes away again. The server reports the window exposed; the uncovered
window must look exactly like a full repaint of it (which a change of
width forces), leftover pixels gone.
"""

import argparse
import ctypes
import os
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import PANEL, DesktopError, PixelProbe, is_bluish  # noqa: E402
from harness import (TEXT_HEIGHT, CheckFailed, Desktop, Session, check, left_edge,  # noqa: E402
                     wait_until)

RIGHT_BAR_Y = 160
RIGHT_TEXT = (96, RIGHT_BAR_Y, 176, RIGHT_BAR_Y + TEXT_HEIGHT)


class XSetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


CW_BACK_PIXEL = 1 << 1
CW_OVERRIDE_REDIRECT = 1 << 9


class Cover:
    """A plain black window of another client over the whole screen, placed
    by the program itself (override-redirect), so no window manager moves or
    decorates it. It keeps no copy of what it covers (no backing store, no
    save-under): going away, it leaves the server to expose what was
    beneath."""

    def __init__(self, display, width, height):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateWindow.restype = ctypes.c_ulong
        x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(XSetWindowAttributes)]
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11 = x11
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            raise DesktopError(f"cannot open display {display}")
        attributes = XSetWindowAttributes(background_pixel=0, override_redirect=1)
        root = x11.XDefaultRootWindow(self._display)
        # CopyFromParent (0) for depth, class and visual.
        self._window = x11.XCreateWindow(self._display, root, 0, 0, width, height, 0, 0, 0, None,
                                         CW_BACK_PIXEL | CW_OVERRIDE_REDIRECT,
                                         ctypes.byref(attributes))
        x11.XMapRaised(self._display, self._window)
        x11.XSync(self._display, 0)

    def remove(self):
        if self._display:
            self._x11.XDestroyWindow(self._display, self._window)
            self._x11.XSync(self._display, 0)
            self._x11.XCloseDisplay(self._display)
            self._display = None


def differing(a, b):
    """Client pixels that differ between two screenshots of one size."""
    return [(i % a.width, i // a.width) for i in range(a.width * a.height)
            if a.data[3 * i:3 * i + 3] != b.data[3 * i:3 * i + 3]]


def screen_part(probe, x, y, width, height):
    pixels = probe.pixels(probe.root(), x, y, width, height)
    return pixels or []


def scenario_exposure(s):
    # 10000 Hz, then 0 Hz, from the keyboard: "    0 Hz" is drawn straight
    # over " 10000 Hz" and, its blanks being narrower than digits, leaves
    # the left of the old digits standing.
    s.click(s.bar_arrow("Right Freq"))  # the bar takes the focus (and steps by 1)
    s.d.key("End")
    wide = s.wait_shot(lambda i: left_edge(i, RIGHT_TEXT, is_bluish) is not None
                       and left_edge(i, RIGHT_TEXT, is_bluish) < 120, "10000 Hz")
    s.d.key("Home")
    s.wait_shot(lambda i: i.crop_bytes(*RIGHT_TEXT) != wide.crop_bytes(*RIGHT_TEXT), "0 Hz")
    # The focus goes to Wave, so no focus mark changes the window from here on.
    s.barrier()
    leftover = s.shot()

    x, y, w, h = s.d.geometry(s.window)
    probe = PixelProbe(s.d.display)
    cover = Cover(s.d.display, s.d.width, s.d.height)
    try:
        wait_until(lambda: all(p == (0, 0, 0) for p in screen_part(probe, x, y, w, h)), 5,
                   "the cover over the whole window")
    finally:
        cover.remove()
    # The uncovered window, once the program has handled the exposure and
    # the input sent after it.
    s.wait_shot(s.banner_drawn, "the uncovered window", 5)
    s.barrier()
    uncovered = s.shot()
    probe.close()

    # A full repaint: one pixel wider and back, which erases and paints the
    # whole client area.
    for width in (w + 1, w):
        s.d.run(["wmctrl", "-i", "-r", hex(s.window), "-e", f"0,-1,-1,{width},{h}"])
        wait_until(lambda: s.d.geometry(s.window)[2:] == (width, h), 5, f"the window {width} wide")
    s.wait_shot(lambda i: i.width == w and s.banner_drawn(i), "the full repaint")
    s.barrier()
    full = s.shot()

    left_over = differing(leftover, full)
    check(left_over, "the fixture left no pixels of 10000 Hz behind")
    check(all(96 <= px < 176 and RIGHT_BAR_Y <= py < RIGHT_BAR_Y + TEXT_HEIGHT
              for px, py in left_over),
          f"pixels left over outside the right value text: {left_over[:10]}")
    check(all(full.pixel(px, py) == PANEL for px, py in left_over),
          "a full repaint shows panel where the old digits were")
    still = differing(uncovered, full)
    check(not still, f"{len(still)} pixels of the uncovered window differ from a full repaint, "
                     f"e.g. {still[:10]} (before covering: {len(left_over)} differed)")
    print(f"exposure: {len(left_over)} leftover pixels before covering, none after")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvanta", required=True)
    parser.add_argument("--artifacts")
    parser.add_argument("--controls", default=os.environ.get("ORVANTA_CONTROL_PLACES"),
                        help="the window's control table (control_places.json)")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    try:
        with Desktop(1024, 768) as d:
            s = Session(d, os.path.abspath(args.orvanta), None, args.artifacts,
                        controls=args.controls)
            try:
                s.start()
                scenario_exposure(s)
            except (CheckFailed, DesktopError, subprocess.TimeoutExpired):
                s.save_failure("exposure-1024x768")
                raise
    except (CheckFailed, DesktopError, subprocess.TimeoutExpired) as e:
        print(f"FAILED exposure: {e}", file=sys.stderr)
        return 1
    print("passed exposure at 1024x768")
    return 0


if __name__ == "__main__":
    sys.exit(main())
