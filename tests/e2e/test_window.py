"""The window driven as a person would: mouse and keyboard under Xvfb and
openbox, checked by screenshots, the files it writes and its exit status.
Coordinates are client-area pixels of the main window; the controls' places
come from the table the build exports.
"""

import os
import resource
import signal
import subprocess

import pytest

from displays import SCREENS, screen_id
from layout import (buttons_shown, layout_problems, picture_is_clean,
                    progress_strip_blank, right_bar_shown, shows_sine, shows_square, wave_picture)
from pixels import (PANEL, RED, SHADOW, TEXT_HEIGHT, WHITE, changed_pixels, is_blank, is_blue_text,
                    is_bluish, is_dark, is_dimmed_text, left_edge, region_count, right_edge)
from processes import wait_until
from session import check, drag_thumb_to_end, files_equal, reference_file, set_length_to_ten

LEFT_TEXT = (96, 120, 176, 120 + TEXT_HEIGHT)  # the left frequency's value text


def check_layout(s, what, ready=lambda img: True, timeout=5):
    """Awaits the default window as a whole: a repaint reaches the screen
    in parts, so a shot may catch it halfway. Fails with what the last
    shot that was ready still lacked."""
    problems = [f"no shot showed {what}"]

    def attempt():
        img = s.shot()
        if not ready(img):
            return None
        problems[:] = layout_problems(s, img)
        return None if problems else img
    try:
        return wait_until(attempt, timeout, what)
    except TimeoutError:
        raise AssertionError(f"{what}: " + "; ".join(problems)) from None


# Scenarios ------------------------------------------------------------------

MWM_HINTS_FUNCTIONS = 0x1
MWM_FUNC_ALL = 0x1
MWM_FUNC_MAXIMIZE = 0x10


@pytest.mark.parametrize("screen", SCREENS, ids=screen_id, indirect=True)
def test_layout(session):
    s = session
    check_layout(s, "the window")
    # Sizable and minimisable but not maximisable: the window asks the window
    # manager for no maximise function.
    hints = s.d.property_values(s.window, "_MOTIF_WM_HINTS")
    check(len(hints) >= 2 and hints[0] & MWM_HINTS_FUNCTIONS
          and not hints[1] & MWM_FUNC_ALL and not hints[1] & MWM_FUNC_MAXIMIZE,
          f"the window should not offer maximising (_MOTIF_WM_HINTS {hints})")
    # The icon is read once the window is up; the window manager gets it.
    wait_until(lambda: b"Icon (32 x 32)" in s.d.run(["xprop", "-id", str(s.window),
                                                     "_NET_WM_ICON"]).stdout,
               10, "the window to give the window manager its 32 x 32 icon", error=AssertionError)
    s.d.close_request(s.window)
    check(s.exit_status() == 0, "closing the window should end with status 0")


