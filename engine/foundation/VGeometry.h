#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "foundation/VException.h"

class VRect;

// The integer geometry of views, members and notes. Sums and differences wrap
// at 32 bits like every integer of the language; scaling works in doubles and
// rounds to the nearest integer with halves toward zero.
class VPoint {
public:
  constexpr VPoint() noexcept : x(0), y(0) {}
  constexpr VPoint(int x, int y) noexcept : x(x), y(y) {}

  friend bool operator==(const VPoint& a, const VPoint& b) { return a.x == b.x && a.y == b.y; }
  friend VPoint operator+(const VPoint& a, const VPoint& b);
  friend VPoint operator-(const VPoint& a, const VPoint& b);
  VPoint& operator+=(const VPoint& p);
  VPoint& operator-=(const VPoint& p);

  // The axis with the smaller factor gets exactly the scale.
  VPoint Scale(double scale, double aspect) const;
  VPoint DeScale(double scale, double aspect) const;
  // Moves and stretches the point from the source rectangle to the target.
  VPoint Scale(const VRect& source, const VRect& target) const;

  int32_t x;
  int32_t y;
};

// A rectangle whose right and bottom edges are excluded.
class VRect {
public:
  constexpr VRect() noexcept : left(0), top(0), right(0), bottom(0) {}
  constexpr VRect(int left, int top, int right, int bottom) noexcept
      : left(left), top(top), right(right), bottom(bottom) {}
  constexpr VRect(const VPoint& topLeft, const VPoint& bottomRight) noexcept
      : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}

  friend bool operator==(const VRect& a, const VRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  // Pairwise over all four values.
  friend VRect operator+(const VRect& a, const VRect& b);
  friend VRect operator-(const VRect& a, const VRect& b);
  // Moves the rectangle.
  friend VRect operator+(const VRect& r, const VPoint& p);
  friend VRect operator-(const VRect& r, const VPoint& p);
  VRect& operator+=(const VPoint& p);
  VRect& operator-=(const VPoint& p);
  // Intersection and union; neither ever gives a negative-sized rectangle.
  friend VRect operator&(const VRect& a, const VRect& b);
  friend VRect operator|(const VRect& a, const VRect& b);
  VRect& operator&=(const VRect& r);
  VRect& operator|=(const VRect& r);

  VPoint TopLeft() const { return {left, top}; }
  VPoint BottomRight() const { return {right, bottom}; }
  int Width() const;
  int Height() const;
  VPoint Center() const;
  // Width and height as a point.
  VPoint GetSize() const;
  // Left and top minus the point, right and bottom plus it.
  VRect& Grow(const VPoint& p);
  bool IsEmpty() const;
  bool IsPointInRect(const VPoint& p) const;
  // Exchanges the edges of an axis whose far edge lies before its near edge.
  VRect& Normal();
  VRect Scale(double scale, double aspect) const;
  VRect DeScale(double scale, double aspect) const;

  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// A point list of one of six kinds, with hit tests that allow a few units of
// tolerance so that thin shapes can be picked with the mouse. The rectangle
// kinds store the rectangle's own corners (right and bottom excluded); every
// other kind stores included coordinates.
class VShape {
public:
  V_EXCEPTION_DEFAULT(VInvalidIndex);

  enum VType : int32_t { Empty = 0, Point = 1, Frame = 2, Rectangle = 3, Polyline = 4, Polygon = 5 };

  VShape() noexcept = default;
  explicit VShape(const VPoint& p);
  // A line: a two-point polyline.
  VShape(const VPoint& a, const VPoint& b);
  // Corners (left, top), (right, top), (right, bottom), (left, bottom).
  VShape(const VRect& r, bool frame);
  // That many points at (0, 0).
  VShape(int count, VType type);
  // Copies the points.
  VShape(const VPoint* points, int count, bool closed);
  VShape(const VShape& other);
  VShape(VShape&& other) noexcept;
  VShape& operator=(const VShape& other);
  VShape& operator=(VShape&& other) noexcept;
  virtual ~VShape();

  VType GetType() const { return type_; }
  int GetCount() const { return count_; }
  VPoint Get(int index) const;
  // For the rectangle kinds the neighbouring corners follow, so the shape stays a rectangle.
  void Set(int index, const VPoint& p);

  friend bool operator==(const VShape& a, const VShape& b);
  friend VShape operator+(const VShape& s, const VPoint& p);
  friend VShape operator-(const VShape& s, const VPoint& p);
  VShape& operator+=(const VPoint& p);
  VShape& operator-=(const VPoint& p);

  VShape Scale(double scale, double aspect) const;
  VShape DeScale(double scale, double aspect) const;
  // Maps every point in place from the source rectangle to the target.
  void ScaleOutline(const VRect& source, const VRect& target);

  // The bounding rectangle, right and bottom excluded.
  VRect GetOutline() const;
  // The bounding rectangle of what lies inside the clip rectangle.
  VRect GetOutline(const VRect& clip) const;
  // A polyline of the midpoints of the edges.
  VShape GetEdges() const;
  // -1.0 for an index that names no edge.
  double GetEdgeLength(int index) const;
  bool HasRectShape() const;
  // The index of the first point inside the rectangle, or -1.
  int IsCorner(const VRect& r) const;
  bool IsInside(const VPoint& p) const;
  // 256 on a line, falling to 0 at the tolerance; other shapes give 256 or 0.
  int IsInside(const VPoint& p, int tolerance) const;

protected:
  // Discards the points and makes that many at (0, 0).
  void Resize(int count);
  bool IsInsidePoint(const VPoint& p) const;
  static bool IsInsideLine(const VPoint& a, const VPoint& b, const VPoint& p);
  bool IsInsidePolyline(const VPoint& p) const;
  bool IsInsidePolygon(const VPoint& p) const;

private:
  bool IsRectKind() const { return type_ == Frame || type_ == Rectangle; }

  VType type_ = Empty;
  int32_t count_ = 0;
  std::unique_ptr<VPoint[]> points_;
};

// gtest prints points and rectangles through these.
void PrintTo(const VPoint& p, std::ostream* os);
void PrintTo(const VRect& r, std::ostream* os);
