"""The harness of the desktop tests: what every scenario file stands on.

- Processes: each child starts in a session of its own and dies with the
  harness (PR_SET_PDEATHSIG); stop_processes ends them, last started first.
- Scratch folders: made with mkdtemp under $TMPDIR, removed afterwards
  whatever happened.
- Displays: Desktop, Xvfb on a display number the server picks itself
  (-displayfd) with openbox, worked with xdotool.
- Buses: AccessibilityBus, a private session bus with the AT-SPI bus on it.
- The window program: its control table (exported by the build), Session
  (one run of it on a Desktop) and run_main, the main of a scenario file.

Scenario files import this module; none of them is imported by another.
"""

import argparse
import contextlib
import ctypes
import json
import math
import os
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

from desktop import (PANEL, WHITE, DesktopError, Image, PixelProbe, is_bluish, is_dim_grey,
                     keysym_of)

# Processes -----------------------------------------------------------------

PR_SET_PDEATHSIG = 1


def _libc():
    return ctypes.CDLL(None, use_errno=True)


def die_with_parent():
    """A child's preexec: should the harness be killed outright (a test
    timeout), the child goes with it."""
    _libc().prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def spawn(argv, procs, preexec_fn=None, **kw):
    """Starts argv in a session of its own that dies with the harness, and
    adds it to procs, the list stop_processes ends."""
    def prepare():
        die_with_parent()
        if preexec_fn:
            preexec_fn()
    kw.setdefault("stdin", subprocess.DEVNULL)
    proc = subprocess.Popen(argv, start_new_session=True, preexec_fn=prepare, **kw)
    procs.append(proc)
    return proc


def stop_processes(procs):
    """Ends processes started in sessions of their own, last started first:
    SIGTERM to each one's process group, then SIGKILL to any still there
    after 5 s."""
    for proc in reversed(procs):
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    for proc in reversed(procs):
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait(timeout=5)