@pytest.mark.parametrize("screen", SCREENS, ids=screen_id, indirect=True)
def test_controls(session):
    s = session
    first = s.shot()
    label_area = (0, 110, 176, 180)

    s.press("Wave")
    img = s.wait_shot(shows_square, "the square picture")
    check(picture_is_clean(img), "the square picture covers exactly its 32 x 32")
    s.press("Wave")
    img = s.wait_shot(shows_sine, "the sine picture again")
    check(wave_picture(img) == wave_picture(first), "the sine picture differs after two toggles")

    s.press("Output Mode")
    img = s.wait_shot(lambda i: is_blue_text(i, 480, 56), "Mono in blue")
    check(is_dimmed_text(img, 480, 36), "Stereo should be grey in mono")
    img = s.wait_shot(lambda i: not right_bar_shown(i), "the right bar to disappear")
    check(is_blank(img, (0, 160, 176, 160 + TEXT_HEIGHT)),
          "the right label and value should be gone in mono")
    freq = left_edge(img, (0, 120, 100, 120 + TEXT_HEIGHT), is_dark)
    stereo_freq = left_edge(first, (0, 120, 100, 120 + TEXT_HEIGHT), is_dark)
    check(freq is not None and stereo_freq is not None and freq > stereo_freq + 15,
          "the left label should shrink to Freq:")
    check(right_edge(img, (0, 120, 108, 120 + TEXT_HEIGHT), is_dark)
          == right_edge(first, (0, 120, 108, 120 + TEXT_HEIGHT), is_dark),
          "Freq: should end where Left Freq: ended")
    s.press("Output Mode")
    img = s.wait_shot(right_bar_shown, "the right bar to come back")
    check(is_blue_text(img, 480, 36) and is_dimmed_text(img, 480, 56), "Stereo chosen again")
    check(img.crop_bytes(*label_area) == first.crop_bytes(*label_area),
          "labels and value texts should read as at start after two toggles")

    s.press("Sample Size")
    img = s.wait_shot(lambda i: is_blue_text(i, 480, 148), "8 Bit in blue")
    check(is_dimmed_text(img, 480, 128), "16 Bit should be grey")

    for chosen in (260, 220, 240):  # 44100, 11025, then 22050 again
        s.press("Samples per Second")
        img = s.wait_shot(lambda i, y=chosen: is_blue_text(i, 480, y),
                          f"the rate at y = {chosen} in blue")
        for y in (220, 240, 260):
            if y != chosen:
                check(is_dimmed_text(img, 480, y), f"rate at y = {y} should be grey")

    # The length bar: drag its thumb to the far right; the value text grows
    # from "1.0 Sec" to " 10.0 Sec" and stays right-aligned at 164.
    before = s.shot()
    length_rect = (96, 80, 176, 80 + TEXT_HEIGHT)
    drag_thumb_to_end(s, 80)
    img = s.wait_shot(lambda i: i.crop_bytes(*length_rect) != before.crop_bytes(*length_rect),
                      "the length text to change")
    img = s.wait_shot(lambda i: left_edge(i, length_rect, is_bluish) is not None
                      and left_edge(i, length_rect, is_bluish) < left_edge(before, length_rect, is_bluish) - 4,
                      "the length text to widen")
    check(158 <= right_edge(img, length_rect, is_bluish) <= 163,
          "the length text stays right-aligned at 164")

    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def make_named_file_like_cli(s, name, cli_options):
    """Types name, runs Make File with OK, and compares with orvanta-cli's
    file for cli_options; then Exit must end the program with status 0."""
    ref = reference_file(s, "reference.wav", cli_options)
    out = s.path(name)
    s.enter_file_name(name)
    s.make_file_and_answer("Return")
    s.wait_run_finished(out, os.path.getsize(ref))
    check(files_equal(out, ref), "the window's file differs from orvanta-cli's")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit after a run should end with status 0")


def test_make_file_default(session):
    s = session
    # Nothing typed: the edit's "anyname.wav", in the folder the program was
    # started from.
    ref = reference_file(s, "reference.wav", [])
    out = s.path("anyname.wav")
    s.make_file_and_answer("Return")
    s.wait_run_finished(out, os.path.getsize(ref))
    check(os.path.getsize(ref) == 88292, "the default file is 88292 bytes")
    check(files_equal(out, ref), "the window's file differs from orvanta-cli's")
    # A second press with the same name replaces the file without a question.
    square = reference_file(s, "square.wav", ["--shape", "square"])
    s.press("Wave")
    s.wait_shot(shows_square, "the square picture")
    before = os.stat(out).st_mtime_ns
    s.make_file_and_answer("Return")
    wait_until(lambda: os.stat(out).st_mtime_ns != before and files_equal(out, square), 30,
               "the file to be replaced by the square tone")
    s.wait_run_finished(out, os.path.getsize(square))
    s.d.close_request(s.window)
    check(s.exit_status() == 0, "closing after a run should end with status 0")


