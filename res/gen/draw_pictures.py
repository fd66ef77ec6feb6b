#!/usr/bin/env python3
"""Draws Veltor's three pictures: the window background (bitmap 129), the
image-button strip (bitmap 131) and the program icon (icon 128).

Pure standard library, and byte-for-byte deterministic: only +, -, *, / and
sqrt are used on floats (all correctly rounded in IEEE arithmetic), never a
libm function whose last bit could differ between machines, and every
channel is rounded the same way.

Usage: python3 res/gen/draw_pictures.py [output-directory]
The output directory defaults to res/ beside this script's folder. Each file
is read back and checked after it is written; a failed check stops the run.
"""

import os
import struct
import sys
from math import sqrt

# --------------------------------------------------------------------------
# Geometry shared with the main window

BG_W, BG_H = 749, 480

# The two group frames: one-pixel lines, inclusive pixel coordinates.
FRAME_LEFT, FRAME_RIGHT = 12, 738
# Each top edge runs through the middle of its group title's line.
GROUP_ROWS = ((28, 130), (154, 468))
# Gap in each frame's top edge where the group title stands (inclusive).
TITLE_GAP = (39, 239)
FRAME_COLOR = (104, 108, 116)

BUTTON_W, BUTTON_H = 160, 28
# Client positions of the four image buttons (generate, check, read, write).
BUTTON_POS = ((538, 57), (538, 179), (160, 435), (420, 435))


# Base units of the dialog font the window is shown with.
BASE_UNITS = (8, 16)


def dialog_rect(x, y, w, h):
    """Dialog units of the template to client pixels."""
    bx, by = BASE_UNITS[0] / 4.0, BASE_UNITS[1] / 8.0
    return (x * bx, y * by, (x + w) * bx, (y + h) * by)


# Labels and radios draw their text transparently on the picture; the
# curves stay away from them so the black text reads cleanly.
TEXT_CONTROLS = [dialog_rect(*r) for r in (
    (24, 10, 65, 8),     # upper group title
    (24, 23, 55, 18),    # seed byte counter
    (43, 47, 80, 8),     # protection label
    (129, 46, 61, 10),   # "Read / Write"
    (209, 46, 61, 10),   # "Read Only"
    (24, 73, 77, 8),     # lower group title
    (24, 88, 55, 8),     # user ID label
    (45, 104, 43, 10), (105, 104, 43, 10), (165, 104, 43, 10),
    (225, 104, 43, 10), (285, 104, 43, 10),  # block radios
)]


# --------------------------------------------------------------------------
# Small numeric helpers (arithmetic only)

def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(e0, e1, v):
    t = clamp01((v - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t,
            a[1] + (b[1] - a[1]) * t,
            a[2] + (b[2] - a[2]) * t)


def ipow(v, n):
    """v to a whole power by multiplication, where ** would go through libm."""
    r = 1.0
    for _ in range(n):
        r *= v
    return r


def distance(p, q):
    dx, dy = p[0] - q[0], p[1] - q[1]
    return sqrt(dx * dx + dy * dy)


def to_byte(v):
    """Rounds half up after clamping; the one rounding rule for every channel."""
    i = int(v + 0.5)
    return 0 if i < 0 else 255 if i > 255 else i


def rounded_box_distance(px, py, x0, y0, x1, y1, r):
    """Signed distance from a point to a rounded rectangle (negative inside)."""
    hx, hy = (x1 - x0) * 0.5, (y1 - y0) * 0.5
    qx = abs(px - (x0 + hx)) - (hx - r)
    qy = abs(py - (y0 + hy)) - (hy - r)
    ox, oy = max(qx, 0.0), max(qy, 0.0)
    return sqrt(ox * ox + oy * oy) + min(max(qx, qy), 0.0) - r


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0.0 else clamp01(((px - ax) * dx + (py - ay) * dy) / ll)
    ex, ey = px - (ax + dx * t), py - (ay + dy * t)
    return sqrt(ex * ex + ey * ey)


def rect_distance(px, py, rect):
    x0, y0, x1, y1 = rect
    dx = max(x0 - px, 0.0, px - x1)
    dy = max(y0 - py, 0.0, py - y1)
    return sqrt(dx * dx + dy * dy)


# --------------------------------------------------------------------------
# BMP and ICO writers and readers

def bmp_bytes(width, height, pixels):
    """24-bit uncompressed bottom-up BMP; pixels[y][x] = (r, g, b), y from the top."""
    stride = (width * 3 + 3) & ~3
    pad = b"\0" * (stride - width * 3)
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for r, g, b in pixels[y]:
            row += bytes((b, g, r))
        rows.append(bytes(row) + pad)
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0,
                       len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(image), 0, 0, 14 + 40)
    return header + info + image


