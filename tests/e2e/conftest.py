"""Fixtures of the desktop scenarios: the programs under test, the display
(Xvfb with openbox at a screen size, or weston), the buses a screen reader
meets the program on, and the session (the window program running there).

The programs come as options, which ctest passes:
  --orvanta PATH   the window program
  --cli PATH       orvanta-cli, whose files the window's are compared with
  --controls PATH  the window's control table (control_places.json)
  --artifacts DIR  where a failed scenario leaves a screenshot and the
                   program's error output

A scenario picks its screen with @pytest.mark.parametrize("screen", [...],
indirect=True) (1024x768 when it does not) and its scale by parametrizing
scale (the desktop grows with it), the AT-SPI flags set before the
program starts with @pytest.mark.a11y_flags(...) or by parametrizing
a11y_flags, and how the program is started with
@pytest.mark.program(preexec=..., wrapper=[...]).
"""

import os
import signal
import sys

import pytest

sys.dont_write_bytecode = True  # keep the source tree free of caches

from buses import AccessibilityBus, atspi_taken  # noqa: E402
from displays import SCREENS, Desktop, Mutter, Weston  # noqa: E402
from session import Session  # noqa: E402


def pytest_addoption(parser):
    group = parser.getgroup("orvanta", "the programs under test")
    group.addoption("--orvanta", help="the window program")
    group.addoption("--cli", help="orvanta-cli")
    group.addoption("--controls", help="the window's control table (control_places.json)")
    group.addoption("--artifacts", help="where failed scenarios leave screenshots and logs")
    group.addoption("--wayland-screenshot",
                    help="copy the first complete Wayland screenshot here")
    group.addoption("--gnome-screenshots",
                    help="copy the screenshots of the GNOME scenarios into this folder")


def pytest_configure(config):
    # A terminating test run (ctest's timeout) still tears its displays down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Each phase's report on the item, for fixtures to see how the test went.
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"report_{report.when}", report)


def failed(request):
    report = getattr(request.node, "report_call", None)
    return report is None or report.failed


class Programs:
    def __init__(self, config):
        def path(option):
            value = config.getoption(option)
            return os.path.abspath(value) if value else None
        self.orvanta = path("orvanta")
        self.cli = path("cli")
        self.controls = path("controls")
        self.artifacts = path("artifacts")
        self.wayland_screenshot = path("wayland_screenshot")
        self.gnome_screenshots = path("gnome_screenshots")


@pytest.fixture(scope="session")
def programs(pytestconfig):
    found = Programs(pytestconfig)
    for name in ("orvanta", "cli", "controls"):
        if not getattr(found, name):
            pytest.fail(f"--{name} is needed", pytrace=False)
    return found


@pytest.fixture
def screen(request):
    """(width, height) of the desktop's screen."""
    return getattr(request, "param", SCREENS[0])


@pytest.fixture
def scale():
    """The window's scale (QT_SCALE_FACTOR); a scenario parametrizes it."""
    return 1.0


@pytest.fixture
def desktop(screen, scale):
    """Xvfb and openbox at the screen size, large enough for the window at
    its scale."""
    width, height = (int(v * scale) for v in screen)
    with Desktop(width, height) as d:
        if scale != 1.0:
            d.env["QT_SCALE_FACTOR"] = str(scale)
        yield d


@pytest.fixture
def weston(scale):
    """A headless weston at 1024x768 with the output scale."""
    with Weston(*SCREENS[0], scale=int(scale)) as w:
        yield w


@pytest.fixture
def mutter(scale):
    """GNOME's compositor, headless at 1024x768 logical pixels and the
    monitor's scale, with Xwayland and its screen-cast service."""
    with Mutter(*SCREENS[0], scale=scale) as m:
        yield m


@pytest.fixture
def a11y_flags(request):
    """The org.a11y.Status flags set before the program starts."""
    marker = request.node.get_closest_marker("a11y_flags")
    return marker.args if marker else ()


@pytest.fixture
def bus(request, a11y_flags):
    """The session bus with the AT-SPI bus, on the test's display; programs
    started on that display afterwards run on it."""
    if atspi_taken():
        pytest.skip("gi's Atspi keeps the bus it read first for the whole process: "
                    "run this scenario in a process of its own, as ctest does")
    compositor = [name for name in ("mutter", "weston") if name in request.fixturenames]
    display = request.getfixturevalue(compositor[0] if compositor else "desktop")
    with AccessibilityBus(display.env, flags=a11y_flags) as b:
        display.env = b.env
        yield b


@pytest.fixture
def session(request, programs, desktop, scale):
    """The window program started on the desktop (and on the bus, when the
    scenario has one), its window shown and painted."""
    if "bus" in request.fixturenames:
        request.getfixturevalue("bus")
    marker = request.node.get_closest_marker("program")
    how = marker.kwargs if marker else {}
    s = Session(desktop, programs.orvanta, programs.cli, programs.artifacts,
                      controls=programs.controls, scale=scale, **how)
    try:
        s.start()
        yield s
    finally:
        if failed(request):
            s.save_failure(failure_name(request.node))


def failure_name(node):
    return node.nodeid.replace("/", "_").replace("::", "-").replace(".py", "")