@pytest.mark.parametrize("screen", SCREENS, ids=screen_id, indirect=True)
def test_make_file_settings(session):
    s = session
    # Mono, 8 bit, 44100, square, 10.0 s, left frequency paged up by 30 Hz
    # and stepped up by 2 Hz with its right arrow.
    for button in ("Output Mode", "Sample Size", "Samples per Second", "Wave"):
        s.press(button)
    s.wait_shot(lambda i: is_blue_text(i, 480, 56) and is_blue_text(i, 480, 148)
                and is_blue_text(i, 480, 260) and shows_square(i), "the new choices")
    drag_thumb_to_end(s, 80)
    before = s.shot()
    x, y, w, h = s.place("Left Freq")
    trough = (x + w - 40, y + h // 2)  # right of the thumb: one page each
    for where in (trough, trough, trough, s.bar_arrow("Left Freq"), s.bar_arrow("Left Freq")):
        # Each click is seen in the value text before the next: the right
        # arrow steps one line.
        s.click(where)
        before = s.wait_shot(lambda i, b=before: i.crop_bytes(*LEFT_TEXT) != b.crop_bytes(*LEFT_TEXT),
                             "the left frequency text to change")
    make_named_file_like_cli(s, "settings.wav", ["--mode", "mono", "--bits", "8", "--rate", "44100",
                                                 "--shape", "square", "--length", "10",
                                                 "--left", "472", "--right", "1000"])


def test_make_file_extremes(session):
    s = session
    # Stereo, 8 bit, 11025, the shortest length, left 10000 Hz, right 0 Hz.
    s.press("Sample Size")
    s.press("Samples per Second")
    s.wait_shot(lambda i: is_blue_text(i, 480, 260), "44100 chosen")
    s.press("Samples per Second")
    s.wait_shot(lambda i: is_blue_text(i, 480, 148) and is_blue_text(i, 480, 220),
                "8 bit and 11025 chosen")
    for bar_y, right in ((80, False), (120, True), (160, False)):
        before = s.shot()
        drag_thumb_to_end(s, bar_y, right)
        s.wait_shot(lambda i, y=bar_y: i.crop_bytes(96, y, 176, y + TEXT_HEIGHT)
                    != before.crop_bytes(96, y, 176, y + TEXT_HEIGHT),
                    f"the value text at y = {bar_y} to change")
    # At the start of its range the left arrow leaves the length at 0.1 s.
    s.click(s.bar_arrow("Length", right=False))
    s.barrier()
    make_named_file_like_cli(s, "extremes.wav", ["--bits", "8", "--rate", "11025", "--length", "0.1",
                                                 "--left", "10000", "--right", "0"])


def test_length_keys(session):
    s = session
    set_length_to_ten(s)
    ref = reference_file(s, "reference.wav", ["--length", "10"])
    out = s.path("ten.wav")
    s.enter_file_name("ten.wav")
    s.make_file_and_answer("Return")
    s.wait_run_finished(out, os.path.getsize(ref))
    soxi = subprocess.run(["soxi", "-D", out], capture_output=True, text=True, timeout=15)
    check(soxi.returncode == 0, f"soxi cannot read the file: {soxi.stderr.strip()}")
    check(float(soxi.stdout) == 10.0, f"soxi reads {soxi.stdout.strip()} s, expected 10.0")
    check(files_equal(out, ref), "the window's file differs from orvanta-cli's")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def test_cancel(session):
    s = session
    out = s.path("cancelled.wav")
    s.enter_file_name("cancelled.wav")
    before = s.shot()
    # Escape, the Cancel button's key, and the window manager's close.
    s.make_file_and_answer("Escape")
    s.press("Make File")
    box = s.d.wait_window("ATTENTION")
    s.d.close_request(box)
    s.d.wait_no_window("ATTENTION")
    focus_mark = s.barrier()
    check(not os.path.exists(out), "Cancel must not create the file")
    img = s.shot()
    check(buttons_shown(img), "the buttons stay after Cancel")
    changed = changed_pixels(before, img, (300, 0, 580, 272), focus_mark)
    check(not changed, f"Cancel should change nothing on screen, changed {changed[:10]}")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def test_missing_directory(session):
    s = session
    out = s.path(os.path.join("missing", "tone.wav"))
    s.enter_file_name(os.path.join("missing", "tone.wav"))
    s.make_file_and_answer("Return")
    box = s.d.wait_window("Error")
    check(s.owned_by_main_window(box), "the open error belongs to the main window")
    check(buttons_shown(s.shot()), "the buttons stay visible with the open error")
    s.d.activate(box)
    s.d.key("Return")
    s.d.wait_no_window("Error")
    check(not os.path.exists(os.path.dirname(out)), "nothing is created")
    # The window still works: a setting changes, then Exit ends it.
    s.press("Wave")
    s.wait_shot(shows_square, "the square picture after the error")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit after the error box should end with status 0")


def test_disk_full(session):
    s = session
    s.enter_file_name("/dev/full")
    s.make_file_and_answer("Return")
    box = s.d.wait_window("Error")
    check(s.proc.poll() is None, "the program waits for the runtime error to be read")
    # The run ends here: Make File and Exit stay hidden behind the box (which
    # opens mid-screen, clear of them).
    img = s.shot()
    check(is_blank(img, (20, 272, 94, 296)) and is_blank(img, (140, 272, 240, 296)),
          "the buttons should stay hidden once the write has failed")
    s.d.activate(box)
    s.d.key("Return")
    check(s.exit_status() == 101, f"a failed write should end with status 101, got {s.proc.returncode}")


FULL_AFTER = 50000  # bytes a file may grow to in the disk-fills-up scenario


def limit_file_size():
    # A real limit with the signal left as a user's shell leaves it: the
    # program itself must turn the limit into a write error (EFBIG), as on a
    # disk that fills up.
    resource.setrlimit(resource.RLIMIT_FSIZE, (FULL_AFTER, FULL_AFTER))
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)