def rle8_row(row):
    """One row of palette indices in BI_RLE8: runs of two or more as (count,
    index), stretches without runs in absolute mode (three or more indices,
    padded to a 16-bit boundary), shorter ones as runs of one."""
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        run = 1
        while i + run < n and run < 255 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes((run, row[i]))
            i += run
            continue
        j = i + 1
        while j < n and j - i < 255 and not (j + 1 < n and row[j + 1] == row[j]):
            j += 1
        if j - i >= 3:
            out += bytes((0, j - i)) + bytes(row[i:j])
            if (j - i) % 2:
                out += b"\0"
        else:
            for k in range(i, j):
                out += bytes((1, row[k]))
        i = j
    return out


def bmp_rle8_bytes(width, height, palette, indices):
    """8-bit palettized bottom-up BMP compressed as BI_RLE8, which the
    platform's bitmap loading takes like an uncompressed one; every pixel is
    encoded (no delta escapes). indices[y][x] indexes palette, y from the top."""
    rows = []
    for y in range(height - 1, -1, -1):
        rows.append(bytes(rle8_row(indices[y])) + (b"\0\0" if y > 0 else b"\0\1"))
    image = b"".join(rows)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1,
                       len(image), 2835, 2835, len(palette), 0)
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    return header + info + colours + image


def read_rle8(data, offset, width, height):
    """Decodes what bmp_rle8_bytes writes; pixels come back as palette indices."""
    rows = []
    p = offset
    for _ in range(height):
        row = []
        while True:
            count, value = data[p], data[p + 1]
            p += 2
            if count:
                row += [value] * count
            elif value in (0, 1):
                assert len(row) == width, ("short or long row", len(rows), len(row))
                assert (value == 1) == (len(rows) == height - 1), "end of bitmap out of place"
                break
            else:
                assert value != 2, "delta escapes leave pixels unset"
                row += list(data[p:p + value])
                p += value + (value % 2)
        rows.append(row)
    assert p == len(data)
    return rows[::-1]


def read_bmp(data):
    """Parses what bmp_bytes or bmp_rle8_bytes writes, checking every header
    field on the way; pixels come back as (r, g, b)."""
    magic, size, r1, r2, offset = struct.unpack_from("<2sIHHI", data, 0)
    assert magic == b"BM" and size == len(data) and r1 == r2 == 0
    (hsize, width, height, planes, bits, compression, image_size,
     _, _, used, important) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    assert hsize == 40 and planes == 1 and (bits, compression) in ((24, 0), (8, 1))
    assert height > 0, "rows must be stored bottom-up"
    assert important == 0
    assert image_size == len(data) - offset
    if bits == 8:
        assert 0 < used <= 256 and offset == 54 + 4 * used
        palette = [tuple(data[54 + 4 * i + 2 - c] for c in range(3)) for i in range(used)]
        assert all(data[54 + 4 * i + 3] == 0 for i in range(used))
        assert len(set(palette)) == used, "palette entries repeat"
        rows = read_rle8(data, offset, width, height)
        return width, height, [[palette[i] for i in row] for row in rows]
    assert used == 0 and offset == 54
    stride = (width * 3 + 3) & ~3
    assert image_size == stride * height
    pixels = []
    for y in range(height):
        base = offset + (height - 1 - y) * stride
        row = data[base:base + width * 3]
        pixels.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, width * 3, 3)])
        assert data[base + width * 3:base + stride] == b"\0" * (stride - width * 3)
    return width, height, pixels


