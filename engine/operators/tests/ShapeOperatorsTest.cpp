/*
 * Checks the built-in operators on colours, points, rectangles, sets and styles, again from
 * literal text to literal text. Most tests are tables for ExpectResults, grouped by the rule they
 * pin down: blending, clamping, wrapping, normalising, moving or replacing. Property setters take
 * the owner first and the new value last, and give back the whole changed value as text. The last
 * two tests work differently: one builds its keys from a type name to run the same checks on sets
 * and styles, the other compares error messages.
 */
#include <gtest/gtest.h>

#include "operators/VConvert.h"
#include "operators/tests/OperatorTestSupport.h"

namespace {

// Colours are written as red, green, blue, alpha. With a right alpha of 0x80 (128), the left
// colour keeps 127/255 of its weight: red is 255 * 127 / 255 = 127 (7F) and blue is 255 * 128 /
// 255 = 128 (80). The alphas combine to C0, more than either operand had. A right alpha of FF
// replaces the left colour, and 00 leaves it untouched.
TEST(ShapeOperators, ColoursBlendByTheRightAlpha) {
  ExpectResults({
      {u"*(color,color)", {u"#FF000080", u"#0000FF80"}, u"#7F0080C0"},
      {u"*(color,color)", {u"#12345678", u"#ABCDEFFF"}, u"#ABCDEFFF"},
      {u"*(color,color)", {u"#12345678", u"#00000000"}, u"#12345678"},
      {u"*(color,color)", {u"#FFFFFF00", u"#00000000"}, u"#FFFFFF00"},
  });
}

// The number scales all four channels, alpha included, and may stand on either side. 128 turns FF
// into 80 and 20 into 10; negative numbers act as 0 and large ones leave the colour as it is. The
// low 32 bits of both -4294967168 and 4294967424 are 128, so a comparison after truncation would
// wrongly give #80402010.
TEST(ShapeOperators, ColoursScaleByAClampedNumber) {
  ExpectResults({
      {u"*(color,int32)", {u"#FF804020", u"128"}, u"#80402010"},
      {u"*(int32,color)", {u"128", u"#FF804020"}, u"#80402010"},
      {u"*(color,int32)", {u"#FF804020", u"-5"}, u"#00000000"},
      {u"*(color,int32)", {u"#FF804020", u"1000"}, u"#FF804020"},
      {u"*(color,uint32)", {u"#FF804020", u"4294967295"}, u"#FF804020"},
      {u"*(uint64,color)", {u"4294967296", u"#FF804020"}, u"#FF804020"},
      // The whole 64-bit value is compared, not its low 32 bits.
      {u"*(color,int64)", {u"#FF804020", u"-4294967168"}, u"#00000000"},
      {u"*(int64,color)", {u"4294967424", u"#FF804020"}, u"#FF804020"},
      {u"*(color,uint64)", {u"#FF804020", u"0"}, u"#00000000"},
  });
}

// Each channel is limited by itself, with no carry into its neighbour: F0 + 20 would be 0x110 and
// stops at FF, and 10 - 20 stops at 00. Alpha follows the same rule as the colour channels.
TEST(ShapeOperators, ColourSumsAndDifferencesStayInRange) {
  ExpectResults({
      {u"+(color,color)", {u"#F0F0F0F0", u"#20202020"}, u"#FFFFFFFF"},
      {u"+(color,color)", {u"#01020304", u"#10203040"}, u"#11223344"},
      {u"-(color,color)", {u"#10101010", u"#20202020"}, u"#00000000"},
      {u"-(color,color)", {u"#30303030", u"#01020304"}, u"#2F2E2D2C"},
  });
}

// Setters and constructors keep the low 8 bits of a number instead of clamping it, unlike scaling:
// 0x1FF stores FF, and 256 stores 00. Three numbers give an opaque colour with alpha FF, while the
// form without operands gives alpha 00.
TEST(ShapeOperators, ColourChannelsAndConstructors) {
  ExpectResults({
      {u"color.red", {u"#10203040"}, u"16"},
      {u"color.green", {u"#10203040"}, u"32"},
      {u"color.blue", {u"#10203040"}, u"48"},
      {u"color.alpha", {u"#102030FF"}, u"255"},
      {u"color.red=", {u"#10203040", u"255"}, u"#FF203040"},
      {u"color.red=", {u"#11223344", u"0x1FF"}, u"#FF223344"},
      {u"color.green=", {u"#11223344", u"0"}, u"#11003344"},
      {u"color.blue=", {u"#11223344", u"0xAB"}, u"#1122AB44"},
      {u"color.alpha=", {u"#11223344", u"256"}, u"#11223300"},
      {u"color(#0)", {}, u"#00000000"},
      {u"color(#3)", {u"1", u"2", u"3"}, u"#010203FF"},
      {u"color(#3)", {u"256", u"0", u"0"}, u"#000000FF"},
      {u"color()", {u"1", u"2", u"3", u"0x80"}, u"#01020380"},
  });
}

// The area of a point is the plain product x * y and keeps its sign, so <-3,4> gives -12.
TEST(ShapeOperators, PointsCombineComponentwise) {
  ExpectResults({
      {u"+(point,point)", {u"<1,2>", u"<3,4>"}, u"<4,6>"},
      {u"-(point,point)", {u"<1,2>", u"<3,-4>"}, u"<-2,6>"},
      {u"-(point)", {u"<1,-2>"}, u"<-1,2>"},
      {u"point.x", {u"<7,-9>"}, u"7"},
      {u"point.y", {u"<7,-9>"}, u"-9"},
      {u"point.x=", {u"<7,-9>", u"3"}, u"<3,-9>"},
      {u"point.y=", {u"<7,-9>", u"3"}, u"<7,3>"},
      {u"point.area", {u"<-3,4>"}, u"-12"},
      {u"point(#0)", {}, u"<0,0>"},
      {u"point()", {u"5", u"-6"}, u"<5,-6>"},
  });
}

// Every coordinate calculation is done modulo 2^32. The width from -2147483648 to 2147483647 is
// 4294967295, which reads as -1; the centre then adds -1 / 2 = 0 to the left edge and stays on it.
// An area of 65536 * 65537 keeps only its low 32 bits, 65536.
TEST(ShapeOperators, CoordinatesWrapAt32Bits) {
  ExpectResults({
      {u"+(point,point)", {u"<2147483647,0>", u"<1,0>"}, u"<-2147483648,0>"},
      {u"-(point)", {u"<-2147483648,0>"}, u"<-2147483648,0>"},
      {u"point.area", {u"<65536,65536>"}, u"0"},
      {u"*(rect,point)", {u"<-2147483648,0,2147483647,0>", u"<1,1>"}, u"<2147483647,-1,-2147483648,1>"},
      {u"rect.w", {u"<-2147483648,0,2147483647,0>"}, u"-1"},
      {u"rect.area", {u"<0,0,65536,65537>"}, u"65536"},
      {u"rect.center", {u"<-2147483648,0,2147483647,0>"}, u"<-2147483648,0>"},
      {u"rect.x=", {u"<0,0,2147483647,0>", u"1"}, u"<1,0,-2147483648,0>"},
  });
}

// Plus and minus shift both corners by the point. The * operator subtracts the point from the
// first corner and adds it to the second, so <2,3> grows each side outwards. A negative point
// shrinks the rectangle and may turn it inside out: -6 moves the edges 0 and 10 to 6 and 4, and
// that inverted result is kept.
TEST(ShapeOperators, RectanglesMoveAndGrowByAPoint) {
  ExpectResults({
      {u"+(rect,point)", {u"<0,0,10,10>", u"<5,5>"}, u"<5,5,15,15>"},
      {u"+(point,rect)", {u"<5,-5>", u"<0,0,10,10>"}, u"<5,-5,15,5>"},
      {u"-(rect,point)", {u"<0,0,10,10>", u"<5,-5>"}, u"<-5,5,5,15>"},
      {u"*(rect,point)", {u"<0,0,10,10>", u"<2,3>"}, u"<-2,-3,12,13>"},
      {u"*(point,rect)", {u"<2,3>", u"<0,0,10,10>"}, u"<-2,-3,12,13>"},
      {u"*(rect,point)", {u"<0,0,10,10>", u"<-6,0>"}, u"<6,0,4,10>"},
  });
}

// Normalising does not swap edges: an axis whose start lies beyond its end collapses to 0,0, so
// <5,9,3,12> becomes <0,9,0,12>. The & operator then treats the axes separately, so one without
// overlap becomes 0,0 while the other survives. The && operator instead returns the other operand
// when one is empty, and all zeros when two non-empty rectangles do not meet. The | operator also
// skips an empty operand and otherwise gives the bounding box, gaps included.
TEST(ShapeOperators, RectanglesIntersectAndUniteAfterNormalising) {
  ExpectResults({
      {u"&(rect,rect)", {u"<0,0,10,10>", u"<5,5,20,20>"}, u"<5,5,10,10>"},
      {u"&(rect,rect)", {u"<0,0,10,10>", u"<20,20,30,30>"}, u"<0,0,0,0>"},
      {u"&(rect,rect)", {u"<0,0,10,10>", u"<5,20,15,30>"}, u"<5,0,10,0>"},
      {u"&(rect,rect)", {u"<0,0,0,0>", u"<1,2,3,4>"}, u"<0,0,0,0>"},
      {u"&(rect,rect)", {u"<-10,-10,10,10>", u"<5,5,-5,20>"}, u"<0,5,0,10>"},
      {u"&&(rect,rect)", {u"<0,0,0,0>", u"<1,2,3,4>"}, u"<1,2,3,4>"},
      {u"&&(rect,rect)", {u"<0,0,10,10>", u"<3,3,3,9>"}, u"<0,0,10,10>"},
      {u"&&(rect,rect)", {u"<0,0,10,10>", u"<5,5,20,20>"}, u"<5,5,10,10>"},
      {u"&&(rect,rect)", {u"<0,0,10,10>", u"<20,20,30,30>"}, u"<0,0,0,0>"},
      {u"&&(rect,rect)", {u"<9,9,1,1>", u"<5,9,3,12>"}, u"<0,9,0,12>"},
      {u"|(rect,rect)", {u"<0,0,0,0>", u"<5,9,3,12>"}, u"<0,9,0,12>"},
      {u"|(rect,rect)", {u"<0,0,10,10>", u"<20,5,30,30>"}, u"<0,0,30,30>"},
      {u"|(rect,rect)", {u"<1,2,3,4>", u"<7,7,7,7>"}, u"<1,2,3,4>"},
      {u"|(rect,rect)", {u"<-5,-5,-1,-1>", u"<1,1,5,5>"}, u"<-5,-5,5,5>"},
  });
}

// Sizes are plain differences, so an inverted rectangle reports a negative width and may have a
// negative area: (4 - 10) * (20 - 10) is -60. It counts as empty as soon as one side is zero or
// negative. The centre adds half the size cut towards zero: 20 + 25 / 2 is 32, and -5 / 2 is -2.
TEST(ShapeOperators, RectanglePropertiesDoNotNormalise) {
  ExpectResults({
      {u"rect.x1", {u"<10,20,30,45>"}, u"10"},
      {u"rect.y1", {u"<10,20,30,45>"}, u"20"},
      {u"rect.x2", {u"<10,20,30,45>"}, u"30"},
      {u"rect.y2", {u"<10,20,30,45>"}, u"45"},
      {u"rect.x", {u"<10,20,30,45>"}, u"10"},
      {u"rect.y", {u"<10,20,30,45>"}, u"20"},
      {u"rect.w", {u"<10,20,30,45>"}, u"20"},
      {u"rect.h", {u"<10,20,30,45>"}, u"25"},
      {u"rect.point1", {u"<10,20,30,45>"}, u"<10,20>"},
      {u"rect.origin", {u"<10,20,30,45>"}, u"<10,20>"},
      {u"rect.point2", {u"<10,20,30,45>"}, u"<30,45>"},
      {u"rect.size", {u"<10,10,4,20>"}, u"<-6,10>"},
      {u"rect.orect", {u"<10,10,4,20>"}, u"<0,0,-6,10>"},
      {u"rect.center", {u"<0,0,5,5>"}, u"<2,2>"},
      {u"rect.center", {u"<0,0,-5,-5>"}, u"<-2,-2>"},
      {u"rect.center", {u"<10,20,30,45>"}, u"<20,32>"},
      {u"rect.area", {u"<10,20,30,45>"}, u"500"},
      {u"rect.area", {u"<10,10,4,20>"}, u"-60"},
      {u"rect.isempty", {u"<10,10,4,20>"}, u"true"},
      {u"rect.isempty", {u"<0,0,5,0>"}, u"true"},
      {u"rect.isempty", {u"<0,0,1,1>"}, u"false"},
  });
}

// Setting x1, y1, x2, y2, point1 or point2 replaces those edges alone, which changes the size.
// Setting x, y or origin moves the rectangle and keeps its size: x from 10 to 0 also takes the
// right edge from 30 to 20. Setting w, h or size keeps the first corner and recomputes the second,
// so h = -5 puts the bottom edge at 20 - 5 = 15.
TEST(ShapeOperators, RectangleSettersReplaceOrMove) {
  ExpectResults({
      {u"rect.x1=", {u"<10,20,30,40>", u"1"}, u"<1,20,30,40>"},
      {u"rect.y1=", {u"<10,20,30,40>", u"1"}, u"<10,1,30,40>"},
      {u"rect.x2=", {u"<10,20,30,40>", u"1"}, u"<10,20,1,40>"},
      {u"rect.y2=", {u"<10,20,30,40>", u"1"}, u"<10,20,30,1>"},
      {u"rect.x=", {u"<10,20,30,40>", u"0"}, u"<0,20,20,40>"},
      {u"rect.y=", {u"<10,20,30,40>", u"-5"}, u"<10,-5,30,15>"},
      {u"rect.w=", {u"<10,20,30,40>", u"5"}, u"<10,20,15,40>"},
      {u"rect.h=", {u"<10,20,30,40>", u"-5"}, u"<10,20,30,15>"},
      {u"rect.point1=", {u"<10,20,30,40>", u"<1,2>"}, u"<1,2,30,40>"},
      {u"rect.point2=", {u"<10,20,30,40>", u"<0,0>"}, u"<10,20,0,0>"},
      {u"rect.origin=", {u"<10,20,30,40>", u"<1,1>"}, u"<1,1,21,21>"},
      {u"rect.size=", {u"<10,20,30,40>", u"<5,-5>"}, u"<10,20,15,15>"},
      {u"rect(#0)", {}, u"<0,0,0,0>"},
      {u"rect()", {u"5", u"6", u"1", u"2"}, u"<5,6,1,2>"},
      {u"rect(#2)", {u"<1,2>", u"<-3,-4>"}, u"<1,2,-3,-4>"},
  });
}

TEST(ShapeOperators, SetsAndStylesCombineAsSortedNames) {
  for (const char16_t* type : {u"set", u"styles"}) {
    VString t(type);
    SCOPED_TRACE(t.ToUtf8());
    auto call = [&](const char16_t* op, std::initializer_list<const char16_t*> arguments) {
      // Format puts the type name in place of %0, so "+(%0,%0)" becomes "+(set,set)" or
      // "+(styles,styles)".
      VString key = VString(op).Format(t);
      return BuiltInOperators().Find(key)->Call(Arguments(arguments));
    };
    // Results are sorted and hold each name once, whatever the order of the operands; b appears in
    // both lists here but only once in the result.
    EXPECT_EQ(call(u"+(%0,%0)", {u"[a,b]", u"[b,c]"}), VString(u"[a,b,c]"));
    EXPECT_EQ(call(u"+(%0,%0)", {u"[d,b]", u"[c,a]"}), VString(u"[a,b,c,d]"));
    EXPECT_EQ(call(u"-(%0,%0)", {u"[a,b]", u"[b,x]"}), VString(u"[a]"));
    // Names found in exactly one operand remain, so the shared b drops out.
    EXPECT_EQ(call(u"^(%0,%0)", {u"[a,b]", u"[b,c]"}), VString(u"[a,c]"));
    EXPECT_EQ(call(u"&(%0,%0)", {u"[a,b]", u"[b,c]"}), VString(u"[b]"));
    EXPECT_EQ(call(u"&(%0,%0)", {u"[a,b,c]", u"[]"}), VString(u"[]"));
    // An empty list is not contained in anything here, unlike the empty set in mathematics.
    // Otherwise each name asked for must be present, in whatever order.
    EXPECT_EQ(call(u"%0.contains()", {u"[a,b]", u"[]"}), VString(u"false"));
    EXPECT_EQ(call(u"%0.contains()", {u"[a,b]", u"[a]"}), VString(u"true"));
    EXPECT_EQ(call(u"%0.contains()", {u"[a,b]", u"[b,a]"}), VString(u"true"));
    EXPECT_EQ(call(u"%0.contains()", {u"[a,b]", u"[a,c]"}), VString(u"false"));
    EXPECT_EQ(call(u"%0.isempty", {u"[]"}), VString(u"true"));
    EXPECT_EQ(call(u"%0.isempty", {u"[a]"}), VString(u"false"));
  }
}

// RaisedBy returns the message of the expected exception, so these checks cover the text as well
// as the type.
TEST(ShapeOperators, MissingOperandsAndBadLiteralsRaiseBeforeComputing) {
  using Missing = VStringVector::VInvalidIndex;
  EXPECT_EQ(RaisedBy<Missing>(u"+(point,point)", {u"<1,2>"}), Missing::Msg);
  EXPECT_EQ(RaisedBy<Missing>(u"color.red=", {u"#00000000"}), Missing::Msg);
  EXPECT_EQ(RaisedBy<Missing>(u"rect()", {u"1", u"2", u"3"}), Missing::Msg);
  EXPECT_EQ(RaisedBy<Missing>(u"set.contains()", {u"[a]"}), Missing::Msg);
  // The colour is read first, whichever side it stands on.
  EXPECT_EQ(RaisedBy<Missing>(u"*(int32,color)", {u"#12345678"}), Missing::Msg);
  // Both operands are bad, so the message tells which one was read first. The expected text comes
  // from calling the converter directly on that operand, which keeps the wording of its errors out
  // of this test.
  EXPECT_EQ(RaisedBy<VConvertError>(u"*(int32,color)", {u"x", u"red"}), Thrown<VConvertError>([] { ToColor(u"red"); }));
  // Here the point is read first; its error is the one reported, not that of the broken rectangle.
  EXPECT_EQ(RaisedBy<VConvertError>(u"*(point,rect)", {u"<1>", u"<"}), Thrown<VConvertError>([] { ToPoint(u"<1>"); }));
  EXPECT_EQ(RaisedBy<VConvertError>(u"rect.w", {u"<1,2,3>"}), Thrown<VConvertError>([] { ToRect(u"<1,2,3>"); }));
}

}  // namespace