@pytest.mark.program(preexec=limit_file_size)
def test_disk_fills_up(session):
    s = session
    out = s.path("cut.wav")
    with open(out, "wb") as f:
        f.write(b"previous file")
    before = set(os.listdir(s.d.workdir))
    s.enter_file_name("cut.wav")
    s.make_file_and_answer("Return")
    box = s.d.wait_window("Error")
    img = s.shot()
    check(is_blank(img, (20, 272, 94, 296)), "Make File stays hidden after the failed write")
    strip = (146, 272, 300, 296)
    check(region_count(img, strip, lambda p: p == RED) > 0
          and region_count(img, strip, lambda p: p == SHADOW) > 0,
          "the progress bar shows the part written, red cells then grey ones")
    s.d.activate(box)
    s.d.key("Return")
    check(s.exit_status() == 101, f"a failed write should end with status 101, got {s.proc.returncode}")
    # The window writes through a temporary, like orvanta-cli: the previous
    # file stays as it was and nothing is left beside it.
    with open(out, "rb") as f:
        check(f.read() == b"previous file", "the previous file is kept after the failed write")
    left = set(os.listdir(s.d.workdir)) - before
    check(not left, f"nothing is left beside the file, found {sorted(left)}")


def test_long_name(session):
    s = session
    # The edit takes at most 77 characters; the file gets the first 77.
    typed = "n" * 90
    ref = reference_file(s, "reference.wav", [])
    s.enter_file_name(typed)
    s.make_file_and_answer("Return")
    s.wait_run_finished(s.path(typed[:77]), os.path.getsize(ref))
    check(files_equal(s.path(typed[:77]), ref), "the truncated name holds the default file")
    check(not any(len(f) > 77 for f in os.listdir(s.d.workdir)), "no file with a longer name")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def test_accented_name(session):
    s = session
    # The file on disk carries the name as the person typed it, in the file
    # system's UTF-8.
    ref = reference_file(s, "reference.wav", [])
    name = "ton\u00e9 \u20ac.wav"  # "toné €.wav"
    before = s.names()
    s.enter_file_name(name)
    s.make_file_and_answer("Return")
    made = s.wait_new_names(before)
    s.wait_shot(lambda img: buttons_shown(img) and progress_strip_blank(img),
                "the buttons to come back after the run", 30)
    check(made == [os.fsencode(name)], f"expected the file {os.fsencode(name)!r}, found {made!r}")
    check(files_equal(os.path.join(s.d.workdir, name), ref),
          "the window's file differs from orvanta-cli's")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def test_info(session):
    s = session
    for key in ("Return", "Escape"):
        s.press("Info")
        dialog = s.d.wait_window("Information")
        check(s.owned_by_main_window(dialog), "the Info dialog belongs to the main window")
        # The main window takes no input while the dialog is open.
        s.press("Output Mode")
        s.d.activate(dialog)
        s.d.key(key)
        s.d.wait_no_window("Information")
        s.barrier()
        img = s.shot()
        check(is_blue_text(img, 480, 36) and right_bar_shown(img),
              "a click while the Info dialog was open changed the output mode")
    check(s.proc.poll() is None, "the program goes on after the Info dialog")
    s.press("Wave")
    s.wait_shot(shows_square, "the square picture after the Info dialog")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


