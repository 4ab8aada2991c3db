"""The tests started from inside a desktop session: the window program runs
in the environment its fixture built, and nothing of the session's display,
buses, input method, theme, configuration or locale reaches it.
"""

import pytest

from session import check

# What a desktop session sets, as a test run started there inherits it.
DESKTOP_SESSION = {
    "DISPLAY": "localhost:10.0",
    "WAYLAND_DISPLAY": "wayland-0",
    "XDG_SESSION_TYPE": "wayland",
    "XDG_CURRENT_DESKTOP": "GNOME",
    "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus",
    "AT_SPI_BUS_ADDRESS": "unix:path=/nonexistent/at-spi",
    "XDG_RUNTIME_DIR": "/nonexistent/run",
    "XDG_CONFIG_HOME": "/nonexistent/config",
    "QT_IM_MODULE": "ibus",
    "QT_QPA_PLATFORMTHEME": "qt6ct",
    "QT_STYLE_OVERRIDE": "Windows",
    "QT_SCALE_FACTOR": "2",
    "LANG": "de_DE.UTF-8",
    "LC_ALL": "de_DE.UTF-8",
}


@pytest.fixture
def desktop_session(monkeypatch):
    """The session's variables in this process, before the desktop starts."""
    for name, value in DESKTOP_SESSION.items():
        monkeypatch.setenv(name, value)


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        entries = [e.decode(errors="replace") for e in f.read().split(b"\0") if e]
    return dict(e.partition("=")[::2] for e in entries)


def test_desktop_session_unseen(desktop_session, session):
    s = session
    got = environment_of(s.proc.pid)
    check(got == s.d.env, f"the program's environment is not the fixture's: "
                          f"{sorted(set(got.items()) ^ set(s.d.env.items()))}")
    leaked = sorted(name for name, value in DESKTOP_SESSION.items() if got.get(name) == value)
    check(not leaked, f"the desktop session's {leaked} reached the program")
    with open(f"/proc/{s.proc.pid}/maps") as f:
        loaded = f.read()
    for plugin in ("libqt6ct", "ibusplatforminputcontext"):
        check(plugin not in loaded, f"the program loaded the session's {plugin}")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")