def median_cut(counts, boxes_wanted):
    """Splits the colours of counts{colour: pixels} into at most boxes_wanted
    boxes and returns one colour per box, the pixel-weighted mean of its
    colours. The box whose colours stray furthest from their mean (summed
    over its pixels) is split next, at the weighted median of its widest
    channel."""
    def mean(box):
        total = sum(counts[c] for c in box)
        return tuple(sum(c[i] * counts[c] for c in box) / total for i in range(3))

    def spread(box):
        m = mean(box)
        return sum(counts[c] * sum((c[i] - m[i]) * (c[i] - m[i]) for i in range(3)) for c in box)

    boxes = [sorted(counts)]
    while len(boxes) < boxes_wanted:
        candidates = [b for b in boxes if len(b) > 1]
        if not candidates:
            break
        box = max(candidates, key=spread)
        boxes.remove(box)
        ranges = [max(c[i] for c in box) - min(c[i] for c in box) for i in range(3)]
        axis = ranges.index(max(ranges))
        box = sorted(box, key=lambda c: (c[axis], c))
        half = sum(counts[c] for c in box) / 2.0
        acc, cut = 0, 1
        for k, c in enumerate(box[:-1]):
            acc += counts[c]
            cut = k + 1
            if acc >= half:
                break
        boxes += [box[:cut], box[cut:]]
    return sorted(tuple(to_byte(v) for v in mean(b)) for b in boxes)


def palettize(pixels, exact, size=256):
    """At most `size` colours for a picture: the colours of `exact` are kept as
    they are, every other colour goes to the nearest of the rest of the
    palette, which median cut draws from those colours. Returns the palette
    and the rows of indices."""
    exact = sorted(set(exact))
    counts = {}
    for row in pixels:
        for p in row:
            if p not in exact:
                counts[p] = counts.get(p, 0) + 1
    fixed = set(exact)
    shades = [c for c in median_cut(counts, size - len(exact)) if c not in fixed] if counts else []
    palette = exact + sorted(set(shades))
    assert len(palette) <= size
    index = {c: i for i, c in enumerate(exact)}
    candidates = list(enumerate(palette))
    for colour in sorted(counts):
        index[colour] = min(candidates, key=lambda e: (
            sum((colour[i] - e[1][i]) * (colour[i] - e[1][i]) for i in range(3)), e[0]))[0]
    return palette, [[index[p] for p in row] for row in pixels]


def ico_bytes(size, pixels):
    """One 32-bit image with straight alpha plus its AND mask; pixels[y][x] = (r, g, b, a)."""
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(pixels[y]):
            xor += bytes((b, g, r, a)) if a else b"\0\0\0\0"
            if a == 0:
                bits[x >> 3] |= 0x80 >> (x & 7)
        mask += bits
    image = bytes(xor) + bytes(mask)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                       len(image), 0, 0, 0, 0)
    entry_size = len(info) + len(image)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size & 0xFF, size & 0xFF, 0, 0, 1, 32,
                        entry_size, 6 + 16)
    return directory + entry + info + image


# --------------------------------------------------------------------------
# Background picture (bitmap 129)

WHITE = (255.0, 255.0, 255.0)
PALE_BLUE = (212.0, 228.0, 248.0)
CURVE_CYAN = (120.0, 214.0, 236.0)


def background_base(x, y):
    """White on the left, pale blue towards the middle and the right."""
    u = (x + 0.5) / BG_W
    v = (y + 0.5) / BG_H
    t = smoothstep(0.06, 0.78, u)
    # A touch more colour through the vertical middle than at the edges.
    w = 2.0 * v - 1.0
    t *= 0.86 + 0.14 * (1.0 - w * w)
    return mix(WHITE, PALE_BLUE, t)


def calm_weight(px, py):
    """How much of a curve may show at a point: none behind text and buttons."""
    weight = 1.0
    for rect in TEXT_CONTROLS:
        d = rect_distance(px, py, rect)
        weight = min(weight, smoothstep(2.0, 10.0, d))
    for bx, by in BUTTON_POS:
        d = rect_distance(px, py, (bx, by, bx + BUTTON_W, by + BUTTON_H))
        weight = min(weight, smoothstep(1.5, 6.0, d))
    return weight


def corner_sweep(y_top, rise, knee, power, x_end):
    """Climbs out of the left margin, turns the corner sharply and runs along
    the strip above the upper frame: clear of the labels all the way."""
    def point(t):
        x = -4.0 + t * (x_end + 4.0)
        k = max(0.0, 1.0 - x / knee)
        return x, y_top + rise * ipow(k, power)
    return point


