"""The displays the window program runs on: Desktop, Xvfb with openbox on a
display number the server picks itself (-displayfd), worked with xdotool;
Weston, a headless weston with a runtime folder and socket of its own. Each
is a context manager that stops all it started and removes its folder, in
which the program runs.
"""

import glob
import os
import re
import select
import subprocess
import time

from environment import own_environment
from pixels import Image
from processes import Running, spawn, stop_processes, wait_until
from xlib import PixelProbe, keysym_of


# The screens the window is tried on: its layout is wider on the first.
SCREENS = [(1024, 768), (800, 600)]


def screen_id(screen):
    return f"{screen[0]}x{screen[1]}"


class DesktopError(Exception):
    pass


class Desktop(Running):
    """Xvfb + openbox at a given screen size; use as a context manager."""

    def __init__(self, width, height, depth=24):
        super().__init__("orvanta-e2e-")
        self.width = width
        self.height = height
        self.depth = depth
        self.env = None
        self.display = None
        self._mapped = set()

    def _start(self):
        # Now and then openbox dies on a fresh server before it manages the
        # screen, leaving nothing in its log; a second server and window
        # manager from scratch get past that.
        try:
            self._start_once()
        except DesktopError:
            stop_processes(self.procs)
            self._start_once()

    def _spawn(self, argv, preexec_fn=None, **kw):
        return spawn(argv, self.procs, preexec_fn, **kw)

    def _start_once(self):
        # -displayfd lets the server choose a free display number itself, so
        # tests running side by side never collide.
        read_fd, write_fd = os.pipe()
        self.runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(self.runtime, 0o700, exist_ok=True)
        self.server = self._spawn(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp",
                                   "-screen", "0", f"{self.width}x{self.height}x{self.depth}"],
                                  pass_fds=(write_fd,), env=own_environment(self.workdir, self.runtime),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 15
        with os.fdopen(read_fd, "rb", buffering=0) as report:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([report], [], [], left)[0]:
                    raise DesktopError("Xvfb did not report a display number")
                chunk = report.read(16)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise DesktopError("Xvfb failed to start")
        self.display = ":" + number.strip().decode()
        # The program on the X11 platform plugin of this server.
        self.env = own_environment(self.workdir, self.runtime, DISPLAY=self.display,
                                   QT_QPA_PLATFORM="xcb")
        log_path = os.path.join(self.workdir, "openbox.log")
        statuses = []
        for attempt in range(2):
            with open(log_path, "ab") as log:
                wm = self._spawn(["openbox", "--sm-disable"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=log)
            try:
                wait_until(lambda: wm.poll() is not None or self.succeeds(["wmctrl", "-m"]),
                           20, "openbox to manage the screen", error=DesktopError)
            except DesktopError:
                pass
            if wm.poll() is None and self.succeeds(["wmctrl", "-m"]):
                self.wm = wm
                return
            statuses.append(wm.poll())
        with open(log_path, "rb") as log:
            raise DesktopError(f"openbox did not start (exit statuses {statuses}): "
                               + log.read().decode(errors="replace"))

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

    def unmapped_windows(self, title):
        """Windows of that title that exist but are not shown, with their
        map state and window manager state, for reports."""
        result = self.run(["xdotool", "search", "--name", f"^{title}$"], check=False, timeout=5)
        found = []
        for w in result.stdout.split():
            info = self.run(["xwininfo", "-id", w], check=False).stdout.decode()
            state = [line.strip() for line in info.splitlines() if "Map State" in line]
            props = self.run(["xprop", "-id", w, "WM_STATE", "_NET_WM_STATE", "WM_HINTS"],
                             check=False).stdout.decode()
            found.append(f"{w} {state} {' / '.join(props.split())}")
        return found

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

    def focused_window(self):
        """The window that has the keyboard focus, None when none has."""
        try:
            out = self.run(["xdotool", "getwindowfocus"], check=False, timeout=5).stdout.split()
        except subprocess.TimeoutExpired:
            return None
        return int(out[0]) if out and out[0].isdigit() else None

    def activate(self, window, timeout=10):
        """Asks the window manager to activate the window and returns once it
        has the keyboard focus: keys sent from then on reach it."""
        def focused():
            if self.focused_window() == window:
                return True
            self.run(["xdotool", "windowactivate", str(window)], check=False)
            return False
        wait_until(focused, timeout, f"window {window} to have the keyboard focus",
                   interval=0.1, error=DesktopError)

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
            # map_keysyms returns once the server has the new keys (XSync):
            # the program's notice of them is queued before any key below.
        self.run(["xdotool", "type", "--clearmodifiers", "--delay", "5", text])


def private_runtime(workdir):
    """A compositor's runtime folder in workdir, its owner's alone."""
    runtime = os.path.join(workdir, "rt")
    os.mkdir(runtime, 0o700)
    os.chmod(runtime, 0o700)  # whatever the umask
    return runtime


class Weston(Running):
    """weston with its headless backend at a given output size and scale;
    no X server anywhere. self.env names its socket and runtime folder
    alone; start starts a program with it, in the folder of this display,
    passing it the descriptor its WAYLAND_DISPLAY goes through."""

    def __init__(self, width, height, scale=1):
        super().__init__("orvanta-wayland-")
        self.width = width
        self.height = height
        self.scale = scale
        self.runtime = private_runtime(self.workdir)
        # A socket's path must stay within the 108 bytes of a socket name,
        # which a long $TMPDIR outgrows: weston and its clients reach the
        # runtime folder through a descriptor each inherits, by the short
        # path /proc/self/fd/N.
        self.runtime_fd = os.open(self.runtime, os.O_PATH | os.O_DIRECTORY)
        self.socket = "wl"
        self.env = own_environment(self.workdir, self.runtime)
        self.shots = os.path.join(self.workdir, "shots")
        os.mkdir(self.shots)
        self.server = None

    def _start(self):
        with open(os.path.join(self.workdir, "weston.log"), "wb") as log:
            self.server = spawn(
                ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug", "--no-config",
                 "--idle-time=0", f"--socket={self.socket}", f"--width={self.width}",
                 f"--height={self.height}", f"--scale={self.scale}"], self.procs,
                env=dict(self.env, XDG_RUNTIME_DIR=self.short_runtime()), pass_fds=(self.runtime_fd,),
                stdout=log, stderr=subprocess.STDOUT)
        path = os.path.join(self.runtime, self.socket)
        wait_until(lambda: self.server.poll() is not None or os.path.exists(path), 20,
                   "weston's socket", error=DesktopError)
        if self.server.poll() is not None:
            raise DesktopError("weston ended: " + self.log("weston.log"))
        # An absolute name, which clients take as it is.
        self.env["WAYLAND_DISPLAY"] = os.path.join(self.short_runtime(), self.socket)

    def short_runtime(self):
        return f"/proc/self/fd/{self.runtime_fd}"

    def start(self, argv, env=None, **kw):
        """Starts a program on this display, in the display's own folder."""
        kw.setdefault("cwd", self.workdir)
        return spawn(argv, self.procs, env=env or self.env, pass_fds=(self.runtime_fd,), **kw)

    def close(self):
        super().close()
        os.close(self.runtime_fd)

    def screenshot(self):
        """The whole output, from weston's screenshooter, and its PNG file."""
        for old in glob.glob(os.path.join(self.shots, "*.png")):
            os.unlink(old)
        result = subprocess.run(["weston-screenshooter"], cwd=self.shots, env=self.env,
                                pass_fds=(self.runtime_fd,), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=15)
        pngs = glob.glob(os.path.join(self.shots, "*.png"))
        if result.returncode != 0 or not pngs:
            raise DesktopError("weston-screenshooter failed: "
                               + result.stderr.decode(errors="replace").strip())
        ppm = subprocess.run(["convert", pngs[0], "-depth", "8", "ppm:-"], capture_output=True,
                             timeout=15, check=True).stdout
        return Image(ppm), pngs[0]

    def toplevels(self):
        """The shown top-level windows, topmost first, from weston's scene
        graph: (title, whole surface, opaque part) with each rectangle as
        (x0, y0, x1, y1) on the output. The opaque part is the client area,
        the rest the frame the toolkit draws around it; a window that draws
        its own frame is opaque all over."""
        result = subprocess.run(["weston-debug", "scene-graph"], env=self.env,
                                pass_fds=(self.runtime_fd,), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=15)
        if result.returncode != 0:
            raise DesktopError("weston-debug failed: " + result.stderr.decode(errors="replace"))
        pair = r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)"
        found = re.findall(r"role xdg_toplevel, .*?top-level window '(.*)' of .*\n"
                           rf"\s*position: {pair}\n\s*\[(?:opaque: {pair}|(fully) opaque)\]",
                           result.stdout.decode(errors="replace"))
        return [(f[0], tuple(map(int, f[1:5])), tuple(map(int, f[1:5] if f[9] else f[5:9])))
                for f in found]



