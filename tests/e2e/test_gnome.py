"""The window in a GNOME session on Wayland: mutter, GNOME's compositor,
headless with a 1024x768 monitor and Xwayland, as the session has them
(displays.Mutter), the program started with the session's environment
alone and worked through AT-SPI (the headless compositor has no input
devices). Where each window lands is read from the screen itself, through
mutter's screen-cast service: the Info dialog, the size question and the
open-failure box must each open over the main window, their middle within
its client area, and the main window must stay where it was. Through
Xwayland, mutter must allow no maximising of the main window, no
minimising or maximising of the dialog and the boxes, and no closing of the
Info dialog (_NET_WM_ALLOWED_ACTIONS, which its title bars follow). On
Wayland, each of them must be attached to the main window and say it is a
modal dialog (xdg-dialog, read from the client's protocol log), and the
caption bar the program draws there must have just the boxes the window's
style has (read through AT-SPI).

Where the session's X11 display does not answer, the window comes up on
Wayland without a word about it.

Each window is found on the screen by its client area, which the same
program draws pixel for pixel as on the X11 desktop: the pictures to look
for are taken there first, under Xvfb and openbox.

At 150 % (mutter's fractional scaling) the window's labels on the screen
are held against those Qt draws at that scale on X11: the same on Qt 6.8,
which draws at the monitor's scale itself; soft before 6.8, where the
compositor resizes a picture drawn at another scale, as the README says.

Prints the platform the program chose (Qt's X11 plugin through Xwayland
before Qt 6.8, Wayland from 6.8 on), where each window landed, and how
much of the scaled window differs from Qt's own drawing at that scale.
"""

import os
import re
import shutil
import subprocess

import pytest

import atspi
from controls import CAPTION_BOXES
from displays import AT
from pixels import PANEL, WHITE, locate
from processes import wait_until
from session import Session, check


# The rows of each window's client area, as shares of its height, that are
# looked for on the screen: none that the focus may mark (the boxes' and
# the dialog's buttons, the main window's Filename, which has the focus
# and its text cursor when the program takes part in accessibility).
ROWS = {
    "Orvanta": (0.25, 1.0),
    "Information": (0.0, 0.70),
    "ATTENTION": (0.0, 0.45),
    "Error": (0.0, 0.45),
}


def in_locale_of(desktop, m):
    """The X11 desktop's programs in the locale of mutter's session."""
    for name in [k for k in desktop.env if k.startswith("LC_") or k == "LANGUAGE"]:
        del desktop.env[name]
    desktop.env["LANG"] = m.env["LANG"]


def x11_pictures(desktop, programs):
    """The client areas of the main window, the Info dialog and both boxes
    as the X11 desktop shows them."""
    # In a GNOME session's settings, which the toolkit's theme follows.
    desktop.env["XDG_CURRENT_DESKTOP"] = "GNOME"
    s = Session(desktop, programs.orvanta, programs.cli, controls=programs.controls).start()
    d = s.d
    pictures = {"Orvanta": s.shot()}

    def take(title, answer):
        window = d.wait_window(title)
        pictures[title] = wait_until(lambda: d.screenshot(window), 5, f"a picture of {title}")
        d.activate(window)
        d.key(answer)
        d.wait_no_window(title)
    s.press("Info")
    take("Information", "Return")
    s.press("Make File")
    take("ATTENTION", "Escape")
    s.enter_file_name(os.path.join("missing", "x.wav"))
    s.press("Make File")
    take("ATTENTION", "Return")
    take("Error", "Return")
    desktop.close_request(s.window)
    check(s.exit_status() == 0, "the X11 window should close with status 0")
    return pictures


def qt_application(bus, pid):
    """The program's accessible application as Qt serves it: in a GNOME
    session the toolkit's GTK theme brings GTK's own bridge along, which
    registers an empty application for the same process."""
    return bus.find_application(pid, toolkit="Qt")


