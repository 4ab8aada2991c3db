"""The window's look whatever the user's locale and desktop, what it tells
the window manager, and the screen while a file is written.

decimal_comma: under de_DE.UTF-8 (a locale made for the scenario) the
  window after a step of each bar is the window under C.UTF-8, pixel for
  pixel: "1.1 Sec", not "1,1 Sec".
boxes_on_desktops[gnome], [gtk3], [icon_theme]: the size box and the error
  box under GNOME's conventions (XDG_CURRENT_DESKTOP=GNOME) and Qt's GTK
  platform theme are the boxes of a bare session, pixel for pixel: OK
  before Cancel, no mnemonics, the classic icons; under qt6ct with the
  Tango icon theme their icons are the classic ones.
frame_hints: the window manager is told that the main window cannot be
  maximised, and the Info dialog and the boxes can be neither minimised nor
  maximised (the Info dialog has no close box either); openbox offers
  maximising none of the dialogs, and a maximised main window goes back to
  its size. A box minimised with its window comes back when the window is
  restored.
desktop_entry: started under another name, the program still names its
  desktop entry "orvanta" (its window's class, and the desktop-file
  property where Qt sets it).
box_gone_during_write: while the write is held (strace), the screen where
  the size box stood shows the main window again.
"""

import os
import signal
import subprocess

import pytest

from pixels import changed_pixels
from processes import wait_until
from session import Session, check


def restart(s, **env):
    """A new session of the program with env added to the desktop's."""
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")
    s.d.env = dict(s.d.env, **env)
    return Session(s.d, s.orvanta, s.cli, s.artifacts, controls=s.controls_path).start()


def comma_locale(folder):
    """LOCPATH for de_DE.UTF-8, made with localedef; skips where the C
    library's locale sources are missing."""
    path = os.path.join(folder, "locales")
    os.makedirs(path)
    made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(path, "de_DE.UTF-8")],
                          capture_output=True, text=True)
    # localedef warns with status 1 and still writes the locale.
    if made.returncode > 1:
        pytest.skip(f"cannot make de_DE.UTF-8: {made.stderr.strip()}")
    point = subprocess.run(["locale", "decimal_point"], capture_output=True, text=True,
                           env=dict(os.environ, LOCPATH=path, LC_ALL="de_DE.UTF-8")).stdout.strip()
    check(point == ",", f"de_DE.UTF-8 should have a decimal comma, has {point!r}")
    return path


def stepped_bars(s):
    """The window after one step of each bar, every step seen on screen."""
    before = s.shot()
    for bar, right in (("Length", True), ("Left Freq", True), ("Right Freq", False)):
        s.click(s.bar_arrow(bar, right))
    s.barrier()
    x, y, w, h = s.place("Wave")
    img = s.shot()
    check(changed_pixels(before, img), "the bars' steps should show")
    return img, (x - 2, y - 2, x + w + 2, y + h + 2)


def test_decimal_comma(session):
    s = session
    s = restart(s, LC_ALL="C.UTF-8")
    plain, focus = stepped_bars(s)
    s = restart(s, LC_ALL="de_DE.UTF-8", LOCPATH=comma_locale(s.d.workdir))
    comma, _ = stepped_bars(s)
    differ = changed_pixels(plain, comma, apart_from=focus)
    check(not differ, f"{len(differ)} pixels differ under de_DE.UTF-8, first {differ[:5]}")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def box_pictures(s):
    """Screenshots of the size box and of the error box for a name in a
    missing folder."""
    s.enter_file_name("missing-folder/x.wav")
    pictures = []
    s.press("Make File")
    for title, key in (("ATTENTION", "Return"), ("Error", "Return")):
        box = s.d.wait_window(title)
        s.d.activate(box)
        s.d.run(["xdotool", "mousemove", str(s.d.width - 1), str(s.d.height - 1)])
        pictures.append(wait_until(lambda: s.d.screenshot(box), 5, f"the {title} box's picture"))
        s.d.key(key)
        s.d.wait_no_window(title)
    return pictures


