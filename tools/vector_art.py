"""Anti-aliased vector drawing for draw-pictures.py: polygons filled with the
non-zero rule, strokes, round shapes and text from a TrueType file's glyph
outlines. Only the standard library; slow but exact enough for pictures of a
few hundred pixels.
"""
import math
import struct

SUB = 5  # sub-scanlines per pixel row


class Mask:
    """Coverage 0..1 per pixel of a w x h area."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.cov = [[0.0] * w for _ in range(h)]


def fill(w, h, paths):
    """The coverage of the closed polylines (lists of (x, y) in pixels)."""
    mask = Mask(w, h)
    rows = [[] for _ in range(h)]
    for path in paths:
        n = len(path)
        for i in range(n):
            x0, y0 = path[i]
            x1, y1 = path[(i + 1) % n]
            if y0 == y1:
                continue
            d = 1 if y1 > y0 else -1
            if y0 > y1:
                x0, y0, x1, y1 = x1, y1, x0, y0
            edge = (x0, y0, x1, y1, d)
            for r in range(max(0, int(math.floor(y0))), min(h, int(math.ceil(y1)))):
                rows[r].append(edge)
    for r in range(h):
        edges = rows[r]
        if not edges:
            continue
        line = mask.cov[r]
        for s in range(SUB):
            sy = r + (s + 0.5) / SUB
            xs = []
            for x0, y0, x1, y1, d in edges:
                if y0 <= sy < y1:
                    xs.append((x0 + (sy - y0) * (x1 - x0) / (y1 - y0), d))
            if not xs:
                continue
            xs.sort()
            wind = 0
            for k in range(len(xs) - 1):
                wind += xs[k][1]
                if wind == 0:
                    continue
                a, b = max(0.0, xs[k][0]), min(float(w), xs[k + 1][0])
                if b <= a:
                    continue
                ia, ib = int(a), int(b)
                if ia == ib:
                    line[ia] += (b - a) / SUB
                    continue
                line[ia] += (ia + 1 - a) / SUB
                for i in range(ia + 1, min(ib, w)):
                    line[i] += 1.0 / SUB
                if ib < w:
                    line[ib] += (b - ib) / SUB
    return mask


def paint(canvas, mask, color, ox=0, oy=0):
    """Source-over of color (r, g, b[, a]) through the mask onto the canvas at (ox, oy)."""
    r, g, b = color[:3]
    alpha = (color[3] if len(color) > 3 else 255) / 255.0
    for y in range(mask.h):
        cy = y + oy
        if not 0 <= cy < canvas.h:
            continue
        line, row = mask.cov[y], canvas.px[cy]
        for x in range(mask.w):
            c = line[x]
            if c <= 0.001:
                continue
            cx = x + ox
            if not 0 <= cx < canvas.w:
                continue
            a = min(1.0, c) * alpha
            dr, dg, db, da = row[cx]
            da /= 255.0
            out = a + da * (1 - a)
            if out <= 0:
                continue
            mix = lambda s, t: int(round((s * a + t * da * (1 - a)) / out))
            row[cx] = (mix(r, dr), mix(g, dg), mix(b, db), int(round(out * 255)))


def draw(canvas, paths, color):
    paint(canvas, fill(canvas.w, canvas.h, paths), color)


# Shapes as closed polylines


def rect(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def ellipse(cx, cy, rx, ry, steps=48, reverse=False):
    pts = [(cx + rx * math.cos(2 * math.pi * i / steps), cy + ry * math.sin(2 * math.pi * i / steps))
           for i in range(steps)]
    return pts[::-1] if reverse else pts


def circle(cx, cy, r, steps=48, reverse=False):
    return ellipse(cx, cy, r, r, steps, reverse)


def rounded(x, y, w, h, r, steps=8):
    pts = []
    for cx, cy, start in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90),
                          (x + r, y + r, 180)):
        for i in range(steps + 1):
            t = math.radians(start + 90 * i / steps)
            pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    return pts


def line(x0, y0, x1, y1, width):
    """A stroke of the given width as a quadrilateral."""
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / n * width / 2, dx / n * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def polyline(points, width):
    """Strokes between consecutive points, each a path of its own."""
    return [line(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]


def arc(cx, cy, r, start, end, width, steps=24):
    """A stroked circular arc from start to end degrees (clockwise on screen)."""
    outer, inner = [], []
    for i in range(steps + 1):
        t = math.radians(start + (end - start) * i / steps)
        outer.append((cx + (r + width / 2) * math.cos(t), cy + (r + width / 2) * math.sin(t)))
        inner.append((cx + (r - width / 2) * math.cos(t), cy + (r - width / 2) * math.sin(t)))
    return outer + inner[::-1]


def ring(cx, cy, r, width, steps=48):
    return [circle(cx, cy, r + width / 2, steps), circle(cx, cy, r - width / 2, steps, reverse=True)]


def moved(paths, dx, dy, scale=1.0):
    return [[(x * scale + dx, y * scale + dy) for x, y in p] for p in paths]


# TrueType outlines


class Font:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = data = f.read()
        count = struct.unpack_from(">H", data, 4)[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units = struct.unpack_from(">H", data, head + 18)[0]
        long_loca = struct.unpack_from(">h", data, head + 50)[0]
        glyphs = struct.unpack_from(">H", data, self.tables["maxp"][0] + 4)[0]
        hhea = self.tables["hhea"][0]
        self.ascent, self.descent = struct.unpack_from(">hh", data, hhea + 4)
        metrics = struct.unpack_from(">H", data, hhea + 34)[0]
        hmtx = self.tables["hmtx"][0]
        self.advance = [struct.unpack_from(">H", data, hmtx + 4 * min(i, metrics - 1))[0] for i in range(glyphs)]
        loca = self.tables["loca"][0]
        if long_loca:
            self.loca = list(struct.unpack_from(">%dI" % (glyphs + 1), data, loca))
        else:
            self.loca = [v * 2 for v in struct.unpack_from(">%dH" % (glyphs + 1), data, loca)]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        data, base = self.data, self.tables["cmap"][0]
        count = struct.unpack_from(">H", data, base + 2)[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack_from(">HHI", data, base + 4 + 8 * i)
            sub = base + offset
            if struct.unpack_from(">H", data, sub)[0] == 4 and (platform, encoding) in ((3, 1), (0, 3), (0, 4)):
                break
        else:
            raise ValueError("no Unicode cmap")
        segs = struct.unpack_from(">H", data, sub + 6)[0] // 2
        ends = struct.unpack_from(">%dH" % segs, data, sub + 14)
        starts = struct.unpack_from(">%dH" % segs, data, sub + 16 + 2 * segs)
        deltas = struct.unpack_from(">%dh" % segs, data, sub + 16 + 4 * segs)
        range_at = sub + 16 + 6 * segs
        ranges = struct.unpack_from(">%dH" % segs, data, range_at)
        table = {}
        for k in range(segs):
            for c in range(starts[k], ends[k] + 1):
                if c == 0xFFFF:
                    continue
                if ranges[k] == 0:
                    g = (c + deltas[k]) & 0xFFFF
                else:
                    at = range_at + 2 * k + ranges[k] + 2 * (c - starts[k])
                    g = struct.unpack_from(">H", data, at)[0]
                    g = (g + deltas[k]) & 0xFFFF if g else 0
                table[c] = g
        return table

    def contours(self, gid):
        """The glyph's contours in font units, y up, curves flattened."""
        data = self.data
        start, end = self.loca[gid], self.loca[gid + 1]
        if start == end:
            return []
        at = self.tables["glyf"][0] + start
        n = struct.unpack_from(">h", data, at)[0]
        if n < 0:
            return self._composite(at + 10)
        ends = struct.unpack_from(">%dH" % n, data, at + 10)
        points = ends[-1] + 1
        p = at + 10 + 2 * n
        p += 2 + struct.unpack_from(">H", data, p)[0]
        flags = []
        while len(flags) < points:
            f = data[p]
            p += 1
            flags.append(f)
            if f & 8:
                flags.extend([f] * data[p])
                p += 1
        coords = []
        for short, same in ((2, 16), (4, 32)):
            v, vals = 0, []
            for f in flags:
                if f & short:
                    d = data[p]
                    p += 1
                    v += d if f & same else -d
                elif not f & same:
                    v += struct.unpack_from(">h", data, p)[0]
                    p += 2
                vals.append(v)
            coords.append(vals)
        result, first = [], 0
        for last in ends:
            pts = [(coords[0][i], coords[1][i], flags[i] & 1) for i in range(first, last + 1)]
            first = last + 1
            result.append(_flatten(pts))
        return result

    def _composite(self, p):
        data, result = self.data, []
        while True:
            flags, gid = struct.unpack_from(">HH", data, p)
            p += 4
            if flags & 1:
                dx, dy = struct.unpack_from(">hh", data, p)
                p += 4
            else:
                dx, dy = struct.unpack_from(">bb", data, p)
                p += 2
            sx = sy = 1.0
            if flags & 8:
                sx = sy = struct.unpack_from(">h", data, p)[0] / 16384.0
                p += 2
            elif flags & 0x40:
                sx, sy = (v / 16384.0 for v in struct.unpack_from(">hh", data, p))
                p += 4
            elif flags & 0x80:
                sx, _, _, sy = (v / 16384.0 for v in struct.unpack_from(">hhhh", data, p))
                p += 8
            if not flags & 2:
                dx = dy = 0
            for c in self.contours(gid):
                result.append([(x * sx + dx, y * sy + dy) for x, y in c])
            if not flags & 0x20:
                return result

    def glyph(self, char):
        return self.cmap.get(ord(char), 0)

    def width(self, text, size):
        return sum(self.advance[self.glyph(c)] for c in text) * size / self.units

    def paths(self, text, x, baseline, size, tracking=0.0):
        """The outlines of the text at pixel size, starting at (x, baseline)."""
        scale, out = size / self.units, []
        for c in text:
            gid = self.glyph(c)
            for contour in self.contours(gid):
                out.append([(x + px * scale, baseline - py * scale) for px, py in contour])
            x += self.advance[gid] * scale + tracking
        return out


def _flatten(pts, steps=6):
    """A closed quadratic contour of (x, y, on-curve) points as a polyline."""
    n = len(pts)
    if n == 0:
        return []
    # Start at an on-curve point, inventing one between two off-curve points.
    start = next((i for i in range(n) if pts[i][2]), None)
    if start is None:
        a, b = pts[0], pts[1 % n]
        pts = [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 1)] + pts
        start, n = 0, n + 1
    seq = pts[start:] + pts[:start] + [pts[start]]
    out = [(seq[0][0], seq[0][1])]
    i = 1
    while i < len(seq):
        x, y, on = seq[i]
        if on:
            out.append((x, y))
            i += 1
            continue
        nx, ny, non = seq[i + 1] if i + 1 < len(seq) else seq[0]
        if not non:
            nx, ny = (x + nx) / 2, (y + ny) / 2
        x0, y0 = out[-1]
        for s in range(1, steps + 1):
            t = s / steps
            out.append(((1 - t) ** 2 * x0 + 2 * (1 - t) * t * x + t * t * nx,
                        (1 - t) ** 2 * y0 + 2 * (1 - t) * t * y + t * t * ny))
        i += 1 if not non else 2
    return out
