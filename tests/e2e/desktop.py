"""A private X desktop for driving the window program as a person would.

Xvfb on a free display, openbox as window manager (so close requests and
focus go through a real manager), xdotool for input, ImageMagick's import
for screenshots. Every wait is bounded; every process started here is
stopped again when the desktop closes.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

PANEL = (192, 192, 192)
SHADOW = (128, 128, 128)
WHITE = (255, 255, 255)
RED = (255, 0, 0)


class DesktopError(Exception):
    pass


PR_SET_PDEATHSIG = 1


def _libc():
    import ctypes
    return ctypes.CDLL(None, use_errno=True)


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


class Image:
    """An RGB screenshot, read from a binary PPM."""

    def __init__(self, ppm):
        # P6 header: magic, width, height, maxval, each followed by whitespace.
        fields = []
        pos = 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos) + 1
                continue
            start = pos
            while not ppm[pos:pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise DesktopError(f"unexpected screenshot format {fields!r}")
        self.width = int(fields[1])
        self.height = int(fields[2])
        self.data = ppm[pos + 1:]
        if len(self.data) < self.width * self.height * 3:
            raise DesktopError("short screenshot")

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise DesktopError(f"pixel ({x}, {y}) outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, x0, y0, x1, y1):
        """Pixels of the rectangle, right and bottom edges excluded."""
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]

    def crop_bytes(self, x0, y0, x1, y1):
        rows = []
        for y in range(y0, y1):
            i = (y * self.width + x0) * 3
            rows.append(self.data[i:i + (x1 - x0) * 3])
        return b"".join(rows)


def is_bluish(p):
    return p[2] >= p[0] + 60 and p[2] >= p[1] + 60


def is_dim_grey(p):
    return max(p) - min(p) <= 24 and max(p) <= 160


def is_dark(p):
    return max(p) <= 100


class Desktop:
    """Xvfb + openbox at a given screen size; use as a context manager."""

    def __init__(self, width, height, depth=24):
        self.width = width
        self.height = height
        self.depth = depth
        self.procs = []
        self.workdir = tempfile.mkdtemp(prefix="orvanta-e2e-")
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
        def prepare():
            # Should this harness be killed outright (a test timeout), the
            # server, the window manager and the program go with it.
            _libc().prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
            if preexec_fn:
                preexec_fn()
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True,
                                preexec_fn=prepare, **kw)
        self.procs.append(proc)
        return proc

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
        shutil.rmtree(self.workdir, ignore_errors=True)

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


def keysym_of(ch):
    # X keysyms: Latin-1 characters are their own code, others 0x1000000 + code.
    return ord(ch) if ord(ch) < 256 else 0x1000000 + ord(ch)


class PixelProbe:
    """Reads a few window pixels straight from the X server (libX11 through
    ctypes): a poll costs well under a millisecond where a whole screenshot
    costs about a tenth of a second, which matters when timing the program."""

    def __init__(self, display):
        import ctypes
        self._ct = ctypes
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        # A window that is not (yet) viewable makes XGetImage fail; the
        # default handler would end this process.
        self._handler = handler_type(lambda display, event: 0)
        x11.XSetErrorHandler(self._handler)
        self._x11 = x11
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            raise DesktopError(f"cannot open display {display}")

    def map_keysyms(self, keysyms):
        """Binds each keysym to a keycode that has none, as xmodmap would."""
        ct = self._ct
        x11 = self._x11
        x11.XDisplayKeycodes.argtypes = [ct.c_void_p, ct.POINTER(ct.c_int), ct.POINTER(ct.c_int)]
        x11.XGetKeyboardMapping.restype = ct.POINTER(ct.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ct.c_void_p, ct.c_ubyte, ct.c_int,
                                            ct.POINTER(ct.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ct.c_void_p, ct.c_int, ct.c_int,
                                               ct.POINTER(ct.c_ulong), ct.c_int]
        x11.XFree.argtypes = [ct.c_void_p]
        x11.XSync.argtypes = [ct.c_void_p, ct.c_int]
        low, high = ct.c_int(), ct.c_int()
        x11.XDisplayKeycodes(self._display, ct.byref(low), ct.byref(high))
        per = ct.c_int()
        count = high.value - low.value + 1
        table = x11.XGetKeyboardMapping(self._display, low.value, count, ct.byref(per))
        free = [low.value + i for i in range(count)
                if all(table[i * per.value + j] == 0 for j in range(per.value))]
        x11.XFree(table)
        if len(free) < len(keysyms):
            raise DesktopError("no free keycodes for the characters to type")
        for code, keysym in zip(reversed(free), keysyms):
            syms = (ct.c_ulong * 2)(keysym, keysym)
            x11.XChangeKeyboardMapping(self._display, code, 2, syms, 1)
        x11.XSync(self._display, 0)

    def root(self):
        """The root window: its pixels are the screen as shown."""
        return self._x11.XDefaultRootWindow(self._display)

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None

    def pixels(self, window, x, y, width, height):
        """RGB pixels of the rectangle row by row, or None when unreadable."""
        image = self._x11.XGetImage(self._display, window, x, y, width, height,
                                    0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            return None
        try:
            out = []
            for j in range(height):
                for i in range(width):
                    v = self._x11.XGetPixel(image, i, j)
                    out.append(((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF))
            return out
        finally:
            self._x11.XDestroyImage(image)