def tango_qt6ct(folder):
    config = os.path.join(folder, "config-tango")
    os.makedirs(os.path.join(config, "qt6ct"))
    with open(os.path.join(config, "qt6ct", "qt6ct.conf"), "w") as f:
        f.write("[Appearance]\nicon_theme=Tango\nstyle=Fusion\n")
    return {"QT_QPA_PLATFORMTHEME": "qt6ct", "XDG_CONFIG_HOME": config}


# How to set each desktop up, the plugin that shows it came, and the part
# of the boxes to compare: qt6ct (before 0.10) gives the boxes its font,
# which they take, so there their icons alone are compared.
ICON = (11, 11, 43, 43)
DESKTOPS = {
    "gnome": lambda folder: ({"XDG_CURRENT_DESKTOP": "GNOME"}, None, None),
    "gtk3": lambda folder: ({"QT_QPA_PLATFORMTHEME": "gtk3"}, "libqgtk3", None),
    "icon_theme": lambda folder: (tango_qt6ct(folder), "libqt6ct", ICON),
}


@pytest.mark.parametrize("desktop_kind", sorted(DESKTOPS))
def test_boxes_on_desktops(session, desktop_kind):
    s = session
    plain = box_pictures(s)
    env, plugin, part = DESKTOPS[desktop_kind](s.d.workdir)
    if plugin == "libqt6ct" and not os.path.isdir("/usr/share/icons/Tango"):
        pytest.skip("the Tango icon theme is not installed")
    s = restart(s, **env)
    if plugin:
        with open(f"/proc/{s.proc.pid}/maps") as f:
            check(plugin in f.read(), f"the program did not load {plugin}")
    themed = box_pictures(s)
    for name, a, b in zip(("size box", "error box"), plain, themed):
        differ = changed_pixels(a, b) if part is None else a.region(*part) != b.region(*part)
        check(not differ, f"the {name} differs under {desktop_kind}: {differ if part is None else 'its icon'}"[:300])
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


# _MOTIF_WM_HINTS: flags, functions, decorations.
MWM_FUNCTIONS, MWM_DECORATIONS = 1, 2
FUNC_MINIMIZE, FUNC_MAXIMIZE, FUNC_CLOSE = 0x08, 0x10, 0x20
DECOR_MINIMIZE, DECOR_MAXIMIZE = 0x20, 0x40


def motif(s, window):
    values = s.d.property_values(window, "_MOTIF_WM_HINTS")
    check(len(values) >= 3 and values[0] & MWM_FUNCTIONS, f"no Motif functions on {window}: {values}")
    return values[1], values[2] if values[0] & MWM_DECORATIONS else 0


def allowed(s, window):
    out = s.d.run(["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"]).stdout.decode()
    return out.split("=", 1)[1] if "=" in out else ""


def check_dialog_hints(s, window, what, close):
    functions, decorations = motif(s, window)
    check(not functions & (FUNC_MINIMIZE | FUNC_MAXIMIZE), f"{what}: minimise or maximise offered ({functions:#x})")
    check(not decorations & (DECOR_MINIMIZE | DECOR_MAXIMIZE), f"{what}: minimise or maximise box ({decorations:#x})")
    check(bool(functions & FUNC_CLOSE) == close, f"{what}: close {'missing' if close else 'offered'} ({functions:#x})")
    actions = wait_until(lambda: allowed(s, window), 5, f"{what}'s allowed actions")
    check("MAXIMIZE" not in actions, f"{what}: the window manager allows maximising: {actions}")


