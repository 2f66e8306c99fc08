// Selection patterns of the drawing surface: rectangles, polygons with
// anti-aliased coverage and the outline band of a polyline.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/VDib.h"
#include "imaging/VDibPixels.h"

using namespace dib;

namespace {
// Clamping keeps Invert's 255 - strength from wrapping around as an unsigned value.
uint32_t Strength(int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// The pixel arithmetic of the selection colours at coverage u.
void TintCovered(uint8_t* p, uint32_t color, int u) {
  // Colour and opacity are both scaled by (u + 1) / 256, and the pixel keeps 256 - scaled parts of
  // 256. With alpha 255, u 127, a colour byte of 200 and a pixel byte of 100, v becomes 100 and
  // scaled 127, so the result is 100 + (100 * 129 >> 8) = 150.
  const uint32_t a = Alpha(color);
  uint32_t s[3] = {Blue(color), Green(color), Red(color)};
  if (a != 255)
    for (uint32_t& v : s) v = (v * (a + 1)) >> 8;
  uint32_t scaled = a;
  if (u < 255) {
    for (uint32_t& v : s) v = (v * static_cast<uint32_t>(u + 1)) >> 8;
    scaled = (a * static_cast<uint32_t>(u + 1)) >> 8;
  }
  for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::min<uint32_t>(255, s[i] + ((p[i] * (256 - scaled)) >> 8)));
}

// A directed polygon side in 1/16 pixel. Its two y values must differ, because Coverage divides by
// their difference; FillSelection leaves horizontal sides out.
struct VEdge {
  int x0, y0, x1, y1;
};

// The coverage (0 to 255) of the pixels x0 to x1 - 1 of row Y by the edges,
// with the non-zero winding rule. Coordinates are in 1/16 pixel.
void Coverage(const std::vector<VEdge>& edges, int Y, int x0, int x1, bool smooth, std::vector<int>& cells,
              std::vector<uint8_t>& out) {
  const int columns = x1 - x0;
  cells.assign(static_cast<size_t>(columns) * 4, 0);
  std::vector<uint8_t> crossed(static_cast<size_t>(columns), 0);
  // Sums the crossings of all sample lines, so in the smooth form a simple shape that covers a
  // pixel fully gives 4 or -4 here, not 1.
  int winding = 0;
  const int samples = smooth ? 4 : 1;
  for (int s = 0; s < samples; ++s) {
    // The smooth form samples the row at 2, 6, 10 and 14 sixteenths, the plain one only at its
    // centre, 8.
    const int ys = Y * 16 + (smooth ? 2 + 4 * s : 8);
    for (const VEdge& e : edges) {
      // One end of each side is left out, so a vertex shared by two sides that run on in the same
      // vertical direction counts once.
      const int lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
      // The smoothed form is open at the upper end, the plain one at the lower.
      if (smooth ? !(lo <= ys && ys < hi) : !(lo < ys && ys <= hi)) continue;
      const int x = e.x0 + static_cast<int>(static_cast<int64_t>(e.x1 - e.x0) * (ys - e.y0) / (e.y1 - e.y0));
      const int direction = e.y0 < e.y1 ? 1 : -1;
      const int relative = x - x0 * 16;
      // A crossing left of the range affects every column, so it goes into the starting winding;
      // one beyond the right end affects none and is dropped.
      if (relative < 0) {
        winding += direction;
        continue;
      }
      const int pixel = relative >> 4;
      if (pixel >= columns) continue;
      // Each pixel has four cells, one per quarter of its width. A relative position of 39 falls
      // into pixel 2, quarter 1.
      cells[static_cast<size_t>(pixel) * 4 + ((relative >> 2) & 3)] += direction;
      crossed[static_cast<size_t>(pixel)] = 1;
    }
  }
  out.assign(static_cast<size_t>(columns), 0);
  // The winding runs on from left to right, so the columns must be taken in order. A pixel without
  // a crossing has one winding across its width and needs no cell sums.
  for (int i = 0; i < columns; ++i) {
    if (!crossed[static_cast<size_t>(i)]) {
      if (smooth)
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(255, std::min(std::abs(winding), 4) * 64));
      else
        out[static_cast<size_t>(i)] = winding ? 255 : 0;
      continue;
    }
    int h = 0;
    for (int q = 0; q < 4; ++q) {
      winding += cells[static_cast<size_t>(i) * 4 + q];
      h += smooth ? std::min(std::abs(winding), 4) : (winding ? 1 : 0);
    }
    // h runs to 16 (four quarters by four sample lines), so h * 16 - 1 reaches exactly 255, and 8
    // gives 127. Zero is handled apart, as -1 would wrap to 255. The plain form needs three of the
    // four quarters covered.
    if (smooth)
      out[static_cast<size_t>(i)] = h ? static_cast<uint8_t>(h * 16 - 1) : 0;
    else
      out[static_cast<size_t>(i)] = h >= 3 ? 255 : 0;
  }
}
}  // namespace