def wait_until(predicate, timeout, what, interval=0.05, error=DesktopError):
    """Polls predicate until it returns a true value; fails after timeout,
    raising error."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() >= deadline:
            raise error(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


# Scratch folders -------------------------------------------------------------

def make_scratch_folder(prefix="orvanta-e2e-"):
    """A fresh folder under $TMPDIR (or /tmp); remove it with
    remove_scratch_folder."""
    return tempfile.mkdtemp(prefix=prefix)


def remove_scratch_folder(path):
    """Removes the folder and all in it, giving back the rights a test took
    away from folders inside it first."""
    for top, dirs, _ in os.walk(path):
        for name in dirs:
            full = os.path.join(top, name)
            with contextlib.suppress(OSError):
                if not os.path.islink(full):
                    os.chmod(full, os.stat(full).st_mode | stat.S_IRWXU)
    shutil.rmtree(path, ignore_errors=True)


@contextlib.contextmanager
def scratch_folder(prefix="orvanta-e2e-"):
    path = make_scratch_folder(prefix)
    try:
        yield path
    finally:
        remove_scratch_folder(path)


# Results ---------------------------------------------------------------------

class CheckFailed(Exception):
    pass


class Skipped(Exception):
    """The scenario cannot run on this machine; the message says why."""


class AtspiError(Exception):
    pass


SKIP = 77  # the exit status ctest is told means "skipped"


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def files_equal(a, b):
    return subprocess.run(["cmp", a, b], capture_output=True).returncode == 0


# Displays ----------------------------------------------------------------------

class Desktop:
    """Xvfb + openbox at a given screen size; use as a context manager."""

    def __init__(self, width, height, depth=24):
        self.width = width
        self.height = height
        self.depth = depth
        self.procs = []
        self.workdir = make_scratch_folder("orvanta-e2e-")
        self.env = None
        self.display = None
        self._mapped = set()

    def __enter__(self):
        # Now and then openbox dies on a fresh server before it manages the
        # screen, leaving nothing in its log; a second server and window
        # manager from scratch get past that.
        for attempt in range(2):
            try:
                self._start()
                return self
            except DesktopError:
                stop_processes(self.procs)
                self.procs = []
                if attempt == 1:
                    self.close()
                    raise
            except BaseException:
                self.close()
                raise

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, argv, preexec_fn=None, **kw):
        return spawn(argv, self.procs, preexec_fn, **kw)

    def _start(self):
        # -displayfd lets the server choose a free display number itself, so
        # tests running side by side never collide.
        read_fd, write_fd = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp",
                     "-screen", "0", f"{self.width}x{self.height}x{self.depth}"],
                    pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 15
        os.set_blocking(read_fd, False)
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                os.close(read_fd)
                raise DesktopError("Xvfb did not report a display number")
            try:
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                number += chunk
            except BlockingIOError:
                time.sleep(0.02)
        os.close(read_fd)
        if not number.strip():
            raise DesktopError("Xvfb failed to start")
        self.display = ":" + number.strip().decode()
        self.env = dict(os.environ, DISPLAY=self.display)
        # Keep the program on the X11 platform plugin, whatever the caller has.
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.env["HOME"] = self.workdir
        runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        self.env["XDG_RUNTIME_DIR"] = runtime
        log_path = os.path.join(self.workdir, "openbox.log")
        statuses = []
        for attempt in range(2):
            with open(log_path, "ab") as log:
                wm = self._spawn(["openbox", "--sm-disable"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=log)
            try:
                wait_until(lambda: wm.poll() is not None or self.succeeds(["wmctrl", "-m"]),
                           20, "openbox to manage the screen")
            except DesktopError:
                pass
            if wm.poll() is None and self.succeeds(["wmctrl", "-m"]):
                return
            statuses.append(wm.poll())
        with open(log_path, "rb") as log:
            raise DesktopError(f"openbox did not start (exit statuses {statuses}): "
                               + log.read().decode(errors="replace"))

    def close(self):
        stop_processes(self.procs)
        self.procs = []
        remove_scratch_folder(self.workdir)

    def run(self, argv, check=True, timeout=15, **kw):
        result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout, **kw)
        if check and result.returncode != 0:
            raise DesktopError(f"{argv!r} failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result

    def succeeds(self, argv, timeout=3):
        """For polling: true when the command ran and exited 0 in time."""
        try:
            return self.run(argv, check=False, timeout=timeout).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def start(self, argv, **kw):
        """Starts a program on this desktop, in the desktop's own folder."""
        kw.setdefault("cwd", self.workdir)
        kw.setdefault("env", self.env)
        return self._spawn(argv, **kw)

    # Windows -------------------------------------------------------------

    def find_windows(self, title):
        try:
            result = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                              check=False, timeout=5)
        except subprocess.TimeoutExpired:
            return []
        return [int(w) for w in result.stdout.split()]

    def wait_window(self, title, timeout=20):
        return wait_until(lambda: self.find_windows(title), timeout,
                          f"a window titled {title!r}")[0]

    def wait_no_window(self, title, timeout=10):
        wait_until(lambda: not self.find_windows(title), timeout,
                   f"the window titled {title!r} to go")

    def geometry(self, window):
        """Client-area position on the screen and size."""
        out = self.run(["xwininfo", "-id", str(window)]).stdout.decode()
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def property_values(self, window, name):
        """The numbers of a window property, [] when it is not set."""
        out = self.run(["xprop", "-id", str(window), name]).stdout.decode()
        if "=" not in out and "#" not in out:
            return []
        tail = out.split("=", 1)[1] if "=" in out else out.split("#", 1)[1]
        return [int(v.strip(), 0) for v in tail.split(",") if v.strip()]

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)

    def close_request(self, window):
        """Asks the window manager to close the window, as its close box does."""
        self.run(["wmctrl", "-i", "-c", hex(window)])

    # Screenshots ---------------------------------------------------------

    def screenshot(self, window):
        """The window's client area; pixel coordinates are client coordinates."""
        return Image(self.run(["import", "-window", str(window), "-depth", "8", "ppm:-"]).stdout)

    def save_png(self, window, path):
        self.run(["import", "-window", str(window), f"png:{path}"])

    def screen(self):
        return Image(self.run(["import", "-window", "root", "-depth", "8", "ppm:-"]).stdout)

    # Input ---------------------------------------------------------------

    def click(self, window, x, y):
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                  "click", "1"])

    def drag(self, window, x0, y0, x1, y1, steps=8):
        self.run(["xdotool", "mousemove", "--window", str(window), str(x0), str(y0),
                  "mousedown", "1"])
        for i in range(1, steps + 1):
            x = x0 + (x1 - x0) * i // steps
            y = y0 + (y1 - y0) * i // steps
            self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y)])
            time.sleep(0.02)
        self.run(["xdotool", "mouseup", "1"])

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers", *keys])

    def copy(self, text):
        """Puts text on the clipboard, as a person copies it elsewhere:
        xclip holds it until another program takes the clipboard."""
        holder = self._spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.env,
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        holder.stdin.write(text.encode())
        holder.stdin.close()
        wait_until(lambda: self.run(["xclip", "-selection", "clipboard", "-o"],
                                    check=False).stdout == text.encode(),
                   5, "the clipboard to hold the text")

    def type_text(self, text):
        # Characters that the keyboard map lacks are given keys of their own
        # first: xdotool would otherwise remap a key for each of them on the
        # fly, and under load the program now and then misses one.
        extra = sorted({ch for ch in text if ord(ch) >= 128} - self._mapped)
        if extra:
            probe = PixelProbe(self.display)
            try:
                probe.map_keysyms([keysym_of(ch) for ch in extra])
            finally:
                probe.close()
            self._mapped.update(extra)
            time.sleep(0.3)
        self.run(["xdotool", "type", "--clearmodifiers", "--delay", "5", text])