def bottom_sweep(y_floor, rise, centre, half_span, power):
    """Lies flat along the bottom under the buttons and climbs at both ends."""
    def point(t):
        x = -4.0 + t * (BG_W + 8.0)
        k = (x - centre) / half_span
        return x, y_floor - rise * ipow(k, power)
    return point


# Each curve: its path, stroke half-width, peak opacity.
CURVES = [
    (corner_sweep(8.0, 190.0, 150.0, 12, 380.0), 0.65, 0.60),
    (corner_sweep(4.0, 150.0, 100.0, 10, 260.0), 0.55, 0.45),
    (corner_sweep(12.5, 240.0, 190.0, 16, 540.0), 0.55, 0.40),
    (corner_sweep(1.5, 120.0, 70.0, 8, 180.0), 0.50, 0.34),
    (bottom_sweep(474.0, 84.0, 372.0, 372.0, 6), 0.65, 0.60),
    (bottom_sweep(478.0, 64.0, 380.0, 380.0, 6), 0.55, 0.45),
    (bottom_sweep(471.0, 118.0, 360.0, 380.0, 8), 0.55, 0.36),
    (bottom_sweep(481.0, 40.0, 390.0, 360.0, 4), 0.50, 0.40),
]


def curve_points(path, max_step=1.0):
    """Samples a path finely enough that no segment is longer than max_step."""
    points = [path(0.0)]
    stack = [(1.0, path(1.0))]
    t0 = 0.0
    while stack:
        t1, p1 = stack[-1]
        p0 = points[-1]
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        if dx * dx + dy * dy > max_step * max_step and t1 - t0 > 1e-6:
            tm = (t0 + t1) * 0.5
            stack.append((tm, path(tm)))
        else:
            points.append(p1)
            stack.pop()
            t0 = t1
    return points


def stroke_curve(curve, coverage):
    """Adds one anti-aliased curve into coverage{(x, y): opacity}."""
    path, half_width, opacity = curve
    points = curve_points(path)
    lengths = [0.0]
    for i in range(1, len(points)):
        lengths.append(lengths[-1] + distance(points[i], points[i - 1]))
    total = lengths[-1]
    reach = half_width + 1.0
    own = {}
    for i in range(len(points) - 1):
        ax, ay = points[i]
        bx, by = points[i + 1]
        # Strokes thin out towards both ends so they seem to come from nowhere.
        t = (lengths[i] + lengths[i + 1]) * 0.5 / total
        fade = smoothstep(0.0, 0.18, t) * smoothstep(1.0, 0.70, t)
        for py in range(int(min(ay, by) - reach), int(max(ay, by) + reach) + 1):
            if py < 0 or py >= BG_H:
                continue
            for px in range(int(min(ax, bx) - reach), int(max(ax, bx) + reach) + 1):
                if px < 0 or px >= BG_W:
                    continue
                d = segment_distance(px + 0.5, py + 0.5, ax, ay, bx, by)
                c = clamp01(half_width + 0.5 - d) * fade
                if c > own.get((px, py), 0.0):
                    own[(px, py)] = c
    for key, c in own.items():
        a = c * opacity
        # Overlapping strokes combine like layered translucent ink.
        coverage[key] = 1.0 - (1.0 - coverage.get(key, 0.0)) * (1.0 - a)


def settle_around_button(px, py, color, surround):
    """Eases the picture into the strip's corner colour in a soft band around
    each button: the strip is copied opaque, so its rounded corners carry one
    fixed colour, and the picture meets it there without a seam."""
    for bx, by in BUTTON_POS:
        d = rect_distance(px, py, (bx, by, bx + BUTTON_W, by + BUTTON_H))
        if d < 8.0:
            return mix(color, surround, 1.0 - smoothstep(0.0, 8.0, d))
    return color


def plain_background(x, y, surround):
    """The picture at a pixel before any curve is laid on it."""
    return settle_around_button(x + 0.5, y + 0.5, background_base(x, y), surround)