// Turns the paths into sides, then walks their bounding box row by row, asking Coverage for each
// row and calling shade once for each covered pixel that passes the inner rectangle test. Only
// colour bytes are handed to shade, so the opacity plane stays as it is.
template <class Shade>
void VDib::FillSelection(const int32_t* points, int phaseX, int phaseY, int left, int top, int right, int bottom,
                         int outside, int smooth, Shade shade) {
  if (!pixel_ || !points) return;
  std::vector<VEdge> edges;
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  for (const int32_t* p = points; *p > 0;) {
    const int n = *p++;
    // Sides join listed neighbours only; nothing links the last point to the first, so a closed
    // path must repeat its first point.
    for (int i = 0; i <= n; ++i) {
      const int x = p[2 * i], y = p[2 * i + 1];
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
      if (i > 0 && p[2 * i - 1] != y) edges.push_back({p[2 * i - 2], p[2 * i - 1], x, y});
    }
    p += 2 * (n + 1);
  }
  // Without a path the limits keep their starting values, and shifting those would give a
  // meaningless box.
  if (minX > maxX) return;
  // The upper bounds are exclusive. An x range of 40 to 100 sixteenths gives columns 1 to 6, with
  // one spare on the left.
  const int x0 = std::max((minX >> 4) - 1, 0), x1 = std::min((maxX >> 4) + 1, width_);
  const int y0 = std::max((minY >> 4) - 1, 0), y1 = std::min((maxY >> 4) + 1, height_);
  if (x0 >= x1 || y0 >= y1) return;
  const bool inner = left < right && top < bottom;
  std::vector<int> cells;
  std::vector<uint8_t> coverage;
  for (int Y = y0; Y < y1; ++Y) {
    Coverage(edges, Y, x0, x1, smooth != 0, cells, coverage);
    for (int X = x0; X < x1; ++X) {
      const int u = coverage[static_cast<size_t>(X - x0)];
      if (!u) continue;
      if (inner) {
        const bool inside = X >= left && X < right && Y >= top && Y < bottom;
        if (outside ? inside : !inside) continue;
      }
      // The low bit of the XOR makes a checkerboard of single pixels. With both phases 0, pixel
      // (0, 0) is even and (1, 0) odd; raising one phase by 1 swaps the two.
      shade(PixelAt(X, Y), ((X + phaseX) ^ (Y + phaseY)) & 1, u);
    }
  }
}

// Uses the same inner rectangle test and checkerboard as the polygon form, but whole pixels need
// no coverage, so shade takes two arguments here.
template <class Shade>
void VDib::FillSelectionRect(int x, int y, int w, int h, int phaseX, int phaseY, int left, int top, int right,
                             int bottom, int outside, Shade shade) {
  VClip clip;
  if (!ClipRect(x, y, w, h, &clip)) return;
  const bool inner = left < right && top < bottom;
  for (int Y = clip.y0; Y < clip.y1; ++Y)
    for (int X = clip.x0; X < clip.x1; ++X) {
      if (inner) {
        const bool inside = X >= left && X < right && Y >= top && Y < bottom;
        if (outside ? inside : !inside) continue;
      }
      shade(PixelAt(X, Y), ((X + phaseX) ^ (Y + phaseY)) & 1);
    }
}

// Odd squares of the checkerboard take strengthA, even ones strengthB; the other overloads choose
// in the same way.
void VDib::FillSelectionArea(int strengthA, int strengthB, int x, int y, int w, int h, int phaseX, int phaseY,
                             int left, int top, int right, int bottom, int outside) {
  FillSelectionRect(x, y, w, h, phaseX, phaseY, left, top, right, bottom, outside,
                    [&](uint8_t* p, bool odd) { Invert(p, Strength(odd ? strengthA : strengthB)); });
}

void VDib::FillSelectionArea(uint32_t colorA, uint32_t colorB, int x, int y, int w, int h, int phaseX, int phaseY,
                             int left, int top, int right, int bottom, int outside) {
  FillSelectionRect(x, y, w, h, phaseX, phaseY, left, top, right, bottom, outside,
                    [&](uint8_t* p, bool odd) { Tint(p, odd ? colorA : colorB); });
}

