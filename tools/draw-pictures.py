#!/usr/bin/env python3
"""Draws the studio's control pictures as RGBA PNG files.

Run from the repository root; writes studio/controls/pictures/<id>.png and
the panels' pictures into studio/panels/pictures/<id>.png.
Only the standard library: a pixel canvas and a minimal PNG encoder.
"""
import os
import struct
import zlib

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


def command_strips():
    """1090..1099: strips of 20 x 20 command cells, one per toolbar position
    (separators too); each cell a framed glyph of its own shape and colour.
    1100: the 16 x 17 gripper, a column of dots; 1101: the 5 x 17 separator."""
    counts = {1090: 3, 1091: 14, 1092: 20, 1093: 4, 1094: 13, 1096: 2, 1098: 10, 1099: 13, 1095: 15, 1097: 7}
    palette = [(40, 90, 170, 255), (30, 130, 60, 255), (170, 60, 40, 255), (120, 60, 150, 255), (190, 140, 20, 255)]
    for png, n in counts.items():
        c = Canvas(20 * n, 20)
        for i in range(n):
            x = 20 * i
            ink = palette[(png + i) % len(palette)]
            c.frame(x + 2, 2, 16, 16, ink)
            shape = (png * 7 + i * 3) % 4
            for k in range(10):
                if shape == 0:
                    c.set(x + 5 + k, 5 + k, ink)
                elif shape == 3:
                    c.set(x + 14 - k, 5 + k, ink)
                elif k % 3 == 0:
                    # rows (shape 1) or columns (shape 2)
                    c.fill(x + 5, 5 + k, 10, 1, ink) if shape == 1 else c.fill(x + 5 + k, 5, 1, 10, ink)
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