def draw_background():
    surround = button_surround_color()
    coverage = {}
    for curve in CURVES:
        stroke_curve(curve, coverage)
    pixels = []
    for y in range(BG_H):
        row = []
        for x in range(BG_W):
            color = plain_background(x, y, surround)
            a = coverage.get((x, y))
            if a:
                a *= calm_weight(x + 0.5, y + 0.5)
                color = mix(color, CURVE_CYAN, a)
            row.append(tuple(to_byte(c) for c in color))
        pixels.append(row)
    frame = FRAME_COLOR
    for top, bottom in GROUP_ROWS:
        for x in range(FRAME_LEFT, FRAME_RIGHT + 1):
            if not TITLE_GAP[0] <= x <= TITLE_GAP[1]:
                pixels[top][x] = frame
            pixels[bottom][x] = frame
        for y in range(top, bottom + 1):
            pixels[y][FRAME_LEFT] = frame
            pixels[y][FRAME_RIGHT] = frame
    return pixels


def background_bytes():
    """The background as an 8-bit bitmap. The plain gradient's colours and the
    frame colour are palette entries of their own, so the gradients, the
    frames and the band around the buttons keep their exact colours; only the
    blends of the curves share the rest of the palette."""
    surround = button_surround_color()
    pixels = draw_background()
    exact = {tuple(to_byte(c) for c in plain_background(x, y, surround))
             for y in range(BG_H) for x in range(BG_W)}
    exact.add(FRAME_COLOR)
    palette, indices = palettize(pixels, exact)
    data = bmp_rle8_bytes(BG_W, BG_H, palette, indices)
    # The encoding gives back every index it was given.
    assert read_rle8(data, 54 + 4 * len(palette), BG_W, BG_H) == indices
    return data


def check_background(data):
    width, height, px = read_bmp(data)
    assert (width, height) == (BG_W, BG_H)
    frame = FRAME_COLOR
    on_frame = set()
    for top, bottom in GROUP_ROWS:
        for x in range(FRAME_LEFT, FRAME_RIGHT + 1):
            in_gap = TITLE_GAP[0] <= x <= TITLE_GAP[1]
            assert (px[top][x] == frame) != in_gap, ("top edge", top, x)
            assert px[bottom][x] == frame, ("bottom edge", bottom, x)
            if not in_gap:
                on_frame.add((x, top))
            on_frame.add((x, bottom))
        for y in range(top, bottom + 1):
            assert px[y][FRAME_LEFT] == frame and px[y][FRAME_RIGHT] == frame, ("side", y)
            on_frame.add((FRAME_LEFT, y))
            on_frame.add((FRAME_RIGHT, y))
    # The frame colour appears on the frame lines and nowhere else, and
    # every other pixel is light enough for black text to stay readable.
    for y in range(height):
        for x in range(width):
            p = px[y][x]
            if (x, y) in on_frame:
                continue
            assert p != frame, ("stray frame pixel", x, y)
            assert min(p) >= 110 and 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] >= 180, \
                ("too dark", x, y, p)
    # Around each button's corners the picture carries the strip's corner colour.
    surround_f = button_surround_color()
    surround = tuple(to_byte(c) for c in surround_f)
    for bx, by in BUTTON_POS:
        for x, y in ((bx, by), (bx + BUTTON_W - 1, by), (bx, by + BUTTON_H - 1),
                     (bx + BUTTON_W - 1, by + BUTTON_H - 1)):
            assert all(abs(px[y][x][i] - surround[i]) <= 1 for i in range(3)), ("corner", x, y)
    # Where text stands the picture is calm: close to the plain gradient.
    for x0, y0, x1, y1 in TEXT_CONTROLS:
        for y in range(int(y0), int(y1) + 1):
            for x in range(int(x0), int(x1) + 1):
                if (x, y) in on_frame:
                    continue
                base = plain_background(x, y, surround_f)
                assert all(abs(px[y][x][i] - base[i]) <= 3 for i in range(3)), ("busy", x, y)


def button_surround_color():
    """One colour for the strip's rounded corners and the band around each
    button: the mean of the plain gradient at the four buttons' corners."""
    total = [0.0, 0.0, 0.0]
    count = 0
    for bx, by in BUTTON_POS:
        for x in (bx, bx + BUTTON_W - 1):
            for y in (by, by + BUTTON_H - 1):
                c = background_base(x, y)
                for i in range(3):
                    total[i] += c[i]
                count += 1
    return tuple(t / count for t in total)


# --------------------------------------------------------------------------
# Image-button strip (bitmap 131)

BORDER_BLUE = (26, 56, 130)
FOCUS_EDGE = (105, 130, 238)   # same as the Focused caption colour
HOVER_EDGE = (229, 151, 0)     # same as the Hover caption colour
CORNER_RADIUS = 5.0
FOCUS_DOTS = (40, 40, 40)
FOCUS_INSET = 4


