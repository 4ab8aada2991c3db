"""The environment a scenario's programs run in. It is made afresh for each
display, from a short list of what the caller's may give, so that the
desktop the tests happen to be started from (its display or compositor, its
session and accessibility buses, input method, platform theme, locale,
configuration folders) never reaches the programs under test.
"""

import os

# All that is taken from the caller: where programs and their libraries are
# found, and the temporary folder the test run gives its tests.
INHERITED = ("PATH", "LD_LIBRARY_PATH", "TMPDIR")

# The locale the programs run in, unless a scenario sets another.
LOCALE = "C.UTF-8"


def own_environment(home, runtime, **settings):
    """The environment for programs on one display: home as HOME,
    runtime (a folder of mode 0700) as XDG_RUNTIME_DIR, the scenario
    locale, and no session bus. settings are added on top, e.g. DISPLAY.

    Without a bus address libdbus would start a session bus on the side
    through dbus-launch (dbus-x11), a daemon that outlives the program and
    that a tracer of the program follows; a scenario that reads the program
    as a screen reader does gives it a bus of its own (buses.py)."""
    env = {name: os.environ[name] for name in INHERITED if name in os.environ}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, LANG=LOCALE,
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    env.update(settings)
    return env
