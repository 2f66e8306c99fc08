/*
 * Paints the composer's viewport. A paint event renders the damaged rectangle into a back buffer,
 * layer by layer from the background up to the grips or the tracked shape, and then copies the
 * buffer to the window. The layer methods receive r, the damaged part in content pixels (canvas
 * units times scale), and subtract its top left to get buffer positions. The rubber band is the
 * exception: it is not part of the buffer but is painted over the copied image, in viewport
 * coordinates.
 */
#include <algorithm>
#include <vector>

#include <QPaintEvent>
#include <QPainter>

#include "composer/VComposer.h"
#include "controls/DrawingHelpers.h"

namespace {

// For these shapes the last point is joined to the first, so the drawing code repeats the first
// point at the end.
bool IsClosedType(const VShape& shape) {
  return shape.GetType() == VShape::Frame || shape.GetType() == VShape::Rectangle ||
         shape.GetType() == VShape::Polygon;
}

}  // namespace

// Returns x, y pairs relative to r and sets count to the number of segments, not points. A
// rectangle gives 5 points (10 floats) and count 4, an open line of two points gives 4 floats and
// count 1. The callers rule out shapes without points first.
std::vector<float> VComposer::BorderPoints(const VShape& shape, const VRect& r, int& count) {
  const int n = shape.GetCount();
  const bool closed = IsClosedType(shape);
  std::vector<float> points;
  points.reserve((n + 1) * 2);
  for (int i = 0; i < n + (closed ? 1 : 0); ++i) {
    const VPoint p = shape.Get(i % n);
    points.push_back(static_cast<float>(p.x - r.left));
    points.push_back(static_cast<float>(p.y - r.top));
  }
  count = static_cast<int>(points.size() / 2) - 1;
  return points;
}

namespace {

// grow is how far the drawing reaches beyond the outline: 5 for grips, which extend 4 pixels from
// their point, and 2 for a plain border.
bool Misses(const VShape& shape, const VRect& r, int grow) {
  VRect outline = shape.GetOutline();
  outline.Grow({grow, grow});
  return (outline & r).IsEmpty();
}

// Rounds down where C++ division rounds toward zero: FloorDiv(-7, 4) is -2, not -1. Content left
// of or above the canvas origin has negative coordinates, and a block start must not lie to the
// right of them.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void DrawGrip(VDib& dib, const VRect& r, const VPoint& p) {
  dib.FillSolidColor(0xFFF4F4F4, p.x - 4 - r.left, p.y - 4 - r.top, 8, 8);
  dib.FillSolidColor(0xFF000000, p.x - 3 - r.left, p.y - 3 - r.top, 6, 6);
}

}  // namespace

uint32_t VComposer::GetBackgroundColor() const {
  return ShadeColor(GetSysColor(this, ColorButtonFace), -24) | 0xFF000000u;
}

void VComposer::RenderLayers(const VRect& u) {
  // u is in viewport pixels; adding the scroll position gives content pixels, which the layers
  // work in.
  const VRect r = u + scroll_;
  const bool tracking = trackShape_.GetCount() > 0;
  // While something is tracked the selection counts as empty, so its grips disappear and
  // DrawViewFrames draws the border of a single selected member again.
  const VShape selection = tracking ? VShape() : GetSelectionShape();
  back_.SetSize(u.Width(), u.Height());
  const uint32_t bg = GetBackgroundColor();
  back_.Clear(bg);
  if (gridShown_)
    back_.FillGridPattern(ShadeColor(bg & 0xFFFFFF, -128) | 0xFF000000u, r.left, r.top, gridSize_, GetScale(), 1);
  // The checks, the picture and the border strips depend on a prototype; members are drawn without
  // one too.
  if (protoValid_) {
    DrawBackground(back_, r);
    if (!outlineMode_) DrawPrototype(back_, r);
    DrawCanvasBorder(back_, r);
  }
  DrawNotes(back_, r);
  DrawViewFrames(back_, r, outlineMode_, VRect(VPoint(), GetCanvasSize()), selection);
  DrawBricks(back_, r);
  DrawSelection(back_, r, outlineMode_);
  if (!tracking)
    DrawSelectionGrips(back_, r, ToScreen(selection));
  else if (!IsRubberBand())
    DrawTrackShape(back_, r, trackShape_);
}