def normal_face(y):
    t = clamp01((y - 1.0) / 26.0)
    # Bright for most of the height, settling into a soft shade at the foot.
    s = 0.35 * t + 0.65 * t * t * t
    return mix((255.0, 255.0, 253.0), (224.0, 223.0, 214.0), s)


def pressed_face(y):
    t = clamp01((y - 1.0) / 26.0)
    return mix((204.0, 203.0, 196.0), (226.0, 225.0, 218.0), t)


def disabled_face(y):
    t = clamp01((y - 1.0) / 26.0)
    return mix((248.0, 247.0, 238.0), (240.0, 238.0, 226.0), t)


def strip_sample(frame, x, y, surround):
    """Colour of one frame at a sub-pixel point (frame-local coordinates)."""
    d = rounded_box_distance(x, y, 0.0, 0.0, BUTTON_W, BUTTON_H, CORNER_RADIUS)
    if d > 0.0:
        return surround
    if frame == 4:
        return (201.0, 198.0, 184.0) if d > -1.0 else disabled_face(y)
    if d > -1.0:
        return BORDER_BLUE
    if frame == 3:
        face = pressed_face(y)
        if d > -2.0 and (y < 3.0 or x < 3.0):
            return mix(face, (150.0, 149.0, 142.0), 0.6)   # sunken shadow
        return face
    face = normal_face(y)
    if frame in (1, 2):
        edge = FOCUS_EDGE if frame == 1 else HOVER_EDGE
        if d > -2.0:
            return edge
        if d > -3.0:
            return mix(edge, face, 0.55)
    return face


def draw_strip():
    surround = button_surround_color()
    samples = 4
    offsets = [(i + 0.5) / samples for i in range(samples)]
    frame_pixels = []
    for frame in range(5):
        rows = []
        for y in range(BUTTON_H):
            row = []
            for x in range(BUTTON_W):
                near_edge = (x < 4 or x >= BUTTON_W - 4 or y < 4 or y >= BUTTON_H - 4)
                if near_edge:
                    acc = [0.0, 0.0, 0.0]
                    for oy in offsets:
                        for ox in offsets:
                            c = strip_sample(frame, x + ox, y + oy, surround)
                            acc[0] += c[0]
                            acc[1] += c[1]
                            acc[2] += c[2]
                    n = samples * samples
                    color = (acc[0] / n, acc[1] / n, acc[2] / n)
                else:
                    color = strip_sample(frame, x + 0.5, y + 0.5, surround)
                row.append(tuple(to_byte(c) for c in color))
            rows.append(row)
        if frame in (1, 2, 3):
            draw_focus_dots(rows)
        frame_pixels.append(rows)
    return [sum((frame_pixels[f][y] for f in range(5)), []) for y in range(BUTTON_H)]


def focus_ring():
    """The pixels of the dotted focus rectangle, in frame coordinates."""
    x0, y0 = FOCUS_INSET, FOCUS_INSET
    x1, y1 = BUTTON_W - 1 - FOCUS_INSET, BUTTON_H - 1 - FOCUS_INSET
    ring = set()
    for x in range(x0, x1 + 1):
        ring.add((x, y0))
        ring.add((x, y1))
    for y in range(y0, y1 + 1):
        ring.add((x0, y))
        ring.add((x1, y))
    return {(x, y) for x, y in ring if (x + y) % 2 == 0}


def draw_focus_dots(rows):
    for x, y in focus_ring():
        rows[y][x] = FOCUS_DOTS


