"""A few requests straight to the X server through libX11 (ctypes), for
what the command-line tools do too slowly or not at all: reading a few
pixels (PixelProbe), giving characters keys of their own, and a plain window
of another client over the screen (Cover).
"""

import ctypes


class XError(Exception):
    pass


def keysym_of(ch):
    # X keysyms: Latin-1 characters are their own code, others 0x1000000 + code.
    return ord(ch) if ord(ch) < 256 else 0x1000000 + ord(ch)


class PixelProbe:
    """Reads a few window pixels straight from the X server (libX11 through
    ctypes): a poll costs well under a millisecond where a whole screenshot
    costs about a tenth of a second, which matters when timing the program."""

    def __init__(self, display):
        self._ct = ctypes
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        # A window that is not (yet) viewable makes XGetImage fail; the
        # default handler would end this process.
        self._handler = handler_type(lambda display, event: 0)
        x11.XSetErrorHandler(self._handler)
        self._x11 = x11
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            raise XError(f"cannot open display {display}")

    def map_keysyms(self, keysyms):
        """Binds each keysym to a keycode that has none, as xmodmap would."""
        ct = self._ct
        x11 = self._x11
        x11.XDisplayKeycodes.argtypes = [ct.c_void_p, ct.POINTER(ct.c_int), ct.POINTER(ct.c_int)]
        x11.XGetKeyboardMapping.restype = ct.POINTER(ct.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ct.c_void_p, ct.c_ubyte, ct.c_int,
                                            ct.POINTER(ct.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ct.c_void_p, ct.c_int, ct.c_int,
                                               ct.POINTER(ct.c_ulong), ct.c_int]
        x11.XFree.argtypes = [ct.c_void_p]
        x11.XSync.argtypes = [ct.c_void_p, ct.c_int]
        low, high = ct.c_int(), ct.c_int()
        x11.XDisplayKeycodes(self._display, ct.byref(low), ct.byref(high))
        per = ct.c_int()
        count = high.value - low.value + 1
        table = x11.XGetKeyboardMapping(self._display, low.value, count, ct.byref(per))
        free = [low.value + i for i in range(count)
                if all(table[i * per.value + j] == 0 for j in range(per.value))]
        x11.XFree(table)
        if len(free) < len(keysyms):
            raise XError("no free keycodes for the characters to type")
        for code, keysym in zip(reversed(free), keysyms):
            syms = (ct.c_ulong * 2)(keysym, keysym)
            x11.XChangeKeyboardMapping(self._display, code, 2, syms, 1)
        x11.XSync(self._display, 0)

    def root(self):
        """The root window: its pixels are the screen as shown."""
        return self._x11.XDefaultRootWindow(self._display)

    def close(self):
        if self._display:
            self._x11.XCloseDisplay(self._display)
            self._display = None

    def pixels(self, window, x, y, width, height):
        """RGB pixels of the rectangle row by row, or None when unreadable."""
        image = self._x11.XGetImage(self._display, window, x, y, width, height,
                                    0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            return None
        try:
            out = []
            for j in range(height):
                for i in range(width):
                    v = self._x11.XGetPixel(image, i, j)
                    out.append(((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF))
            return out
        finally:
            self._x11.XDestroyImage(image)


class XSetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


CW_BACK_PIXEL = 1 << 1
CW_OVERRIDE_REDIRECT = 1 << 9


class Cover:
    """A plain black window of another client over the whole screen, placed
    by the program itself (override-redirect), so no window manager moves or
    decorates it. It keeps no copy of what it covers (no backing store, no
    save-under): going away, it leaves the server to expose what was
    beneath."""

    def __init__(self, display, width, height):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateWindow.restype = ctypes.c_ulong
        x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(XSetWindowAttributes)]
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11 = x11
        self._display = x11.XOpenDisplay(display.encode())
        if not self._display:
            raise XError(f"cannot open display {display}")
        attributes = XSetWindowAttributes(background_pixel=0, override_redirect=1)
        root = x11.XDefaultRootWindow(self._display)
        # CopyFromParent (0) for depth, class and visual.
        self._window = x11.XCreateWindow(self._display, root, 0, 0, width, height, 0, 0, 0, None,
                                         CW_BACK_PIXEL | CW_OVERRIDE_REDIRECT,
                                         ctypes.byref(attributes))
        x11.XMapRaised(self._display, self._window)
        x11.XSync(self._display, 0)

    def remove(self):
        if self._display:
            self._x11.XDestroyWindow(self._display, self._window)
            self._x11.XSync(self._display, 0)
            self._x11.XCloseDisplay(self._display)
            self._display = None
