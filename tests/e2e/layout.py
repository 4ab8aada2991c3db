"""The window's painted layout as the tests expect it: where its pictures,
texts, frames and buttons are, and predicates that tell whether a
screenshot shows them. Coordinates are client-area pixels (logical pixels
for a scaled window); s is a session, for its screen-dependent shift.
"""

from pixels import (PANEL, RED, SHADOW, TEXT_HEIGHT, WHITE, is_blank, is_blue_text, is_bluish,
                    is_dark, is_dimmed_text, region_count, right_edge)

WAVE_PICTURE = (372, 34)  # the 32 x 32 picture of the wave shape


def wave_picture(img):
    x, y = WAVE_PICTURE
    return img.crop_bytes(x, y, x + 32, y + 32)


def picture_pixel(img, px, py):
    return img.pixel(WAVE_PICTURE[0] + px, WAVE_PICTURE[1] + py)


def shows_sine(img):
    return (picture_pixel(img, 29, 9) == RED and picture_pixel(img, 30, 9) == RED
            and picture_pixel(img, 5, 8) == PANEL and picture_pixel(img, 15, 4) == PANEL)


def shows_square(img):
    return (all(picture_pixel(img, px, 8) == RED for px in range(0, 16))
            and all(picture_pixel(img, 31, py) == PANEL for py in range(32))
            and picture_pixel(img, 29, 9) == RED and picture_pixel(img, 20, 15) == PANEL)


def picture_is_clean(img):
    """Only red and panel grey inside, and nothing of it outside the 32 x 32."""
    x, y = WAVE_PICTURE
    inside = set(img.region(x, y, x + 32, y + 32))
    ring = (img.region(x - 1, y - 1, x + 33, y) + img.region(x - 1, y + 32, x + 33, y + 33)
            + img.region(x - 1, y, x, y + 32) + img.region(x + 32, y, x + 33, y + 32))
    return inside <= {RED, PANEL} and RED in inside and all(p == PANEL for p in ring)


def right_bar_shown(img):
    return region_count(img, (180, 160, 340, 176), lambda p: p != PANEL) > 100