def check_strip(data):
    width, height, px = read_bmp(data)
    assert (width, height) == (5 * BUTTON_W, BUTTON_H)
    dots = focus_ring()
    mid_y = BUTTON_H // 2
    for frame in range(5):
        left = frame * BUTTON_W
        has_dots = all(px[y][left + x] == FOCUS_DOTS for x, y in dots)
        assert has_dots == (frame in (1, 2, 3)), ("focus mark", frame)
        # The inner edge of the focused and hover frames is the caption colour.
        if frame in (1, 2):
            edge = FOCUS_EDGE if frame == 1 else HOVER_EDGE
            assert px[mid_y][left + 1] == edge and px[1][left + BUTTON_W // 2] == edge
        # Border lines are solid along the straight parts.
        border = (201, 198, 184) if frame == 4 else BORDER_BLUE
        assert px[0][left + BUTTON_W // 2] == border and px[mid_y][left] == border
        assert px[BUTTON_H - 1][left + BUTTON_W // 2] == border
        # The middle, where the caption goes, is one plain vertical gradient.
        for y in range(7, BUTTON_H - 7):
            row = px[y][left + 12:left + BUTTON_W - 12]
            assert all(p == row[0] for p in row), ("caption area not plain", frame, y)
    # The very corner takes the picture's colour, since the strip is copied opaque.
    surround = tuple(to_byte(c) for c in button_surround_color())
    for frame in range(5):
        assert px[0][frame * BUTTON_W] == surround


# --------------------------------------------------------------------------
# Icon (icon 128): a blue USB key fob with a gold key on its face

ICON_SIZE = 64
R2 = sqrt(0.5)


def to_dongle_frame(x, y):
    """Screen point to the fob's own axes: v runs towards the plug (upper right)."""
    dx, dy = x - 32.0, y - 32.5
    return (dx + dy) * R2, (dx - dy) * R2


BODY = (-13.0, -27.0, 13.0, 8.0, 7.0)       # u0, v0, u1, v1 (v: tail to plug), radius
PLUG = (-9.0, 6.0, 9.0, 25.0, 1.2)


def body_box_distance(u, v, box):
    u0, v0, u1, v1, r = box
    return rounded_box_distance(u, v, u0, v0, u1, v1, r)


def key_distance(u, v):
    """Signed distance to the key (bow ring, shaft, two teeth) on the fob's face."""
    bu, bv = 0.0, -16.5
    ring = abs(sqrt((u - bu) * (u - bu) + (v - bv) * (v - bv)) - 4.6) - 2.1
    shaft = rounded_box_distance(u, v, -1.6, -11.0, 1.6, 3.5, 0.8)
    tooth1 = rounded_box_distance(u, v, 0.0, -2.0, 4.8, 0.6, 0.5)
    tooth2 = rounded_box_distance(u, v, 0.0, 1.4, 3.6, 3.5, 0.5)
    return min(ring, shaft, tooth1, tooth2)


def over(dst, src, a):
    """Source-over for premultiplied (r, g, b, a) with a straight source colour."""
    k = 1.0 - a
    return (src[0] * a + dst[0] * k, src[1] * a + dst[1] * k,
            src[2] * a + dst[2] * k, a + dst[3] * k)


def icon_sample(x, y):
    u, v = to_dongle_frame(x, y)
    out = (0.0, 0.0, 0.0, 0.0)

    # Soft shadow under the fob, offset down and right.
    su, sv = to_dongle_frame(x - 1.2, y - 2.2)
    sd = min(body_box_distance(su, sv, BODY), body_box_distance(su, sv, PLUG))
    shadow = 0.30 * (1.0 - smoothstep(-1.5, 2.5, sd))
    if shadow > 0.0:
        out = over(out, (10.0, 20.0, 45.0), shadow)

    plug_d = body_box_distance(u, v, PLUG)
    if plug_d <= 0.0:
        # Brushed metal, brighter along the middle of its width.
        t = clamp01((u + 9.0) / 18.0)
        w = 2.0 * t - 1.0
        shine = 1.0 - w * w
        metal = mix((150.0, 158.0, 170.0), (236.0, 240.0, 246.0), 0.35 + 0.65 * shine)
        if plug_d > -1.0:
            metal = (92.0, 100.0, 114.0)
        for hu in (-4.0, 4.0):
            if rounded_box_distance(u, v, hu - 2.0, 15.5, hu + 2.0, 19.5, 0.4) <= 0.0:
                metal = (48.0, 56.0, 72.0)
        out = over(out, metal, 1.0)

    body_d = body_box_distance(u, v, BODY)
    if body_d <= 0.0:
        t = clamp01((u + 13.0) / 26.0)
        blue = mix((74.0, 132.0, 228.0), (22.0, 52.0, 138.0), t)
        # A glossy band down the lit side.
        gloss = smoothstep(-11.0, -8.5, u) * (1.0 - smoothstep(-6.5, -3.5, u))
        blue = mix(blue, (178.0, 208.0, 250.0), 0.55 * gloss * smoothstep(-25.0, -19.0, v)
                   * (1.0 - smoothstep(0.0, 6.0, v)))
        if body_d > -1.1:
            blue = (14.0, 34.0, 92.0)
        out = over(out, blue, 1.0)

        kd = key_distance(u, v)
        if kd <= 0.9:
            # A dark rim keeps the gold readable on the blue.
            out = over(out, (16.0, 30.0, 70.0), 0.85)
        if kd <= 0.0:
            g = clamp01((v + 22.0) / 27.0)
            gold = mix((255.0, 222.0, 120.0), (214.0, 150.0, 24.0), g)
            out = over(out, gold, 1.0)

        # Status light near the plug.
        ld = sqrt((u - 7.5) * (u - 7.5) + (v - 2.0) * (v - 2.0)) - 1.7
        if ld <= 0.0:
            out = over(out, (120.0, 240.0, 150.0), 1.0)
    return out


def draw_icon():
    samples = 4
    offsets = [(i + 0.5) / samples for i in range(samples)]
    n = samples * samples
    pixels = []
    for y in range(ICON_SIZE):
        row = []
        for x in range(ICON_SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offsets:
                for ox in offsets:
                    r, g, b, a = icon_sample(x + ox, y + oy)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            alpha = acc[3] / n
            a8 = to_byte(alpha * 255.0)
            if a8 == 0:
                row.append((0, 0, 0, 0))
            else:
                # Stored colour is straight (not premultiplied) alpha.
                row.append((to_byte(acc[0] / acc[3]), to_byte(acc[1] / acc[3]),
                            to_byte(acc[2] / acc[3]), a8))
        pixels.append(row)
    return pixels


def check_icon(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind, count) == (0, 1, 1)
    w, h, colors, res, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    assert (w, h, colors, res, planes, bits) == (ICON_SIZE, ICON_SIZE, 0, 0, 1, 32)
    assert offset == 22 and offset + size == len(data)
    (hsize, width, height, planes, bits, compression, image_size,
     _, _, _, _) = struct.unpack_from("<IiiHHIIiiII", data, offset)
    assert (hsize, width, height, planes, bits, compression) == \
        (40, ICON_SIZE, 2 * ICON_SIZE, 1, 32, 0)
    xor_size = ICON_SIZE * ICON_SIZE * 4
    mask_stride = ((ICON_SIZE + 31) // 32) * 4
    assert image_size == xor_size + mask_stride * ICON_SIZE == size - 40
    xor = data[offset + 40:offset + 40 + xor_size]
    mask = data[offset + 40 + xor_size:]
    opaque = 0
    for row in range(ICON_SIZE):
        for x in range(ICON_SIZE):
            alpha = xor[(row * ICON_SIZE + x) * 4 + 3]
            masked = bool(mask[row * mask_stride + (x >> 3)] & (0x80 >> (x & 7)))
            assert masked == (alpha == 0), ("mask disagrees with alpha", x, row)
            opaque += alpha == 255
    # The motif fills a good part of the square but leaves a transparent margin.
    assert ICON_SIZE * ICON_SIZE // 4 < opaque < ICON_SIZE * ICON_SIZE * 3 // 4
    for i in range(ICON_SIZE):
        for corner in (0, ICON_SIZE - 1):
            assert xor[(corner * ICON_SIZE + i) * 4 + 3] == 0
            assert xor[(i * ICON_SIZE + corner) * 4 + 3] == 0


# --------------------------------------------------------------------------

def write_checked(path, data, check):
    check(data)
    with open(path, "wb") as f:
        f.write(data)
    with open(path, "rb") as f:
        check(f.read())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    os.makedirs(out_dir, exist_ok=True)
    outputs = (
        ("background.bmp", background_bytes, check_background),
        ("button_strip.bmp", lambda: bmp_bytes(5 * BUTTON_W, BUTTON_H, draw_strip()), check_strip),
        ("veltor.ico", lambda: ico_bytes(ICON_SIZE, draw_icon()), check_icon),
    )
    for name, make, check in outputs:
        path = os.path.join(out_dir, name)
        write_checked(path, make(), check)
        print("wrote %s (%d bytes)" % (path, os.path.getsize(path)))


if __name__ == "__main__":
    main()
