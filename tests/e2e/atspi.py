"""Assistive-technology access to programs, as a screen reader reads them:
finding, reading and working accessible objects through gi's Atspi, on the
bus of buses.AccessibilityBus.

    with AccessibilityBus(desktop_env) as bus:
        proc = subprocess.Popen([program], env=bus.env)
        app = bus.find_application(proc.pid)
        press(find(app, "Make File", "push button"))

Every wait is bounded. Run as a program (atspi.py ORVANTA), it prints the
window program's accessible tree.
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches, run as a program too

import processes  # noqa: E402
from buses import AtspiError  # noqa: E402
from controls import CAPTION_BOX_NAMES, CONTROLS  # noqa: E402,F401  (the scenarios take it from here)


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns a true value; fails after timeout."""
    return processes.wait_until(predicate, timeout, what, interval, error=AtspiError)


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


# Role names as AT-SPI 2.46 spells them; later releases say "button" for a
# push button.
ROLE_NAMES = {"button": "push button"}


def role(obj):
    name = obj.get_role_name()
    return ROLE_NAMES.get(name, name)


def name(obj):
    return obj.get_name() or ""


def description(obj):
    return obj.get_description() or ""


def _gi_atspi():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


def states(obj):
    """The names of the object's states, e.g. {'focused', 'showing'}."""
    state_set = obj.get_state_set()
    return {_gi_atspi().StateType(s).value_nick for s in state_set.get_states()}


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


# Each interface's calls are made through its class: newer bindings give the
# object's own methods of the same name (get_text) precedence.
def value(obj):
    """(current, minimum, maximum, step) of the value interface."""
    v = _required(obj, obj.get_value_iface(), "has no value")
    return (_gi_atspi().Value.get_current_value(v), _gi_atspi().Value.get_minimum_value(v),
            _gi_atspi().Value.get_maximum_value(v), _gi_atspi().Value.get_minimum_increment(v))


def set_value(obj, number):
    return _gi_atspi().Value.set_current_value(_required(obj, obj.get_value_iface(), "has no value"), number)


def text(obj):
    t = obj.get_text_iface()
    if t is None:
        return None
    return _gi_atspi().Text.get_text(t, 0, _gi_atspi().Text.get_character_count(t))


def line_at(obj, offset):
    """The line of obj's text at offset, as a screen reader asks for it
    when it reads the line the caret is on."""
    t = _required(obj, obj.get_text_iface(), "has no text")
    granularity = _gi_atspi().TextGranularity.LINE
    return _gi_atspi().Text.get_string_at_offset(t, offset, granularity).content


def attributes(obj):
    """The object's attributes, as a dictionary."""
    return dict(obj.get_attributes() or {})


def set_text(obj, value):
    t = _required(obj, obj.get_editable_text_iface(), "cannot be edited")
    return _gi_atspi().EditableText.set_text_contents(t, value)


def action_names(obj):
    a = obj.get_action_iface()
    if a is None:
        return []
    return [_gi_atspi().Action.get_action_name(a, i) for i in range(_gi_atspi().Action.get_n_actions(a))]


def do_action(obj, action):
    names = action_names(obj)
    if action not in names:
        raise AtspiError(f"{role(obj)} {name(obj)!r} has no action {action!r} ({names})")
    try:
        return _gi_atspi().Action.do_action(obj.get_action_iface(), names.index(action))
    except Exception as e:  # GLib.GError
        # An action that ends the program (Exit) may end it before the
        # toolkit's reply leaves; the caller checks how it ended.
        if "disconnected from message bus without replying" in str(e):
            return None
        raise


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


# The window program as a screen reader meets it ---------------------------


class Reader:
    """The window program as an assistive tool sees it: session is a
    session.Session, bus the AccessibilityBus it runs on."""

    def __init__(self, session, bus):
        self.s = session
        self.bus = bus
        self.app = bus.find_application(session.proc.pid)
        self.frame = find(self.app, "Orvanta", "frame")

    def control(self, name):
        return find(self.frame, name, predicate=lambda o: o.get_index_in_parent() >= 0)

    def wait_description(self, obj, expected, what):
        wait_until(lambda: description(obj) == expected, 5,
                   f"{what} to tell {expected!r} (it tells {description(obj)!r})")

    def wait_closed(self, name, role):
        wait_until(lambda: not find_all(self.app, name, role, lambda o: has_state(o, "showing")),
                   10, f"the {role} {name!r} to close")

    def wait_focus_in(self, obj, what, timeout=10):
        """Returns once an object below obj has the keyboard focus: the
        toolkit has made obj's window the active one, and keys sent from
        then on reach it."""
        wait_until(lambda: focused(obj) is not None, timeout, f"the keyboard focus in {what}")

    def box(self, name, timeout=10):
        """A message box of the program, once it shows."""
        return find(self.app, name, "alert", predicate=lambda o: has_state(o, "showing"),
                    timeout=timeout)


def focus_name(r):
    obj = focused(r.frame)
    return name(obj) if obj is not None else None


def wait_focus(r, name, what):
    wait_until(lambda: focus_name(r) == name, 5,
               f"{what}: the focus on {name!r} (it is on {focus_name(r)!r})")


class EventLog:
    """Records AT-SPI events of the given types, e.g.
    'object:property-change:accessible-value', as (type, role, name,
    detail1) of their source, read when the event is taken in. Events come
    in while pump(), settle() or wait() runs."""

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

    def pump(self):
        """Takes in the events that have come."""
        while self._context.iteration(False):
            pass

    def settle(self, obj):
        """Takes in every event the program sent before it answered a call
        on obj (which has text): D-Bus keeps a sender's messages in order,
        and libatspi never answers a text call from its cache."""
        text(obj)
        self.pump()

    def wait(self, predicate, timeout, what):
        """Pumps until predicate(events) holds."""
        def look():
            self.pump()
            return predicate(self.events)
        return wait_until(look, timeout, what)

    def close(self):
        for t in self._types:
            self._listener.deregister(t)


def print_tree(orvanta):
    """Starts the window program on a desktop of its own and prints its
    accessible tree."""
    from displays import Desktop
    from buses import AccessibilityBus
    with Desktop(1024, 768) as d, AccessibilityBus(d.env, flags=("ScreenReaderEnabled",)) as bus:
        proc = d.start([orvanta], env=bus.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        app = bus.find_application(proc.pid)
        find(app, "Orvanta", "frame")
        print(dump(app))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: atspi.py ORVANTA   (prints the window program's accessible tree)")
    print_tree(os.path.abspath(sys.argv[1]))


def caption_boxes(app, title):
    """The names of the caption bar's boxes (push buttons) in the one frame,
    dialog or alert titled so."""
    windows = [o for o in find_all(app, title) if role(o) in ("frame", "dialog", "alert")]
    if len(windows) != 1:
        raise AtspiError(f"one accessible window titled {title!r} wanted, found {len(windows)}")
    return {name(o) for o in find_all(windows[0], role="push button") if name(o) in CAPTION_BOX_NAMES}
