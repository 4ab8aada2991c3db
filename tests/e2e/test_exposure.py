"""The window repaints what another window uncovers.

On a 1024-wide X desktop the right frequency goes to 10000 Hz (End) and
straight to 0 Hz (Home): the right-aligned "     0 Hz" is narrower than
" 10000 Hz" was, so pixels of the old digits stay beside it (the window
only ever draws over them). A window of another client then covers the whole screen and
goes away again. The server reports the window exposed; the uncovered
window must look exactly like a full repaint of it (which a change of
width forces), leftover pixels gone.
"""

from pixels import PANEL, TEXT_HEIGHT, changed_pixels, is_bluish, left_edge
from processes import wait_until
from session import check
from xlib import Cover, PixelProbe

RIGHT_BAR_Y = 160
RIGHT_TEXT = (96, RIGHT_BAR_Y, 176, RIGHT_BAR_Y + TEXT_HEIGHT)


def screen_part(probe, x, y, width, height):
    pixels = probe.pixels(probe.root(), x, y, width, height)
    return pixels or []


def test_exposure(session):
    s = session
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

    left_over = changed_pixels(leftover, full)
    check(left_over, "the fixture left no pixels of 10000 Hz behind")
    check(all(96 <= px < 176 and RIGHT_BAR_Y <= py < RIGHT_BAR_Y + TEXT_HEIGHT
              for px, py in left_over),
          f"pixels left over outside the right value text: {left_over[:10]}")
    check(all(full.pixel(px, py) == PANEL for px, py in left_over),
          "a full repaint shows panel where the old digits were")
    still = changed_pixels(uncovered, full)
    check(not still, f"{len(still)} pixels of the uncovered window differ from a full repaint, "
                     f"e.g. {still[:10]} (before covering: {len(left_over)} differed)")
    print(f"exposure: {len(left_over)} leftover pixels before covering, none after")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")
