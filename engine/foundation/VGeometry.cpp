/*
 * Does the integer arithmetic and hit testing for points, rectangles and shapes in 32-bit
 * coordinates. Sums and differences wrap around, while scaled values are rounded and saturate.
 * Rectangles are half-open: the left and top edges belong to them, the right and bottom ones do
 * not. A shape owns an array of points, and its type decides whether a closing edge exists,
 * whether corners move together and which hit test applies. Most hit tests first check the outline
 * and then the single edges.
 */
#include "foundation/VGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <ostream>
#include <utility>

constinit const VString VShape::VInvalidIndex::Msg{u"Invalid polygon index"};

namespace {

// Computed unsigned, where overflow is defined: 2147483647 + 1 wraps to -2147483648.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

// Nearest integer, halves toward zero: 2.5 gives 2, 2.6 gives 3. Values
// beyond 32 bits saturate and NaN gives 0, so no scale factor can make the
// conversion undefined.
int32_t Round(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  double t = std::trunc(v);
  int32_t r = static_cast<int32_t>(t);
  // The strict comparison leaves halves at the truncated value: -2.5 stays -2, -2.6 becomes -3.
  // The limits checked above keep the step by one within 32 bits.
  if (v > 0 && v - t > 0.5) return r + 1;
  if (v < 0 && t - v > 0.5) return r - 1;
  return r;
}

// An axis whose near edge is not before its far edge collapses to 0, 0.
void NormaliseAxes(VRect& r) {
  if (r.left >= r.right) r.left = r.right = 0;
  if (r.top >= r.bottom) r.top = r.bottom = 0;
}

// Where the edge from (ax, ay) to (bx, by) crosses the line x = at: the y of
// the crossing, computed from the end at or before the line. Horizontal
// lines are the same with the axes exchanged.
bool Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t at, int64_t& y) {
  // After the swap a is the end at or before the line, so an edge gives the same crossing in both
  // directions. An end on the line counts only if the other end lies beyond it. An edge parallel
  // to the line fails both tests, which keeps the divisor below from being zero.
  if (bx <= at && at < ax) {
    std::swap(ax, bx);
    std::swap(ay, by);
  } else if (!(ax <= at && at < bx)) {
    return false;
  }
  // The division truncates: from (0, 0) to (10, 5) at x = 4 the crossing is 5 * 4 / 10 = 2.
  y = ay + (by - ay) * (at - ax) / (bx - ax);
  return true;
}

}  // namespace

// ---- VPoint

VPoint operator+(const VPoint& a, const VPoint& b) { return {Add(a.x, b.x), Add(a.y, b.y)}; }
VPoint operator-(const VPoint& a, const VPoint& b) { return {Sub(a.x, b.x), Sub(a.y, b.y)}; }
VPoint& VPoint::operator+=(const VPoint& p) { return *this = *this + p; }
VPoint& VPoint::operator-=(const VPoint& p) { return *this = *this - p; }

// One axis takes the plain scale and the other is stretched by the aspect: (10, 10) with scale 2
// gives (20, 40) for aspect 0.5 and (40, 20) for aspect 2.
VPoint VPoint::Scale(double scale, double aspect) const {
  if (aspect < 1) return {Round(x * scale), Round(y * (scale / aspect))};
  return {Round(x * (scale * aspect)), Round(y * scale)};
}

// Divides by the factors Scale multiplies with. Both round, so a round trip need not give the same
// point. With scale 0 Round turns the infinite quotients into the 32-bit limits and 0 / 0 into 0.
VPoint VPoint::DeScale(double scale, double aspect) const {
  if (aspect < 1) return {Round(x / scale), Round(y / (scale / aspect))};
  return {Round(x / (scale * aspect)), Round(y / scale)};
}

// Moves the point with the top left corner, then adds the growth of its distance from that corner.
// From 0..10 to 100..120, x = 5 moves to 105, the factor is 20 / 10 - 1 = 1, and 105 + 5 gives
// 110. A source without width or height only moves the point on that axis.
VPoint VPoint::Scale(const VRect& source, const VRect& target) const {
  int32_t tx = Add(x, Sub(target.left, source.left));
  int32_t ty = Add(y, Sub(target.top, source.top));
  double sw = source.Width(), sh = source.Height();
  double fx = sw != 0 ? target.Width() / sw - 1 : 0;
  double fy = sh != 0 ? target.Height() / sh - 1 : 0;
  return {Add(tx, Round(double(Sub(tx, target.left)) * fx)), Add(ty, Round(double(Sub(ty, target.top)) * fy))};
}