# Buses -------------------------------------------------------------------------

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibilityBus:
    """A session bus with the AT-SPI bus on it; use as a context manager.

    env: the environment the programs will run in (DISPLAY or
    WAYLAND_DISPLAY, XDG_RUNTIME_DIR, ...). After start, self.env is that
    environment plus the session bus address, for starting programs.
    """

    def __init__(self, env, screen_reader=True):
        self.base_env = dict(env)
        self.screen_reader = screen_reader
        self.procs = []
        self.workdir = make_scratch_folder("orvanta-atspi-")
        self.env = None
        self.address = None
        self.a11y_address = None
        self._atspi = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, argv, **kw):
        return spawn(argv, self.procs, **kw)

    def start(self):
        # The AT-SPI bus puts its socket in the runtime folder: one of our
        # own unless the caller has one, so that buses never meet.
        if not self.base_env.get("XDG_RUNTIME_DIR"):
            runtime = os.path.join(self.workdir, "runtime")
            os.mkdir(runtime, 0o700)
            self.base_env["XDG_RUNTIME_DIR"] = runtime
        # An abstract socket of a random name: no path to outgrow the
        # socket name's limit however long $TMPDIR is; a name in use makes
        # the daemon fail, never share.
        socket = f"orvanta-session-bus-{os.urandom(8).hex()}"
        daemon = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                              f"--address=unix:abstract={socket}", "--print-address=1"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             env=self.base_env)
        ready, _, _ = select.select([daemon.stdout], [], [], 15)
        line = daemon.stdout.readline().decode().strip() if ready else ""
        if not line:
            raise AtspiError("dbus-daemon did not report its address")
        self.address = line
        self.env = dict(self.base_env, DBUS_SESSION_BUS_ADDRESS=self.address)
        # Whatever the caller's environment says about another AT-SPI bus.
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.env.pop("NO_AT_BRIDGE", None)
        with open(os.path.join(self.workdir, "launcher.log"), "ab") as log:
            self._spawn([LAUNCHER, "--launch-immediately"], env=self.env,
                        stdout=subprocess.DEVNULL, stderr=log)
        self.a11y_address = wait_until(self._ask_a11y_address, 20, "the AT-SPI bus", error=AtspiError)
        if self.screen_reader:
            self.set_status("ScreenReaderEnabled", True)

    def set_status(self, flag, on):
        """Sets one of the bus's flags: ScreenReaderEnabled, as a screen
        reader does when it starts, or IsEnabled, as the desktop's
        accessibility setting does."""
        self.gdbus(["call", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status",
                    flag, "<true>" if on else "<false>"])

    def gdbus(self, args, timeout=10):
        result = subprocess.run(["gdbus", args[0], "--session", *args[1:]],
                                env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise AtspiError(f"gdbus {args!r}: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode()

    def _ask_a11y_address(self):
        try:
            out = self.gdbus(["call", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                              "--method", "org.a11y.Bus.GetAddress"], timeout=3)
        except (AtspiError, subprocess.TimeoutExpired):
            return None
        # ('unix:path=/...,guid=...',)
        start, end = out.find("'"), out.rfind("'")
        return out[start + 1:end] if 0 <= start < end else None

    def close(self):
        stop_processes(self.procs)
        for proc in self.procs:
            if proc.stdout:
                proc.stdout.close()
        self.procs = []
        remove_scratch_folder(self.workdir)

    # Reading programs ----------------------------------------------------

    def atspi(self):
        """gi's Atspi, connected to this bus. Only one bus per process: the
        library keeps its connection once made."""
        if self._atspi is None:
            os.environ["AT_SPI_BUS_ADDRESS"] = self.a11y_address
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi
            Atspi.init()
            # A program busy in a long command answers late; a dead one never.
            Atspi.set_timeout(5000, 15000)
            self._atspi = Atspi
        return self._atspi

    def find_application(self, pid, timeout=20):
        """The accessible application of process pid, once it is there."""
        Atspi = self.atspi()

        def look():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                try:
                    if app is not None and app.get_process_id() == pid:
                        return app
                except Exception:
                    continue
            return None
        return wait_until(look, timeout, f"the accessible application of process {pid}",
                          error=AtspiError)



# The window program ------------------------------------------------------------

TEXT_HEIGHT = 16
WAVE_PICTURE = (372, 34)  # the 32 x 32 picture of the wave shape


def read_controls(path):
    """The control table the build exports: name -> its entry."""
    with open(path) as f:
        return {c["name"]: c for c in json.load(f)["controls"]}


def region_count(img, rect, predicate):
    return sum(1 for p in img.region(*rect) if predicate(p))


def text_rect(x, y, width=60):
    return (x, y, x + width, y + TEXT_HEIGHT)


def is_blank(img, rect):
    return all(p == PANEL for p in img.region(*rect))


def right_edge(img, rect, predicate):
    """The rightmost column in rect holding a pixel that matches, or None."""
    x0, y0, x1, y1 = rect
    for x in range(x1 - 1, x0 - 1, -1):
        if any(predicate(img.pixel(x, y)) for y in range(y0, y1)):
            return x
    return None


def left_edge(img, rect, predicate):
    x0, y0, x1, y1 = rect
    for x in range(x0, x1):
        if any(predicate(img.pixel(x, y)) for y in range(y0, y1)):
            return x
    return None


def buttons_shown(img):
    # The part of Make File left of the progress strip, and Exit and Info.
    return all(region_count(img, rect, lambda p: p != PANEL) >= 30
               for rect in ((20, 272, 94, 296), (140, 272, 240, 296), (260, 272, 360, 296)))


def progress_strip_blank(img):
    # Between the buttons nothing but the panel once the strip is erased.
    return is_blank(img, (121, 272, 139, 296)) and is_blank(img, (241, 272, 259, 296))


class Session:
    """One run of the window program on one desktop."""

    def __init__(self, desktop, orvanta, cli, artifacts=None, wrapper=(), preexec=None,
                 controls=None):
        self.d = desktop
        self.wrapper = list(wrapper)
        self.preexec = preexec
        self.orvanta = orvanta
        self.cli = cli
        self.artifacts = artifacts
        self.shift = 4 if desktop.width > 800 else 0
        self.banner_y = 183 + (3 * self.shift) // 4
        self.controls_path = controls
        self.controls = read_controls(controls) if controls else None
        self.proc = None
        self.window = None

    def start(self):
        with open(os.path.join(self.d.workdir, "stderr.txt"), "wb") as err:
            self.proc = self.d.start(self.wrapper + [self.orvanta], stdout=subprocess.DEVNULL,
                                     stderr=err, preexec_fn=self.preexec)
        def shown():
            status = self.proc.poll()
            if status is not None:
                raise CheckFailed(f"the program ended with status {status} before its window showed")
            return self.d.find_windows("Orvanta")
        self.window = wait_until(shown, 20, "a window titled 'Orvanta'")[0]
        # The first paint is done once the banner's white bottom row is there.
        self.wait_shot(self.banner_drawn, "the first paint", 10)
        return self

    def banner_drawn(self, img):
        return all(img.pixel(x, self.banner_y + 82) == WHITE for x in (11, 200, 424))

    def shot(self):
        return self.d.screenshot(self.window)

    def wait_shot(self, predicate, what, timeout=5):
        """Screenshots until predicate(image) holds; returns that image."""
        def attempt():
            img = self.shot()
            return img if predicate(img) else None
        return wait_until(attempt, timeout, what)

    def click(self, where):
        self.d.click(self.window, *where)

    def place(self, name):
        """The client rectangle (x, y, width, height) of the control named
        so (as assistive tools read it), from the build's control table."""
        if self.controls is None:
            raise DesktopError("no control table: pass --controls")
        c = self.controls[name]
        return c["x"], c["y"], c["width"], c["height"] + c["height_per_shift"] * self.shift

    def centre(self, name):
        x, y, w, h = self.place(name)
        return x + w // 2, y + h // 2

    def press(self, name):
        """Clicks the middle of the control named so."""
        self.click(self.centre(name))

    def barrier(self):
        """Returns once the program has handled all input sent before: Wave
        is pressed twice, each press seen on screen before the next. The
        window then looks as before but for the focus mark the clicks left
        on Wave, inside the rectangle returned (x0, y0, x1, y1). A check
        that nothing happened comes after this, never after a bare sleep.
        Not while a modal box is open."""
        x, y = WAVE_PICTURE
        rect = (x, y, x + 32, y + 32)
        before = self.shot().crop_bytes(*rect)
        self.press("Wave")
        self.wait_shot(lambda i: i.crop_bytes(*rect) != before, "the wave picture to change")
        self.press("Wave")
        self.wait_shot(lambda i: i.crop_bytes(*rect) == before, "the wave picture back")
        x, y, w, h = self.place("Wave")
        return (x - 2, y - 2, x + w + 2, y + h + 2)

    def bar_arrow(self, name, right=True):
        """The middle of a scroll bar's right (or left) arrow button."""
        x, y, w, h = self.place(name)
        return (x + w - h // 2 - 1 if right else x + h // 2, y + h // 2)

    def path(self, name):
        """Where a name typed relative to the program's folder lands."""
        return os.path.join(self.d.workdir, name)

    def exit_status(self, timeout=10):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CheckFailed(f"the program did not end within {timeout} s")

    def save_failure(self, name):
        if not self.artifacts:
            return
        os.makedirs(self.artifacts, exist_ok=True)
        try:
            self.d.run(["import", "-window", "root",
                        f"png:{os.path.join(self.artifacts, name + '-screen.png')}"])
        except (DesktopError, subprocess.TimeoutExpired):
            pass
        err = os.path.join(self.d.workdir, "stderr.txt")
        if os.path.exists(err):
            with open(err, "rb") as src, \
                    open(os.path.join(self.artifacts, name + "-stderr.txt"), "wb") as dst:
                dst.write(src.read())

    # Typing a file name and making the file -----------------------------

    def enter_file_name(self, name):
        """Types name into the Filename edit; a relative name is short
        whatever $TMPDIR is, and lands in the program's folder."""
        self.press("Filename")
        self.d.key("ctrl+a")
        self.d.type_text(name)

    def owned_by_main_window(self, window):
        return self.d.property_values(window, "WM_TRANSIENT_FOR") == [self.window]

    def make_file_and_answer(self, key):
        """Presses Make File and answers the confirmation with key."""
        self.press("Make File")
        box = self.d.wait_window("ATTENTION")
        check(self.owned_by_main_window(box), "the confirmation belongs to the main window")
        self.d.activate(box)
        self.d.key(key)
        self.d.wait_no_window("ATTENTION")

    def wait_run_finished(self, path, size, timeout=60):
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) == size,
                   timeout, f"{path} to reach {size} bytes")
        self.wait_shot(lambda img: buttons_shown(img) and progress_strip_blank(img),
                       "the buttons to come back after the run", timeout)



class LogicalImage:
    """A screenshot of a scaled window seen in logical pixels: each is the
    screen pixel at its centre."""

    def __init__(self, img, scale):
        self.img = img
        self.scale = scale
        self.width = int(img.width / scale)
        self.height = int(img.height / scale)

    def at(self, x, y):
        return int((x + 0.5) * self.scale), int((y + 0.5) * self.scale)

    def pixel(self, x, y):
        return self.img.pixel(*self.at(x, y))

    def region(self, x0, y0, x1, y1):
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]


