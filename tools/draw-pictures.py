#!/usr/bin/env python3
"""Draws the studio's control pictures as RGBA PNG files.

Run from the repository root; writes studio/controls/pictures/<id>.png and
the panels' pictures into studio/panels/pictures/<id>.png.
Only the standard library: a pixel canvas and a minimal PNG encoder.
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vector_art as va  # noqa: E402

# The pictures' lettering comes from the DejaVu outlines (Debian fonts-dejavu-core).
FONTS = "/usr/share/fonts/truetype/dejavu"
BOLD = va.Font(os.path.join(FONTS, "DejaVuSans-Bold.ttf"))
REGULAR = va.Font(os.path.join(FONTS, "DejaVuSans.ttf"))
LIGHT = va.Font(os.path.join(FONTS, "DejaVuSans-ExtraLight.ttf"))

OUT = os.path.join("studio", "controls", "pictures")
PANELS = os.path.join("studio", "panels", "pictures")


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x, y, w, h, c):
        for j in range(y, y + h):
            for i in range(x, x + w):
                self.set(i, j, c)

    def frame(self, x, y, w, h, c):
        for i in range(x, x + w):
            self.set(i, y, c)
            self.set(i, y + h - 1, c)
        for j in range(y, y + h):
            self.set(x, j, c)
            self.set(x + w - 1, j, c)

    def save(self, name, folder=OUT):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png)


def check_marks():
    """255: 4 x 2 cells of 13 x 13; columns disabled, unused, normal, pressed;
    rows unchecked, checked."""
    c = Canvas(52, 26)
    looks = {0: ((200, 200, 200, 255), (244, 244, 244, 255), (160, 160, 160, 255)),
             2: ((112, 112, 112, 255), (255, 255, 255, 255), (32, 32, 32, 255)),
             3: ((64, 64, 64, 255), (208, 208, 208, 255), (0, 0, 0, 255))}
    for col, (edge, face, mark) in looks.items():
        for row in range(2):
            x, y = col * 13, row * 13
            c.fill(x + 1, y + 1, 11, 11, face)
            c.frame(x + 1, y + 1, 11, 11, edge)
            if row == 1:
                # A tick two pixels thick.
                for i, (px, py) in enumerate([(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4)]):
                    c.set(x + px, y + py, mark)
                    c.set(x + px, y + py - 1, mark)
    c.save("255.png")


def spin_arrows():
    """253: 3 cells of 14 x 14 with both arrows; columns nothing pressed,
    upper pressed, lower pressed."""
    c = Canvas(42, 14)
    arrow = (64, 64, 64, 255)
    pressed = (176, 176, 176, 255)
    for col in range(3):
        x = col * 14
        if col == 1:
            c.fill(x, 0, 14, 7, pressed)
        if col == 2:
            c.fill(x, 7, 14, 7, pressed)
        for i in range(3):
            c.fill(x + 6 - i, 2 + i, 2 + 2 * i, 1, arrow)       # up, tip at the top
            c.fill(x + 6 - i, 11 - i, 2 + 2 * i, 1, arrow)      # down, tip at the bottom
    c.save("253.png")


def check_list_marks():
    """252: 2 cells of 13 x 13; columns unchecked, checked."""
    c = Canvas(26, 13)
    edge, face, mark = (112, 112, 112, 255), (255, 255, 255, 255), (32, 32, 32, 255)
    for col in range(2):
        x = col * 13
        c.fill(x + 1, 1, 11, 11, face)
        c.frame(x + 1, 1, 11, 11, edge)
    for px, py in [(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4)]:
        c.set(13 + px, py, mark)
        c.set(13 + px, py - 1, mark)
    c.save("252.png")


def combo_arrow():
    """244: 3 x 2 cells of 11 x 11; columns disabled, normal, pressed; row 0
    points up, row 1 (the combo box's) down."""
    c = Canvas(33, 22)
    looks = [((176, 176, 176, 255), None), ((64, 64, 64, 255), None), ((0, 0, 0, 255), (200, 200, 200, 255))]
    for col, (arrow, back) in enumerate(looks):
        x = col * 11
        for row in range(2):
            y = row * 11
            if back:
                c.fill(x, y, 11, 11, back)
            for i in range(4):
                line = y + 3 + i if row == 0 else y + 7 - i
                c.fill(x + 5 - i, line, 1 + 2 * i, 1, arrow)
    c.save("244.png")


def search_clear():
    """247: 3 cells of 11 x 11 with a cross; columns unused, normal, pressed."""
    c = Canvas(33, 11)
    for col, mark in ((0, (160, 160, 160, 255)), (1, (96, 96, 96, 255)), (2, (0, 0, 0, 255))):
        x = col * 11
        if col == 2:
            c.fill(x, 0, 11, 11, (208, 208, 208, 255))
        for i in range(7):
            c.set(x + 2 + i, 2 + i, mark)
            c.set(x + 8 - i, 2 + i, mark)
    c.save("247.png")


def color_wheel():
    """225: the 220 x 220 hue and saturation wheel, radius 102 about (110, 110);
    226: its 11 x 11 ring marker."""
    import math

    def hue(a, s):
        s = int(s)
        low = 255 - s
        if a < 0:
            a += 360
        if a < 60 or a >= 300:
            return 255
        if 120 <= a < 240:
            return low
        if a < 120:
            return low + int(s * (120 - a) / 60)
        return low + int(s * (a - 240) / 60)

    c = Canvas(220, 220)
    for y in range(220):
        for x in range(220):
            dx, dy = x - 110, y - 110
            r = math.hypot(dx, dy)
            if r > 103:
                continue
            s = min(r, 102) * 255 / 102
            a = math.degrees(math.atan2(-dy, dx))
            c.set(x, y, (hue(a, s), hue(a - 120, s), hue(a - 240, s), 255))
    c.save("225.png")
    m = Canvas(11, 11)
    m.frame(2, 2, 7, 7, (0, 0, 0, 255))
    m.frame(3, 3, 5, 5, (255, 255, 255, 255))
    m.save("226.png")


def strip_frames():
    """227: the 35 x 220 strip frame, 228: its 29 x 9 arrow pair, 229: the
    75 x 75 preview frame; frames leave a 7-pixel border around a clear inside."""
    edge = (128, 128, 128, 255)
    for name, w, h in (("227.png", 35, 220), ("229.png", 75, 75)):
        c = Canvas(w, h)
        c.frame(6, 6, w - 12, h - 12, edge)
        c.save(name)
    a = Canvas(29, 9)
    for i in range(5):
        a.fill(4 - i, 4 - i, 1, 2 * i + 1, (32, 32, 32, 255))       # left, tip inwards
        a.fill(24 + i, 4 - i, 1, 2 * i + 1, (32, 32, 32, 255))      # right, tip inwards
    a.save("228.png")


def tab_arrows():
    """245: 3 x 2 cells of 18 x 36; columns disabled (empty), normal,
    pressed; rows left chevrons, right chevrons."""
    c = Canvas(54, 72)
    for col, colour in ((1, (80, 80, 80, 255)), (2, (0, 0, 0, 255))):
        for row in range(2):
            x, y = col * 18, row * 36
            for chevron in (0, 5):
                for i in range(5):
                    dx = 6 + chevron + (4 - i if row == 0 else i)
                    c.fill(x + dx - 2, y + 13 + i, 2, 1, colour)
                    c.fill(x + dx - 2, y + 21 - i, 2, 1, colour)
    c.save("245.png")


def tab_close():
    """246: 3 cells of 16 x 14; column 1 a thin cross, column 2 a bold one."""
    c = Canvas(48, 14)
    for col, thick in ((1, 1), (2, 2)):
        for i in range(8):
            for t in range(thick):
                c.set(col * 16 + 4 + i + t, 3 + i, (60, 60, 60, 255))
                c.set(col * 16 + 11 - i + t, 3 + i, (60, 60, 60, 255))
    c.save("246.png")


def caption_arrows():
    """249: 3 x 2 cells of 11 x 11 for the splitter captions (middle column
    used); row 0 a triangle over a bar (up), row 1 a bar over a triangle."""
    c = Canvas(33, 22)
    ink = (64, 64, 64, 255)
    for col in range(3):
        x = col * 11
        for i in range(4):
            c.fill(x + 5 - i, 2 + i, 1 + 2 * i, 1, ink)
        c.fill(x + 2, 7, 7, 2, ink)
        c.fill(x + 2, 13, 7, 2, ink)
        for i in range(4):
            c.fill(x + 5 - i, 11 + 8 - i, 1 + 2 * i, 1, ink)
    c.save("249.png")


def expand_glyphs():
    """250: 3 cells of 11 x 11 for the property grid's rows; columns none,
    collapsed (a boxed plus), expanded (a boxed minus)."""
    c = Canvas(33, 11)
    edge, ink, face = (128, 128, 128, 255), (32, 32, 32, 255), (255, 255, 255, 255)
    for col in (1, 2):
        x = col * 11
        c.fill(x + 1, 1, 9, 9, face)
        c.frame(x + 1, 1, 9, 9, edge)
        c.fill(x + 3, 5, 5, 1, ink)
        if col == 1:
            c.fill(x + 5, 3, 1, 5, ink)
    c.save("250.png")


def value_buttons():
    """251: 3 x 2 cells of 11 x 11 for the property grid's value buttons;
    columns unused, normal, pressed; row 0 the dialog button (three dots),
    row 1 the list button (an arrow down)."""
    c = Canvas(33, 22)
    for col, (ink, back) in ((1, ((48, 48, 48, 255), None)), (2, ((0, 0, 0, 255), (200, 200, 200, 255)))):
        x = col * 11
        if back:
            c.fill(x, 0, 11, 22, back)
        for dot in (2, 5, 8):
            c.fill(x + dot, 7, 2, 2, ink)
        for i in range(4):
            c.fill(x + 2 + i, 15 + i, 7 - 2 * i, 1, ink)
    c.save("251.png")


def drag_cursors():
    """185, 187, 188, 192: 32 x 32 drag cursors, hot spot at the top left;
    an arrow with a dotted frame and a badge (empty, T, V), or a no-entry circle."""
    black, white = (0, 0, 0, 255), (255, 255, 255, 255)

    def arrow(c):
        for j in range(12):
            c.fill(0, j, j // 2 + 1, 1, black)
            if j > 1:
                c.fill(1, j, max(0, j // 2 - 1), 1, white)

    for name, mark in (("187", None), ("192", "V"), ("185", "T")):
        c = Canvas(32, 32)
        arrow(c)
        for i in range(8, 24, 2):
            c.set(i, 12, black)
            c.set(i, 22, black)
        for j in range(12, 23, 2):
            c.set(8, j, black)
            c.set(23, j, black)
        c.fill(18, 20, 11, 11, white)
        c.frame(18, 20, 11, 11, black)
        if mark == "T":
            c.fill(20, 22, 7, 1, black)
            c.fill(23, 22, 1, 7, black)
        elif mark == "V":
            for k in range(4):
                c.set(20 + k, 22 + k, black)
                c.set(26 - k, 22 + k, black)
            c.set(23, 26, black)
        c.save(name + ".png")
    c = Canvas(32, 32)
    arrow(c)
    for j in range(32):
        for i in range(32):
            d = (i - 22) ** 2 + (j - 22) ** 2
            if 16 <= d <= 36 or (abs((i - 22) - (j - 22)) <= 0 and d <= 36):
                c.set(i, j, black)
    c.save("188.png")


# The command pictures: one 16 x 16 drawing per command, in a 20 x 20 cell.
BLUE, GREEN, RED, ORANGE = (40, 90, 170), (30, 140, 60), (200, 50, 40), (225, 140, 20)
GREY, DARK, PURPLE, YELLOW, WHITE = (110, 110, 110), (50, 50, 60), (120, 60, 150), (245, 200, 40), (255, 255, 255)
PAPER, FOLDER = (250, 250, 250), (235, 180, 60)


def page(x=4, y=2, w=11, h=15, edge=GREY):
    """A sheet with a folded corner."""
    body = [[(x, y), (x + w - 4, y), (x + w, y + 4), (x + w, y + h), (x, y + h)]]
    return [(body, PAPER), (va.polyline([(x, y), (x + w - 4, y), (x + w, y + 4), (x + w, y + h), (x, y + h),
                                         (x, y)], 1.1), edge), (va.polyline([(x + w - 4, y), (x + w - 4, y + 4),
                                                                             (x + w, y + 4)], 1), edge)]


def arrow(x0, y0, x1, y1, color, width=2.0, head=4.0):
    """A stroke with a filled head at its end."""
    d = math.hypot(x1 - x0, y1 - y0) or 1
    ux, uy = (x1 - x0) / d, (y1 - y0) / d
    bx, by = x1 - ux * head, y1 - uy * head
    tip = [(x1 + ux, y1 + uy), (bx - uy * head * 0.8, by + ux * head * 0.8), (bx + uy * head * 0.8, by - ux * head * 0.8)]
    return [([va.line(x0, y0, bx, by, width), tip], color)]


def curved(cx, cy, r, start, end, color, width=2.2):
    """An arc with a head at its end, as undo and redo show it."""
    t = math.radians(end)
    ex, ey = cx + r * math.cos(t), cy + r * math.sin(t)
    sign = 1 if end > start else -1
    tx, ty = -math.sin(t) * sign, math.cos(t) * sign
    nx, ny = math.cos(t), math.sin(t)
    head = [(ex + tx * 4.5, ey + ty * 4.5), (ex + nx * 3.6, ey + ny * 3.6), (ex - nx * 3.6, ey - ny * 3.6)]
    return [([va.arc(cx, cy, r, start, end, width), head], color)]


def stack(order, mark):
    """Four layered squares, one of them blue, and an arrow for the restacking."""
    out = []
    for i, y in enumerate((9, 6, 3)):
        fill = BLUE if i == order else (200, 205, 215)
        out += [([va.rect(3 + i * 2, y, 9, 8)], fill), (va.polyline(va.rect(3 + i * 2, y, 9, 8) + [(3 + i * 2, y)], 1), DARK)]
    return out + arrow(16, 14 if mark < 0 else 4, 16, 4 if mark < 0 else 15, GREEN, 1.6, 3.5)


def bars(vertical, where):
    """Three bars aligned at an edge or centre, with the alignment line."""
    out = []
    for i, length in enumerate((12, 8, 10)):
        start = {"start": 4, "centre": 10 - length / 2, "end": 16 - length}[where]
        r = va.rect(start, 3 + i * 5, length, 3) if not vertical else va.rect(3 + i * 5, start, 3, length)
        out.append(([r], BLUE))
    at = {"start": 3, "centre": 10, "end": 17}[where]
    out.append(([va.line(at, 1, at, 19, 1.2) if not vertical else va.line(1, at, 19, at, 1.2)], RED))
    return out


def spread(vertical, equal):
    out = []
    sizes = (3, 3, 3) if equal else (2, 5, 3)
    pos = (3, 9, 15) if equal else (2, 7, 14)
    for p, s in zip(pos, sizes):
        out.append(([va.rect(p, 5, s, 10) if not vertical else va.rect(5, p, 10, s)], BLUE))
    if equal:
        for g in (7.5, 13.5):
            out.append(([va.line(g, 2, g, 18, 1) if not vertical else va.line(2, g, 18, g, 1)], RED))
    else:
        out.append(([va.line(1, 17, 19, 17, 1.2) if not vertical else va.line(17, 1, 17, 19, 1.2)], RED))
    return out


def magnifier(x=8, y=8, r=5):
    return [(va.ring(x, y, r, 2.2), DARK), ([va.circle(x, y, r - 1.1)], (200, 225, 250)),
            ([va.line(x + r * 0.7, y + r * 0.7, x + r + 5, y + r + 5, 3)], DARK)]


def folder(x=2, y=5):
    return [([[(x, y), (x + 6, y), (x + 8, y + 2), (x + 15, y + 2), (x + 15, y + 12), (x, y + 12)]], FOLDER),
            (va.polyline([(x, y), (x + 6, y), (x + 8, y + 2), (x + 15, y + 2), (x + 15, y + 12), (x, y + 12), (x, y)],
                         1), (160, 110, 20))]


def letter(text, color, size=12, x=None, y=15, bold=True):
    font = BOLD if bold else REGULAR
    w = font.width(text, size)
    return [(font.paths(text, (20 - w) / 2 if x is None else x, y, size), color)]


def dot(x, y, r, color):
    return [([va.circle(x, y, r)], color)]


def play(color=GREEN, x=6):
    return [([[(x, 4), (x + 10, 10), (x, 16)]], color)]


def clipboard(mark=None):
    out = [([va.rounded(4, 3, 12, 15, 1.5)], (180, 130, 70)), ([va.rect(6, 6, 8, 10)], PAPER),
           ([va.rounded(7, 2, 6, 3, 1)], GREY)]
    if mark:
        out += letter(mark, BLUE, 8, y=15)
    return out


def step(kind):
    """The statement lines of the debugger's step commands and their arrow."""
    out = [([va.rect(11, y, 7, 2)], GREY) for y in (4, 9, 14)]
    if kind == "over":
        out += [([va.arc(8, 9, 5, 200, 340, 2)], BLUE)] + arrow(12, 8, 12.5, 12, BLUE, 2, 3.5)
    elif kind == "into":
        out += arrow(3, 5, 9, 10, BLUE, 2, 4)
    elif kind == "out":
        out += arrow(9, 10, 3, 4, BLUE, 2, 4)
    else:
        out += arrow(4, 2, 4, 18, BLUE, 2, 4)
    return out


def picture(cmd):
    """The drawing of a command as (paths, colour) pairs."""
    table = {
        32772: lambda: page() + [([va.circle(15, 5, 3.2)], YELLOW)],
        57600: lambda: page() + [([va.circle(15, 5, 3.2)], YELLOW)],
        32773: lambda: folder() + arrow(10, 15, 15, 3, GREEN, 2, 3.5),
        57601: lambda: folder() + arrow(10, 15, 15, 3, GREEN, 2, 3.5),
        33400: lambda: [([va.rounded(3, 3, 14, 14, 1.5)], BLUE), ([va.rect(6, 3, 8, 5)], PAPER),
                        ([va.rect(6, 11, 8, 6)], (220, 225, 235)), ([va.rect(11, 4, 2, 3)], BLUE)],
        57603: lambda: picture(33400),
        57635: lambda: [(va.ring(6, 14, 2.5, 1.6), RED), (va.ring(14, 14, 2.5, 1.6), RED),
                        ([va.line(7, 12, 13, 2, 1.6), va.line(13, 12, 7, 2, 1.6)], DARK)],
        57634: lambda: page(3, 2, 9, 12, BLUE) + page(8, 6, 9, 12, BLUE) + [([va.rect(10, 11, 5, 1.2), va.rect(10, 14, 5, 1.2)], BLUE)],
        57637: lambda: clipboard(),
        32798: lambda: [([va.line(5, 5, 15, 15, 3), va.line(15, 5, 5, 15, 3)], RED)],
        57643: lambda: curved(10, 11, 5.5, 20, -200, BLUE),
        57644: lambda: curved(10, 11, 5.5, 160, 380, BLUE),
        32879: lambda: clipboard("D"),
        32880: lambda: clipboard("V"),
        32878: lambda: clipboard("I"),
        32887: lambda: [([va.rect(3, 3, 10, 8)], (200, 205, 215)), ([va.rect(7, 8, 10, 8)], PURPLE),
                        (va.polyline(va.rect(3, 3, 10, 8) + [(3, 3)], 1), DARK)],
        32809: lambda: curved(10, 10, 6, 300, 20, GREEN) + [([va.rect(8, 8, 4, 4)], DARK)],
        32810: lambda: stack(1, -1), 32811: lambda: stack(1, 1), 32812: lambda: stack(2, -1),
        32813: lambda: stack(0, 1),
        33235: lambda: bars(False, "start"), 33237: lambda: bars(False, "centre"), 33236: lambda: bars(False, "end"),
        33238: lambda: bars(True, "start"), 33240: lambda: bars(True, "centre"), 33239: lambda: bars(True, "end"),
        33244: lambda: spread(False, False), 33243: lambda: spread(True, False), 33242: lambda: spread(False, True),
        33241: lambda: spread(True, True),
        45009: lambda: [([va.rect(9, y, 9, 1.6)], GREY) for y in (4, 8, 12, 16)] + arrow(2, 10, 8, 10, BLUE, 2, 3.5),
        45049: lambda: [([va.rect(9, y, 9, 1.6)], GREY) for y in (4, 8, 12, 16)] + arrow(8, 10, 2, 10, BLUE, 2, 3.5),
        32801: lambda: folder(1, 4) + magnifier(12, 11, 4),
        258: lambda: magnifier(),
        259: lambda: magnifier(7, 7, 4) + letter("ab", RED, 8, x=9, y=18),
        32842: lambda: [([va.rounded(3, 4, 14, 12, 2)], (200, 150, 40)), ([va.rect(6, 7, 8, 2)], WHITE)],
        32845: lambda: [([va.rounded(3, 4, 14, 12, 2)], (70, 110, 180)), ([va.rect(6, 7, 8, 2)], WHITE)],
        33194: lambda: [([va.rounded(2, 2, 9, 8, 1.5)], (30, 150, 200))] + arrow(7, 10, 14, 16, DARK, 1.6, 3.5),
        32846: lambda: [([va.rounded(6, 2, 9, 7, 1.5)], (40, 90, 200)), ([va.rounded(6, 12, 9, 7, 1.5)], (150, 180, 230))]
        + arrow(10.5, 12, 10.5, 9, DARK, 1.6, 3),
        32848: lambda: [([va.rounded(2, 11, 7, 6, 1.5)], (150, 180, 230)), ([va.rounded(11, 3, 7, 6, 1.5)], (40, 90, 200))]
        + arrow(7, 11, 12, 8, DARK, 1.5, 3),
        32847: lambda: [([va.rounded(2, 13, 6, 5, 1.5)], (150, 180, 230)), ([va.rounded(7, 8, 6, 5, 1.5)], (110, 150, 220)),
                        ([va.rounded(12, 2, 6, 5, 1.5)], (40, 90, 200))],
        32850: lambda: [([va.rect(2, 7, 16, 7)], (255, 240, 170))] + letter("abc", DARK, 8, y=13),
        32839: lambda: arrow(16, 10, 3, 10, BLUE, 2.6, 5.5),
        32838: lambda: arrow(4, 10, 17, 10, BLUE, 2.6, 5.5),
        33207: lambda: [([va.rect(2, y, 10, 2)], GREY) for y in (3, 8, 13)] + arrow(16, 3, 16, 17, RED, 2, 4),
        33208: lambda: [([va.rect(2, y, 10, 2)], GREY) for y in (3, 8, 13)] + arrow(16, 17, 16, 3, RED, 2, 4),
        57671: lambda: dot(10, 10, 8, BLUE) + letter("?", WHITE, 13, y=15),
        32860: lambda: [(va.polyline(va.rect(3, 4, 14, 12) + [(3, 4)], 1.4), DARK),
                        (va.polyline(va.rect(6, 7, 8, 6) + [(6, 7)], 1.2), BLUE)],
        32854: lambda: magnifier() + [([va.rect(5, 7.2, 6, 1.6), va.rect(7.2, 5, 1.6, 6)], DARK)],
        32856: lambda: magnifier() + [([va.rect(5, 7.2, 6, 1.6)], DARK)],
        32857: lambda: magnifier(9, 8, 6) + letter("1", DARK, 8, x=6.5, y=11),
        32858: lambda: [([va.line(4, 2, 4, 17, 1.4), va.line(3, 16, 18, 16, 1.4)], DARK)]
        + arrow(15, 5, 6, 14, BLUE, 2, 4),
        32862: lambda: [([va.arc(10, 9, 5, 180, 360, 4)], RED), ([va.rect(3, 9, 4, 5), va.rect(13, 9, 4, 5)], RED),
                        ([va.rect(3, 13, 4, 3), va.rect(13, 13, 4, 3)], (200, 200, 210))],
        33233: lambda: letter("\u00b6", BLUE, 15, y=16),
        33300: lambda: gear(10, 10, ORANGE),
        33303: lambda: gear(8, 8, ORANGE, 5) + gear(14, 14, (190, 110, 10), 4),
        32886: lambda: curved(10, 10, 6, -60, 230, GREEN) + [([va.rounded(7, 7, 6, 6, 1)], (40, 90, 200))],
        32881: lambda: play(),
        33230: lambda: [([va.rounded(2, 3, 16, 13, 1.5)], (200, 210, 225)), ([va.rect(2, 3, 16, 3)], BLUE)]
        + [([[(8, 8), (14, 11.5), (8, 15)]], GREEN)],
        33214: lambda: play(GREEN, 3) + dot(14, 6, 2.2, RED) + dot(16, 11, 2.2, YELLOW) + dot(13, 15, 2.2, BLUE),
        33216: lambda: [([va.rect(3 + 5 * (i % 3), 3 + 5 * (i // 3), 4, 4)], c) for i, c in
                        enumerate([RED, ORANGE, YELLOW, GREEN, (30, 150, 200), BLUE, PURPLE, GREY, DARK])],
        33305: lambda: [([va.rounded(4, 2, 12, 16, 1.5)], (40, 90, 170)), ([va.rect(6, 2, 1.5, 16)], (20, 50, 110)),
                        ([va.rect(9, 6, 5, 1.5), va.rect(9, 9, 5, 1.5)], WHITE)],
        33153: lambda: [([va.rect(5, 4, 3.5, 12), va.rect(11.5, 4, 3.5, 12)], BLUE)],
        33152: lambda: play(),
        33154: lambda: [([va.rect(5, 5, 10, 10)], RED)],
        33150: lambda: step("over"), 33148: lambda: step("into"), 33149: lambda: step("out"),
        33161: lambda: step("through"),
        33160: lambda: dot(10, 10, 5.5, (210, 30, 30)),
        33158: lambda: dot(8, 8, 5, (210, 30, 30)) + [([va.line(11, 11, 17, 17, 2.4), va.line(17, 11, 11, 17, 2.4)], DARK)],
        33175: lambda: [([[(3, 7), (10, 7), (10, 3), (17, 10), (10, 17), (10, 13), (3, 13)]], YELLOW),
                        (va.polyline([(3, 7), (10, 7), (10, 3), (17, 10), (10, 17), (10, 13), (3, 13), (3, 7)], 1),
                         (150, 110, 0))],
        33229: lambda: [(va.polyline(va.rect(3, 4, 14, 12) + [(3, 4)], 1.2), GREY), ([va.rect(6, 7, 6, 5)], (250, 80, 200))],
        33163: lambda: [([va.rect(5, 6, 10, 12)], GREY), ([va.rect(3, 4, 14, 2), va.rect(8, 2, 4, 2)], DARK),
                        ([va.rect(7, 8, 1.4, 8), va.rect(9.3, 8, 1.4, 8), va.rect(11.6, 8, 1.4, 8)], WHITE)],
        32771: lambda: page() + letter("P", BLUE, 8, y=15),
        32774: lambda: folder() + letter("P", WHITE, 8, y=16),
        32775: lambda: folder() + [([va.line(11, 9, 17, 15, 2), va.line(17, 9, 11, 15, 2)], RED)],
        57664: lambda: dot(10, 10, 8, BLUE) + letter("i", WHITE, 13, y=15),
    }
    make = table.get(cmd)
    return make() if make else []


def gear(cx, cy, color, r=6):
    teeth = []
    for k in range(8):
        t = math.radians(k * 45)
        teeth.append(va.line(cx + math.cos(t) * (r - 1), cy + math.sin(t) * (r - 1),
                             cx + math.cos(t) * (r + 2), cy + math.sin(t) * (r + 2), 2.6))
    return [(teeth + [va.circle(cx, cy, r)], color), ([va.circle(cx, cy, r * 0.38)], WHITE)]


STRIPS = {1090: "Project", 1091: "Edit", 1092: "Arrange", 1093: "Search", 1094: "Navigate", 1095: "Debug",
          1096: "Help", 1097: "Menu", 1098: "Extras", 1099: "Build"}


def toolbar_ids():
    """The command ids of each toolbar, as the studio's tables list them."""
    import re
    path = os.path.join("studio", "controls", "core", "ToolBarTables.cpp")
    text = re.sub(r"\\\n", "", open(path).read())
    bars = {}
    for name, ids in re.findall(r"^TOOLBAR\((\w+), ([\d, \n]+)\);", text, re.M):
        bars[name] = [int(v) for v in ids.replace("\n", " ").split(",")]
    return bars


def command_strips():
    """1090..1099: strips of 20 x 20 command cells, one per toolbar position
    (separators too, left empty); each cell the command's own picture.
    1100: the 16 x 17 gripper, a column of dots; 1101: the 5 x 17 separator."""
    bars = toolbar_ids()
    for png, name in STRIPS.items():
        ids = bars[name]
        c = Canvas(20 * len(ids), 20)
        for i, cmd in enumerate(ids):
            for paths, color in picture(cmd):
                va.paint(c, va.fill(20, 20, paths), color, 20 * i, 0)
        c.save("%d.png" % png)
    dot = (0, 0, 0, 255)
    g = Canvas(16, 17)
    for j in range(1, 17, 3):
        g.fill(6, j, 2, 2, dot)
    g.save("1100.png")
    s = Canvas(5, 17)
    for j in range(0, 17, 2):
        s.set(2, j, dot)
    s.save("1101.png")


def disc(c, cx, cy, r, ink):
    for j in range(c.h):
        for i in range(c.w):
            if (i + 0.5 - cx) ** 2 + (j + 0.5 - cy) ** 2 <= r * r:
                c.set(i, j, ink)


def editor_gutter():
    """254: 4 cells of 14 x 14: bookmark, breakpoint, current statement,
    current statement of another kind (an arrow with a solid middle)."""
    c = Canvas(56, 14)
    blue, red = (40, 90, 200, 255), (200, 30, 30, 255)
    c.fill(3, 2, 8, 10, blue)
    for k in range(3):
        c.fill(5 + k, 11 - k, 4 - 2 * k, 1, (0, 0, 0, 0))
    disc(c, 14 + 7, 7, 5.5, red)
    for col, ink in ((2, (240, 190, 0, 255)), (3, (40, 170, 60, 255))):
        x = col * 14
        c.fill(x + 2, 5, 5, 4, ink)
        for k in range(6):
            c.fill(x + 7 + k, 1 + k, 1, 12 - 2 * k, ink)
    c.save("254.png", PANELS)


def search_bar():
    """243: 9 x 2 cells of 11 x 11 of small glyphs; cell 1 of the top row the
    close cross, cell 2 the pressed one. 1080..1085: the bar's 20 x 20 buttons:
    whole word, match case, find next, find previous, replace, replace all."""
    c = Canvas(99, 22)
    for col, mark in ((0, (160, 160, 160, 255)), (1, (96, 96, 96, 255)), (2, (0, 0, 0, 255))):
        x = col * 11
        if col == 2:
            c.fill(x, 0, 11, 11, (200, 200, 200, 255))
        for i in range(7):
            c.set(x + 2 + i, 2 + i, mark)
            c.set(x + 8 - i, 2 + i, mark)
            c.set(x + 3 + i, 2 + i, mark)
            c.set(x + 7 - i, 2 + i, mark)
    c.save("243.png", PANELS)
    ink = (50, 60, 80, 255)
    # whole word: a bar under a framed word
    w = Canvas(20, 20)
    w.frame(3, 5, 14, 9, ink)
    w.fill(5, 8, 10, 3, ink)
    w.fill(2, 16, 16, 1, ink)
    w.save("1080.png", PANELS)
    # match case: a big and a small block letter
    m = Canvas(20, 20)
    m.frame(2, 4, 8, 12, ink)
    m.fill(2, 9, 8, 1, ink)
    m.frame(12, 9, 6, 7, ink)
    m.save("1081.png", PANELS)
    # find next and previous: arrows right and left
    for name, right in (("1082.png", True), ("1083.png", False)):
        a = Canvas(20, 20)
        for k in range(6):
            x = 12 + k if right else 7 - k
            a.fill(x, 4 + k, 1, 12 - 2 * k, ink)
        a.fill(3 if right else 8, 8, 9, 4, ink)
        a.save(name, PANELS)
    # replace: one block into another; replace all: two of them
    for name, count in (("1084.png", 1), ("1085.png", 2)):
        r = Canvas(20, 20)
        for n in range(count):
            y = 3 + n * 8
            r.frame(2, y, 6, 6, ink)
            r.fill(12, y, 6, 6, ink)
            r.fill(8, y + 2, 4, 2, ink)
        r.save(name, PANELS)


def toons():
    """Member-kind icons (32 x 32), the variant mark and the brick frames."""
    kinds = {
        "IconNone": (160, 160, 160), "IconUnit": (70, 110, 180), "IconProject": (200, 150, 40),
        "IconLanguage": (60, 160, 160), "IconStyle": (180, 90, 170), "IconProfile": (110, 110, 60),
        "IconMacro": (150, 80, 40), "IconConstant": (40, 140, 70), "IconEnum": (200, 120, 30),
        "IconSet": (170, 60, 60), "IconEnumItem": (230, 170, 80), "IconSetItem": (220, 120, 120),
        "IconInline": (90, 60, 160), "IconClass": (40, 90, 200), "IconObject": (30, 150, 200),
        "IconVariable": (90, 170, 60), "IconProperty": (120, 120, 200), "IconArray": (60, 130, 100),
        "IconMethod": (150, 40, 150), "IconOnGet": (100, 60, 200), "IconOnSet": (200, 60, 100),
        "IconSlot": (210, 90, 40), "IconArg": (130, 130, 130), "IconThisClass": (20, 60, 140),
        "IconNoteGroup": (240, 200, 60), "IconNoteLegend": (240, 220, 120), "IconNoteArrow": (90, 90, 90),
    }
    for n, (name, c) in enumerate(sorted(kinds.items())):
        t = Canvas(32, 32)
        t.fill(4, 4, 24, 24, c + (255,))
        t.frame(3, 3, 26, 26, (40, 40, 40, 255))
        # a bar per kind so that no two icons look alike
        t.fill(8, 8 + (n % 5) * 3, 16, 2, (255, 255, 255, 255))
        t.save(name + ".png", PANELS)
    v = Canvas(32, 32)
    for j in range(12):
        v.fill(31 - j, 20 + j, j + 1, 1, (230, 40, 40, 255))
    v.save("IconVariant.png", PANELS)
    shades = {"Description": (225, 232, 245), "Storage": (228, 245, 228), "Function": (245, 235, 220)}
    for style, c in shades.items():
        for part, w in (("LB", 17), ("CB", 66), ("RB", 17)):
            f = Canvas(w, 80)
            for row, shade in ((0, c), (40, tuple(max(0, v - 40) for v in c))):
                f.fill(0, row + 1, w, 38, shade + (255,))
                f.fill(0, row, w, 1, (90, 90, 110, 255))
                f.fill(0, row + 39, w, 1, (90, 90, 110, 255))
                if part == "LB":
                    f.fill(0, row, 1, 40, (90, 90, 110, 255))
                if part == "RB":
                    f.fill(w - 1, row, 1, 40, (90, 90, 110, 255))
            f.save(style + part + ".png", PANELS)


SPLASH = os.path.join("studio", "splash", "pictures")
WELCOME = os.path.join("studio", "welcome", "pictures")


def gradient(c, x, y, w, h, top, bottom, mask=None):
    """A vertical gradient from top to bottom colour over the area, through the mask's coverage when given."""
    for j in range(h):
        t = j / max(1, h - 1)
        col = tuple(int(top[k] + (bottom[k] - top[k]) * t) for k in range(3))
        for i in range(w):
            a = 1.0 if mask is None else mask.cov[j][i]
            if a > 0.001:
                c.set(x + i, y + j, col + (int(255 * min(1.0, a)),))


def device(c, x, y, scale):
    """The product's mark: a device with a screen of views and a pointer."""
    s = scale
    va.draw(c, [va.rounded(x, y, 150 * s, 190 * s, 18 * s)], (28, 34, 48, 255))
    va.draw(c, [va.rounded(x + 4 * s, y + 4 * s, 142 * s, 182 * s, 15 * s)], (62, 72, 96, 255))
    va.draw(c, [va.rect(x + 14 * s, y + 18 * s, 122 * s, 130 * s)], (235, 242, 250, 255))
    va.draw(c, [va.rect(x + 14 * s, y + 18 * s, 122 * s, 22 * s)], (48, 112, 192, 255))
    va.draw(c, [va.rounded(x + 24 * s, y + 52 * s, 56 * s, 40 * s, 5 * s)], (230, 150, 40, 255))
    va.draw(c, [va.rounded(x + 88 * s, y + 52 * s, 38 * s, 40 * s, 5 * s)], (60, 170, 110, 255))
    va.draw(c, [va.rounded(x + 24 * s, y + 100 * s, 102 * s, 14 * s, 4 * s)], (48, 112, 192, 255))
    va.draw(c, [va.rounded(x + 24 * s, y + 122 * s, 70 * s, 14 * s, 4 * s)], (170, 190, 215, 255))
    va.draw(c, [va.circle(x + 75 * s, y + 168 * s, 9 * s)], (28, 34, 48, 255))
    va.draw(c, [[(x + 104 * s, y + 86 * s), (x + 104 * s, y + 124 * s), (x + 113 * s, y + 115 * s),
                 (x + 120 * s, y + 130 * s), (x + 126 * s, y + 127 * s), (x + 119 * s, y + 112 * s),
                 (x + 131 * s, y + 112 * s)]], (20, 20, 24, 255))


def paint_inside(c, mask, clip, color):
    for y in range(mask.h):
        for x in range(mask.w):
            mask.cov[y][x] = min(mask.cov[y][x], clip.cov[y][x])
    va.paint(c, mask, color)


def splash():
    """The product picture of the splash and about windows, 850 x 496, with a
    soft transparent edge."""
    w, h = 850, 496
    c = Canvas(w, h)
    card = va.fill(w, h, [va.rounded(8, 8, w - 16, h - 16, 22)])
    gradient(c, 0, 0, w, h, (22, 40, 74), (12, 20, 40), card)
    # a light band and a few soft circles behind the lettering
    for cx, cy, r, a in ((760, 60, 190, 10), (640, 470, 150, 8)):
        paint_inside(c, va.fill(w, h, [va.circle(cx, cy, r)]), card, (255, 255, 255, a))
    va.draw(c, [va.rect(8, 360, w - 16, 3)], (48, 112, 192, 255))
    device(c, 70, 92, 1.1)
    va.draw(c, BOLD.paths("Korvane", 300, 190, 84), (255, 255, 255, 255))
    va.draw(c, REGULAR.paths("Studio Free", 304, 240, 34), (170, 200, 240, 255))
    va.draw(c, REGULAR.paths("Version 10.00", 306, 300, 22), (230, 236, 245, 255))
    va.draw(c, LIGHT.paths("GUI development for embedded devices in Tulan", 306, 330, 18), (170, 185, 210, 255))
    va.draw(c, REGULAR.paths("Copyright \u00a9 2026 Ombrel Systems. All rights reserved.", 40, 420, 15),
            (170, 185, 210, 255))
    os.makedirs(SPLASH, exist_ok=True)
    c.save("splash.png", SPLASH)


def welcome():
    """The welcome screen: header 34003, the four tiles 34004..34007 (three
    state columns of 238 x 176, the picture in the upper part, the text drawn
    by the dialog below it), close 34001 and the command buttons 34002,
    34008, 34009, 34010 (three columns each)."""
    h = Canvas(750, 80)
    gradient(h, 0, 0, 750, 80, (28, 52, 94), (16, 28, 52))
    va.draw(h, [va.rect(0, 77, 750, 3)], (48, 112, 192, 255))
    device(h, 20, 10, 0.32)
    va.draw(h, BOLD.paths("Korvane", 80, 47, 30), (255, 255, 255, 255))
    va.draw(h, REGULAR.paths("Studio Free 10.00", 80 + BOLD.width("Korvane", 30) + 10, 47, 18), (170, 200, 240, 255))
    va.draw(h, LIGHT.paths("Welcome", 80, 68, 14), (190, 205, 230, 255))
    h.save("34003.png", WELCOME)
    tiles = {34004: ("new", (48, 112, 192)), 34005: ("video", (200, 70, 50)), 34006: ("book", (40, 140, 80)),
             34007: ("talk", (190, 130, 20))}
    for png, (kind, color) in tiles.items():
        t = Canvas(714, 176)
        for col, shade in enumerate((0, -14, -28)):
            x0 = 238 * col
            face = tuple(max(0, v + shade) for v in (244, 244, 244))
            t.fill(x0, 0, 238, 176, face + (255,))
            top = tuple(max(0, min(255, v + shade)) for v in color)
            bottom = tuple(max(0, v - 40) for v in top)
            gradient(t, x0, 0, 238, 96, top, bottom)
            tile_picture(t, x0 + 119, 48, kind)
        t.save("%d.png" % png, WELCOME)
    buttons = {34002: "new", 34008: "example", 34009: "open", 34010: "recent"}
    for png, kind in buttons.items():
        b = Canvas(72, 23)
        for col in range(3):
            for paths, color in button_picture(kind):
                va.paint(b, va.fill(20, 20, paths), color, 24 * col + 2, 2 if col < 2 else 3)
        b.save("%d.png" % png, WELCOME)
    # The close button sits on the button face: a dark cross, darker when hot.
    x = Canvas(57, 19)
    for col, ink in enumerate(((96, 96, 96), (40, 40, 40), (0, 0, 0))):
        va.draw(x, [va.line(19 * col + 5, 5, 19 * col + 14, 14, 2), va.line(19 * col + 14, 5, 19 * col + 5, 14, 2)],
                ink + (255,))
    x.save("34001.png", WELCOME)
    # The blank project's picture in the new project dialog: a device with an empty screen.
    i = Canvas(48, 48)
    va.draw(i, [va.rounded(8, 2, 32, 44, 5)], (28, 34, 48, 255))
    va.draw(i, [va.rect(11, 6, 26, 32)], (245, 248, 252, 255))
    va.draw(i, [va.rect(11, 6, 26, 5)], (48, 112, 192, 255))
    va.draw(i, [va.circle(24, 42, 2)], (120, 130, 150, 255))
    va.draw(i, [va.rect(23, 17, 2, 12), va.rect(18, 22, 12, 2)], (30, 140, 60, 255))
    i.save("icon.png", os.path.join("studio", "projectdlg", "ProjectTemplates", "01.Blank project"))


def button_picture(kind):
    if kind == "new":
        return page() + [([va.rect(13, 11, 6, 2), va.rect(15, 9, 2, 6)], GREEN)]
    if kind == "open":
        return folder() + arrow(10, 15, 15, 3, GREEN, 2, 3.5)
    if kind == "example":
        return [([va.circle(10, 8, 6)], YELLOW), ([va.rect(7.5, 13, 5, 4)], GREY),
                (va.ring(10, 8, 6, 1.2), (160, 120, 0))]
    return page() + [(va.ring(13, 13, 4, 1.4), BLUE), ([va.line(13, 13, 13, 10.5, 1.2), va.line(13, 13, 15, 13, 1.2)],
                                                        BLUE)]


def tile_picture(c, cx, cy, kind):
    """A white pictogram of the tile's subject, centred at (cx, cy)."""
    ink = (255, 255, 255, 255)
    if kind == "new":
        pts = []
        for k in range(10):
            r = 34 if k % 2 == 0 else 15
            t = math.radians(-90 + 36 * k)
            pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
        va.draw(c, [pts], ink)
    elif kind == "video":
        va.draw(c, [va.rounded(cx - 46, cy - 30, 92, 60, 8)], ink)
        va.draw(c, [[(cx - 12, cy - 17), (cx + 18, cy), (cx - 12, cy + 17)]], (200, 70, 50, 255))
    elif kind == "book":
        va.draw(c, [[(cx - 44, cy - 28), (cx - 4, cy - 22), (cx - 4, cy + 30), (cx - 44, cy + 24)],
                    [(cx + 44, cy - 28), (cx + 4, cy - 22), (cx + 4, cy + 30), (cx + 44, cy + 24)]], ink)
        for k in range(3):
            va.draw(c, [va.line(cx - 36, cy - 12 + 12 * k, cx - 12, cy - 8 + 12 * k, 2.5),
                        va.line(cx + 12, cy - 8 + 12 * k, cx + 36, cy - 12 + 12 * k, 2.5)], (40, 140, 80, 255))
    else:
        va.draw(c, [va.rounded(cx - 48, cy - 32, 62, 40, 10), [(cx - 36, cy + 6), (cx - 40, cy + 20), (cx - 22, cy + 6)]],
                ink)
        va.draw(c, [va.rounded(cx - 6, cy - 12, 56, 38, 10), [(cx + 36, cy + 24), (cx + 42, cy + 36), (cx + 24, cy + 24)]],
                (255, 235, 190, 255))
        va.draw(c, BOLD.paths("?", cx + 14, cy + 16, 26), (190, 130, 20, 255))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(PANELS, exist_ok=True)
    editor_gutter()
    search_bar()
    check_marks()
    spin_arrows()
    check_list_marks()
    combo_arrow()
    search_clear()
    color_wheel()
    strip_frames()
    tab_arrows()
    tab_close()
    caption_arrows()
    expand_glyphs()
    value_buttons()
    drag_cursors()
    command_strips()
    toons()
    splash()
    welcome()
