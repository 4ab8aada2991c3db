"""The window under a user's own desktop settings: keyboard layout, font
and screen scale.

russian_name: a name typed through the Russian keyboard layout (and one
  character that neither layout has) is the file created, byte for byte.
info_in_desktop_font: with qt6ct giving the toolkit DejaVu Sans at 12 pt,
  the Info dialog is pixel for pixel the one without it (its texts are in
  the system font), while the message box, which follows the desktop's
  font, grows with it.
desktop_font_sizes: the main window under qt6ct's DejaVu Sans at 9 pt,
  and at 16 pt with qt6ct's own style sheets (fusion-fixes.qss and
  scrollbar-simple.qss) put on the application: the same to the pixel, its
  controls in the system font and the classic style; the message box
  follows the desktop's font.
scaled[1.25], scaled[1.5], scaled[2]: the window at QT_SCALE_FACTOR 1.25, 1.5
  and 2. Its layout, looked at in logical pixels (the screen pixel at the
  centre of each), is the layout of scale 1; at 2 the drawn text is not a
  pixel-doubled copy; Make File writes orvanta-cli's file and the progress
  strip is erased after the run.
"""

import os
import subprocess

import pytest

from layout import scaled_layout_problems
from pixels import PANEL, LogicalImage, changed_pixels
from processes import wait_until
from session import Session, check, files_equal, reference_file


def test_russian_name(session):
    s = session
    ref = reference_file(s, "reference.wav", [])
    name = "\u0442\u0435\u0441\u0442 \u0142.wav"  # "тест ł.wav"
    before = s.names()
    s.press("Filename")
    s.d.key("ctrl+a", "BackSpace")
    # The Cyrillic letters and the space through the Russian layout's own
    # keys; the l with stroke, which it lacks, and the Latin ending after
    # going back to the US layout. The program starts in its own folder, so
    # the bare name lands there.
    s.d.run(["setxkbmap", "-layout", "ru"])
    s.d.run(["xdotool", "type", "--delay", "20", "\u0442\u0435\u0441\u0442 "])
    s.d.run(["setxkbmap", "-layout", "us"])
    s.d.type_text("\u0142.wav")
    s.make_file_and_answer("Return")
    made = s.wait_new_names(before)
    s.wait_run_finished(os.path.join(s.d.workdir, name), os.path.getsize(ref))
    check(made == [os.fsencode(name)], f"expected the file {os.fsencode(name)!r}, found {made!r}")
    check(files_equal(os.path.join(s.d.workdir, name), ref),
          "the window's file differs from orvanta-cli's")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


QT6CT_CONF = """[Appearance]
style=Fusion

[Fonts]
fixed="DejaVu Sans Mono,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
"""


QT6CT_SHEETS = "/usr/share/qt6ct/qss"


def qt6ct_session(s, points, sheets=()):
    """A new session of the program under qt6ct with DejaVu Sans at points
    and the given style sheets of qt6ct's."""
    config = os.path.join(s.d.workdir, f"config-{points}")
    os.makedirs(os.path.join(config, "qt6ct"))
    paths = ", ".join(os.path.join(QT6CT_SHEETS, name) for name in sheets)
    with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w") as f:
        f.write(QT6CT_CONF.replace(",12,", f",{points},")
                + (f"\n[Interface]\nstylesheets={paths}\n" if sheets else ""))
    s.d.env = dict(s.d.env, QT_QPA_PLATFORMTHEME="qt6ct", XDG_CONFIG_HOME=config)
    themed = Session(s.d, s.orvanta, s.cli, s.artifacts, controls=s.controls_path).start()
    with open(f"/proc/{themed.proc.pid}/maps") as f:
        check("libqt6ct" in f.read(), "the program did not load qt6ct's platform theme")
    return themed


def qt6ct_gives_message_boxes_a_font():
    """qt6ct before 0.10 gives the toolkit its general font for message
    boxes too, which the boxes then take; later versions give it only as
    the application's font, which the classic window replaces, so there
    the boxes keep the classic font and cannot show that the desktop's
    font arrived (the theme's loading shows it instead)."""
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "qt6ct"],
                             capture_output=True, text=True).stdout
    return subprocess.run(["dpkg", "--compare-versions", version, "lt", "0.10"]).returncode == 0


def box_size_then_exit(s):
    """The size of the Make File confirmation; then Exit."""
    s.press("Make File")
    box = s.d.wait_window("ATTENTION")
    s.d.activate(box)
    box_size = s.d.geometry(box)[2:]
    s.d.key("Escape")
    s.d.wait_no_window("ATTENTION")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")
    return box_size