class ScaledSession(Session):
    """A session whose screenshots and clicks are in logical pixels."""

    def __init__(self, *args, scale=1.0, **kw):
        super().__init__(*args, **kw)
        self.scale = scale

    def raw_shot(self):
        return self.d.screenshot(self.window)

    def shot(self):
        return LogicalImage(self.raw_shot(), self.scale)

    def banner_drawn(self, img):
        # The banner's bottom row, white, on a screen row of its logical row
        # (the rows above blend it with the picture).
        rows = range(int((self.banner_y + 82) * self.scale), math.ceil((self.banner_y + 83) * self.scale))
        return any(all(img.img.pixel(int((x + 0.5) * self.scale), y) == WHITE for x in (11, 200, 424))
                   for y in rows)

    def click(self, where):
        x, y = where
        self.d.click(self.window, int((x + 0.5) * self.scale), int((y + 0.5) * self.scale))


def is_blue_text(img, x, y):
    rect = text_rect(x, y)
    return region_count(img, rect, is_bluish) >= 8 and region_count(img, rect, is_dim_grey) == 0


def is_dimmed_text(img, x, y):
    rect = text_rect(x, y)
    return region_count(img, rect, is_dim_grey) >= 8 and region_count(img, rect, is_bluish) == 0


def changed_pixels(before, after, within, apart_from):
    """The pixels of the rectangle within (x0, y0, x1, y1) that differ
    between two screenshots, leaving out those in the rectangle apart_from."""
    x0, y0, x1, y1 = within
    ax0, ay0, ax1, ay1 = apart_from
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1)
            if not (ax0 <= x < ax1 and ay0 <= y < ay1) and before.pixel(x, y) != after.pixel(x, y)]


