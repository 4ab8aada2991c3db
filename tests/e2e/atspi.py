"""Assistive-technology access to programs on a private session bus.

AccessibilityBus starts a session bus of its own (dbus-daemon) and the
AT-SPI bus on it (at-spi-bus-launcher; the registry daemon is started by
the AT-SPI bus when first asked), for whatever display the given
environment names: an X server, a Wayland compositor, or none. Programs
started with bus.env reach the AT-SPI bus through that session bus; this
process reads them through gi's Atspi, as a screen reader would.

With screen_reader=True the bus says a screen reader is running
(org.a11y.Status.ScreenReaderEnabled), as Orca does when it starts: an
application then turns its accessibility on by itself, no variable needed.

    with AccessibilityBus(desktop_env) as bus:
        proc = subprocess.Popen([program], env=bus.env)
        app = bus.find_application(proc.pid)
        press(find(app, "Make File", "push button"))

Needs Debian's /usr/bin/python3 (with gi), at-spi2-core, gir1.2-atspi-2.0,
dbus-daemon and gdbus (libglib2.0-bin). Every wait is bounded; every process started here is
stopped again when the bus closes.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

import desktop
from desktop import stop_processes

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PR_SET_PDEATHSIG = 1


class AtspiError(Exception):
    pass


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns a true value; fails after timeout."""
    return desktop.wait_until(predicate, timeout, what, interval, error=AtspiError)


def _die_with_parent():
    # Should the harness be killed outright, the buses go with it.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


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
        self.workdir = tempfile.mkdtemp(prefix="orvanta-atspi-")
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
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True,
                                preexec_fn=_die_with_parent, **kw)
        self.procs.append(proc)
        return proc

    def start(self):
        # The AT-SPI bus puts its socket in the runtime folder: one of our
        # own unless the caller has one, so that buses never meet.
        if not self.base_env.get("XDG_RUNTIME_DIR"):
            runtime = os.path.join(self.workdir, "runtime")
            os.mkdir(runtime, 0o700)
            self.base_env["XDG_RUNTIME_DIR"] = runtime
        socket = os.path.join(self.workdir, "session-bus")
        daemon = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                              f"--address=unix:path={socket}", "--print-address=1"],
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
        self.a11y_address = wait_until(self._ask_a11y_address, 20, "the AT-SPI bus")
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
        shutil.rmtree(self.workdir, ignore_errors=True)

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
        return wait_until(look, timeout, f"the accessible application of process {pid}")


# Looking at accessible objects ------------------------------------------

def children(obj):
    out = []
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            out.append(child)
    return out


def walk(obj, depth=0):
    """(depth, object) for obj and everything below it, depth first."""
    yield depth, obj
    for child in children(obj):
        yield from walk(child, depth + 1)


def role(obj):
    return obj.get_role_name()


def name(obj):
    return obj.get_name() or ""


def description(obj):
    return obj.get_description() or ""


def states(obj):
    """The names of the object's states, e.g. {'focused', 'showing'}."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    state_set = obj.get_state_set()
    return {Atspi.StateType(s).value_nick for s in state_set.get_states()}


def has_state(obj, state):
    return state in states(obj)


def find_all(root, name=None, role=None, predicate=None):
    found = []
    for _, obj in walk(root):
        if name is not None and globals()["name"](obj) != name:
            continue
        if role is not None and globals()["role"](obj) != role:
            continue
        if predicate is not None and not predicate(obj):
            continue
        found.append(obj)
    return found


def find(root, name=None, role=None, predicate=None, timeout=10):
    """The first object below root with this name and role; waits for it."""
    what = f"an accessible {role or 'object'} named {name!r}" if name is not None \
        else f"an accessible {role or 'object'}"
    return wait_until(lambda: (find_all(root, name, role, predicate) or [None])[0], timeout, what)


def _required(obj, iface, lacking):
    """iface, one of obj's interfaces; fails telling what obj lacks when it is None."""
    if iface is None:
        raise AtspiError(f"{role(obj)} {name(obj)!r} {lacking}")
    return iface


def value(obj):
    """(current, minimum, maximum, step) of the value interface."""
    v = _required(obj, obj.get_value_iface(), "has no value")
    return (v.get_current_value(), v.get_minimum_value(), v.get_maximum_value(),
            v.get_minimum_increment())


def set_value(obj, number):
    return _required(obj, obj.get_value_iface(), "has no value").set_current_value(number)


def text(obj):
    t = obj.get_text_iface()
    if t is None:
        return None
    return t.get_text(0, t.get_character_count())


def set_text(obj, value):
    t = _required(obj, obj.get_editable_text_iface(), "cannot be edited")
    return t.set_text_contents(value)


def action_names(obj):
    a = obj.get_action_iface()
    if a is None:
        return []
    return [a.get_action_name(i) for i in range(a.get_n_actions())]


def do_action(obj, action):
    names = action_names(obj)
    if action not in names:
        raise AtspiError(f"{role(obj)} {name(obj)!r} has no action {action!r} ({names})")
    return obj.get_action_iface().do_action(names.index(action))


def press(obj):
    """Presses a button the way an assistive tool does: its press action."""
    names = action_names(obj)
    for action in ("press", "click", "Press"):
        if action in names:
            return do_action(obj, action)
    raise AtspiError(f"{role(obj)} {name(obj)!r} cannot be pressed ({names})")


def focused(root):
    """The object below root that has the keyboard focus, or None."""
    found = find_all(root, predicate=lambda o: has_state(o, "focused"))
    return found[-1] if found else None


def dump(root):
    """The tree below root as text: one line per object, indented."""
    lines = []
    for depth, obj in walk(root):
        line = f"{'  ' * depth}{role(obj)} {name(obj)!r}"
        if description(obj):
            line += f" description={description(obj)!r}"
        if obj.get_value_iface() is not None:
            cur, lo, hi, step = value(obj)
            line += f" value={cur:g} [{lo:g}..{hi:g} step {step:g}]"
        t = text(obj)
        if t:
            line += f" text={t!r}"
        acts = action_names(obj)
        if acts:
            line += f" actions={acts}"
        st = states(obj) & {"focusable", "focused", "showing", "visible", "enabled"}
        line += f" states={sorted(st)}"
        lines.append(line)
    return "\n".join(lines)


class EventLog:
    """Records AT-SPI events of the given types, e.g.
    'object:property-change:accessible-value', as (type, role, name,
    detail1) of their source, read when the event is taken in. Events come
    in while pump() runs."""

    def __init__(self, bus, types):
        Atspi = bus.atspi()
        from gi.repository import GLib
        self._context = GLib.MainContext.default()
        self.events = []
        self._listener = Atspi.EventListener.new(self._take)
        self._types = list(types)
        for t in self._types:
            self._listener.register(t)

    def _take(self, event):
        try:
            self.events.append((event.type, role(event.source), name(event.source), event.detail1))
        except Exception:  # the source is gone by now
            self.events.append((event.type, None, None, event.detail1))

    def pump(self, seconds=0.0):
        deadline = time.monotonic() + seconds
        while True:
            while self._context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.01)

    def wait(self, predicate, timeout, what):
        """Pumps until predicate(events) holds."""
        def look():
            self.pump()
            return predicate(self.events)
        return wait_until(look, timeout, what)

    def close(self):
        for t in self._types:
            self._listener.deregister(t)