void VComposer::paintEvent(QPaintEvent* event) {
  const QRect u = event->rect();
  if (u.isEmpty()) return;
  RenderLayers(ToVRect(u));
  QPainter painter(viewport());
  // The buffer starts at the top left of u, not at that of the viewport.
  painter.drawImage(u.topLeft(), ToQImage(back_));
  if (trackShape_.GetCount() > 0 && IsRubberBand()) {
    painter.setClipRect(u);
    DrawRubberBand(trackShape_, &painter);
  }
}

void VComposer::DrawCanvasBorder(VDib& dib, const VRect& r) {
  const VPoint size = ToScreen(GetCanvasSize());
  const int w = size.x, h = size.y;
  const uint32_t bg = GetBackgroundColor();
  // The strips are 7 pixels wide at any zoom and go round the canvas so that each corner belongs
  // to exactly one of them; the top left corner, for example, is part of the left strip.
  // HitCanvasStrip uses the same width.
  const VRect strips[4] = {{-7, -7, 0, h}, {0, -7, w + 7, 0}, {w, 0, w + 7, h + 7}, {-7, h, w, h + 7}};
  for (const VRect& s : strips) {
    const VRect part = s & r;
    if (part.IsEmpty()) continue;
    dib.FillPixelPattern(0xFFFF0000u, bg, part.left - r.left, part.top - r.top, part.Width(), part.Height(), r.left,
                         r.top);
  }
}

void VComposer::DrawCanvasChecks(VDib& dib, const VRect& r) {
  const VRect canvas = VRect(VPoint(), ToScreen(GetCanvasSize())) & r;
  if (canvas.IsEmpty()) return;
  dib.FillChessPattern(0xFFDDDDDDu, 0xFFBBBBBBu, canvas.left - r.left, canvas.top - r.top, canvas.Width(),
                       canvas.Height(), r.left, r.top);
}

// Draws the part of picture visible in r. area is the picture's place in canvas units, with one
// picture pixel per unit. clear selects DrawDib instead of CopyDib for the final transfer and
// zeroes the scratch buffer first.
void VComposer::DrawScaledPicture(VDib& dib, const VRect& r, const VDib& picture, const VRect& area, bool clear) {
  const double s = GetScale();
  const VRect content = ToScreen(area);
  const VRect v = content & r;
  if (v.IsEmpty() || picture.GetWidth() <= 0 || picture.GetHeight() <= 0) return;
  auto put = [&](const VDib& from, int srcX, int srcY) {
    if (clear)
      dib.DrawDib(from, v.left - r.left, v.top - r.top, srcX, srcY, v.Width(), v.Height());
    else
      dib.CopyDib(from, v.left - r.left, v.top - r.top, srcX, srcY, v.Width(), v.Height());
  };
  if (s == 1) {
    put(picture, v.left - area.left, v.top - area.top);
    return;
  }
  int n, d;
  ApproximateRatio(static_cast<float>(s), n, d);
  VRect target = v;
  // With scale 2 (n = 2, d = 1) a visible range of 5 to 9 grows to 4 to 10 and reads source pixels
  // 2 to 5. Without the widening the stretch would depend on where the damaged part starts, and
  // neighbouring repaints would not fit together.
  if (d < n) {
    // Whole source pixels: the stretched block starts and ends on multiples of n.
    target.left = FloorDiv(v.left, n) * n;
    target.top = FloorDiv(v.top, n) * n;
    target.right = (FloorDiv(v.right, n) + 1) * n;
    target.bottom = (FloorDiv(v.bottom, n) + 1) * n;
  }
  const VRect source(target.left * d / n, target.top * d / n, target.right * d / n, target.bottom * d / n);
  if (source.IsEmpty()) return;
  VDib scratch(source.Width(), source.Height());
  if (clear) scratch.Clear(0);
  scratch.CopyDib(picture, 0, 0, source.left - area.left, source.top - area.top, source.Width(), source.Height());
  VDib stretched(target.Width(), target.Height());
  stretched.StretchDib(scratch);
  // Cuts the visible part out of the stretched block, which can be larger than v.
  put(stretched, v.left - target.left, v.top - target.top);
}