// ---- VRect

VRect operator+(const VRect& a, const VRect& b) {
  return {Add(a.left, b.left), Add(a.top, b.top), Add(a.right, b.right), Add(a.bottom, b.bottom)};
}
VRect operator-(const VRect& a, const VRect& b) {
  return {Sub(a.left, b.left), Sub(a.top, b.top), Sub(a.right, b.right), Sub(a.bottom, b.bottom)};
}
VRect operator+(const VRect& r, const VPoint& p) {
  return {Add(r.left, p.x), Add(r.top, p.y), Add(r.right, p.x), Add(r.bottom, p.y)};
}
VRect operator-(const VRect& r, const VPoint& p) {
  return {Sub(r.left, p.x), Sub(r.top, p.y), Sub(r.right, p.x), Sub(r.bottom, p.y)};
}
VRect& VRect::operator+=(const VPoint& p) { return *this = *this + p; }
VRect& VRect::operator-=(const VPoint& p) { return *this = *this - p; }

VRect& VRect::operator&=(const VRect& r) {
  // Copied first, because r may be this rectangle and must not be changed when it is another one.
  VRect o = r;
  NormaliseAxes(*this);
  NormaliseAxes(o);
  left = std::max(left, o.left);
  right = std::min(right, o.right);
  top = std::max(top, o.top);
  bottom = std::min(bottom, o.bottom);
  // Axes without overlap collapse here: 0..10 and 20..30 give left 20 and right 10, hence 0, 0.
  // The other axis keeps its overlap.
  NormaliseAxes(*this);
  return *this;
}

VRect& VRect::operator|=(const VRect& r) {
  VRect o = r;
  NormaliseAxes(*this);
  NormaliseAxes(o);
  // An empty side is left out of the union; its collapsed 0, 0 would otherwise pull the result to
  // the origin.
  if (IsEmpty()) return *this = o;
  if (o.IsEmpty()) return *this;
  left = std::min(left, o.left);
  right = std::max(right, o.right);
  top = std::min(top, o.top);
  bottom = std::max(bottom, o.bottom);
  NormaliseAxes(*this);
  return *this;
}

VRect operator&(const VRect& a, const VRect& b) {
  VRect r = a;
  return r &= b;
}

VRect operator|(const VRect& a, const VRect& b) {
  VRect r = a;
  return r |= b;
}

int VRect::Width() const { return Sub(right, left); }
int VRect::Height() const { return Sub(bottom, top); }

VPoint VRect::Center() const {
  // Summed in 64 bits so that far-apart edges do not overflow; / truncates toward zero.
  return {static_cast<int32_t>((int64_t(left) + right) / 2), static_cast<int32_t>((int64_t(top) + bottom) / 2)};
}

VPoint VRect::GetSize() const { return {Width(), Height()}; }

// Both sides move, so x = 3 widens a rectangle of width 10 to 16. Negative values shrink it and
// may push the edges past each other, which is not corrected here.
VRect& VRect::Grow(const VPoint& p) {
  left = Sub(left, p.x);
  top = Sub(top, p.y);
  right = Add(right, p.x);
  bottom = Add(bottom, p.y);
  return *this;
}

// Edges in the wrong order count as empty too, not only equal ones.
bool VRect::IsEmpty() const { return Width() <= 0 || Height() <= 0; }

// With the far edges excluded, rectangles that share an edge have no point in common.
bool VRect::IsPointInRect(const VPoint& p) const {
  return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}

// Keeps the area of a rectangle with exchanged edges, where NormaliseAxes would collapse it.
VRect& VRect::Normal() {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  return *this;
}

// Scales the corners rather than the size, so rectangles that share an edge still share it after
// rounding.
VRect VRect::Scale(double scale, double aspect) const {
  return {TopLeft().Scale(scale, aspect), BottomRight().Scale(scale, aspect)};
}

VRect VRect::DeScale(double scale, double aspect) const {
  return {TopLeft().DeScale(scale, aspect), BottomRight().DeScale(scale, aspect)};
}

// ---- VShape

VShape::VShape(const VPoint& p) : VShape(1, Point) { points_[0] = p; }