def allowed_actions(m, title):
    """What mutter lets the user do with the X11 window of that title
    (_NET_WM_ALLOWED_ACTIONS, less the prefix): its title bar's buttons
    and menu follow it."""
    windows = m.x11(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"]).split()
    check(windows, f"no X11 window titled {title!r} on Xwayland")
    out = m.x11(["xprop", "-id", windows[0], "_NET_WM_ALLOWED_ACTIONS"])
    return {name.strip().removeprefix("_NET_WM_ACTION_") for name in out.partition("=")[2].split(",")
            if name.strip()}


# What each window's title bar must not offer, and what it must: the main
# window can be minimised but not maximised; no dialog or box can be either,
# and the Info dialog has no close box.
TITLE_BARS = {
    "Orvanta": ({"MAXIMIZE_HORZ", "MAXIMIZE_VERT"}, {"MINIMIZE", "CLOSE"}),
    "Information": ({"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "CLOSE"}, set()),
    "ATTENTION": ({"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}, set()),
    "Error": ({"MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}, set()),
}


def title_bar(m, title):
    allowed = allowed_actions(m, title)
    banned, needed = TITLE_BARS[title]
    print(f"gnome: {title} allows {sorted(allowed)}")
    check(not allowed & banned and needed <= allowed,
          f"mutter lets {title} be {sorted(allowed & banned)} and not {sorted(needed - allowed)}")


def modal_dialogs(log, title):
    """On Wayland, the newest toplevel (the window just opened) is attached
    to the first (the main window) and says it is a modal dialog, through
    the xdg-dialog protocol, which mutter places over its parent. Object
    ids are used again once freed: each request counts only after the
    object it names was made."""
    made = list(re.finditer(rf"get_toplevel\(new id xdg_toplevel{AT}(\d+)\)", log))
    check(len(made) >= 2, f"{title} should be a toplevel of its own ({len(made)} made)")
    main, newest = made[0].group(1), made[-1].group(1)
    after = log[made[-1].end():]
    parent = re.search(rf"xdg_toplevel{AT}{newest}\.set_parent\(xdg_toplevel{AT}{main}\)", after)
    dialog = re.search(rf"get_xdg_dialog\(new id xdg_dialog_v1{AT}(\d+), xdg_toplevel{AT}{newest}\)",
                       after)
    modal = dialog and re.search(rf"xdg_dialog_v1{AT}{dialog.group(1)}\.set_modal\(\)",
                                 after[dialog.end():])
    print(f"gnome: {title} is toplevel {newest}: attached to the main window {bool(parent)}, "
          f"modal dialog {bool(modal)}")
    check(parent and modal, f"{title} should be a modal dialog of the main window "
                            f"(attached: {bool(parent)}, modal: {bool(modal)})")


def platform_of(pid):
    with open(f"/proc/{pid}/maps") as f:
        maps = f.read()
    qt = re.search(r"libQt6Core\.so\.(6\.\d+)", maps)
    # Qt loads a second plugin only when the first could not start.
    plugin = "wayland" if "libqwayland" in maps else "xcb" if "libqxcb" in maps else "?"
    return plugin, tuple(int(v) for v in qt.group(1).split(".")) if qt else None


def test_dialogs_over_window(programs, desktop, mutter, bus, request):
    m = mutter
    in_locale_of(desktop, m)
    pictures = x11_pictures(desktop, programs)
    shots = []
    last = []

    def screen_with(title):
        def look():
            img, png = m.screenshot()
            last[:] = [png]
            where = locate(img, pictures[title], ROWS[title])
            if where:
                keep = os.path.join(m.workdir, f"{len(shots)}-{title}.png")
                shutil.copy(png, keep)
                shots.append(keep)
            return where
        return wait_until(look, 30, f"{title} on mutter's screen")

    env = dict(m.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", WAYLAND_DEBUG="client")
    err = open(os.path.join(m.workdir, "stderr.txt"), "wb")
    proc = m.start([programs.orvanta], env, stdout=subprocess.DEVNULL, stderr=err)
    err.close()
    try:
        app = qt_application(bus, proc.pid)
        main = screen_with("Orvanta")
        plugin, qt = platform_of(proc.pid)
        print(f"gnome: Qt {qt} chose {plugin}; main window's client area at {main}")
        def caption(title):
            # On Wayland the program draws the frame: its boxes, and no others.
            boxes = atspi.caption_boxes(app, title)
            check(boxes == CAPTION_BOXES[title],
                  f"the '{title}' caption has {sorted(boxes)}, wanted {sorted(CAPTION_BOXES[title])}")

        if plugin == "xcb":
            title_bar(m, "Orvanta")
        else:
            caption("Orvanta")
        check(plugin == ("wayland" if qt >= (6, 8) else "xcb"),
              f"Qt {qt} should run on {'Wayland' if qt >= (6, 8) else 'Xwayland'} here, not {plugin}")

        def showing(obj):
            return atspi.has_state(obj, "showing")

        def control(name):
            return atspi.find(app, name, predicate=showing, timeout=20)

        def over_main(title, opened):
            where = screen_with(title)
            if plugin == "xcb":
                title_bar(m, title)
            else:
                modal_dialogs(m.log("stderr.txt"), title)
                caption(title)
            middle = ((where[0] + where[2]) // 2, (where[1] + where[3]) // 2)
            print(f"gnome: {title} at {where}")
            check(main[0] <= middle[0] < main[2] and main[1] <= middle[1] < main[3],
                  f"{title} should open over the main window (client area {main}); "
                  f"it is at {where}")
            return opened()

        def box(title, role):
            return atspi.find(app, title, role, showing, 20)

        def answer(window, title, role):
            atspi.press(atspi.find(window, "OK", "push button"))
            wait_until(lambda: not atspi.find_all(app, title, role, showing), 20,
                       f"{title} to close")

        atspi.press(control("Info"))
        dialog = over_main("Information", lambda: box("Information", "dialog"))
        answer(dialog, "Information", "dialog")
        check(screen_with("Orvanta") == main, "the main window moved while the Info dialog was open")

        atspi.set_text(control("Filename"), os.path.join("missing", "x.wav"))
        atspi.press(control("Make File"))
        question = over_main("ATTENTION", lambda: box("ATTENTION", "alert"))
        answer(question, "ATTENTION", "alert")
        error = over_main("Error", lambda: box("Error", "alert"))
        answer(error, "Error", "alert")
        atspi.press(control("Exit"))
        try:
            status = proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise AssertionError("Exit did not end the program")
        check(status == 0, f"Exit should end with status 0, not {status}")
        keep_shots(programs, shots, None)
    except BaseException:
        keep_shots(programs, shots + last, request.node.name)
        if programs.artifacts:
            for name in ("stderr.txt", "mutter.log"):
                with open(os.path.join(programs.artifacts, f"gnome-{name}"), "w") as f:
                    f.write(m.log(name)[-200000:])
        raise


def keep_shots(programs, shots, failure):
    """The screenshots taken, into the artifacts folder on a failure, or
    into the folder --gnome-screenshots names."""
    folder = programs.artifacts if failure else programs.gnome_screenshots
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    for path in shots:
        shutil.copy(path, os.path.join(folder, ("gnome-" if failure else "") + os.path.basename(path)))


def labels(img, origin, scale):
    """The band of the labels "Filename:" to "Right Freq:", in screen
    pixels of the client area at origin."""
    x0, y0 = origin
    return (int(x0 + 14 * scale), int(y0 + 38 * scale), int(x0 + 100 * scale), int(y0 + 176 * scale))


def differing(a, a_origin, b, b_origin, width, height):
    """How many pixels of two client areas of that size differ."""
    return sum(a.pixel(a_origin[0] + x, a_origin[1] + y) != b.pixel(b_origin[0] + x, b_origin[1] + y)
               for y in range(height) for x in range(width))


def soft_share(img, origin, scale):
    """Of the pixels of the labels "Filename:" to "Right Freq:" that are
    not the panel's grey, the share that is not black either: the window
    draws its text without smoothing, so a share above 0 is text that the
    compositor resized."""
    x0, y0, x1, y1 = labels(img, origin, scale)
    black = between = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            c = img.pixel(x, y)
            if c == (0, 0, 0):
                black += 1
            elif c != PANEL:
                between += 1
    return between / max(1, black + between)


def edit_origin(screen, scale):
    """The client area's origin, from the Filename edit's white inside
    (about 157 of its 160 pixels wide, 41 below the client area's top and
    111 right of its left edge), which stays white however the
    compositor resizes the window; None while it is not on the screen."""
    white = bytes(WHITE)
    for y in range(screen.height):
        line = screen.crop_bytes(0, y, screen.width, y + 1)
        x = 0
        while x < screen.width:
            if line[3 * x:3 * x + 3] != white:
                x += 1
                continue
            end = x
            while end < screen.width and line[3 * end:3 * end + 3] == white:
                end += 1
            if 150 * scale <= end - x <= 160 * scale:
                return (round(x - 111.5 * scale), round(y - 41.5 * scale))
            x = end
    return None


@pytest.mark.parametrize("scale", [1.5], ids="scale_{}".format)
def test_fractional_scale(programs, desktop, mutter, scale):
    """At 150 % (mutter's fractional scaling), the window as Qt draws it at
    that scale on X11 (QT_SCALE_FACTOR), against the screen: Qt 6.8 draws
    at the monitor's scale itself, so its text is as sharp; before 6.8 the
    compositor resizes a picture drawn at another scale, and the text is
    soft, as the README says."""
    m = mutter
    in_locale_of(desktop, m)
    s = Session(desktop, programs.orvanta, programs.cli, scale=scale,
                controls=programs.controls).start()
    # The client area once the whole default window is painted, and where
    # the labels' band stands in it.
    reference = s.raw_shot()
    desktop.close_request(s.window)
    check(s.exit_status() == 0, "the X11 window should close with status 0")
    sharp = soft_share(reference, (0, 0), scale)

    err = open(os.path.join(m.workdir, "stderr.txt"), "wb")
    proc = m.start([programs.orvanta], stdout=subprocess.DEVNULL, stderr=err)
    err.close()
    # The window's lower part (below the Filename, which has the focus)
    # as X11 shows it at this scale, if the compositor shows it so.
    rows = (0.25, 1.0)

    def painted():
        img, png = m.screenshot()
        return (img, png) if locate(img, reference, rows) or edit_origin(img, scale) else None
    img, png = wait_until(painted, 30, "the window on mutter's screen")
    plugin, qt = platform_of(proc.pid)
    where = locate(img, reference, rows)
    origin = where[:2] if where else edit_origin(img, scale)
    # The edit's inside gives the origin to a pixel or two: the labels'
    # band decides.
    x0, y0, x1, y1 = labels(reference, (0, 0), scale)
    label_changes, origin = min(
        (differing(reference, (x0, y0), img, (origin[0] + dx + x0, origin[1] + dy + y0),
                   x1 - x0, y1 - y0), (origin[0] + dx, origin[1] + dy))
        for dx in range(-2, 3) for dy in range(-2, 3))
    soft = soft_share(img, origin, scale)
    changes = differing(reference, (0, 0), img, origin, reference.width, reference.height)
    print(f"gnome: Qt {qt} on {plugin} at {scale}: client area at {origin}, {changes} of its "
          f"{reference.width * reference.height} pixels and {label_changes} of the labels' "
          f"{(x1 - x0) * (y1 - y0)} not as on X11 at QT_SCALE_FACTOR={scale}; share of soft label "
          f"pixels {soft:.3f} (on X11: {sharp:.3f})")
    if programs.gnome_screenshots:
        os.makedirs(programs.gnome_screenshots, exist_ok=True)
        shutil.copy(png, os.path.join(programs.gnome_screenshots, f"scale-{scale}.png"))
    check(sharp == 0, f"Qt should draw the labels unsmoothed at {scale} on X11 ({sharp:.3f})")
    if qt >= (6, 8):
        check(label_changes == 0, f"Qt {qt} should show its labels at {scale} as it draws them "
                                  f"on X11 at that scale ({label_changes} pixels differ)")
    else:
        check(soft > 0.2, f"Qt {qt}'s labels at {scale} are sharp ({soft:.3f}): the README says otherwise")
    proc.terminate()
    proc.wait(timeout=15)


def unused_x_display():
    """An X display name that no server holds: no lock file, no socket."""
    with open("/proc/net/unix") as f:
        listed = f.read()
    for n in range(87, 1000):
        socket = f"/tmp/.X11-unix/X{n}"
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(socket) \
                and socket not in listed:
            return f":{n}"
    raise AssertionError("no unused X display number")


def test_without_xwayland(programs, mutter, bus):
    """A GNOME session whose X11 display does not answer: the window comes
    up on Wayland, in the frame the program draws there, and nothing of the
    X11 attempt reaches its output."""
    m = mutter
    env = dict(m.env, DISPLAY=unused_x_display(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    err_path = os.path.join(m.workdir, "stderr.txt")
    with open(err_path, "wb") as err:
        proc = m.start([programs.orvanta], env, stdout=subprocess.DEVNULL, stderr=err)
    app = qt_application(bus, proc.pid)
    atspi.find(app, "Orvanta", "frame", lambda o: atspi.has_state(o, "showing"), 20)
    plugin, qt = platform_of(proc.pid)
    boxes = atspi.caption_boxes(app, "Orvanta")
    check(boxes == CAPTION_BOXES["Orvanta"], f"the main window's caption has {sorted(boxes)}")
    atspi.press(atspi.find(app, "Exit", "push button"))
    try:
        status = proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise AssertionError("Exit did not end the program")
    with open(err_path, "rb") as f:
        said = f.read().decode(errors="replace")
    print(f"gnome: Qt {qt} without Xwayland ran on {plugin}")
    check(plugin == "wayland", f"the window should come up on Wayland, not {plugin}")
    check(status == 0, f"Exit should end with status 0, not {status}")
    check(said == "", f"the program said: {said}")


def extents_size(obj):
    """An accessible window's size (its place is the compositor's to know)."""
    from gi.repository import Atspi
    r = obj.get_extents(Atspi.CoordType.WINDOW)
    return r.width, r.height


# X keysyms for the keyboard of mutter's remote-desktop session.
KEY_DOWN, KEY_RETURN = 0xFF54, 0xFF0D


KEYBOARD_FOCUS = re.compile(rf"wl_keyboard{AT}\d+\.enter\(")
POPUP_SHOWN = re.compile(rf"xdg_popup{AT}\d+\.configure\(")
POINTER_SEEN = re.compile(rf"wl_pointer{AT}\d+\.(?:enter|motion)\(")


def point(m, log, at):
    """Moves the pointer to a new place over the program's windows, and
    waits until the program has heard of it (its protocol log): a button
    pressed before then would go to no window. The session's pointer comes
    with its first motion, which the program hears of only once it has
    taken the new pointer up: until then the pointer is moved on and back."""
    before = len(POINTER_SEEN.findall(log()))
    m.pointer_to(*at)

    def heard():
        if len(POINTER_SEEN.findall(log())) > before:
            return True
        m.pointer_to(at[0] + 1, at[1])
        m.pointer_to(*at)
        return False
    wait_until(heard, 20, f"the pointer at {at}", interval=0.2)


def click(m, log, at):
    point(m, log, at)
    m.left_button(True)
    m.left_button(False)


def held_drag(m, log, request, start, end, arrived, what):
    """Drags from start to end with the left button as a user does who
    watches the window follow: the button is held until the program has
    asked the compositor to take over (request, such as "move(", seen in
    its protocol log), and the pointer stays on at end, nudged, until
    arrived() says the window is there; then the button goes up."""
    before = log().count(request)
    point(m, log, start)
    m.left_button(True)
    wait_until(lambda: log().count(request) > before, 20, f"the program to ask for {request}")
    steps = 8
    for i in range(1, steps + 1):
        m.pointer_to(start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)

    def there():
        if arrived():
            return True
        m.pointer_to(end[0] + 1, end[1])
        m.pointer_to(*end)
        return False
    try:
        wait_until(there, 20, what)
    finally:
        m.left_button(False)


def test_frame_by_pointer(programs, desktop, mutter, bus):
    """The frame the program draws on Wayland, worked with the pointer as a
    user does (mutter's remote-desktop input): the caption moves the main
    window, the sizing border's corner makes it larger, the size box's
    system menu closes it as Cancel does (no file made), and the minimise
    box takes the main window off the screen; Exit still ends the program
    with status 0."""
    m = mutter
    in_locale_of(desktop, m)
    pictures = x11_pictures(desktop, programs)
    env = dict(m.env, DISPLAY=unused_x_display(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               WAYLAND_DEBUG="client")
    err = open(os.path.join(m.workdir, "stderr.txt"), "wb")
    proc = m.start([programs.orvanta], env, stdout=subprocess.DEVNULL, stderr=err)
    err.close()
    app = qt_application(bus, proc.pid)

    def log():
        return m.log("stderr.txt")

    def showing(obj):
        return atspi.has_state(obj, "showing")

    def where(title):
        return locate(m.screenshot()[0], pictures[title], ROWS[title])

    frame = atspi.find(app, "Orvanta", "frame", showing, 20)
    check(platform_of(proc.pid)[0] == "wayland", "the window should be on Wayland")
    x0, y0, x1, y1 = wait_until(lambda: where("Orvanta"), 30, "the main window on mutter's screen")

    # The caption: 10 pixels above the client area.
    target = (x0 + 80, y0 + 60, x1 + 80, y1 + 60)
    held_drag(m, log, ".move(", (x0 + 150, y0 - 10), (x0 + 230, y0 + 50),
              lambda: where("Orvanta") == target, f"the client area to follow the caption to {target[:2]}")
    x0, y0, x1, y1 = target

    # The sizing border's bottom-right corner, 2 pixels into it.
    size = extents_size(frame)
    grown = (size[0] + 40, size[1] + 30)
    held_drag(m, log, ".resize(", (x1 + 2, y1 + 2), (x1 + 42, y1 + 32),
              lambda: extents_size(frame) == grown, f"the main window to grow from {size} to {grown}")
    check(where("Orvanta") == (x0, y0, x1, y1), "sizing moved the client area")

    atspi.press(atspi.find(app, "Make File", "push button", showing, 20))
    bx0, by0, _, _ = wait_until(lambda: where("ATTENTION"), 30, "the size box on mutter's screen")
    # The system menu box: the caption's left square, inside the 1-pixel border.
    popups = len(POPUP_SHOWN.findall(log()))
    click(m, log, (bx0 + 8, by0 - 10))
    wait_until(lambda: len(POPUP_SHOWN.findall(log())) > popups, 20, "the system menu to open")
    wait_until(lambda: KEYBOARD_FOCUS.search(log()), 20, "the program to have the keyboard")
    m.key(KEY_DOWN)
    m.key(KEY_RETURN)
    wait_until(lambda: not atspi.find_all(app, "ATTENTION", "alert", showing), 20,
               "the size box to close")
    check(not [f for f in os.listdir(m.workdir) if f.endswith(".wav")],
          "the system menu's Close should make no file")

    # The minimise box: the caption's right square, over the client's right
    # edge (the window is 40 pixels wider now).
    click(m, log, (x1 + 40 - 9, y0 - 10))
    wait_until(lambda: not where("Orvanta"), 20, "the main window to leave the screen")
    atspi.press(atspi.find(app, "Exit", "push button"))
    try:
        status = proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise AssertionError("Exit did not end the program")
    check(status == 0, f"Exit should end with status 0, not {status}")
