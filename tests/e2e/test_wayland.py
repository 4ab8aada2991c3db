"""The window on a Wayland-only session.

Starts weston with its headless backend (its own socket name and runtime
folder, no X server anywhere) and the program with WAYLAND_DISPLAY alone:
no DISPLAY, no QT_QPA_PLATFORM. Checks that Qt's Wayland platform drew the
window, that its client area in a weston-screenshooter picture is pixel for
pixel the client area the X11 desktop shows, and then works Make File, OK
and Exit through AT-SPI (weston's headless backend has no input devices) to
a file equal to orvanta-cli's and exit status 0. The Info dialog and the
message box must be attached to the main window (xdg_toplevel.set_parent,
read from the client's protocol log).

At scale N, weston's output has that scale and the X11 picture to match
is the window's at QT_SCALE_FACTOR N: the window draws at the screen's
resolution on both alike.

Prints the time from the program's start to the first screenshot that
shows its complete client area.
"""

import os
import shutil
import subprocess
import time

import pytest

import atspi
from controls import CAPTION_BOXES
from displays import first_commit, toplevels_and_parents
from layout import scaled_layout_problems
from pixels import LogicalImage, locate
from processes import wait_until
from session import Session, check, files_equal


def x11_client_area(desktop, programs, scale):
    """The client area as the X11 desktop shows it at start, once the
    whole default window is painted."""
    s = Session(desktop, programs.orvanta, programs.cli, scale=scale,
                controls=programs.controls).start()

    def whole():
        raw = s.raw_shot()
        return None if scaled_layout_problems(s, LogicalImage(raw, scale)) else raw
    img = wait_until(whole, 5, "the whole window on X11", error=AssertionError)
    desktop.close_request(s.window)
    check(s.exit_status() == 0, "the X11 window should close with status 0")
    return img


def find_picture(screen, picture, scale=1):
    """Top-left corner of picture inside screen, or None. A distinctive row
    (the banner's middle) finds the candidates; the whole picture decides."""
    where = locate(screen, picture, (0.0, 1.0), probe=(183 + 3 + 40) * scale)
    return where[:2] if where else None


def uses_wayland(pid):
    with open(f"/proc/{pid}/maps") as f:
        maps = f.read()
    return "libqwayland" in maps and "libQt6WaylandClient" in maps, "libqxcb" in maps


def keep(programs, png, failure):
    if failure and programs.artifacts:
        os.makedirs(programs.artifacts, exist_ok=True)
        shutil.copy(png, os.path.join(programs.artifacts, failure + ".png"))
    if not failure and programs.wayland_screenshot:
        shutil.copy(png, programs.wayland_screenshot)


@pytest.mark.parametrize("scale", [1, 2], ids="scale_{}".format)
def test_window(programs, desktop, weston, bus, scale, request):
    w = weston
    x11_picture = x11_client_area(desktop, programs, scale)
    reference = os.path.join(w.workdir, "reference.wav")
    result = subprocess.run([programs.cli, reference, "--quiet"], env=w.env, capture_output=True,
                            timeout=60)
    check(result.returncode == 0, "orvanta-cli failed: " + result.stderr.decode(errors="replace"))
    try:
        run(programs, reference, w, bus, x11_picture)
    except BaseException:
        if programs.artifacts:
            os.makedirs(programs.artifacts, exist_ok=True)
            for name in ("stderr.txt", "weston.log"):
                with open(os.path.join(programs.artifacts, f"wayland-{scale}-{name}"), "w") as f:
                    f.write(w.log(name)[-200000:])
        raise


