"""The buses a screen reader meets programs on: a private session bus
(dbus-daemon on an abstract socket of a random name) with the AT-SPI bus on
it (at-spi-bus-launcher; the registry daemon is started by the AT-SPI bus
when first asked), for whatever display the given environment names.

Needs Debian's /usr/bin/python3 (with gi), at-spi2-core, gir1.2-atspi-2.0,
dbus-daemon and gdbus (libglib2.0-bin).
"""

import os
import select
import subprocess

from processes import Running, spawn, wait_until


class AtspiError(Exception):
    pass


_atspi_bus = None  # the session bus gi's Atspi was connected to, once it was


def atspi_taken():
    """True once this process has read programs on a bus: gi's Atspi keeps
    that connection to its end, so a second bus cannot be read."""
    return _atspi_bus is not None


LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibilityBus(Running):
    """A session bus with the AT-SPI bus on it; use as a context manager.

    env: the environment the programs will run in (DISPLAY or
    WAYLAND_DISPLAY, XDG_RUNTIME_DIR, ...). After start, self.env is that
    environment plus the session bus address, for starting programs.
    flags are the org.a11y.Status flags set once the bus is up, before any
    program starts on it (see set_status).
    """

    def __init__(self, env, flags=()):
        super().__init__("orvanta-atspi-")
        self.base_env = dict(env)
        self.flags = tuple(flags)
        self.env = None
        self.address = None
        self.a11y_address = None
        self._atspi = None

    def _spawn(self, argv, **kw):
        return spawn(argv, self.procs, **kw)

    def _start(self):
        # The AT-SPI bus puts its socket in the runtime folder: the
        # display's own, or else one of ours, so that buses never meet.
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
        # Whatever the given environment says about another AT-SPI bus.
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.env.pop("NO_AT_BRIDGE", None)
        with open(os.path.join(self.workdir, "launcher.log"), "ab") as log:
            self._spawn([LAUNCHER, "--launch-immediately"], env=self.env,
                        stdout=subprocess.DEVNULL, stderr=log)
        self.a11y_address = wait_until(self._ask_a11y_address, 20, "the AT-SPI bus", error=AtspiError)
        for flag in self.flags:
            self.set_status(flag, True)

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

    # Reading programs ----------------------------------------------------

    def atspi(self):
        """gi's Atspi, connected to this bus. Only one bus per process: the
        library keeps its connection once made (see atspi_taken)."""
        global _atspi_bus
        if self._atspi is None:
            if _atspi_bus is not None:
                raise AtspiError("gi's Atspi is connected to another bus already")
            _atspi_bus = self.address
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

    def find_application(self, pid, timeout=20, toolkit=None):
        """The accessible application of process pid, once it is there; with
        toolkit, the one that toolkit serves, once it has a window (a process
        may register more than one)."""
        Atspi = self.atspi()

        def look():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                try:
                    if app is not None and app.get_process_id() == pid and \
                            (toolkit is None or (app.get_toolkit_name() == toolkit
                                                 and app.get_child_count() > 0)):
                        return app
                except Exception:
                    continue
            return None
        return wait_until(look, timeout, f"the accessible application of process {pid}",
                          error=AtspiError)