VShape::VShape(const VPoint& a, const VPoint& b) : VShape(2, Polyline) {
  points_[0] = a;
  points_[1] = b;
}

// The order is top left, top right, bottom right, bottom left; Set and HasRectShape depend on it.
VShape::VShape(const VRect& r, bool frame) : VShape(4, frame ? Frame : Rectangle) {
  points_[0] = {r.left, r.top};
  points_[1] = {r.right, r.top};
  points_[2] = {r.right, r.bottom};
  points_[3] = {r.left, r.bottom};
}

VShape::VShape(int count, VType type) : type_(type) { Resize(count); }

// Null points or a count below 1 give a shape without points that still has its type.
VShape::VShape(const VPoint* points, int count, bool closed) : type_(closed ? Polygon : Polyline) {
  Resize(points ? count : 0);
  std::copy(points, points + count_, points_.get());
}

VShape::VShape(const VShape& other) : type_(other.type_) {
  Resize(other.count_);
  std::copy(other.points_.get(), other.points_.get() + count_, points_.get());
}

// The source is left as an empty shape, so that its count matches the array it gave away.
VShape::VShape(VShape&& other) noexcept
    : type_(std::exchange(other.type_, Empty)), count_(std::exchange(other.count_, 0)), points_(std::move(other.points_)) {}

VShape& VShape::operator=(const VShape& other) {
  // The copy is complete before anything here changes, so a failed allocation leaves this shape as
  // it was.
  if (this != &other) *this = VShape(other);
  return *this;
}

VShape& VShape::operator=(VShape&& other) noexcept {
  type_ = std::exchange(other.type_, Empty);
  count_ = std::exchange(other.count_, 0);
  points_ = std::move(other.points_);
  return *this;
}

VShape::~VShape() = default;

// Drops the old points instead of carrying them over. The count is set last, so a failed
// allocation leaves a valid shape without points.
void VShape::Resize(int count) {
  points_.reset();
  count_ = 0;
  if (count <= 0) return;
  points_.reset(new (std::nothrow) VPoint[count]);
  if (!points_) throw VOutOfMemory();
  count_ = count;
}

VPoint VShape::Get(int index) const {
  if (index < 0 || index >= count_) throw VInvalidIndex();
  return points_[index];
}

void VShape::Set(int index, const VPoint& p) {
  if (index < 0 || index >= count_) throw VInvalidIndex();
  points_[index] = p;
  // A rectangle must stay one when a corner moves: the neighbours take over the coordinate they
  // share with it, and the opposite corner stays. Corner 0 set to (5, 7) gives corner 1 the y 7
  // and corner 3 the x 5.
  if (!IsRectKind() || count_ < 4) return;
  VPoint* c = points_.get();
  switch (index) {
    case 0: c[1].y = p.y; c[3].x = p.x; break;
    case 1: c[0].y = p.y; c[2].x = p.x; break;
    case 2: c[3].y = p.y; c[1].x = p.x; break;
    case 3: c[2].y = p.y; c[0].x = p.x; break;
  }
}

// Points are compared in order, so the same polygon begun at another corner is not equal.
bool operator==(const VShape& a, const VShape& b) {
  return a.type_ == b.type_ && a.count_ == b.count_ &&
         std::equal(a.points_.get(), a.points_.get() + a.count_, b.points_.get());
}

VShape operator+(const VShape& s, const VPoint& p) {
  VShape r = s;
  return r += p;
}

VShape operator-(const VShape& s, const VPoint& p) {
  VShape r = s;
  return r -= p;
}

VShape& VShape::operator+=(const VPoint& p) {
  for (int i = 0; i < count_; ++i) points_[i] += p;
  return *this;
}

VShape& VShape::operator-=(const VPoint& p) {
  for (int i = 0; i < count_; ++i) points_[i] -= p;
  return *this;
}

VShape VShape::Scale(double scale, double aspect) const {
  VShape r = *this;
  for (int i = 0; i < count_; ++i) r.points_[i] = points_[i].Scale(scale, aspect);
  return r;
}

VShape VShape::DeScale(double scale, double aspect) const {
  VShape r = *this;
  for (int i = 0; i < count_; ++i) r.points_[i] = points_[i].DeScale(scale, aspect);
  return r;
}

// Works in place and takes source as given, without comparing it with the shape's own outline.
void VShape::ScaleOutline(const VRect& source, const VRect& target) {
  for (int i = 0; i < count_; ++i) points_[i] = points_[i].Scale(source, target);
}