# The Info note's box in the dialog's client area: (54, 103), 107 x 17
# dialog units of the system font, whose units are 8 x 15 pixels.
INFO_NOTE = (108, 193, 108 + 214, 193 + 32)


def ink_lines(img, box):
    """The lines of dark ink in box (x0, y0, x1, y1), top to bottom: each
    as (first row, last row, leftmost column, rightmost column)."""
    x0, y0, x1, y1 = box
    lines, current = [], None
    for y in range(y0, y1):
        xs = [x for x in range(x0, x1) if is_dark(img.pixel(x, y))]
        if xs and current is None:
            current = [y, y, min(xs), max(xs)]
        elif xs:
            current[1], current[2], current[3] = y, min(current[2], min(xs)), max(current[3], max(xs))
        elif current is not None:
            lines.append(tuple(current))
            current = None
    if current is not None:
        lines.append(tuple(current))
    return lines


def test_info_note(session):
    s = session
    # The note beside OK holds a line break: "Pure tones for testing." over
    # "Free to use and share.", each line centred and as wide as its own
    # words, two texts of nearly the same length.
    s.press("Info")
    dialog = s.d.wait_window("Information")
    s.d.run(["xdotool", "mousemove", str(s.d.width - 1), str(s.d.height - 1)])
    lines = wait_until(lambda: ink_lines(s.d.screenshot(dialog), INFO_NOTE), 5, "the note's ink")
    x0, _, x1, _ = INFO_NOTE
    check(len(lines) == 2, f"the note should have two lines, it has {len(lines)}: {lines}")
    widths = [right - left + 1 for _, _, left, right in lines]
    for top, _, left, right in lines:
        check(abs((left - x0) - (x1 - 1 - right)) <= 3,
              f"the line at y = {top} is not centred: ink from {left} to {right} in {x0}..{x1 - 1}")
    check(0.85 <= widths[0] / widths[1] <= 1.15,
          f"the lines are {widths[0]} and {widths[1]} pixels wide: the break is not where the text has it")
    check(max(widths) < 0.8 * (x1 - x0), f"a line fills the note ({widths}): it is not broken at its text's break")
    s.d.activate(dialog)
    s.d.key("Return")
    s.d.wait_no_window("Information")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def test_decomposed_paste(session):
    s = session
    # 30 "e" with a separate accent, as a name from another system comes, pasted: 90 bytes,
    # of which the edit keeps the 25 whole characters that fit in its 77
    # bytes, and the file gets that name: 75 bytes ending in the accent.
    ref = reference_file(s, "reference.wav", [])
    name = "e\u0301" * 25
    before = s.names()
    s.d.copy("e\u0301" * 30)
    s.press("Filename")
    s.d.key("ctrl+a")
    s.d.key("ctrl+v")
    s.make_file_and_answer("Return")
    made = s.wait_new_names(before)
    check(made == [os.fsencode(name)], f"expected the file {os.fsencode(name)!r}, found {made!r}")
    s.wait_run_finished(os.path.join(s.d.workdir, name), os.path.getsize(ref))
    check(len(made[0]) == 75 and made[0].endswith("\u0301".encode()),
          f"the name is {len(made[0])} bytes, ending in {made[0][-2:]!r}")
    check(files_equal(os.path.join(s.d.workdir, name), ref), "the window's file differs from orvanta-cli's")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def ink_tones(img, box):
    """The colours in box other than the edit's white and the panel."""
    return set(img.region(*box)) - {WHITE, PANEL}


