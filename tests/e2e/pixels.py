"""Pixels: screenshots (Image, and LogicalImage for a scaled window), the
colours the window paints with, and predicates over rectangles of them.
Rectangles are (x0, y0, x1, y1), right and bottom edges excluded.
"""

PANEL = (192, 192, 192)
SHADOW = (128, 128, 128)
WHITE = (255, 255, 255)
RED = (255, 0, 0)

TEXT_HEIGHT = 16  # a line of the window's text


class ImageError(Exception):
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
            raise ImageError(f"unexpected screenshot format {fields!r}")
        self.width = int(fields[1])
        self.height = int(fields[2])
        self.data = ppm[pos + 1:]
        if len(self.data) < self.width * self.height * 3:
            raise ImageError("short screenshot")

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise ImageError(f"pixel ({x}, {y}) outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, x0, y0, x1, y1):
        """Pixels of the rectangle, row by row."""
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]

    def crop_bytes(self, x0, y0, x1, y1):
        rows = []
        for y in range(y0, y1):
            i = (y * self.width + x0) * 3
            rows.append(self.data[i:i + (x1 - x0) * 3])
        return b"".join(rows)


class LogicalImage:
    """A screenshot of a scaled window seen in logical pixels: each is the
    screen pixel at its centre."""

    def __init__(self, img, scale):
        self.img = img
        self.scale = scale
        self.width = int(img.width / scale)
        self.height = int(img.height / scale)

    def at(self, x, y):
        return int((x + 0.5) * self.scale), int((y + 0.5) * self.scale)

    def pixel(self, x, y):
        return self.img.pixel(*self.at(x, y))

    def region(self, x0, y0, x1, y1):
        return [self.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]


# Colours -----------------------------------------------------------------

def is_bluish(p):
    return p[2] >= p[0] + 60 and p[2] >= p[1] + 60


def is_dim_grey(p):
    return max(p) - min(p) <= 24 and max(p) <= 160


def is_dark(p):
    return max(p) <= 100


# Rectangles --------------------------------------------------------------

def region_count(img, rect, predicate):
    return sum(1 for p in img.region(*rect) if predicate(p))


def text_rect(x, y, width=60):
    return (x, y, x + width, y + TEXT_HEIGHT)


def is_blank(img, rect):
    return all(p == PANEL for p in img.region(*rect))


def right_edge(img, rect, predicate):
    """The rightmost column in rect holding a pixel that matches, or None."""
    x0, y0, x1, y1 = rect
    for x in range(x1 - 1, x0 - 1, -1):
        if any(predicate(img.pixel(x, y)) for y in range(y0, y1)):
            return x
    return None


def left_edge(img, rect, predicate):
    x0, y0, x1, y1 = rect
    for x in range(x0, x1):
        if any(predicate(img.pixel(x, y)) for y in range(y0, y1)):
            return x
    return None


def is_blue_text(img, x, y):
    rect = text_rect(x, y)
    return region_count(img, rect, is_bluish) >= 8 and region_count(img, rect, is_dim_grey) == 0


def is_dimmed_text(img, x, y):
    rect = text_rect(x, y)
    return region_count(img, rect, is_dim_grey) >= 8 and region_count(img, rect, is_bluish) == 0


def changed_pixels(before, after, within=None, apart_from=(0, 0, 0, 0)):
    """The pixels of the rectangle within (by default the whole image) that
    differ between two screenshots, leaving out those in the rectangle
    apart_from; two images of different sizes differ as a whole."""
    if (before.width, before.height) != (after.width, after.height):
        return [f"{before.width}x{before.height} against {after.width}x{after.height}"]
    x0, y0, x1, y1 = within or (0, 0, after.width, after.height)
    ax0, ay0, ax1, ay1 = apart_from
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1)
            if not (ax0 <= x < ax1 and ay0 <= y < ay1) and before.pixel(x, y) != after.pixel(x, y)]


def locate(screen, picture, rows, probe=None):
    """The rectangle (x0, y0, x1, y1) where picture stands on screen, or
    None, judged by the band of its rows given as (top, bottom) shares of
    its height. A row of the band finds the candidates (probe, where the
    caller knows a distinctive one; else the one with the most colours);
    the whole band decides."""
    top, bottom = (int(picture.height * share) for share in rows)
    row_bytes = picture.width * 3

    def colours(y):
        line = picture.crop_bytes(0, y, picture.width, y + 1)
        return len({line[i:i + 3] for i in range(0, len(line), 3)})
    if probe is None:
        probe = max(range(top, bottom), key=colours)
    row = picture.crop_bytes(0, probe, picture.width, probe + 1)
    band = picture.data[top * row_bytes:bottom * row_bytes]
    start = 0
    while True:
        at = screen.data.find(row, start)
        if at < 0:
            return None
        start = at + 1
        if at % 3:
            continue
        x = (at // 3) % screen.width
        y = (at // 3) // screen.width - probe
        if x + picture.width > screen.width or y < 0 or y + picture.height > screen.height:
            continue
        if screen.crop_bytes(x, y + top, x + picture.width, y + bottom) == band:
            return (x, y, x + picture.width, y + picture.height)