void VComposer::DrawNotePicture(VDib& dib, const VRect& r, const VDib& picture, const VRect& outline) {
  const int64_t area = int64_t(outline.Width()) * outline.Height();
  // Notes from 90000 square units on, such as 300 x 300, have only their visible part stretched;
  // smaller ones are stretched whole. The 64-bit product cannot overflow for large outlines.
  if (area >= 90000) {
    DrawScaledPicture(dib, r, picture, outline, true);
    return;
  }
  const double s = GetScale();
  const int w = static_cast<int>(outline.Width() * s), h = static_cast<int>(outline.Height() * s);
  // Strong reduction can truncate a side to 0 pixels.
  if (w <= 0 || h <= 0) return;
  const int x = static_cast<int>(outline.left * s) - r.left, y = static_cast<int>(outline.top * s) - r.top;
  if (x >= r.Width() || y >= r.Height() || x + w <= 0 || y + h <= 0) return;
  if (s == 1) {
    dib.DrawDib(picture, x, y, 0, 0, w, h);
    return;
  }
  VDib stretched(w, h);
  stretched.StretchDib(picture);
  dib.DrawDib(stretched, x, y, 0, 0, w, h);
}

void VComposer::DrawNoteArrow(VDib& dib, const VRect& r, const VBitmap& arrow, const VShape& shape) {
  if (shape.GetCount() < 2) return;
  const double s = GetScale();
  const VPoint a = shape.Get(0), b = shape.Get(1);
  dib.DrawBitmapLine(arrow, a.x * s - r.left + 0.5, a.y * s - r.top + 0.5, b.x * s - r.left + 0.5,
                     b.y * s - r.top + 0.5, 42, 5, s, s);
}

void VComposer::DrawSelectionGrips(VDib& dib, const VRect& r, const VShape& shape) {
  if (shape.GetCount() < 2 || shape.GetCount() > 15 || Misses(shape, r, 5)) return;
  int count = 0;
  const std::vector<float> points = BorderPoints(shape, r, count);
  // The four zeros are an empty clip, so the outside pass covers the whole border.
  dib.DrawSelectionBorder(255, 0, 2.0f, points.data(), count, r.left, r.top, 0, 0, 0, 0, 1);
  for (int i = 0; i < shape.GetCount(); ++i) DrawGrip(dib, r, shape.Get(i));
  if (shape.GetType() == VShape::Polygon || shape.GetType() == VShape::Rectangle) {
    const VShape edges = shape.GetEdges();
    // Short edges get no middle grip, as it would crowd the corner grips. HitGrip uses the same
    // limit of 18 pixels.
    for (int i = 0; i < edges.GetCount(); ++i)
      if (shape.GetEdgeLength(i) >= 18) DrawGrip(dib, r, edges.Get(i));
  }
}

void VComposer::DrawTrackShape(VDib& dib, const VRect& r, const VShape& shape) {
  if (shape.GetCount() < 2 || shape.GetCount() > 15 || Misses(shape, r, 2)) return;
  int count = 0;
  const std::vector<float> points = BorderPoints(shape, r, count);
  dib.DrawSelectionBorder(255, 255, 2.0f, points.data(), count, r.left, r.top, 0, 0, 0, 0, 1);
}

void VComposer::DrawRubberBand(const VShape& shape, QPainter* painter) {
  if (shape.GetCount() < 2) return;
  std::unique_ptr<QPainter> own;
  if (!painter) {
    own = std::make_unique<QPainter>(viewport());
    painter = own.get();
  }
  QPolygon polygon;
  for (int i = 0; i < shape.GetCount(); ++i) {
    // The shape is in content pixels but the painter works on the viewport, so the scroll position
    // is taken off.
    const VPoint p = shape.Get(i) - scroll_;
    polygon << QPoint(p.x, p.y);
  }
  if (IsClosedType(shape)) polygon << polygon.front();
  painter->save();
  // Black and white dots, visible on any background.
  painter->setPen(QPen(Qt::white, 0, Qt::SolidLine));
  painter->drawPolyline(polygon);
  // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
  painter->setPen(QPen(Qt::black, 0, Qt::DotLine));
  painter->drawPolyline(polygon);
  painter->restore();
}