# Wayland protocol logs (WAYLAND_DEBUG=client) ------------------------------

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


class Mutter(Running):
    """GNOME's compositor, mutter, headless with one virtual monitor, as a
    GNOME session on Wayland has it: Xwayland for X11 programs
    (self.env names both displays) and XDG_CURRENT_DESKTOP=GNOME. It runs
    with a session bus, a runtime folder and a home of its own, and PipeWire
    with its session manager for the screen-cast service that screenshot
    reads the screen through. None of the caller's display, bus, session or
    locale settings reaches it or the programs it starts."""

    SESSION = ("XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "XAUTHORITY",
               "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
               "GDK_BACKEND", "GSETTINGS_BACKEND")

    def __init__(self, width, height, scale=1):
        super().__init__("orvanta-mutter-")
        self.width = width
        self.height = height
        self.scale = scale
        self.runtime = private_runtime(self.workdir)
        self.env = own_environment(self.workdir, self.runtime,
                                   XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME")
        self.bus_address = None
        self._cast = None
        self._remote = None

    def _log(self, name):
        return open(os.path.join(self.workdir, name), "ab")

    def _start(self):
        # A session bus on an abstract socket of a random name, as the
        # AT-SPI bus has.
        name = f"orvanta-mutter-bus-{os.urandom(8).hex()}"
        daemon = spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                        f"--address=unix:abstract={name}", "--print-address=1"], self.procs,
                       env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready, _, _ = select.select([daemon.stdout], [], [], 15)
        address = daemon.stdout.readline().decode().strip() if ready else ""
        if not address:
            raise DesktopError("dbus-daemon did not report its address")
        self.bus_address = address
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        with self._log("pipewire.log") as log:
            pipewire = spawn(["pipewire"], self.procs, env=self.env, stdout=log, stderr=log)
        socket = os.path.join(self.runtime, "pipewire-0")
        wait_until(lambda: pipewire.poll() is not None or os.path.exists(socket), 20,
                   "PipeWire's socket", error=DesktopError)
        with self._log("wireplumber.log") as log:
            spawn(["wireplumber"], self.procs, env=self.env, stdout=log, stderr=log)
        # mutter starts the command once both displays are up, with their
        # names in its environment; it writes them where the test reads them.
        names = os.path.join(self.workdir, "displays")
        report = (f'printf "%s\\n%s\\n%s\\n" "$WAYLAND_DISPLAY" "$DISPLAY" "$XAUTHORITY" '
                  f'> "{names}.new" && mv "{names}.new" "{names}" && exec sleep infinity')
        # Xwayland's sockets go where every X server's do; mutter wants the
        # folder there, as a server that starts first makes it.
        if not os.path.isdir("/tmp/.X11-unix"):
            os.makedirs("/tmp/.X11-unix", exist_ok=True)
            os.chmod("/tmp/.X11-unix", 0o1777)
        mutter_env = dict(self.env)
        if self.scale != 1:
            # A fractional scale needs the monitor's framebuffer scaled,
            # still an experimental feature of mutter's; its settings come
            # from a key file of the session's own.
            settings = os.path.join(self.workdir, "config", "glib-2.0", "settings")
            os.makedirs(settings)
            with open(os.path.join(settings, "keyfile"), "w") as f:
                f.write("[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n")
            mutter_env.update(GSETTINGS_BACKEND="keyfile",
                              XDG_CONFIG_HOME=os.path.join(self.workdir, "config"))
        with self._log("mutter.log") as log:
            self.server = spawn(["mutter", "--headless", "--virtual-monitor",
                                 f"{round(self.width * self.scale)}x{round(self.height * self.scale)}",
                                 "--wayland-display=wl", "--", "sh", "-c", report], self.procs,
                                env=mutter_env, cwd=self.workdir, stdout=log, stderr=log)
        wait_until(lambda: self.server.poll() is not None or os.path.exists(names), 30,
                   "mutter's displays", error=DesktopError)
        if self.server.poll() is not None:
            raise DesktopError("mutter ended: " + self.log("mutter.log")[-3000:])
        with open(names) as f:
            wayland, display, xauthority = f.read().split("\n")[:3]
        self.env.update(WAYLAND_DISPLAY=os.path.join(self.runtime, wayland), DISPLAY=display,
                        XAUTHORITY=xauthority)
        if self.scale != 1:
            self._set_scale()

    def _set_scale(self):
        """Gives the monitor the scale, through mutter's display settings."""
        from gi.repository import GLib
        bus = self._bus()

        def call(method, args, reply):
            return bus.call_sync("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                 "org.gnome.Mutter.DisplayConfig", method, args,
                                 GLib.VariantType(reply) if reply else None, 0, 15000,
                                 None).unpack()
        serial, monitors, _, _ = call("GetCurrentState", None,
                                      "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")
        (connector, *_), modes, _ = monitors[0]
        mode, _, _, _, _, scales, _ = next(m for m in modes if m[6].get("is-current"))
        if not any(abs(v - self.scale) < 1e-6 for v in scales):
            raise DesktopError(f"mutter offers the scales {scales}, not {self.scale}")
        call("ApplyMonitorsConfig",
             GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})",
                          (serial, 1, [(0, 0, self.scale, 0, True, [(connector, mode, {})])],
                           {})), None)

    def start(self, argv, env=None, **kw):
        """Starts a program in this session, in its own folder."""
        kw.setdefault("cwd", self.workdir)
        return spawn(argv, self.procs, env=env or self.env, **kw)

    # The screen, through mutter's screen-cast service --------------------

    def _bus(self):
        from gi.repository import Gio
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        return Gio.DBusConnection.new_for_address_sync(self.bus_address, flags, None, None)

    def _stream_node(self):
        """The PipeWire node of a screen cast of the whole monitor, started
        once and kept while the session lasts."""
        if self._cast:
            return self._cast
        from gi.repository import GLib
        bus = self._bus()

        def call(path, interface, method, args, reply):
            return bus.call_sync("org.gnome.Mutter.ScreenCast", path, interface, method, args,
                                 GLib.VariantType(reply) if reply else None, 0, 15000,
                                 None).unpack()
        session = call("/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast",
                       "CreateSession", GLib.Variant("(a{sv})", ({},)), "(o)")[0]
        stream = call(session, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                      GLib.Variant("(sa{sv})", ("", {"cursor-mode": GLib.Variant("u", 0)})),
                      "(o)")[0]
        nodes = []
        bus.signal_subscribe(None, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                             stream, None, 0, lambda *a: nodes.append(a[5].unpack()[0]))
        call(session, "org.gnome.Mutter.ScreenCast.Session", "Start", None, None)
        context = GLib.MainContext.default()

        def added():
            while context.iteration(False):
                pass
            return nodes
        wait_until(added, 15, "the screen cast's PipeWire stream", error=DesktopError)
        self._cast = (bus, nodes[0])
        return self._cast

    def screenshot(self):
        """The whole monitor as mutter shows it now."""
        _, node = self._stream_node()
        png = os.path.join(self.workdir, "screen.png")
        result = subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={node}",
                                 "num-buffers=1", "!", "videoconvert", "!", "pngenc", "!",
                                 "filesink", f"location={png}"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        if result.returncode != 0:
            raise DesktopError("no frame from the screen cast: "
                               + result.stderr.decode(errors="replace").strip())
        ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True,
                             timeout=15, check=True).stdout
        return Image(ppm), png

    # The pointer and keyboard, through mutter's remote-desktop service ---

    def _input(self):
        """A remote-desktop session over the whole monitor, started once and
        kept while the session lasts: the headless compositor's only input
        devices. Its calls are (bus, session, stream)."""
        if self._remote:
            return self._remote
        from gi.repository import GLib
        bus = self._bus()

        def call(service, path, interface, method, args, reply):
            return bus.call_sync(service, path, interface, method, args,
                                 GLib.VariantType(reply) if reply else None, 0, 15000,
                                 None).unpack()
        remote = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                      "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)")[0]
        session_id = call("org.gnome.Mutter.RemoteDesktop", remote, "org.freedesktop.DBus.Properties",
                          "Get", GLib.Variant("(ss)", ("org.gnome.Mutter.RemoteDesktop.Session",
                                                       "SessionId")), "(v)")[0]
        cast = call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                    "org.gnome.Mutter.ScreenCast", "CreateSession",
                    GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                    "(o)")[0]
        # The pointer drawn into the stream: mutter 48 hands a motion on
        # only when it changes the screen.
        stream = call("org.gnome.Mutter.ScreenCast", cast, "org.gnome.Mutter.ScreenCast.Session",
                      "RecordMonitor", GLib.Variant("(sa{sv})", ("", {"cursor-mode": GLib.Variant("u", 1)})),
                      "(o)")[0]
        call("org.gnome.Mutter.RemoteDesktop", remote, "org.gnome.Mutter.RemoteDesktop.Session",
             "Start", None, None)
        self._remote = (bus, remote, stream)
        # The session's keyboard comes with its first key: a Shift tapped
        # now gives the seat one before any key that counts.
        self.key(0xFFE1)
        return self._remote

    def _notify(self, method, signature, args):
        from gi.repository import GLib
        bus, remote, _ = self._input()
        bus.call_sync("org.gnome.Mutter.RemoteDesktop", remote, "org.gnome.Mutter.RemoteDesktop.Session",
                      method, GLib.Variant(signature, args), None, 0, 15000, None)

    def pointer_to(self, x, y):
        """Moves the pointer to (x, y) on the monitor."""
        self._notify("NotifyPointerMotionAbsolute", "(sdd)", (self._input()[2], float(x), float(y)))

    def left_button(self, pressed):
        self._notify("NotifyPointerButton", "(ib)", (0x110, pressed))  # BTN_LEFT

    def key(self, keysym):
        """Presses and releases the key of an X keysym."""
        for pressed in (True, False):
            self._notify("NotifyKeyboardKeysym", "(ub)", (keysym, pressed))

    def x11(self, argv):
        """Runs an X11 tool on the session's Xwayland; its output."""
        return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=15).stdout.decode(errors="replace")