def layout_problems(s, img):
    """What in img differs from the default window: stereo, 16 bit,
    22050 samples/s, sine."""
    problems = []

    def expect(condition, message):
        if not condition:
            problems.append(message)

    shift = s.shift
    frame_w = 120 + 4 * shift
    b = s.banner_y
    expect(img.pixel(300, 10) == PANEL, f"background at (300, 10) is {img.pixel(300, 10)}")
    frames = [  # x, y, w, h of each sunken frame
        (438, 6, frame_w, 70), (438, 98, frame_w, 70), (438, 190, frame_w, 90),
        (345, 6, 80, 70), (10, b - 1, 415, 83)]
    for x, y, w, h in frames:
        corners = {"top-left": ((x, y), SHADOW), "top-right": ((x + w, y), WHITE),
                   "bottom-right": ((x + w, y + h), WHITE), "bottom-left": ((x, y + h), SHADOW)}
        for name, (at, colour) in corners.items():
            expect(img.pixel(*at) == colour,
                  f"frame at ({x}, {y}) {name} {at} is {img.pixel(*at)}, expected {colour}")
        expect(img.pixel(x + w + 1, y + h // 2) == PANEL,
              f"frame at ({x}, {y}) reaches past x = {x + w}")
    expect(shows_sine(img) and picture_is_clean(img), "the sine picture at (372, 34)")
    expect(all(img.pixel(x, b + 82) == WHITE for x in range(11, 425)),
          f"the banner's bottom row at y = {b + 82} is not all white")
    expect(len(set(img.region(11, b, 425, b + 82))) > 20, "the banner picture is missing")
    expect(img.pixel(10, b + 40) == SHADOW, "the banner frame's left edge")

    options = {"Stereo": (480, 36, True), "Mono": (480, 56, False),
               "16 Bit": (480, 128, True), "8 Bit": (480, 148, False),
               "11025": (480, 220, False), "22050": (480, 240, True),
               "44100": (480, 260, False)}
    for name, (x, y, chosen) in options.items():
        ok = is_blue_text(img, x, y) if chosen else is_dimmed_text(img, x, y)
        expect(ok, f"option {name} should be {'blue' if chosen else 'grey'}")

    for label_y in (42, 80, 120, 160):
        edge = right_edge(img, (0, label_y, 108, label_y + TEXT_HEIGHT), is_dark)
        expect(edge is not None and 94 - shift - 5 <= edge <= 94 - shift - 1,
              f"label at y = {label_y} ends at x = {edge}, expected just left of {94 - shift}")
    for value_y in (80, 120, 160):
        edge = right_edge(img, (96, value_y, 176, value_y + TEXT_HEIGHT), is_bluish)
        expect(edge is not None and 158 <= edge <= 163,
              f"value text at y = {value_y} ends at x = {edge}, expected just left of 164")
    expect(right_bar_shown(img), "the right frequency bar")
    expect(buttons_shown(img), "the Make File, Exit and Info buttons")
    expect(progress_strip_blank(img), "the progress strip should be blank")
    return problems


# The controls whose focus mark is looked at on screen; their rectangles
# come from the build's control table.
MARKED = ("Length", "Make File", "Output Mode")


def ring_drawn(img, rect):
    """The focus mark: dark pixels in the two-pixel ring just outside rect."""
    x, y, w, h = rect
    top = [img.pixel(i, y - 1) for i in range(x, x + w, 3)] + \
          [img.pixel(i, y - 2) for i in range(x, x + w, 3)]
    left = [img.pixel(x - 1, j) for j in range(y, y + h)]
    return all(is_dark(p) for p in top + left)


def buttons_shown(img):
    # The part of Make File left of the progress strip, and Exit and Info.
    return all(region_count(img, rect, lambda p: p != PANEL) >= 30
               for rect in ((20, 272, 94, 296), (140, 272, 240, 296), (260, 272, 360, 296)))


def progress_strip_blank(img):
    # Between the buttons nothing but the panel once the strip is erased.
    return is_blank(img, (121, 272, 139, 296)) and is_blank(img, (241, 272, 259, 296))


def thumb_face(img, bar_y, arrow=17):
    """Columns of the scroll-bar thumb's face on the bar's middle row: the
    trough is dithered, so the thumb is the widest run of plain panel grey
    between the two arrow buttons."""
    y = bar_y + 8
    best, start = None, None
    xs = range(180 + arrow, 340 - arrow)
    for x in list(xs) + [None]:
        plain = x is not None and img.pixel(x, y) == PANEL and img.pixel(x - 1, y) == PANEL
        if plain and start is None:
            start = x - 1
        elif not plain and start is not None:
            end = (x if x is not None else xs.stop)
            if best is None or end - start > best[1] - best[0]:
                best = (start, end)
            start = None
    if best is None or best[1] - best[0] < 3:
        raise AssertionError(f"no scroll-bar thumb found on row {y}")
    return best


def scaled_layout_problems(s, img):
    """What in the scaled window img, seen in logical pixels, differs from
    the default window's layout."""
    problems = []
    shift = s.shift
    frame_w = 120 + 4 * shift
    frames = [(438, 6, frame_w, 70), (438, 98, frame_w, 70), (438, 190, frame_w, 90),
              (345, 6, 80, 70), (10, s.banner_y - 1, 415, 83)]
    for x, y, w, h in frames:
        corners = {(x, y): SHADOW, (x + w, y): WHITE, (x + w, y + h): WHITE, (x, y + h): SHADOW,
                   (x + 1, y + 1): None}
        for at, colour in corners.items():
            if colour is None:  # just inside: the line is one logical pixel thick
                if (x, y) != (10, s.banner_y - 1) and img.pixel(*at) != PANEL:
                    problems.append(f"frame at ({x}, {y}) is thicker than one pixel")
            elif img.pixel(*at) != colour:
                problems.append(f"frame at ({x}, {y}): {at} is {img.pixel(*at)}, expected {colour}")
    options = {"Stereo": (480, 36, True), "Mono": (480, 56, False),
               "16 Bit": (480, 128, True), "8 Bit": (480, 148, False),
               "11025": (480, 220, False), "22050": (480, 240, True),
               "44100": (480, 260, False)}
    for name, (x, y, chosen) in options.items():
        if not (is_blue_text(img, x, y) if chosen else is_dimmed_text(img, x, y)):
            problems.append(f"option {name} should be {'blue' if chosen else 'grey'}")
    for label_y in (42, 80, 120, 160):
        edge = right_edge(img, (0, label_y, 108, label_y + TEXT_HEIGHT), is_dark)
        if edge is None or not 94 - shift - 5 <= edge <= 94 - shift - 1:
            problems.append(f"label at y = {label_y} ends at x = {edge}, expected left of {94 - shift}")
    for value_y in (80, 120, 160):
        edge = right_edge(img, (96, value_y, 176, value_y + TEXT_HEIGHT),
                          lambda p: p[2] > 150 and p[0] < 100 and p[1] < 100)
        if edge is None or not 158 <= edge <= 163:
            problems.append(f"value text at y = {value_y} ends at x = {edge}, expected left of 164")
    # Text whole: each label's ink starts on its cell's first rows and its
    # descenders ("q" of "Freq:") reach the cell's last rows, no further.
    for label_y in (120, 160):
        rows = [y for y in range(label_y - 2, label_y + TEXT_HEIGHT + 2)
                if any(is_dark(img.pixel(x, y)) for x in range(20, 94 - shift))]
        if not rows or rows[0] < label_y or rows[-1] > label_y + 14 or rows[-1] - rows[0] < 11:
            problems.append(f"label at y = {label_y} has ink on rows {rows[:1]}..{rows[-1:]}")
    return problems
