"""Pixels of a desktop: screenshots (Image), a few pixels read straight from
the X server (PixelProbe) and the colours the window paints with.

The desktop itself, Xvfb with openbox, is harness.Desktop; its names are
still found here for older scenario files.
"""

PANEL = (192, 192, 192)
SHADOW = (128, 128, 128)
WHITE = (255, 255, 255)
RED = (255, 0, 0)


class DesktopError(Exception):
    pass


class Image:
    """An RGB screenshot, read from a binary PPM."""

    def __init__(self, ppm):
        # P6 header: magic, width, height, maxval, each followed by whitespace.
        fields = []
        pos = 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos) + 1
                continue
            start = pos
            while not ppm[pos:pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise DesktopError(f"unexpected screenshot format {fields!r}")
        self.width = int(fields[1])
        self.height = int(fields[2])
        self.data = ppm[pos + 1:]
        if len(self.data) < self.width * self.height * 3:
            raise DesktopError("short screenshot")

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise DesktopError(f"pixel ({x}, {y}) outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, x0, y0, x1, y1):
        """Pixels of the rectangle, right and bottom edges excluded."""
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]

    def crop_bytes(self, x0, y0, x1, y1):
        rows = []
        for y in range(y0, y1):
            i = (y * self.width + x0) * 3
            rows.append(self.data[i:i + (x1 - x0) * 3])
        return b"".join(rows)


def is_bluish(p):
    return p[2] >= p[0] + 60 and p[2] >= p[1] + 60


def is_dim_grey(p):
    return max(p) - min(p) <= 24 and max(p) <= 160


def is_dark(p):
    return max(p) <= 100


def keysym_of(ch):
    # X keysyms: Latin-1 characters are their own code, others 0x1000000 + code.
    return ord(ch) if ord(ch) < 256 else 0x1000000 + ord(ch)


class PixelProbe:
    """Reads a few window pixels straight from the X server (libX11 through
    ctypes): a poll costs well under a millisecond where a whole screenshot
    costs about a tenth of a second, which matters when timing the program."""

    def __init__(self, display):
        import ctypes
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
            raise DesktopError(f"cannot open display {display}")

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
            raise DesktopError("no free keycodes for the characters to type")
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


def __getattr__(name):
    # The desktop and its process handling live in the harness.
    if name in ("Desktop", "wait_until", "stop_processes", "PR_SET_PDEATHSIG", "_libc"):
        import harness
        return getattr(harness, name)
    raise AttributeError(name)
