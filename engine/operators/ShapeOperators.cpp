// Evaluators of the colour, point, rectangle, set and styles operations.
//
// They work on the components as the codec reads them; coordinates wrap at
// 32 bits, colour channels are capped, and nothing here raises an error of
// its own.
#include <algorithm>
#include <type_traits>

#include "foundation/VStringList.h"
#include "operators/OperandTypes.h"
#include "operators/OperatorEvaluators.h"

namespace {

using I32 = VInt32Operand;
using U32 = VUInt32Operand;
using I64 = VInt64Operand;
using U64 = VUInt64Operand;
using Color = VColorOperand;
using Point = VPointOperand;
using Rect = VRectOperand;

// These enumerators index the component arrays that the operand readers return. They are plain
// enums, so they convert to int and can serve as template arguments, loop values and subscripts
// without a cast.
enum { kRed, kGreen, kBlue, kAlpha };
enum { kX, kY };
// The order is relied on below: start + 2 is the end on the same axis, and First + 1 is the y that
// belongs to an x. So kX1 and kY1 also stand for the horizontal and the vertical axis in the
// templates, and kX1 and kX2 for the first and the second corner.
enum { kX1, kY1, kX2, kY2 };

// --- Colours ---------------------------------------------------------------------

// The right colour laid over the left one by its own alpha.
VString BlendColors(const VStringVector& arguments) {
  Color::T below = ReadOperand<Color>(arguments, 0);
  Color::T over = ReadOperand<Color>(arguments, 1);
  int alpha = over[kAlpha];
  Color::T result;
  // A weighted mean with truncating division. With over 200, below 100 and alpha 128 it is (200 *
  // 128 + 100 * 127) / 255 = 38300 / 255 = 150. The alpha of the lower colour has no part in it.
  for (int i : {kRed, kGreen, kBlue})
    result[i] = std::min((over[i] * alpha + below[i] * (255 - alpha)) / 255, 255);
  // Alpha combines by what both layers let through. Two alphas of 128 give 255 - (127 * 127) / 255
  // = 255 - 63 = 192, and one opaque layer makes the result opaque.
  result[kAlpha] = std::min(255 - ((255 - below[kAlpha]) * (255 - over[kAlpha])) / 255, 255);
  return Color::Write(result);
}

// Every channel, alpha included, scaled by the number clamped to 0..255. The
// colour is read first, whichever side it stands on.
template <class K, int ColorIndex>
VString ScaleColor(const VStringVector& arguments) {
  Color::T color = ReadOperand<Color>(arguments, ColorIndex);
  auto n = ReadOperand<K>(arguments, 1 - ColorIndex);
  // The comparison is made in the operand's own type before the cast. A uint64 of 4294967296 gives
  // 255 here, while casting it first would leave 0.
  int factor = n >= 255 ? 255 : static_cast<int>(n);
  // A negative number can be cut to some positive int by the cast above, as int64 -4294967295
  // becomes 1, so the factor is reset by the sign of n itself. Unsigned types need no such test
  // and drop it at compile time.
  if constexpr (std::is_signed_v<decltype(n)>)
    if (n < 0) factor = 0;
  // 255 stands for one: a factor of 255 leaves the colour as it is, 128 turns a channel of 200
  // into 25600 / 255 = 100, and 0 clears all four channels, alpha too.
  for (int& channel : color) channel = channel * factor / 255;
  return Color::Write(color);
}

// Adds or subtracts channel by channel and stops at the bounds instead of wrapping: 200 + 100
// gives 255 and 100 - 200 gives 0. Alpha takes part as well, so the difference of two opaque
// colours has alpha 0.
template <bool Add>
VString CombineColors(const VStringVector& arguments) {
  Color::T left = ReadOperand<Color>(arguments, 0);
  Color::T right = ReadOperand<Color>(arguments, 1);
  for (int i = 0; i < 4; ++i)
    left[i] = Add ? std::min(left[i] + right[i], 255) : std::max(left[i] - right[i], 0);
  return Color::Write(left);
}

template <int Channel>
VString ColorChannel(const VStringVector& arguments) {
  return FromUInt32(static_cast<uint32_t>(ReadOperand<Color>(arguments, 0)[Channel]));
}

// Replaces one channel and writes the other three back as read. The value is masked, not capped:
// 256 sets 0 and 511 sets 255, unlike the sums above.
template <int Channel>
VString SetColorChannel(const VStringVector& arguments) {
  Color::T color = ReadOperand<Color>(arguments, 0);
  color[Channel] = static_cast<int>(ReadOperand<U32>(arguments, 1) & 0xFF);
  return Color::Write(color);
}

// Red, green, blue and then alpha from the low 8 bits of each argument; alpha
// is opaque when only three are given, and no argument gives "#00000000".
template <int Count>
VString NewColor(const VStringVector& arguments) {
  // With four arguments the 255 is only a start value, which the loop overwrites with the given
  // alpha.
  Color::T color{0, 0, 0, Count == 0 ? 0 : 255};
  for (int i = 0; i < Count; ++i) color[i] = static_cast<int>(ReadOperand<U32>(arguments, i) & 0xFF);
  return Color::Write(color);
}

// --- Components of points and rectangles -----------------------------------------

template <class K, int Component>
VString GetComponent(const VStringVector& arguments) {
  return FromInt32(ReadOperand<K>(arguments, 0)[Component]);
}

// Changes a single number. For a rectangle that means one edge moves and the extent changes with
// it; rect.x= and rect.y= go through SetRectStart instead, which moves the opposite edge along.
template <class K, int Component>
VString SetComponent(const VStringVector& arguments) {
  typename K::T value = ReadOperand<K>(arguments, 0);
  value[Component] = ReadOperand<I32>(arguments, 1);
  return K::Write(value);
}

// The first Count components from int32 arguments, the others 0.
template <class K, int Count>
VString NewOfComponents(const VStringVector& arguments) {
  // The empty braces zero the array. With Count 0 the loop does not run and these zeros are the
  // whole result.
  typename K::T value{};
  for (int i = 0; i < Count; ++i) value[i] = ReadOperand<I32>(arguments, i);
  return K::Write(value);
}

// --- Points ----------------------------------------------------------------------

template <int32_t (*Op)(int32_t, int32_t)>
VString CombinePoints(const VStringVector& arguments) {
  Point::T left = ReadOperand<Point>(arguments, 0);
  Point::T right = ReadOperand<Point>(arguments, 1);
  // Op is a template argument, so the sum and the difference share this body. Each axis wraps by
  // itself: x 2147483647 plus 1 becomes -2147483648 and y is not touched by it.
  return FromPoint(Op(left[kX], right[kX]), Op(left[kY], right[kY]));
}

// The lowest int32 has no positive counterpart and wraps to itself, which is why the wrapping
// helper is used in place of a plain minus.
VString NegatePoint(const VStringVector& arguments) {
  Point::T p = ReadOperand<Point>(arguments, 0);
  return FromPoint(WrapNegate(p[kX]), WrapNegate(p[kY]));
}

// The product keeps its sign, so (-3,4) has the area -12, and it wraps too: 65536 by 65536 gives
// 0.
VString PointArea(const VStringVector& arguments) {
  Point::T p = ReadOperand<Point>(arguments, 0);
  return FromInt32(WrapMultiply(p[kX], p[kY]));
}

// --- Rectangles ------------------------------------------------------------------

template <bool PointFirst, int32_t (*Op)(int32_t, int32_t)>
VString MoveRect(const VStringVector& arguments) {
  auto [r, p] = ReadRectAndPoint<PointFirst>(arguments);
  // Both corners take the same offset, so width and height stay what they were even when a
  // coordinate wraps. PointFirst only tells which argument is the point.
  return FromRect(Op(r[kX1], p[kX]), Op(r[kY1], p[kY]), Op(r[kX2], p[kX]), Op(r[kY2], p[kY]));
}

// Grown by the point on every side; a negative point shrinks it, even past
// empty.
template <bool PointFirst>
VString GrowRect(const VStringVector& arguments) {
  auto [r, p] = ReadRectAndPoint<PointFirst>(arguments);
  // The start moves against the point and the end with it. 10,10,20,20 grown by (2,3) becomes
  // 8,7,22,23; grown by (-6,-6) it becomes 16,16,14,14, an inverted rectangle that is written as
  // it is.
  return FromRect(WrapSubtract(r[kX1], p[kX]), WrapSubtract(r[kY1], p[kY]), WrapAdd(r[kX2], p[kX]),
                  WrapAdd(r[kY2], p[kY]));
}

// A span whose end is not past its start counts as 0..0.
void NormaliseSpan(int32_t& start, int32_t& end) {
  // Both 5..5 and 9..3 end up as 0..0. Giving all empty spans one form lets IsVoid test for
  // equality alone.
  if (end <= start) start = end = 0;
}

// Works on its own copy and treats the axes separately: 0,0,-1,10 becomes 0,0,0,10 and keeps its
// height.
Rect::T Normalised(Rect::T r) {
  NormaliseSpan(r[kX1], r[kX2]);
  NormaliseSpan(r[kY1], r[kY2]);
  return r;
}

// Of a normalised rectangle.
bool IsVoid(const Rect::T& r) { return r[kX1] == r[kX2] || r[kY1] == r[kY2]; }

// Each axis on its own, so rectangles that overlap on one axis only keep that
// axis's overlap.
Rect::T Intersection(const Rect::T& a, const Rect::T& b) {
  // Left without values here, since the two passes of the loop write all four components, each a
  // start and the end two places on.
  Rect::T r;
  for (int start : {kX1, kY1}) {
    // The later start and the earlier end bound the overlap. 0..10 and 5..20 give 5..10, while
    // 0..4 and 6..9 give 6..4, which the normalising below turns into 0..0.
    r[start] = std::max(a[start], b[start]);
    r[start + 2] = std::min(a[start + 2], b[start + 2]);
    NormaliseSpan(r[start], r[start + 2]);
  }
  return r;
}

// Expects two rectangles that are not void. A void one has an axis at 0..0 and would pull the
// bounds toward the origin, so JoinRects returns before it gets here.
Rect::T Bounds(const Rect::T& a, const Rect::T& b) {
  return {std::min(a[kX1], b[kX1]), std::min(a[kY1], b[kY1]), std::max(a[kX2], b[kX2]), std::max(a[kY2], b[kY2])};
}

// The three ways to join differ mainly in how they take an empty operand: the first lets it empty
// the result, the other two let the other operand win.
enum class Join { kIntersection, kIntersectionOfNonEmpty, kUnion };

template <Join J>
VString JoinRects(const VStringVector& arguments) {
  // Normalising has to come first, because IsVoid compares the edges for equality and would take
  // an inverted rectangle for a filled one.
  Rect::T a = Normalised(ReadOperand<Rect>(arguments, 0));
  Rect::T b = Normalised(ReadOperand<Rect>(arguments, 1));
  // Returns ahead of the void tests on purpose of the operation: 0,0,0,0 & 1,2,3,4 is 0,0,0,0,
  // whereas && and | of the same two give 1,2,3,4.
  if (J == Join::kIntersection) return Rect::Write(Intersection(a, b));
  // If both are void the answer is b in its normalised form, which may still have one axis that is
  // not empty.
  if (IsVoid(a)) return Rect::Write(b);
  if (IsVoid(b)) return Rect::Write(a);
  return Rect::Write(J == Join::kUnion ? Bounds(a, b) : Intersection(a, b));
}

// Start picks the axis, kX1 for the width and kY1 for the height. An inverted axis has a negative
// extent: 10..4 gives -6.
template <int Start>
VString RectExtent(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  return FromInt32(WrapSubtract(r[Start + 2], r[Start]));
}

template <int First>
VString RectCorner(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  return FromPoint(r[First], r[First + 1]);
}

VString RectSize(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  return FromPoint(WrapSubtract(r[kX2], r[kX1]), WrapSubtract(r[kY2], r[kY1]));
}

// Keeps the signed extents, so an inverted rectangle is still inverted after the move to 0,0.
VString RectAtOrigin(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  return FromRect(0, 0, WrapSubtract(r[kX2], r[kX1]), WrapSubtract(r[kY2], r[kY1]));
}

// The halves truncate toward zero, so an inverted rectangle's centre lies
// between its corners too.
VString RectCenter(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  // For 10..21 this is 10 + 11 / 2 = 15, and for 21..10 it is 21 + -11 / 2 = 16. Adding half the
  // extent to the start also avoids the sum of both edges, which wraps for large coordinates.
  return FromPoint(WrapAdd(r[kX1], WrapSubtract(r[kX2], r[kX1]) / 2),
                   WrapAdd(r[kY1], WrapSubtract(r[kY2], r[kY1]) / 2));
}

// Multiplies the signed extents without looking for emptiness. 4,4,0,0 gives -4 * -4 = 16 although
// RectIsEmpty answers true for it.
VString RectArea(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  return FromInt32(WrapMultiply(WrapSubtract(r[kX2], r[kX1]), WrapSubtract(r[kY2], r[kY1])));
}

VString RectIsEmpty(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  // Compares the edges and not a computed extent. From -2000000000 to 2000000000 the width wraps
  // to -294967296, yet the rectangle is not empty.
  return FromBool(r[kX2] <= r[kX1] || r[kY2] <= r[kY1]);
}

// Moves the start of the axis to value, keeping the extent.
void MoveStart(Rect::T& r, int start, int32_t value) {
  // The end must be moved while r[start] still holds the old value. Moving 10..30 to 15 gives 30 +
  // (15 - 10) = 35; with the two lines swapped the shift would be 0.
  r[start + 2] = WrapAdd(r[start + 2], WrapSubtract(value, r[start]));
  r[start] = value;
}

template <int Start>
VString SetRectStart(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  MoveStart(r, Start, ReadOperand<I32>(arguments, 1));
  return Rect::Write(r);
}

template <int Start>
VString SetRectExtent(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  // The start stays and the end follows: start 10 with extent 5 ends at 15. A negative extent is
  // taken as given and inverts the axis.
  r[Start + 2] = WrapAdd(r[Start], ReadOperand<I32>(arguments, 1));
  return Rect::Write(r);
}

// Only the named corner moves, so the size changes; SetRectOrigin is the setter that takes the
// whole rectangle along.
template <int First>
VString SetRectCorner(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  Point::T p = ReadOperand<Point>(arguments, 1);
  r[First] = p[kX];
  r[First + 1] = p[kY];
  return Rect::Write(r);
}

VString SetRectOrigin(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  Point::T p = ReadOperand<Point>(arguments, 1);
  MoveStart(r, kX1, p[kX]);
  MoveStart(r, kY1, p[kY]);
  return Rect::Write(r);
}

VString SetRectSize(const VStringVector& arguments) {
  Rect::T r = ReadOperand<Rect>(arguments, 0);
  Point::T p = ReadOperand<Point>(arguments, 1);
  r[kX2] = WrapAdd(r[kX1], p[kX]);
  r[kY2] = WrapAdd(r[kY1], p[kY]);
  return Rect::Write(r);
}

// The corners are stored in the order given, without sorting. If the second point lies left of or
// above the first, the rectangle is inverted.
VString RectOfCorners(const VStringVector& arguments) {
  Point::T p1 = ReadOperand<Point>(arguments, 0);
  Point::T p2 = ReadOperand<Point>(arguments, 1);
  return FromRect(p1[kX], p1[kY], p2[kX], p2[kY]);
}

// --- Sets and styles -------------------------------------------------------------

// The names of argument i, sorted by code units.
void ReadNames(const VStringVector& arguments, int i, VStringList& names) { ToList(arguments.Get(i), &names); }

// CombineNames takes the operation as a template argument, so each one gets its own function for
// the table.
enum class SetOp { kUnion, kDifference, kSymmetricDifference, kIntersection };

// The result is built in the left operand's list, which keeps it sorted.
template <SetOp Op>
VString CombineNames(const VStringVector& arguments) {
  VStringList a, b;
  ReadNames(arguments, 0, a);
  ReadNames(arguments, 1, b);
  if constexpr (Op == SetOp::kIntersection) {
    // Runs from the end so that a removal shifts only entries that were already looked at.
    // Counting upward would skip the entry after each removed one.
    for (int i = a.GetCount() - 1; i >= 0; --i)
      if (!b.Find(a.GetString(i), nullptr)) a.Remove(i);
  } else {
    // Names held by both sides are removed except in a union, and names of b alone are added
    // except in a difference. For a = {x,y} and b = {y,z} that leaves x,y,z for the union, x for
    // the difference and x,z for the symmetric difference.
    for (int i = 0; i < b.GetCount(); ++i) {
      const VString& name = b.GetString(i);
      int at;
      bool held = a.Find(name, &at);
      if (held && Op != SetOp::kUnion)
        a.Remove(at);
      else if (!held && Op != SetOp::kDifference)
        a.Add(name);
    }
  }
  return FromList(&a);
}

VString NamesAreEmpty(const VStringVector& arguments) {
  VStringList names;
  ReadNames(arguments, 0, names);
  return FromBool(names.GetCount() == 0);
}

// An empty argument is contained in nothing.
VString NamesContain(const VStringVector& arguments) {
  VStringList names, wanted;
  ReadNames(arguments, 0, names);
  ReadNames(arguments, 1, wanted);
  bool all = wanted.GetCount() > 0;
  // Stops at the first missing name. With nothing wanted, all starts as false and the loop never
  // runs.
  for (int i = 0; all && i < wanted.GetCount(); ++i) all = names.Find(wanted.GetString(i), nullptr);
  return FromBool(all);
}

// Rows for one list type, used for both set and styles. The type is a plain literal that joins its
// u"" neighbours into one char16_t key, which is why even the rows that begin with it carry an
// empty u"" in front. The last row ends in a comma, so a use of the macro takes none.
#define V_NAME_LIST_ROWS(type) \
  {u"+(" type "," type ")", &CombineNames<SetOp::kUnion>}, \
  {u"-(" type "," type ")", &CombineNames<SetOp::kDifference>}, \
  {u"^(" type "," type ")", &CombineNames<SetOp::kSymmetricDifference>}, \
  {u"&(" type "," type ")", &CombineNames<SetOp::kIntersection>}, \
  {u"" type ".isempty", &NamesAreEmpty}, \
  {u"" type ".contains()", &NamesContain},

// Keys must match the catalogue's spelling exactly, as a row whose key is not found gets the
// raising evaluator. A trailing "=" marks a setter, whose new value is the last argument. These
// rows give no native function, so that field keeps its nullptr default.
constexpr VEvaluatorEntry kEntries[] = {
    {u"*(color,color)", &BlendColors},
    {u"*(color,int32)", &ScaleColor<I32, 0>},
    {u"*(color,uint32)", &ScaleColor<U32, 0>},
    {u"*(color,int64)", &ScaleColor<I64, 0>},
    {u"*(color,uint64)", &ScaleColor<U64, 0>},
    {u"*(int32,color)", &ScaleColor<I32, 1>},
    {u"*(uint32,color)", &ScaleColor<U32, 1>},
    {u"*(int64,color)", &ScaleColor<I64, 1>},
    {u"*(uint64,color)", &ScaleColor<U64, 1>},
    {u"+(color,color)", &CombineColors<true>},
    {u"-(color,color)", &CombineColors<false>},
    {u"color.red", &ColorChannel<kRed>},
    {u"color.red=", &SetColorChannel<kRed>},
    {u"color.green", &ColorChannel<kGreen>},
    {u"color.green=", &SetColorChannel<kGreen>},
    {u"color.blue", &ColorChannel<kBlue>},
    {u"color.blue=", &SetColorChannel<kBlue>},
    {u"color.alpha", &ColorChannel<kAlpha>},
    {u"color.alpha=", &SetColorChannel<kAlpha>},
    {u"color(#0)", &NewColor<0>},
    {u"color(#3)", &NewColor<3>},
    {u"color()", &NewColor<4>},

    {u"+(point,point)", &CombinePoints<WrapAdd>},
    {u"-(point,point)", &CombinePoints<WrapSubtract>},
    {u"-(point)", &NegatePoint},
    {u"point.x", &GetComponent<Point, kX>},
    {u"point.x=", &SetComponent<Point, kX>},
    {u"point.y", &GetComponent<Point, kY>},
    {u"point.y=", &SetComponent<Point, kY>},
    {u"point.area", &PointArea},
    {u"point(#0)", &NewOfComponents<Point, 0>},
    {u"point()", &NewOfComponents<Point, 2>},

    {u"+(rect,point)", &MoveRect<false, WrapAdd>},
    {u"+(point,rect)", &MoveRect<true, WrapAdd>},
    {u"-(rect,point)", &MoveRect<false, WrapSubtract>},
    {u"*(rect,point)", &GrowRect<false>},
    {u"*(point,rect)", &GrowRect<true>},
    {u"&(rect,rect)", &JoinRects<Join::kIntersection>},
    {u"&&(rect,rect)", &JoinRects<Join::kIntersectionOfNonEmpty>},
    {u"|(rect,rect)", &JoinRects<Join::kUnion>},
    {u"rect.x1", &GetComponent<Rect, kX1>},
    {u"rect.x1=", &SetComponent<Rect, kX1>},
    {u"rect.y1", &GetComponent<Rect, kY1>},
    {u"rect.y1=", &SetComponent<Rect, kY1>},
    {u"rect.x2", &GetComponent<Rect, kX2>},
    {u"rect.x2=", &SetComponent<Rect, kX2>},
    {u"rect.y2", &GetComponent<Rect, kY2>},
    {u"rect.y2=", &SetComponent<Rect, kY2>},
    {u"rect.x", &GetComponent<Rect, kX1>},
    {u"rect.x=", &SetRectStart<kX1>},
    {u"rect.y", &GetComponent<Rect, kY1>},
    {u"rect.y=", &SetRectStart<kY1>},
    {u"rect.w", &RectExtent<kX1>},
    {u"rect.w=", &SetRectExtent<kX1>},
    {u"rect.h", &RectExtent<kY1>},
    {u"rect.h=", &SetRectExtent<kY1>},
    {u"rect.point1", &RectCorner<kX1>},
    {u"rect.point1=", &SetRectCorner<kX1>},
    {u"rect.point2", &RectCorner<kX2>},
    {u"rect.point2=", &SetRectCorner<kX2>},
    {u"rect.origin", &RectCorner<kX1>},
    {u"rect.origin=", &SetRectOrigin},
    {u"rect.size", &RectSize},
    {u"rect.size=", &SetRectSize},
    {u"rect.orect", &RectAtOrigin},
    {u"rect.center", &RectCenter},
    {u"rect.area", &RectArea},
    {u"rect.isempty", &RectIsEmpty},
    {u"rect(#0)", &NewOfComponents<Rect, 0>},
    {u"rect()", &NewOfComponents<Rect, 4>},
    {u"rect(#2)", &RectOfCorners},

    V_NAME_LIST_ROWS("set")
    V_NAME_LIST_ROWS("styles")
};

}  // namespace

// The header's extern declaration gives this const object external linkage. constinit has it
// initialised before any dynamic initialiser runs, so the start-up code of other sources can
// already read it.
constinit const VEvaluatorTable ShapeEvaluators{kEntries};