def test_frame_hints(session):
    s = session
    functions, decorations = motif(s, s.window)
    check(not functions & FUNC_MAXIMIZE and not decorations & DECOR_MAXIMIZE,
          f"the main window offers maximising ({functions:#x}, {decorations:#x})")
    check(functions & FUNC_MINIMIZE, "the main window can be minimised")
    size = s.d.geometry(s.window)[2:]
    s.d.run(["wmctrl", "-i", "-r", hex(s.window), "-b", "add,maximized_vert,maximized_horz"])
    wait_until(lambda: "MAXIMIZED" not in s.d.run(["xprop", "-id", str(s.window), "_NET_WM_STATE"]).stdout.decode()
               and s.d.geometry(s.window)[2:] == size, 5, "the main window back at its size")

    s.press("Info")
    info = s.d.wait_window("Information")
    check_dialog_hints(s, info, "the Info dialog", close=False)
    s.d.activate(info)
    s.d.key("Escape")
    s.d.wait_no_window("Information")

    s.press("Make File")
    box = s.d.wait_window("ATTENTION")
    check_dialog_hints(s, box, "the size box", close=True)
    # Minimised (openbox takes its window with it); restoring the window
    # brings the box back.
    s.d.run(["xdotool", "windowminimize", "--sync", str(box)])
    s.d.run(["wmctrl", "-i", "-a", hex(s.window)])
    wait_until(lambda: s.d.find_windows("ATTENTION"), 5, "the size box shown again")
    s.d.activate(box)
    s.d.key("Escape")
    s.d.wait_no_window("ATTENTION")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


def test_desktop_entry(session):
    s = session
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")
    renamed = os.path.join(s.d.workdir, "tone-maker")
    os.symlink(s.orvanta, renamed)
    s = Session(s.d, renamed, s.cli, s.artifacts, controls=s.controls_path).start()
    out = s.d.run(["xprop", "-id", str(s.window), "WM_CLASS", "_KDE_NET_WM_DESKTOP_FILE"]).stdout.decode()
    check('WM_CLASS(STRING) = "tone-maker", "orvanta"' in out, f"the window's class: {out}")
    if "_KDE_NET_WM_DESKTOP_FILE(" in out:
        check('_KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = "orvanta"' in out, f"the desktop-file property: {out}")
    s.press("Exit")
    check(s.exit_status() == 0, "Exit should end with status 0")


# The write held still for 5 s at the temporary's creation, once the box
# has closed.
HOLD_SECONDS = 5
HOLD = ["strace", "-o", "/dev/null", "-f", "--seccomp-bpf", "-e", "trace=openat2",
        "-e", f"inject=openat2:delay_exit={HOLD_SECONDS * 1000000}:when=2"]


def traced_program(s):
    """The pid of the program that strace (the session's process) runs."""
    with open(f"/proc/{s.proc.pid}/task/{s.proc.pid}/children") as f:
        return int(f.read().split()[0])


def holding(s, pid):
    """True while the program has a file of the folder open for writing
    (its temporary, or the file itself)."""
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith(s.d.workdir + "/") and not target.endswith("stderr.txt"):
            return True
    return False


@pytest.mark.program(wrapper=HOLD)
def test_box_gone_during_write(session):
    s = session
    probe = subprocess.run(["strace", "-o", "/dev/null", "-f", "--seccomp-bpf", "true"], capture_output=True)
    if probe.returncode != 0:
        pytest.skip("strace cannot trace here")
    before = s.shot()
    # The click leaves its focus mark on Make File, which the box does not
    # cover.
    x, y, w, h = s.place("Make File")
    focus = (x - 2, y - 2, x + w + 2, y + h + 2)
    s.press("Make File")
    box = s.d.wait_window("ATTENTION")
    s.d.activate(box)
    s.d.key("Return")
    program = traced_program(s)
    wait_until(lambda: holding(s, program), HOLD_SECONDS, "the write to be held")
    # The screen, not the window's own picture: without a compositor the
    # window's area on the screen is what a screenshot of it reads.
    during = s.shot()
    differ = changed_pixels(before, during, apart_from=focus)
    check(not differ, f"{len(differ)} pixels of the window differ while the write is held, first {differ[:5]}")
    # Ended while held, tracer first (a tracee in the tracer's hold may not
    # take a signal until it is let go, and goes on once it is): what a
    # write cut short leaves is the file-safety scenarios' matter.
    os.kill(s.proc.pid, signal.SIGKILL)
    s.proc.wait(timeout=15)
    os.kill(program, signal.SIGKILL)

    def gone():
        try:
            os.kill(program, 0)
        except ProcessLookupError:
            return True
        with open(f"/proc/{program}/stat") as f:
            return f.read().split(") ", 1)[1].startswith("Z")
    wait_until(gone, 15, "the program to end with its tracer")
