#!/usr/bin/env python3
"""The window on a Wayland-only session.

Usage: wayland_e2e.py --orvanta PATH --cli PATH [--scale N] [--artifacts DIR]
                      [--keep-screenshot PNG]

Starts weston with its headless backend (its own socket name and runtime
folder, no X server anywhere) and the program with WAYLAND_DISPLAY alone:
no DISPLAY, no QT_QPA_PLATFORM. Checks that Qt's Wayland platform drew the
window, that its client area in a weston-screenshooter picture is pixel for
pixel the client area the X11 desktop shows, and then works Make File, OK
and Exit through AT-SPI (weston's headless backend has no input devices) to
a file equal to orvanta-cli's and exit status 0. The Info dialog and the
message box must be attached to the main window (xdg_toplevel.set_parent,
read from the client's protocol log).

With --scale N, weston's output has that scale and the X11 picture to match
is the window's at QT_SCALE_FACTOR N: the window draws at the screen's
resolution on both alike.

Prints the time from the program's start to the first screenshot that
shows its complete client area.
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import atspi  # noqa: E402
from desktop import DesktopError, Image  # noqa: E402
from harness import (AccessibilityBus, AtspiError, CheckFailed, Desktop,  # noqa: E402
                     ScaledSession, check, files_equal, make_scratch_folder,
                     remove_scratch_folder, spawn, stop_processes, wait_until)

SCREEN = (1024, 768)
# Variables that would steer the program to another display or platform.
FOREIGN = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
           "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
           "QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_WAYLAND_DECORATION")


def x11_client_area(orvanta, cli, scale=1):
    """The client area as the X11 desktop shows it at start."""
    with Desktop(SCREEN[0] * scale, SCREEN[1] * scale) as d:
        if scale != 1:
            d.env = dict(d.env or os.environ, QT_SCALE_FACTOR=str(scale))
        s = ScaledSession(d, orvanta, cli, scale=scale)
        s.shift = 4
        s.banner_y = 186
        s.start()
        time.sleep(0.3)
        img = s.raw_shot()
        d.close_request(s.window)
        check(s.exit_status() == 0, "the X11 window should close with status 0")
    return img


def find_picture(screen, picture, scale=1):
    """Top-left corner of picture inside screen, or None. A distinctive row
    (the banner's middle) finds the candidates; the whole picture decides."""
    probe_y = (183 + 3 + 40) * scale
    row = picture.crop_bytes(0, probe_y, picture.width, probe_y + 1)
    start = 0
    while True:
        at = screen.data.find(row, start)
        if at < 0 or at >= screen.width * screen.height * 3:
            return None
        start = at + 1
        if at % 3:
            continue
        x = (at // 3) % screen.width
        y = (at // 3) // screen.width - probe_y
        if x + picture.width > screen.width or y < 0 or y + picture.height > screen.height:
            continue
        if screen.crop_bytes(x, y, x + picture.width, y + picture.height) == picture.data[
                :picture.width * picture.height * 3]:
            return x, y


class WaylandSession:
    """weston headless, a private D-Bus session bus with the AT-SPI bus
    launcher, and the program; every process goes when this closes."""

    def __init__(self, scale=1):
        self.scale = scale
        self.workdir = make_scratch_folder("orvanta-wayland-")
        # Short names: the socket's path must stay within the 108 bytes of
        # a socket name however long $TMPDIR is. The folder is the
        # session's own, so the name is free.
        self.runtime = os.path.join(self.workdir, "rt")
        os.mkdir(self.runtime, 0o700)
        os.chmod(self.runtime, 0o700)  # whatever the umask
        self.socket = "wl"
        self.procs = []
        self.bus = None
        base = {k: v for k, v in os.environ.items() if k not in FOREIGN}
        base.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.workdir)
        self.env = base
        self.shots = os.path.join(self.workdir, "shots")
        os.mkdir(self.shots)

    def spawn(self, argv, env, **kw):
        return spawn(argv, self.procs, env=env, **kw)

    def start_weston(self):
        log = open(os.path.join(self.workdir, "weston.log"), "wb")
        self.weston = self.spawn(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug", "--no-config",
             "--idle-time=0", f"--socket={self.socket}", f"--width={SCREEN[0]}",
             f"--height={SCREEN[1]}", f"--scale={self.scale}"], self.env,
            stdout=log, stderr=subprocess.STDOUT)
        log.close()
        path = os.path.join(self.runtime, self.socket)
        wait_until(lambda: self.weston.poll() is not None or os.path.exists(path), 20,
                   "weston's socket")
        if self.weston.poll() is not None:
            raise DesktopError("weston ended: " + self.log("weston.log"))
        self.env["WAYLAND_DISPLAY"] = self.socket

    def start_bus(self):
        """A session bus with the AT-SPI bus on it, for the program and for
        reading it; self.env then names that session bus."""
        self.bus = AccessibilityBus(self.env, screen_reader=False)
        self.bus.start()
        self.env = self.bus.env

    def log(self, name):
        try:
            with open(os.path.join(self.workdir, name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def screenshot(self):
        """The whole output, from weston's screenshooter."""
        for old in glob.glob(os.path.join(self.shots, "*.png")):
            os.unlink(old)
        result = subprocess.run(["weston-screenshooter"], cwd=self.shots, env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=15)
        pngs = glob.glob(os.path.join(self.shots, "*.png"))
        if result.returncode != 0 or not pngs:
            raise DesktopError("weston-screenshooter failed: "
                               + result.stderr.decode(errors="replace").strip())
        ppm = subprocess.run(["convert", pngs[0], "-depth", "8", "ppm:-"], capture_output=True,
                             timeout=15, check=True).stdout
        return Image(ppm), pngs[0]

    def close(self):
        stop_processes(self.procs)
        if self.bus:
            self.bus.close()
        remove_scratch_folder(self.workdir)


# The scenario -----------------------------------------------------------

def uses_wayland(pid):
    with open(f"/proc/{pid}/maps") as f:
        maps = f.read()
    return "libqwayland" in maps and "libQt6WaylandClient" in maps, "libqxcb" in maps


# The protocol log names objects interface@id, or interface#id with the
# queue before the arrow ("{Default Queue}  -> ") from libwayland 1.23 on.
AT = "[@#]"
QUEUE = r"(?:\{[^}]*\} +)?"


def toplevels_and_parents(log):
    """xdg_toplevel ids in creation order, and each set_parent as (child, parent)."""
    made = re.findall(rf"get_toplevel\(new id xdg_toplevel{AT}(\d+)\)", log)
    parents = re.findall(rf"xdg_toplevel{AT}(\d+)\.set_parent\(xdg_toplevel{AT}(\d+)\)", log)
    return made, parents


def first_commit(log, start_us):
    """Seconds from start_us to the first buffer committed to the main
    window's surface, from the protocol log's stamps (wall-clock
    microseconds, kept in 32 bits, printed as milliseconds)."""
    surface = re.search(rf"get_xdg_surface\(new id xdg_surface{AT}\d+, wl_surface{AT}(\d+)\)", log)
    if not surface:
        return float("nan")
    attach = re.search(rf"\[ *(\d+)\.(\d+)\] +{QUEUE}-> wl_surface{AT}{surface.group(1)}\.attach\(wl_buffer",
                       log)
    if not attach:
        return float("nan")
    stamp_us = int(attach.group(1)) * 1000 + int(attach.group(2))
    return ((stamp_us - start_us) % 2**32) / 1e6


def run(args, reference, w):
    w.start_weston()
    w.start_bus()
    ref_size = os.path.getsize(reference)
    env = dict(w.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", WAYLAND_DEBUG="client")
    err = open(os.path.join(w.workdir, "stderr.txt"), "wb")
    start_us = time.time_ns() // 1000
    t0 = time.monotonic()
    proc = w.spawn([args.orvanta], env, cwd=w.workdir, stdout=subprocess.DEVNULL, stderr=err)
    err.close()
    x11_picture = args.x11_picture

    # The first screenshot that holds the whole client area, exactly as X11.
    polls = []
    where = None
    deadline = t0 + 30
    while where is None:
        if proc.poll() is not None:
            raise CheckFailed(f"the program ended with {proc.returncode} on Wayland: "
                              + w.log("stderr.txt")[-2000:])
        if time.monotonic() > deadline:
            img, png = w.screenshot()
            keep(args, png, "wayland-timeout")
            raise CheckFailed("no screenshot shows the client area as X11 does")
        p0 = time.monotonic()
        img, png = w.screenshot()
        where = find_picture(img, x11_picture, w.scale)
        polls.append(time.monotonic() - p0)
    first_shot = time.monotonic() - t0
    keep(args, png, None)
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

    app = w.bus.find_application(proc.pid)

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
        raise CheckFailed("Exit did not end the program")
    check(status == 0, f"Exit should end with status 0, not {status}")


def keep(args, png, failure):
    if failure and args.artifacts:
        os.makedirs(args.artifacts, exist_ok=True)
        shutil.copy(png, os.path.join(args.artifacts, failure + ".png"))
    if not failure and args.keep_screenshot:
        shutil.copy(png, args.keep_screenshot)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvanta", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--scale", type=int, default=1, help="weston's output scale")
    parser.add_argument("--artifacts")
    parser.add_argument("--keep-screenshot", help="copy the first complete screenshot here")
    args = parser.parse_args()
    args.orvanta = os.path.abspath(args.orvanta)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    errors = (CheckFailed, DesktopError, AtspiError, subprocess.TimeoutExpired)
    w = None
    try:
        args.x11_picture = x11_client_area(args.orvanta, args.cli, args.scale)
        w = WaylandSession(args.scale)
        reference = os.path.join(w.workdir, "reference.wav")
        result = subprocess.run([args.cli, reference, "--quiet"], capture_output=True, timeout=60)
        check(result.returncode == 0, "orvanta-cli failed: " + result.stderr.decode(errors="replace"))
        try:
            run(args, reference, w)
        except errors:
            if args.artifacts:
                os.makedirs(args.artifacts, exist_ok=True)
                for name in ("stderr.txt", "weston.log"):
                    with open(os.path.join(args.artifacts, "wayland-" + name), "w") as f:
                        f.write(w.log(name)[-200000:])
            raise
    except errors as e:
        print(f"FAILED wayland: {e}", file=sys.stderr)
        return 1
    finally:
        if w:
            w.close()
    print("passed wayland")
    return 0


if __name__ == "__main__":
    sys.exit(main())