def thumb_face(img, bar_y, arrow=17):
    """Columns of the scroll-bar thumb's face on the bar's middle row: the
    trough is dithered, so the thumb is the widest run of plain panel grey
    between the two arrow buttons."""
    y = bar_y + 8
    best, start = None, None
    xs = range(180 + arrow, 340 - arrow)
    for x in list(xs) + [None]:
        plain = x is not None and img.pixel(x, y) == PANEL and img.pixel(x - 1, y) == PANEL
        if plain and start is None:
            start = x - 1
        elif not plain and start is not None:
            end = (x if x is not None else xs.stop)
            if best is None or end - start > best[1] - best[0]:
                best = (start, end)
            start = None
    if best is None or best[1] - best[0] < 3:
        raise CheckFailed(f"no scroll-bar thumb found on row {y}")
    return best


def reference_file(s, name, options):
    path = os.path.join(s.d.workdir, name)
    result = subprocess.run([s.cli, path, "--quiet", *options], capture_output=True, timeout=60)
    check(result.returncode == 0, f"orvanta-cli failed: {result.stderr.decode(errors='replace')}")
    return path


def set_length_to_ten(s):
    # A click on the Length bar's thumb gives the bar the keyboard focus
    # without moving it; Tab leaves the focus there, and End takes the bar
    # to its maximum: a 10.0-second tone.
    before = s.shot()
    length_rect = (96, 80, 176, 80 + TEXT_HEIGHT)
    x0, x1 = thumb_face(before, 80)
    s.click(((x0 + x1) // 2, 88))
    s.d.key("Tab")
    s.d.key("End")
    wide_before = left_edge(before, length_rect, is_bluish)
    s.wait_shot(lambda i: left_edge(i, length_rect, is_bluish) is not None
                and left_edge(i, length_rect, is_bluish) < wide_before - 4,
                "the length text to read 10.0 Sec")



def run_main(scenarios, *, around=None, preexec=None, errors=(), artifact_prefix="",
             cli_required=True, commands=None, screen=None, session=None):
    """The main of a scenario script: SCENARIO --orvanta PATH --cli PATH
    [--screen WxH] [--artifacts DIR] [--controls control_places.json]. Runs the named scenario in a fresh
    desktop and session, keeps the failure's artifacts, and returns the exit
    status: 0 passed, 1 failed, SKIP skipped.

    around(desktop, name) is a context manager set up after the desktop and
    giving the function that runs the scenario on the session (by default
    scenarios[name]); preexec maps a scenario to the program's preexec;
    errors are failures beyond the harness's own; commands maps further
    choices of SCENARIO to a function of the arguments, run without a desktop.
    screen(name, width, height) gives the desktop's size for a scenario (by
    default the --screen size); session(desktop, name, args) makes the
    session (by default a Session).
    """
    commands = commands or {}
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(scenarios) + sorted(commands))
    parser.add_argument("--orvanta", required=True)
    parser.add_argument("--cli", required=cli_required)
    parser.add_argument("--screen", default="1024x768")
    parser.add_argument("--artifacts")
    parser.add_argument("--controls", default=os.environ.get("ORVANTA_CONTROL_PLACES"),
                        help="the window's control table, as the build exports it "
                             "(control_places.json)")
    args = parser.parse_args()
    if args.scenario in commands:
        commands[args.scenario](args)
        return 0
    width, height = (int(v) for v in args.screen.split("x"))
    if screen is not None:
        width, height = screen(args.scenario, width, height)
    if session is None:
        session = lambda d, name, a: Session(  # noqa: E731
            d, os.path.abspath(a.orvanta), os.path.abspath(a.cli), a.artifacts,
            preexec=(preexec or {}).get(name), controls=a.controls)
    if around is None:
        around = lambda d, name: contextlib.nullcontext(scenarios[name])  # noqa: E731
    errors = (CheckFailed, DesktopError, subprocess.TimeoutExpired) + tuple(errors)
    # A terminating test run still tears the desktop down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    try:
        with Desktop(width, height) as d, around(d, args.scenario) as run:
            s = session(d, args.scenario, args)
            try:
                s.start()
                run(s)
            except errors:
                s.save_failure(f"{artifact_prefix}{args.scenario}-{args.screen}")
                raise
    except Skipped as e:
        print(f"skipped {args.scenario}: {e}")
        return SKIP
    except errors as e:
        print(f"FAILED {args.scenario} at {args.screen}: {e}", file=sys.stderr)
        return 1
    print(f"passed {args.scenario} at {args.screen}")
    return 0