def info_and_box(s):
    """Screenshots of the Info dialog and of the Make File confirmation."""
    s.press("Info")
    dialog = s.d.wait_window("Information")
    s.d.run(["xdotool", "mousemove", str(s.d.width - 1), str(s.d.height - 1)])
    s.d.activate(dialog)
    info = wait_until(lambda: s.d.screenshot(dialog), 5, "the Info dialog's picture")
    s.d.key("Escape")
    s.d.wait_no_window("Information")
    return info, box_size_then_exit(s)


def test_info_in_desktop_font(session):
    s = session
    plain, plain_box = info_and_box(s)
    large, large_box = info_and_box(qt6ct_session(s, 12))
    check(not qt6ct_gives_message_boxes_a_font() or large_box[1] > plain_box[1],
          f"the desktop's 12 pt font did not reach the toolkit (message box {plain_box} "
          f"without it, {large_box} with it)")
    check((large.width, large.height) == (plain.width, plain.height) and large.data == plain.data,
          f"the Info dialog differs under the desktop's 12 pt font "
          f"({plain.width}x{plain.height} without it, {large.width}x{large.height} with it)")


def window_and_box(s):
    """The main window's picture with the pointer off it, and the size of
    the Make File confirmation."""
    s.d.run(["xdotool", "mousemove", str(s.d.width - 1), str(s.d.height - 1)])
    return s.raw_shot(), box_size_then_exit(s)


def test_desktop_font_sizes(session):
    s = session
    plain, _ = window_and_box(s)
    small, small_box = window_and_box(qt6ct_session(s, 9))
    large, large_box = window_and_box(
        qt6ct_session(s, 16, ("fusion-fixes.qss", "scrollbar-simple.qss")))
    check(not qt6ct_gives_message_boxes_a_font() or large_box[1] > small_box[1],
          f"the desktop's font did not reach the toolkit (message box {small_box} at 9 pt, "
          f"{large_box} at 16 pt)")
    for name, img in (("at 9 pt", small), ("at 16 pt with style sheets", large)):
        differ = changed_pixels(plain, img)
        check(not differ, f"the window {name} differs from the window without qt6ct at "
                          f"{len(differ)} pixels, first {differ[:5]}")


def doubled_blocks(img, x0, y0, x1, y1):
    """Share of the 2 x 2 screen-pixel blocks (at even positions) in the
    rectangle that are one colour, among those that are not all panel."""
    uniform = mixed = 0
    for y in range(y0 - y0 % 2, y1, 2):
        for x in range(x0 - x0 % 2, x1, 2):
            block = {img.pixel(x, y), img.pixel(x + 1, y), img.pixel(x, y + 1),
                     img.pixel(x + 1, y + 1)}
            if block == {PANEL}:
                continue
            if len(block) == 1:
                uniform += 1
            else:
                mixed += 1
    return uniform / max(1, uniform + mixed), uniform + mixed


@pytest.mark.parametrize("scale", [1.25, 1.5, 2.0], ids="{:g}".format)
def test_scaled(session, scale):
    s = session
    w, h = s.d.geometry(s.window)[2:]
    logical = (588, 328) if s.shift else (572, 316)
    check(abs(w - logical[0] * scale) <= 1 and abs(h - logical[1] * scale) <= 1,
          f"the client area is {w}x{h}, expected {logical[0]}x{logical[1]} at {scale}")
    s.d.run(["xdotool", "mousemove", str(s.d.width - 1), str(s.d.height - 1)])
    raw = s.raw_shot()
    problems = scaled_layout_problems(s, LogicalImage(raw, scale))
    check(not problems, "; ".join(problems))
    if scale == 2:
        # Sharp text has detail finer than a logical pixel.
        share, blocks = doubled_blocks(raw, 20 * 2, 42 * 2, 94 * 2, 58 * 2)
        check(blocks > 20 and share < 0.8,
              f"the label text looks pixel-doubled ({share:.0%} of {blocks} blocks uniform)")
        share, blocks = doubled_blocks(raw, 464 * 2, 10 * 2, 556 * 2, 26 * 2)
        check(blocks > 20 and share < 0.8,
              f"the frame title looks pixel-doubled ({share:.0%} of {blocks} blocks uniform)")
    ref = reference_file(s, "reference.wav", [])
    out = s.path("scaled.wav")
    s.enter_file_name("scaled.wav")  # relative: short whatever $TMPDIR is
    s.make_file_and_answer("Return")
    s.wait_run_finished(out, os.path.getsize(ref))
    check(files_equal(out, ref), "the window's file differs from orvanta-cli's")
    problems = scaled_layout_problems(s, s.shot())
    check(not problems, "; ".join(problems))
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")