def run(programs, reference, w, bus, x11_picture):
    ref_size = os.path.getsize(reference)
    env = dict(w.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", WAYLAND_DEBUG="client")
    err = open(os.path.join(w.workdir, "stderr.txt"), "wb")
    start_us = time.time_ns() // 1000
    t0 = time.monotonic()
    proc = w.start([programs.orvanta], env, stdout=subprocess.DEVNULL, stderr=err)
    err.close()

    # The first screenshot that holds the whole client area, exactly as X11.
    polls = []

    def complete():
        if proc.poll() is not None:
            raise AssertionError(f"the program ended with {proc.returncode} on Wayland: "
                                 + w.log("stderr.txt")[-2000:])
        p0 = time.monotonic()
        img, png = w.screenshot()
        polls.append(time.monotonic() - p0)
        where = find_picture(img, x11_picture, w.scale)
        return (where, img, png) if where else None
    try:
        where, img, png = wait_until(complete, 30, "a screenshot with the client area as X11 shows it",
                                     interval=0)
    except TimeoutError:
        keep(programs, w.screenshot()[1], "wayland-timeout")
        raise
    first_shot = time.monotonic() - t0
    keep(programs, png, None)
    committed = first_commit(w.log("stderr.txt"), start_us)
    print(f"wayland: first frame committed {committed:.3f} s after start; first screenshot "
          f"with the whole client area {first_shot:.2f} s after start ({len(polls)} screenshots, "
          f"{1000 * sum(polls) / len(polls):.0f} ms each); client area at {where} "
          f"of {img.width}x{img.height}")

    wayland, xcb = uses_wayland(proc.pid)
    check(wayland and not xcb, f"Qt's Wayland platform should draw the window "
                               f"(wayland plugin loaded: {wayland}, xcb loaded: {xcb})")
    errors = w.log("stderr.txt")
    check("cannot start" not in errors, errors)

    app = bus.find_application(proc.pid)

    def showing(obj):
        return atspi.has_state(obj, "showing")

    def wait_button(name, timeout=20):
        return atspi.find(app, name, "push button", showing, timeout)

    # The Info dialog, then the confirmation: each a window of its own that
    # the main window owns.
    for button, what in (("Info", "the Info dialog"), ("Make File", "the message box")):
        atspi.do_action(wait_button(button), "Press")
        ok = wait_button("OK")
        made, parents = toplevels_and_parents(w.log("stderr.txt"))
        check(len(made) >= 2 and (made[-1], made[0]) in parents,
              f"{what} should be attached to the main window "
              f"(toplevels {made}, set_parent {parents})")
        atspi.do_action(ok, "Press")
        if button == "Info":
            wait_until(lambda: not atspi.find_all(app, "OK", "push button", showing), 10,
                       "the Info dialog to close", interval=0.2)
    out = os.path.join(w.workdir, "anyname.wav")
    wait_until(lambda: os.path.exists(out) and os.path.getsize(out) == ref_size, 60,
               f"the file to reach {ref_size} bytes")
    exit_button = wait_button("Exit", 30)
    check(files_equal(out, reference), "the file written on Wayland differs from orvanta-cli's")
    atspi.do_action(exit_button, "Press")
    try:
        status = proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise AssertionError("Exit did not end the program")
    check(status == 0, f"Exit should end with status 0, not {status}")


# The caption's colours, active and inactive (weston's headless backend has
# no seat, so no window there is active), and the classic caption bar's
# height with the line under it.
CAPTION_COLOURS = {(0, 0, 128), (255, 255, 255)}
CAPTION_HEIGHT = 20


def classic_caption(w, title):
    """(img, png, surface) once the topmost window is the one titled so,
    drawn as the classic frame: its own surface is the whole window (the
    toolkit put no title bar round it, so all of it is opaque), with the
    caption bar across its top."""
    tops = w.toplevels()
    if not tops or tops[0][0] != title:
        return None
    _, surface, opaque = tops[0]
    if opaque != surface:
        return None
    img, png = w.screenshot()
    x0, y0, x1, _ = surface
    row = [img.pixel(x, y0 + CAPTION_HEIGHT // 2) for x in range(x0, x1)]
    if max(row.count(c) for c in CAPTION_COLOURS) < (x1 - x0) // 2:
        return None
    return img, png, surface


def test_title_bars(programs, weston, bus):
    """On a compositor that leaves the title bar to the client (weston),
    each window's frame is the classic one the program draws: the boxes its
    style has and no other, read through AT-SPI for the main window, the
    Info dialog, the size box and the error box, with the caption on the
    screen. (Its headless backend has no input devices, which a menu's
    pop-up needs: the system menu is tested on its own.)"""
    w = weston
    env = dict(w.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    err = open(os.path.join(w.workdir, "stderr.txt"), "wb")
    proc = w.start([programs.orvanta], env, stdout=subprocess.DEVNULL, stderr=err)
    err.close()
    app = bus.find_application(proc.pid)

    def showing(obj):
        return atspi.has_state(obj, "showing")

    def press(name):
        atspi.do_action(atspi.find(app, name, "push button", showing, 20), "Press")

    def read(title):
        img, png, _ = wait_until(lambda: classic_caption(w, title), 30,
                                 f"the '{title}' window on top with the classic caption")
        if programs.artifacts:
            os.makedirs(programs.artifacts, exist_ok=True)
            shutil.copy(png, os.path.join(programs.artifacts, f"titlebar-{title}.png"))
        boxes = atspi.caption_boxes(app, title)
        check(boxes == CAPTION_BOXES[title], f"the '{title}' caption has {sorted(boxes)}, "
              f"wanted {sorted(CAPTION_BOXES[title])}")

    atspi.find(app, "Info", "push button", showing, 30)
    read("Orvanta")
    press("Info")
    read("Information")
    press("OK")
    read("Orvanta")
    press("Make File")
    read("ATTENTION")
    press("Cancel")
    read("Orvanta")
    atspi.set_text(atspi.find(app, "Filename", None, showing), os.path.join("missing", "x.wav"))
    wait_until(lambda: atspi.text(atspi.find(app, "Filename", None, showing))
               == os.path.join("missing", "x.wav"), 5, "the file name to be set")
    press("Make File")
    read("ATTENTION")
    press("OK")
    read("Error")
    press("OK")
    read("Orvanta")
    press("Exit")
    try:
        status = proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise AssertionError("Exit did not end the program")
    check(status == 0, f"Exit should end with status 0, not {status}")