VRect VShape::GetOutline() const {
  if (count_ == 0) return {};
  VRect r(points_[0], points_[0]);
  for (int i = 1; i < count_; ++i) {
    r.left = std::min(r.left, points_[i].x);
    r.top = std::min(r.top, points_[i].y);
    r.right = std::max(r.right, points_[i].x);
    r.bottom = std::max(r.bottom, points_[i].y);
  }
  // The far edges are exclusive, so a single point (5, 5) needs 5, 5, 6, 6 to contain itself. The
  // far corner of a rectangle already is that exclusive edge.
  if (!IsRectKind()) {
    r.right = Add(r.right, 1);
    r.bottom = Add(r.bottom, 1);
  }
  return r;
}

// Bounds what the edges have inside the clip, from the corners within it and the crossings with
// its four borders. A shape whose edges all stay outside gives the default rectangle, even if it
// surrounds the clip.
VRect VShape::GetOutline(const VRect& clip) const {
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  auto count = [&](int64_t x, int64_t y) {
    if (!any) {
      minX = maxX = x;
      minY = maxY = y;
      any = true;
      return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  for (int i = 0; i < count_; ++i) {
    const VPoint& b = points_[i];
    const VPoint& a = points_[i == 0 ? count_ - 1 : i - 1];
    if (clip.IsPointInRect(b)) count(b.x, b.y);
    int64_t at;
    for (int32_t x : {clip.left, clip.right})
      if (Cross(a.x, a.y, b.x, b.y, x, at) && clip.top <= at && at < clip.bottom) count(x, at);
    for (int32_t y : {clip.top, clip.bottom})
      if (Cross(a.y, a.x, b.y, b.x, y, at) && clip.left <= at && at < clip.right) count(at, y);
  }
  if (!any) return {};
  // The extra unit stops at the clip: the line (0, 0) to (20, 0) in the clip 5, -5, 10, 5 gives 5,
  // 0, 10, 1, since its crossing at 10 already is the far edge.
  if (!IsRectKind()) {
    if (maxX < clip.right) ++maxX;
    if (maxY < clip.bottom) ++maxY;
  }
  // Every counted value lies within the clip's own edges, so it fits 32 bits.
  return {int(minX), int(minY), int(maxX), int(maxY)};
}

VShape VShape::GetEdges() const {
  if (count_ < 2) return {};
  // A polyline has no edge from its last point back to the first.
  int edges = type_ == Polyline ? count_ - 1 : count_;
  VShape r(edges, Polyline);
  for (int i = 0; i < edges; ++i) {
    const VPoint& a = points_[i];
    const VPoint& b = points_[(i + 1) % count_];
    // The middle is found from a by half the difference, truncated, so odd lengths round toward a:
    // 0 to 5 gives 2, and 10 to 5 gives 8.
    r.points_[i] = {static_cast<int32_t>(a.x + (int64_t(b.x) - a.x) / 2),
                    static_cast<int32_t>(a.y + (int64_t(b.y) - a.y) / 2)};
  }
  return r;
}

double VShape::GetEdgeLength(int index) const {
  int edges = type_ == Polyline ? count_ - 1 : count_;
  // An index without an edge is answered with -1 instead of an exception; a real length is at
  // least 0.
  if (index < 0 || index >= edges) return -1.0;
  const VPoint& a = points_[index];
  const VPoint& b = points_[(index + 1) % count_];
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Other shapes need four corners in the order the rectangle constructor uses. The same corners
// listed down the left side first are not recognised.
bool VShape::HasRectShape() const {
  if (IsRectKind()) return true;
  if (type_ == Empty || type_ == Point || type_ == Polyline || count_ != 4) return false;
  const VPoint* c = points_.get();
  return c[0].x == c[3].x && c[1].x == c[2].x && c[0].y == c[1].y && c[2].y == c[3].y;
}

// The index of the first point inside r, or -1; for points lying close together the lower index
// wins.
int VShape::IsCorner(const VRect& r) const {
  for (int i = 0; i < count_; ++i)
    if (r.IsPointInRect(points_[i])) return i;
  return -1;
}

bool VShape::IsInsidePoint(const VPoint& p) const {
  if (count_ < 1) return false;
  int64_t x = points_[0].x, y = points_[0].y;
  // A box of 8 by 8 units around the point, from 4 before it to 3 after it, in 64 bits so that the
  // margin can not overflow.
  return x - 4 <= p.x && p.x < x + 4 && y - 4 <= p.y && p.y < y + 4;
}

bool VShape::IsInsideLine(const VPoint& a, const VPoint& b, const VPoint& p) {
  // Only slanted lines get here, so the slope has no zero divisor. The height of the line at p.x
  // may be missed by up to 3 units: from (0, 0) to (10, 5), the point (4, 4) has f = 2 and dy = 4
  // and is a hit.
  if (a.x != b.x && a.y != b.y) {
    double f = Round((double(b.y) - a.y) / (double(b.x) - a.x) * (double(p.x) - a.x));
    double dy = double(p.y) - a.y;
    return f - 3 <= dy && dy <= f + 3;
  }
  int64_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  int64_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  // The box of an axis-parallel line with one unit added before it; a horizontal line at y = 0 is
  // hit at y = -1 and 0.
  return x0 - 1 <= p.x && p.x < x1 + 1 && y0 - 1 <= p.y && p.y < y1 + 1;
}

bool VShape::IsInsidePolyline(const VPoint& p) const {
  for (int i = 0; i + 1 < count_; ++i)
    if (IsInsideLine(points_[i], points_[i + 1], p)) return true;
  return false;
}

bool VShape::IsInsidePolygon(const VPoint& p) const {
  if (count_ < 3) return false;
  bool inside = false;
  for (int i = 0, j = count_ - 1; i < count_; j = i++) {
    const VPoint& pi = points_[i];
    const VPoint& pj = points_[j];
    // Each edge crossing the height of p to its right toggles the result, so an odd number means
    // inside. The half-open comparison counts a corner shared by two edges correctly and skips
    // horizontal edges, which would divide by zero.
    if ((p.y < pi.y) != (p.y < pj.y) &&
        (double(pj.x) - pi.x) * (double(p.y) - pi.y) / (double(pj.y) - pi.y) + pi.x > p.x)
      inside = !inside;
  }
  return inside;
}

bool VShape::IsInside(const VPoint& p) const {
  if (type_ == Empty) return false;
  // Tested before the outline, which is one unit thick for such a line and would cut off the
  // margin IsInsideLine grants. The same holds for a point and its box.
  if (type_ == Polyline && count_ == 2 && (points_[0].x == points_[1].x || points_[0].y == points_[1].y))
    return IsInsideLine(points_[0], points_[1], p);
  if (type_ == Point) return IsInsidePoint(p);
  if (!GetOutline().IsPointInRect(p)) return false;
  switch (type_) {
    case Polygon: return IsInsidePolygon(p);
    case Polyline: return IsInsidePolyline(p);
    // IsInsidePolyline ends at the last point, so the closing edge of the frame is tested
    // separately.
    case Frame: return IsInsidePolyline(p) || (count_ >= 2 && IsInsideLine(points_[count_ - 1], points_[0], p));
    default: return true;
  }
}

// Grades a hit on a two-point line from 256 on the line down to 0 at the tolerance; other shapes
// ignore the tolerance and give 256 or 0.
int VShape::IsInside(const VPoint& p, int tolerance) const {
  if (type_ != Polyline || count_ != 2) return IsInside(p) ? 256 : 0;
  const VPoint& a = points_[0];
  const VPoint& b = points_[1];
  // Without length there is no direction to project on, and u would divide by zero.
  if (a == b) return 0;
  double bx = double(b.x) - a.x, by = double(b.y) - a.y;
  double px = double(p.x) - a.x, py = double(p.y) - a.y;
  // The foot of the perpendicular from p as a fraction of the line; outside 0 to 1 it lies beyond
  // an end and is no hit.
  double u = (px * bx + py * by) / (bx * bx + by * by);
  double ex = px - u * bx, ey = py - u * by;
  double d2 = ex * ex + ey * ey;
  double t2 = double(tolerance) * tolerance;
  if (d2 > t2 || u < 0 || u > 1) return 0;
  // A zero tolerance leaves only the exact hit, which would otherwise divide by zero.
  if (t2 == 0) return 256;
  // Falls with the squared distance: 2 units off with tolerance 4 gives 256 - 4 * 256 / 16 = 192.
  return static_cast<int>(256 - d2 * 256 / t2);
}

void PrintTo(const VPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

void PrintTo(const VRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