def test_cjk_name(session):
    s = session
    # Chinese and Japanese characters, which the window's face lacks, come
    # from the desktop's fallback face, smoothed: dense ones (鬱, 麟, 録)
    # are drawn in many tones of ink, not as black blots.
    x, y, w, h = s.place("Filename")
    box = (x + 3, y + 3, x + w - 3, y + h - 3)
    s.d.copy("\u9332\u97f3\u30c6\u30b9\u30c8\u9b31\u9e9f")  # 録音テスト鬱麟
    s.press("Filename")
    s.d.key("ctrl+a")
    s.d.key("ctrl+v")
    s.d.run(["xdotool", "mousemove", str(s.d.width - 1), str(s.d.height - 1)])
    # Drawn: the selection that the paste replaced is gone, the ink is there.
    img = s.wait_shot(lambda i: region_count(i, box, is_bluish) == 0
                      and region_count(i, box, lambda p: p not in (WHITE, PANEL)) > 100,
                      "the pasted name drawn", 5)
    tones = ink_tones(img, box)
    check(len(tones) > 2, f"the name is drawn in {len(tones)} tones of ink")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def test_resize(session):
    s = session
    # Resizing moves nothing, and the whole client area is painted again.
    x, y, w, h = s.d.geometry(s.window)
    s.d.run(["wmctrl", "-i", "-r", hex(s.window), "-e", f"0,-1,-1,{w + 100},{h + 60}"])
    wait_until(lambda: s.d.geometry(s.window)[2:] == (w + 100, h + 60), 5, "the larger window")
    check_layout(s, "the grown area painted",
                 lambda i: i.width == w + 100 and i.pixel(w + 50, h + 30) == PANEL)
    s.d.run(["wmctrl", "-i", "-r", hex(s.window), "-e", f"0,-1,-1,{w - 150},{h - 100}"])
    wait_until(lambda: s.d.geometry(s.window)[2:] == (w - 150, h - 100), 5, "the smaller window")
    s.d.run(["wmctrl", "-i", "-r", hex(s.window), "-e", f"0,-1,-1,{w},{h}"])
    wait_until(lambda: s.d.geometry(s.window)[2:] == (w, h), 5, "the window back at its size")
    check_layout(s, "the repaint", lambda i: i.width == w)
    # Minimised and brought back, it shows the same picture.
    s.d.run(["xdotool", "windowminimize", "--sync", str(s.window)])
    s.d.wait_no_window("Orvanta")
    s.d.run(["wmctrl", "-i", "-a", hex(s.window)])
    s.d.wait_window("Orvanta")
    check_layout(s, "the repaint after minimising")
    # The window has no maximise box: a maximise request that the window
    # manager carries out anyway is undone.
    s.d.run(["wmctrl", "-i", "-r", hex(s.window), "-b", "add,maximized_vert,maximized_horz"])
    # The window manager takes requests in turn: once a later one (keep
    # above, then not) shows, it has acted on the maximise request.
    for change, shown in (("add", True), ("remove", False)):
        s.d.run(["wmctrl", "-i", "-r", hex(s.window), "-b", f"{change},above"])
        wait_until(lambda: (b"ABOVE" in s.d.run(["xprop", "-id", str(s.window),
                                                 "_NET_WM_STATE"]).stdout) == shown,
                   5, f"the window manager to {change} the keep-above state")
    wait_until(lambda: s.d.geometry(s.window)[2:] == (w, h)
               and b"MAXIMIZED" not in s.d.run(["xprop", "-id", str(s.window), "_NET_WM_STATE"]).stdout,
               5, "the window back at its normal size after a maximise request")
    s.d.close_request(s.window)
    check(s.exit_status() == 0, "closing the window should end with status 0")


def test_two_copies(session):
    s = session
    # A second copy runs on its own: closing one leaves the other working.
    second = s.d.start([s.orvanta], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    windows = wait_until(lambda: [w for w in s.d.find_windows("Orvanta") if w != s.window],
                         20, "the second copy's window")
    other = windows[0]
    s.d.close_request(s.window)
    check(s.exit_status() == 0, "closing the first copy should end it with status 0")
    check(second.poll() is None, "the second copy should still run")
    s.window = other
    s.wait_shot(s.banner_drawn, "the second copy's window")
    s.press("Wave")
    s.wait_shot(shows_square, "the second copy's square picture")
    s.press("Exit")
    s.proc = second
    check(s.exit_status() == 0, "Exit in the second copy should end it with status 0")


def test_exit(session):
    s = session
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def test_close(session):
    s = session
    s.d.close_request(s.window)
    check(s.exit_status() == 0, "closing the window should end with status 0")


def test_display_lost(session):
    s = session
    # The X server goes away under the open window: the program must end
    # with an error status of its own, not crash while tearing down.
    server = s.d.server
    server.kill()
    server.wait(timeout=5)
    status = s.exit_status()
    check(status > 0, f"losing the display should end with an error status, not {status} "
                      f"(a negative status is a death by signal)")
