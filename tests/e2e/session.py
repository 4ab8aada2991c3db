"""One run of the window program on a Desktop (Session, or ScaledSession
for a scaled window), worked as a person would: the controls' places come
from the table the build exports (control_places.json), clicks and
screenshots are in client-area pixels; and what the scenarios check its
files against.
"""

import json
import math
import os
import subprocess

from displays import DesktopError
from layout import WAVE_PICTURE, buttons_shown, progress_strip_blank, thumb_face
from pixels import TEXT_HEIGHT, WHITE, LogicalImage, is_bluish, left_edge
from processes import wait_until


def check(condition, message):
    """A check of a scenario: fails it with message unless condition holds."""
    if not condition:
        raise AssertionError(message)


def files_equal(a, b):
    return subprocess.run(["cmp", a, b], capture_output=True).returncode == 0


def read_controls(path):
    """The control table the build exports: name -> its entry."""
    with open(path) as f:
        return {c["name"]: c for c in json.load(f)["controls"]}


def threads_of(pid):
    """What each thread of process pid is doing, for a report: its name, the
    kernel function it waits in, and the system call it is in."""
    def read(path):
        try:
            with open(path) as f:
                return f.read().strip()
        except OSError:
            return "?"
    try:
        tasks = sorted(os.listdir(f"/proc/{pid}/task"), key=int)
    except OSError:
        return "gone"
    return "; ".join(f"{read(f'/proc/{pid}/task/{t}/comm')} in {read(f'/proc/{pid}/task/{t}/wchan')} "
                     f"(syscall {read(f'/proc/{pid}/task/{t}/syscall').split(' ')[0]})" for t in tasks)


class Session:
    """One run of the window program on one desktop. At a scale other than
    1 (the desktop's QT_SCALE_FACTOR), shots and clicks are in logical
    pixels; raw_shot gives the screen's."""

    def __init__(self, desktop, orvanta, cli, artifacts=None, wrapper=(), preexec=None,
                 controls=None, scale=1.0):
        self.d = desktop
        self.wrapper = list(wrapper)
        self.preexec = preexec
        self.orvanta = orvanta
        self.cli = cli
        self.artifacts = artifacts
        self.scale = scale
        # The layout shift follows the logical screen width.
        self.shift = 4 if int(desktop.width / scale) > 800 else 0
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
                raise AssertionError(f"the program ended with status {status} before its window showed")
            return self.d.find_windows("Orvanta")
        try:
            self.window = wait_until(shown, 20, "a window titled 'Orvanta'")[0]
        except TimeoutError as e:
            # Which side waits: the program before it maps its window, or the
            # window manager with a map request of it.
            wm = getattr(self.d, "wm", None)
            raise AssertionError(f"{e}; windows of that title not shown: "
                                 f"{self.d.unmapped_windows('Orvanta')}; the program's threads: "
                                 f"{threads_of(self.proc.pid)}; the window manager's: "
                                 f"{threads_of(wm.pid) if wm else 'none'}") from None
        # The first paint is done once the banner's white bottom row is there.
        self.wait_shot(self.banner_drawn, "the first paint", 10)
        # The window manager hands a new window the keyboard on its own
        # time: keys typed earlier would be lost.
        self.d.activate(self.window)
        return self

    def banner_drawn(self, img):
        # The banner's bottom row, white, on a screen row of its logical row
        # (when scaled, the rows above blend it with the picture).
        raw = getattr(img, "img", img)
        rows = range(int((self.banner_y + 82) * self.scale), math.ceil((self.banner_y + 83) * self.scale))
        return any(all(raw.pixel(int((x + 0.5) * self.scale), y) == WHITE for x in (11, 200, 424))
                   for y in rows)

    def raw_shot(self):
        return self.d.screenshot(self.window)

    def shot(self):
        raw = self.raw_shot()
        return raw if self.scale == 1 else LogicalImage(raw, self.scale)

    def wait_shot(self, predicate, what, timeout=5):
        """Screenshots until predicate(image) holds; returns that image."""
        def attempt():
            img = self.shot()
            return img if predicate(img) else None
        return wait_until(attempt, timeout, what)

    def click(self, where):
        x, y = where
        self.d.click(self.window, int((x + 0.5) * self.scale), int((y + 0.5) * self.scale))

    def place(self, name):
        """The client rectangle (x, y, width, height) of the control named
        so (as assistive tools read it), from the build's control table."""
        if self.controls is None:
            raise KeyError("no control table: pass --controls")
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

    def names(self):
        """The names in the program's folder, as bytes: as they are on disk."""
        return set(os.listdir(os.fsencode(self.d.workdir)))

    def wait_new_names(self, before):
        """The names that came into the program's folder since before
        (names()), once there are any."""
        return wait_until(lambda: sorted(self.names() - before), 30, "a new file")

    def exit_status(self, timeout=10):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s")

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


def reference_file(s, name, options):
    path = os.path.join(s.d.workdir, name)
    result = subprocess.run([s.cli, path, "--quiet", *options], env=s.d.env, capture_output=True,
                            timeout=60)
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


def drag_thumb_to_end(s, bar_y, right=True):
    x0, x1 = thumb_face(s.shot(), bar_y)
    # Past the bar's end, but not so far that the thumb snaps back.
    s.d.drag(s.window, (x0 + x1) // 2, bar_y + 8, 348 if right else 172, bar_y + 8)