void VDib::FillSelectionArea(int strengthA, int strengthB, const int32_t* points, int phaseX, int phaseY, int left,
                             int top, int right, int bottom, int outside, int smooth) {
  FillSelection(points, phaseX, phaseY, left, top, right, bottom, outside, smooth, [&](uint8_t* p, bool odd, int u) {
    // Coverage scales the strength: at u = 255 it comes out unchanged, and at u = 128 a strength
    // of 255 becomes 128.
    Invert(p, (static_cast<uint32_t>(u) * (Strength(odd ? strengthA : strengthB) + 1)) >> 8);
  });
}

void VDib::FillSelectionArea(uint32_t colorA, uint32_t colorB, const int32_t* points, int phaseX, int phaseY,
                             int left, int top, int right, int bottom, int outside, int smooth) {
  FillSelection(points, phaseX, phaseY, left, top, right, bottom, outside, smooth,
                [&](uint8_t* p, bool odd, int u) { TintCovered(p, odd ? colorA : colorB, u); });
}

// Builds one closed outline around the whole polyline and hands it to fill: out along one side,
// round the tip, back along the other. For (0, 0) to (10, 0) with thickness 4 the corners are (-2,
// 0), (0, -2), (10, -2), (12, 0), (10, 2) and (0, 2), so both ends are pointed.
template <class Fill>
void VDib::BuildBorder(float thickness, const float* points, int count, Fill fill) {
  if (!points || count < 1) return;
  struct VPointF {
    float x, y;
  };
  std::vector<VPointF> line;
  for (int i = 0; i <= count; ++i) {
    const VPointF p{points[2 * i], points[2 * i + 1]};
    // Repeated neighbours are dropped because a segment of length 0 would divide by zero below.
    if (line.empty() || line.back().x != p.x || line.back().y != p.y) line.push_back(p);
  }
  if (line.size() < 2) return;
  const float h = thickness / 2;
  const size_t segments = line.size() - 1;
  std::vector<VPointF> along(segments), normal(segments);
  for (size_t i = 0; i < segments; ++i) {
    const float dx = line[i + 1].x - line[i].x, dy = line[i + 1].y - line[i].y;
    const float length = std::sqrt(dx * dx + dy * dy);
    along[i] = {h * dx / length, h * dy / length};
    normal[i] = {h * dy / length, -h * dx / length};
  }
  std::vector<VPointF> outline;
  outline.push_back({line[0].x - along[0].x, line[0].y - along[0].y});
  // At a bend, the offset end of one segment is joined straight to the offset start of the next,
  // without a mitre.
  for (size_t i = 0; i < segments; ++i) {
    outline.push_back({line[i].x + normal[i].x, line[i].y + normal[i].y});
    outline.push_back({line[i + 1].x + normal[i].x, line[i + 1].y + normal[i].y});
  }
  outline.push_back({line.back().x + along.back().x, line.back().y + along.back().y});
  for (size_t i = segments; i-- > 0;) {
    outline.push_back({line[i + 1].x - normal[i].x, line[i + 1].y - normal[i].y});
    outline.push_back({line[i].x - normal[i].x, line[i].y - normal[i].y});
  }
  // Closes the outline, which FillSelection does not do itself.
  outline.push_back(outline.front());
  std::vector<int32_t> path;
  // The count is that of the sides, one less than the points, as the path format asks.
  path.push_back(static_cast<int32_t>(outline.size() - 1));
  for (const VPointF& p : outline) {
    // Converts to 1/16 pixel, cutting off the fraction: 2.3 becomes 36.
    path.push_back(static_cast<int32_t>(p.x * 16));
    path.push_back(static_cast<int32_t>(p.y * 16));
  }
  path.push_back(0);
  // The path is local, so fill must finish with the pointer before it returns.
  fill(path.data());
}

// Filling the band as a single polygon shades a pixel at most once, even where segments overlap;
// inverting it once per segment would undo the effect there. The band is drawn smooth.
void VDib::DrawSelectionBorder(int strengthA, int strengthB, float thickness, const float* points, int count,
                               int phaseX, int phaseY, int left, int top, int right, int bottom, int outside) {
  BuildBorder(thickness, points, count, [&](const int32_t* path) {
    FillSelectionArea(strengthA, strengthB, path, phaseX, phaseY, left, top, right, bottom, outside, 1);
  });
}

// Same band as above, tinted through the colour overload of FillSelectionArea.
void VDib::DrawSelectionBorder(uint32_t colorA, uint32_t colorB, float thickness, const float* points, int count,
                               int phaseX, int phaseY, int left, int top, int right, int bottom, int outside) {
  BuildBorder(thickness, points, count, [&](const int32_t* path) {
    FillSelectionArea(colorA, colorB, path, phaseX, phaseY, left, top, right, bottom, outside, 1);
  });
}
