/*
 * Pins down the integer geometry of VPoint, VRect and VShape: rectangle algebra, scaling,
 * outlines, clipping, edges and hit tests. Most tests run a table of inputs and exact results, so
 * rounding direction and border handling are part of what they fix. Rectangles include their left
 * and top edges and exclude right and bottom, and the shape tests build on that. Poly makes open
 * or closed shapes from a point list.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "foundation/Foundation.h"

namespace {

VShape Poly(std::initializer_list<VPoint> points, bool closed) {
  return VShape(points.begin(), static_cast<int>(points.size()), closed);
}

// Intersection works per axis: an axis without overlap becomes 0, 0 while the other keeps its
// range. For {10,10,20,20} and {20,0,30,30}, x runs from 20 to 20 and is zeroed, y stays 10 to 20.
// Union leaves out an empty operand entirely: in the last case b is reversed in y, so its right
// edge of 12 does not widen the result.
TEST(VRect, IntersectionAndUnionNeverGoNegative) {
  struct Case {
    VRect a, b, intersection, unite;
  } cases[] = {
      {{10, 10, 20, 20}, {15, 15, 30, 30}, {15, 15, 20, 20}, {10, 10, 30, 30}},
      {{10, 10, 20, 20}, {20, 0, 30, 30}, {0, 10, 0, 20}, {10, 0, 30, 30}},
      {{10, 10, 20, 20}, {0, 0, 0, 0}, {0, 0, 0, 0}, {10, 10, 20, 20}},
      {{0, 0, 0, 0}, {10, 10, 20, 20}, {0, 0, 0, 0}, {10, 10, 20, 20}},
      // A reversed axis counts as empty, not as a negative extent.
      {{20, 10, 10, 20}, {0, 0, 30, 30}, {0, 10, 0, 20}, {0, 0, 30, 30}},
      {{5, 5, 10, 10}, {8, 30, 12, 20}, {8, 0, 10, 0}, {5, 5, 10, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a & c.b, c.intersection) << testing::PrintToString(c.a) << " & " << testing::PrintToString(c.b);
    EXPECT_EQ(c.a | c.b, c.unite) << testing::PrintToString(c.a) << " | " << testing::PrintToString(c.b);
    VRect r = c.a;
    r &= c.b;
    EXPECT_EQ(r, c.intersection);
  }
}

TEST(VRect, EdgesCentreAndMoves) {
  VRect r(10, 20, 30, 60);
  EXPECT_TRUE(r.IsPointInRect({10, 20}));
  EXPECT_TRUE(r.IsPointInRect({29, 59}));
  EXPECT_FALSE(r.IsPointInRect({30, 40}));
  EXPECT_FALSE(r.IsPointInRect({15, 60}));
  EXPECT_EQ(r.GetSize(), VPoint(20, 40));
  EXPECT_EQ(r.Center(), VPoint(20, 40));
  // The middle is -1.5 and is cut toward zero.
  EXPECT_EQ(VRect(-3, -3, 0, 0).Center(), VPoint(-1, -1));
  // The sum of the two edges does not fit in 32 bits, so a plain int average would fail here.
  EXPECT_EQ(VRect(INT_MAX - 1, 0, INT_MAX, 0).Center().x, INT_MAX - 1);
  EXPECT_TRUE(VRect(0, 0, 0, 5).IsEmpty());
  EXPECT_TRUE(VRect(0, 5, 5, 0).IsEmpty());
  EXPECT_FALSE(VRect(0, 0, 1, 1).IsEmpty());

  EXPECT_EQ(r + VPoint(1, 2), VRect(11, 22, 31, 62));
  EXPECT_EQ(r - VPoint(1, 2), VRect(9, 18, 29, 58));
  // Adding a rectangle adds edge to edge, unlike a point, which moves both corners by the same
  // amount.
  EXPECT_EQ(r + VRect(1, 2, 3, 4), VRect(11, 22, 33, 64));
  EXPECT_EQ(r - VRect(1, 2, 3, 4), VRect(9, 18, 27, 56));
  VRect m = r;
  m += VPoint(5, 5);
  m -= VPoint(1, 1);
  EXPECT_EQ(m, VRect(14, 24, 34, 64));
  EXPECT_NE(m, r);
  EXPECT_EQ(VRect(VPoint(1, 2), VPoint(3, 4)), VRect(1, 2, 3, 4));
  // Grow pushes both sides outward, so the width rises by 4 and the height by 6. The copy keeps r
  // unchanged for the lines below.
  EXPECT_EQ(VRect(r).Grow({2, 3}), VRect(8, 17, 32, 63));
  EXPECT_EQ(VRect(30, 60, 10, 20).Normal(), r);
  // Normal sorts each axis on its own; only y is reversed here.
  EXPECT_EQ(VRect(10, 60, 30, 20).Normal(), r);
  // Sums wrap at 32 bits like the language's integers.
  EXPECT_EQ(VPoint(INT_MAX, 0) + VPoint(1, 0), VPoint(INT_MIN, 0));
}

// Results go to the nearest integer, with exact halves toward zero: 1.5 gives 1, -2.5 gives -2,
// while 2.6 gives 3. An aspect above 1 multiplies x, one below 1 divides y: (10, 10) at scale 2
// becomes (30, 20) with 1.5, and (20, 40) with 0.5.
TEST(VPoint, ScalingRoundsHalvesTowardZero) {
  struct Case {
    VPoint p;
    double scale, aspect;
    VPoint scaled;
  } cases[] = {
      {{3, 5}, 0.5, 1, {1, 2}},    {{3, 5}, 0.5, 0.5, {1, 5}},  {{5, -5}, 0.5, 1, {2, -2}},
      {{26, -26}, 0.1, 1, {3, -3}}, {{10, 10}, 2, 1.5, {30, 20}}, {{10, 10}, 2, 0.5, {20, 40}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.p.Scale(c.scale, c.aspect), c.scaled) << testing::PrintToString(c.p) << " * " << c.scale;
  }
  // DeScale takes the same arguments as Scale and reverses it, apart from what rounding has lost.
  EXPECT_EQ(VPoint(30, 20).DeScale(2, 1.5), VPoint(10, 10));
  EXPECT_EQ(VPoint(20, 40).DeScale(2, 0.5), VPoint(10, 10));
  EXPECT_EQ(VRect(2, 4, 6, 8).Scale(0.5, 1), VRect(1, 2, 3, 4));
  EXPECT_EQ(VRect(1, 2, 3, 4).DeScale(0.5, 1), VRect(2, 4, 6, 8));
  // A zero scale saturates instead of converting infinity or NaN.
  EXPECT_EQ(VPoint(1, 0).DeScale(0, 1), VPoint(INT_MAX, 0));
}

TEST(VPoint, ScalingBetweenRectanglesKeepsTheRelativePosition) {
  VRect source(10, 10, 20, 20), target(100, 100, 120, 140);
  // The offset 5 in a source of 10 by 10 becomes 5 * 20 / 10 = 10 in x and 5 * 40 / 10 = 20 in y,
  // added to the target's corner.
  EXPECT_EQ(VPoint(15, 15).Scale(source, target), VPoint(110, 120));
  EXPECT_EQ(VPoint(10, 10).Scale(source, target), VPoint(100, 100));
  EXPECT_EQ(VPoint(20, 20).Scale(source, target), VPoint(120, 140));
  // A source without width only moves along that axis.
  EXPECT_EQ(VPoint(15, 15).Scale(VRect(10, 10, 10, 20), target), VPoint(105, 120));

  VShape s(VRect(10, 10, 20, 20), false);
  s.ScaleOutline(source, target);
  EXPECT_EQ(s, VShape(target, false));
}

TEST(VShape, ConstructionAccessAndRectangleCorners) {
  EXPECT_EQ(VShape().GetType(), VShape::Empty);
  EXPECT_EQ(VShape(VPoint(1, 2)).Get(0), VPoint(1, 2));
  EXPECT_EQ(VShape(VPoint(1, 2), VPoint(3, 4)).GetType(), VShape::Polyline);
  EXPECT_EQ(VShape(5, VShape::Polygon).Get(4), VPoint());
  // A negative count yields a shape without points instead of an error.
  EXPECT_EQ(VShape(-1, VShape::Polygon).GetCount(), 0);
  EXPECT_EQ(Poly({{1, 1}, {2, 2}, {3, 1}}, true).GetType(), VShape::Polygon);

  VShape r(VRect(0, 0, 10, 10), false);
  EXPECT_EQ(r.GetType(), VShape::Rectangle);
  EXPECT_EQ(VShape(VRect(0, 0, 10, 10), true).GetType(), VShape::Frame);
  // A rectangle answers for four corners, clockwise on a y axis that points down: left top, right
  // top, right bottom, left bottom.
  EXPECT_EQ(r.Get(1), VPoint(10, 0));
  EXPECT_EQ(r.Get(3), VPoint(0, 10));
  r.Set(2, {20, 30});
  EXPECT_EQ(r, VShape(VRect(0, 0, 20, 30), false));
  r.Set(0, {5, 5});
  EXPECT_EQ(r, VShape(VRect(5, 5, 20, 30), false));
  // Setting a corner moves the two edges that meet there: corner 1 changes right and top, corner 3
  // below changes left and bottom. The shape remains a rectangle throughout.
  r.Set(1, {25, 1});
  EXPECT_EQ(r, VShape(VRect(5, 1, 25, 30), false));
  r.Set(3, {0, 40});
  EXPECT_EQ(r, VShape(VRect(0, 1, 25, 40), false));

  VShape line(VPoint(0, 0), VPoint(5, 5));
  line.Set(1, {7, 7});
  EXPECT_EQ(line.Get(0), VPoint(0, 0));
  // The line has two points, so 2 is the first index past the end.
  for (int bad : {-1, 2}) {
    EXPECT_THROW(line.Get(bad), VShape::VInvalidIndex);
    EXPECT_THROW(line.Set(bad, {}), VShape::VInvalidIndex);
  }
  try {
    line.Get(9);
  } catch (const VException& e) {
    EXPECT_EQ(e, VString(u"Invalid polygon index"));
  }

  VShape copy = line;
  EXPECT_EQ(copy, line);
  copy.Set(0, {1, 0});
  // Had the copy shared its points with the line, both would have changed and still be equal.
  EXPECT_NE(copy, line);
  copy = line;
  EXPECT_EQ(copy, line);
  // Same points but a different type: a closed shape does not equal an open one.
  EXPECT_NE(Poly({{0, 0}, {7, 7}}, true), line);
  EXPECT_EQ(line + VPoint(1, 1), VShape(VPoint(1, 1), VPoint(8, 8)));
  EXPECT_EQ(line - VPoint(1, 1), VShape(VPoint(-1, -1), VPoint(6, 6)));
  EXPECT_EQ(line.Scale(2, 1), VShape(VPoint(0, 0), VPoint(14, 14)));
  EXPECT_EQ(line.Scale(2, 1).DeScale(2, 1), line);
}

TEST(VShape, OutlinesExcludeRightAndBottom) {
  EXPECT_EQ(VShape().GetOutline(), VRect());
  // Points cover their own pixel, so the outline ends one past the largest coordinate. A rectangle
  // shape already excludes right and bottom and gets no extra 1.
  EXPECT_EQ(VShape(VPoint(0, 0), VPoint(10, 5)).GetOutline(), VRect(0, 0, 11, 6));
  EXPECT_EQ(VShape(VRect(0, 0, 10, 5), false).GetOutline(), VRect(0, 0, 10, 5));
  EXPECT_EQ(Poly({{3, 9}, {-2, 4}, {6, 1}}, true).GetOutline(), VRect(-2, 1, 7, 10));
}

// The outline covers points inside the clip and the places where edges cross its border. For the
// line to (20, 10), x = 5 is crossed at y 2.5 and x = 15 at 7.5; cut to 2 and 7, with the bottom
// one past, they give {5, 2, 15, 8}. A frame that surrounds the clip has no line inside it, so its
// outline is empty.
TEST(VShape, ClippedOutlineCountsPointsAndBorderCrossings) {
  struct Case {
    VShape shape;
    VRect clip, outline;
  } cases[] = {
      // Crossings at both vertical borders; the one at the right border stays there.
      {VShape(VPoint(0, 0), VPoint(20, 10)), {5, 0, 15, 100}, {5, 2, 15, 8}},
      // The same from the other end gives the same crossings.
      {VShape(VPoint(20, 10), VPoint(0, 0)), {5, 0, 15, 100}, {5, 2, 15, 8}},
      {VShape(VRect(0, 0, 10, 10), false), {5, 5, 20, 20}, {5, 5, 10, 10}},
      {VShape(VRect(0, 0, 10, 10), true), {2, 2, 4, 4}, {0, 0, 0, 0}},
      {Poly({{3, 3}, {4, 4}}, false), {0, 0, 10, 10}, {3, 3, 5, 5}},
      // Crossing the top border of the clip.
      {VShape(VPoint(0, -10), VPoint(0, 10)), {-5, 0, 5, 5}, {0, 0, 1, 5}},
      {VShape(VPoint(50, 50)), {0, 0, 10, 10}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shape.GetOutline(c.clip), c.outline) << testing::PrintToString(c.clip);
  }
}

TEST(VShape, EdgesAndTheirLengths) {
  VShape triangle = Poly({{0, 0}, {10, 0}, {10, 10}}, true);
  // One midpoint per edge; a closed shape has the extra edge from the last point back to the
  // first.
  EXPECT_EQ(triangle.GetEdges(), Poly({{5, 0}, {10, 5}, {5, 5}}, false));
  VShape open = Poly({{0, 0}, {10, 0}, {10, 10}}, false);
  EXPECT_EQ(open.GetEdges(), Poly({{5, 0}, {10, 5}}, false));
  // The midpoint -1.5 rounds down to -2 here, whereas VRect::Center cuts the same value to -1.
  EXPECT_EQ(VShape(VPoint(-3, 0), VPoint(0, 0)).GetEdges(), Poly({{-2, 0}}, false));
  EXPECT_EQ(VShape(VPoint(1, 1)).GetEdges(), VShape());

  EXPECT_DOUBLE_EQ(open.GetEdgeLength(1), 10.0);
  // Three open points make two edges, so index 2 is invalid and reported as -1, not thrown.
  EXPECT_DOUBLE_EQ(open.GetEdgeLength(2), -1.0);
  EXPECT_DOUBLE_EQ(open.GetEdgeLength(-1), -1.0);
  EXPECT_DOUBLE_EQ(triangle.GetEdgeLength(2), std::sqrt(200.0));
  EXPECT_DOUBLE_EQ(triangle.GetEdgeLength(3), -1.0);
  EXPECT_DOUBLE_EQ(VShape().GetEdgeLength(0), -1.0);
}

TEST(VShape, RectShapeAndCorners) {
  VShape square = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  EXPECT_TRUE(square.HasRectShape());
  EXPECT_TRUE(VShape(VRect(0, 0, 1, 1), true).HasRectShape());
  EXPECT_FALSE(Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false).HasRectShape());
  // The same four corners in crossing order do not count as a rectangle.
  EXPECT_FALSE(Poly({{0, 0}, {10, 0}, {0, 10}, {10, 10}}, true).HasRectShape());
  EXPECT_FALSE(Poly({{0, 0}, {10, 0}, {10, 10}}, true).HasRectShape());

  EXPECT_EQ(square.IsCorner({9, 9, 12, 12}), 2);
  // Every corner lies in this area; the lowest index is returned.
  EXPECT_EQ(square.IsCorner({-5, -5, 20, 20}), 0);
  // Corner (10, 10) sits on the excluded right and bottom edges, so nothing is found.
  EXPECT_EQ(square.IsCorner({1, 1, 10, 10}), -1);
}

TEST(VShape, HitTests) {
  VShape point(VPoint(10, 10));
  VShape line(VPoint(0, 0), VPoint(10, 0));
  VShape frame(VRect(0, 0, 10, 10), true);
  VShape rect(VRect(0, 0, 10, 10), false);
  VShape diagonal(VPoint(0, 0), VPoint(10, 10));
  VShape triangle = Poly({{0, 0}, {10, 0}, {0, 10}}, true);
  VShape zigzag = Poly({{0, 0}, {10, 0}, {10, 10}}, false);
  struct Case {
    // The reference also binds the temporary VShape() in the last row. Brace initialization of an
    // aggregate extends its life to that of the array.
    const VShape& shape;
    VPoint p;
    bool hit;
  } cases[] = {
      {point, {6, 6}, true},       {point, {13, 13}, true},     {point, {14, 10}, false},
      {point, {5, 10}, false},     {line, {-1, 0}, true},       {line, {10, 0}, true},
      {line, {11, 0}, false},      {line, {0, 1}, false},       {line, {5, -1}, true},
      {frame, {0, 5}, true},       {frame, {5, 5}, false},      {frame, {9, 5}, true},
      {frame, {5, 9}, true},       {rect, {5, 5}, true},        {rect, {10, 5}, false},
      {diagonal, {5, 8}, true},    {diagonal, {5, 9}, false},   {diagonal, {12, 12}, false},
      {triangle, {2, 2}, true},    {triangle, {8, 8}, false},   {triangle, {-1, 2}, false},
      {zigzag, {10, 5}, true},     {zigzag, {5, 5}, false},     {VShape(), {0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shape.IsInside(c.p), c.hit) << "type " << c.shape.GetType() << " at " << testing::PrintToString(c.p);
  }
}

TEST(VShape, ToleranceFallsWithTheDistanceFromALine) {
  VShape line(VPoint(0, 0), VPoint(10, 0));
  struct Case {
    VPoint p;
    int tolerance, weight;
  } cases[] = {
      {{5, 5}, 10, 192}, {{15, 0}, 10, 0}, {{5, 0}, 10, 256}, {{5, 10}, 10, 0},
      {{5, -11}, 10, 0}, {{-1, 0}, 10, 0}, {{5, 0}, 0, 256}, {{5, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line.IsInside(c.p, c.tolerance), c.weight) << testing::PrintToString(c.p) << " within " << c.tolerance;
  }
  // A line of length zero has no direction to measure from and yields 0 even at its own point.
  EXPECT_EQ(VShape(VPoint(3, 3), VPoint(3, 3)).IsInside({3, 3}, 10), 0);
  EXPECT_EQ(VShape(VRect(0, 0, 10, 10), false).IsInside({5, 5}, 3), 256);
  EXPECT_EQ(VShape(VRect(0, 0, 10, 10), false).IsInside({50, 5}, 3), 0);
}

}  // namespace
