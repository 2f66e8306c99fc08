/*
 * Builds the list of C text templates for the operators, conversions, properties and calls of the
 * language. A key such as "+(int32,float)" names an operation and its operand types; its row holds
 * the C text, with placeholders like %N0 that carry the operand's index, and a weight.
 * BuildTemplateRows passes one Rows collection through the rule functions in a fixed order and
 * then takes the rows out sorted by key. TemplateGroup works from the spelling of a key alone, so
 * the spelling used by the rules and the tests made there have to change together.
 */
#include <map>
#include <string>

#include "VTemplates.h"

// The rows follow from a few rules over the operand types; only the rows that
// call the run-time or read a field are listed one by one.
namespace {

using Text = std::u16string;

// The integer types for which binary operators have rows. The 8- and 16-bit types are missing
// here, so "+(int8,int8)" gets no row; they occur only in unary rows, conversions and properties.
const Text kInts[] = {u"int32", u"uint32", u"int64", u"uint64"};
// The order is shared with the table in NumberConversions, where it numbers both the lines and the
// columns. Moving or inserting a type here without changing that table would give conversions the
// wrong cast.
const Text kNumbers[] = {u"int8", u"int16", u"int32", u"int64", u"uint8",
                         u"uint16", u"uint32", u"uint64", u"float", u"char"};

// The 64-bit integers, whose operations NumberWeight and Characters count as 2 instead of 1.
bool IsWide(const Text& type) { return type == u"int64" || type == u"uint64"; }

// Hands over both ends of the text, since the rules build their strings with std::u16string while
// XTemplateRow is filled with VString.
VString Copy(const Text& text) { return VString(text.data(), text.data() + text.size()); }

// Collects the rows under their keys. The map keeps a key unique and the keys in order, so the
// rule functions may add in whatever sequence suits them, as long as they don't claim the same key
// with different texts.
class Rows {
public:
  // The key is stored twice, as the map's key for ordering and inside the row for the caller. When
  // the key is already present, emplace leaves the map as it was and the new text and weight are
  // dropped without a sign.
  void Add(const Text& key, const Text& text, int weight) {
    // A key that two rules claim keeps its first row; the tests count the keys.
    rows_.emplace(key, XTemplateRow{Copy(key), Copy(text), weight});
  }
  // Walks the map, so the list comes out ascending by the code units of the keys: "!(bool)" stands
  // before "+(int32)", and that before "bool(int8)". The rows are copied and the collection stays
  // filled.
  std::vector<XTemplateRow> Take() {
    std::vector<XTemplateRow> list;
    for (auto& [key, row] : rows_) list.push_back(row);
    return list;
  }

private:
  std::map<Text, XTemplateRow> rows_;
};

// Spells the key of a two-operand row without blanks, as in "+(int32,float)". TemplateGroup relies
// on the comma to tell binary from unary operators.
Text Pair(const Text& op, const Text& a, const Text& b) { return op + u"(" + a + u"," + b + u")"; }
// A percent sign opens a placeholder in a template, so the remainder operator has to be doubled in
// the text. The key keeps the single sign: "%(int32,int32)" has the text "%N0 %% %N1".
Text COp(const Text& op) { return op == u"%" ? u"%%" : op; }
// Gives the C name of a number type. The map holds the ten names of kNumbers; at() throws
// std::out_of_range for another name, so a type added to kNumbers needs an entry here too.
Text CType(const Text& type) {
  static const std::map<Text, Text> names = {
      {u"int8", u"XInt8"},   {u"int16", u"XInt16"},   {u"int32", u"XInt32"},   {u"int64", u"XInt64"},
      {u"uint8", u"XUInt8"}, {u"uint16", u"XUInt16"}, {u"uint32", u"XUInt32"}, {u"uint64", u"XUInt64"},
      {u"float", u"XFloat"}, {u"char", u"XChar"}};
  return names.at(type);
}

// Pairs of the 32- and 64-bit integers, then those with float for the
// arithmetic operators.
template <class Fn>
void NumberPairs(bool withFloat, Fn fn) {
  // Both loops run over the whole list, so each order of two types is passed: 4 times 4 gives 16
  // pairs, with (int32,int64) and (int64,int32) as separate keys.
  for (const Text& a : kInts)
    for (const Text& b : kInts) fn(a, b);
  if (!withFloat) return;
  // With float the 16 pairs grow by 9: float with itself, and float on either side of each of the
  // four integers.
  fn(u"float", u"float");
  for (const Text& other : kInts) {
    fn(other, u"float");
    fn(u"float", other);
  }
}

// One 64-bit operand is enough for weight 2, whichever side it is on; float with int32 weighs 1,
// float with int64 weighs 2.
int NumberWeight(const Text& a, const Text& b) { return IsWide(a) || IsWide(b) ? 2 : 1; }

// Writes a run-time call for 1 to 4 operands. The letter of a placeholder depends on the operand's
// place in the list: b for a sole argument, l for the first, n for inner ones and r for the last.
// Reversed matters only with two operands, where it swaps the indices but leaves l in front and r
// at the end. A count outside 1 to 3 falls into the form with four operands.
Text Call(const Text& function, int count, bool reversed) {
  switch (count) {
    case 1: return function + u"(%b0)";
    case 2: return function + (reversed ? u"(%l1, %r0)" : u"(%l0, %r1)");
    case 3: return function + u"(%l0, %n1, %r2)";
    default: return function + u"(%l0, %n1, %n2, %r3)";
  }
}

// Adds the operators on numbers, their compound assignments and the comparisons. The assignment
// key puts the equals sign in front, "=+(int32,int32)", while the C text has it behind, "%N0 +=
// %N1"; that way "=<" or "=>" never looks like the comparison "<=" or ">=".
void Arithmetic(Rows& rows) {
  for (const Text op : {u"+", u"-", u"*", u"/", u"%", u">>", u"<<", u"&", u"|", u"^"}) {
    // Only the four basic operators take float. Remainder, shifts and bit operators aren't defined
    // for floating operands in C, so they get the integer pairs alone.
    const bool withFloat = op == u"+" || op == u"-" || op == u"*" || op == u"/";
    NumberPairs(withFloat, [&](const Text& a, const Text& b) {
      rows.Add(Pair(op, a, b), u"%N0 " + COp(op) + u" %N1", NumberWeight(a, b));
      // Subtracting in place with a float on either side weighs 1 even beside a 64-bit integer:
      // "=-(float,int64)" has 1, while "=+(float,int64)" and "-(float,int64)" have 2.
      const bool cheap = op == u"-" && (a == u"float" || b == u"float");
      rows.Add(Pair(u"=" + op, a, b), u"%N0 " + COp(op) + u"= %N1", cheap ? 1 : NumberWeight(a, b));
    });
  }
  for (const Text op : {u"==", u"!=", u"<", u">", u"<=", u">="}) {
    // Comparisons are asked for without the float pairs; float and char are then compared only
    // with their own type. A comparison of int32 with float has no row, so one side must have been
    // converted before a key can match.
    NumberPairs(false, [&](const Text& a, const Text& b) { rows.Add(Pair(op, a, b), u"%N0 " + op + u" %N1", NumberWeight(a, b)); });
    rows.Add(Pair(op, u"float", u"float"), u"%N0 " + op + u" %N1", 1);
    rows.Add(Pair(op, u"char", u"char"), u"%N0 " + op + u" %N1", 1);
  }
}

// Adds the operators with one operand. Their keys have no comma, which puts them in group 1 of
// TemplateGroup.
void Unary(Rows& rows) {
  for (const Text type : {u"int8", u"int16", u"int32", u"int64", u"uint8", u"uint16", u"float"})
    rows.Add(u"-(" + type + u")", u"-%N0", 1);
  // The two wide unsigned types are negated as signed values and cast back, so the minus is
  // applied to a signed operand and the result is unsigned again: for x the text reads
  // (XUInt32)-(XInt32)x.
  rows.Add(u"-(uint32)", u"(XUInt32)-(XInt32)%N0", 1);
  rows.Add(u"-(uint64)", u"(XUInt64)-(XInt64)%N0", 1);
  for (const Text type : {u"int8", u"int16", u"int32", u"int64", u"uint8", u"uint16", u"uint32", u"uint64"})
    rows.Add(u"~(" + type + u")", u"~%N0", 1);
  // Logical not exists for bool alone; other types first need one of the bool conversions.
  rows.Add(u"!(bool)", u"!%N0", 1);
  // Unary plus changes nothing, so the operand is passed on as it is with weight 0.
  for (const Text type : {u"int8", u"int16", u"int32", u"int64", u"uint8", u"uint16", u"uint32", u"uint64", u"float",
                          u"point"})
    rows.Add(u"+(" + type + u")", u"%n0", 0);
}

// Adds a character plus or minus an integer, with the integer on either side.
void Characters(Rows& rows) {
  for (const Text& type : kInts)
    for (const Text op : {u"+", u"-"}) {
      // C computes with characters as integers, so the cast brings the result back to XChar. It
      // encloses the whole sum in brackets; without them only the first operand would be cast.
      const Text text = u"(XChar)(%L0 " + op + u" %R1)";
      rows.Add(Pair(op, u"char", type), text, IsWide(type) ? 2 : 1);
      rows.Add(Pair(op, type, u"char"), text, IsWide(type) ? 2 : 1);
    }
  // The difference of two characters stays uncast: it is a distance, not a character, and may be
  // negative.
  rows.Add(u"-(char,char)", u"%N0 - %N1", 1);
  rows.Add(u"=-(char,char)", u"%N0 -= %N1", 1);
}

// Adds the operators of sets and styles, which are held as bit masks, and those of bool.
void SetsAndBooleans(Rows& rows) {
  for (const Text type : {u"set", u"styles"}) {
    // Plus joins the masks and minus clears the right-hand bits: with masks 7 and 2, minus gives 7
    // & ~2, which is 5. The two minus forms weigh 2 because they need a complement as well.
    const struct {
      const char16_t* op;
      const char16_t* text;
      int weight;
    } forms[] = {{u"+", u"%N0 | %N1", 1},   {u"-", u"%N0 & ~%N1", 2},  {u"&", u"%N0 & %N1", 1},
                 {u"^", u"%N0 ^ %N1", 1},   {u"==", u"%N0 == %N1", 1}, {u"!=", u"%N0 != %N1", 1},
                 {u"=+", u"%N0 |= %N1", 1}, {u"=-", u"%N0 &= ~%N1", 2}, {u"=&", u"%N0 &= %N1", 1},
                 {u"=^", u"%N0 ^= %N1", 1}};
    // Both operands have the same type here, so a set is never combined with styles under one key.
    for (const auto& form : forms) rows.Add(Pair(form.op, type, type), form.text, form.weight);
  }
  rows.Add(u"set.isempty", u"!%N0", 1);
  for (const Text op : {u"&&", u"||", u"==", u"!="}) rows.Add(Pair(op, u"bool", u"bool"), u"%N0 " + op + u" %N1", 1);
  // The assigning forms of && and || use the bit operators, as C has no &&=. The right operand is
  // therefore evaluated in any case, and the result of &= fits only when true has the same bit on
  // both sides.
  rows.Add(u"=&&(bool,bool)", u"%N0 &= %N1", 1);
  rows.Add(u"=||(bool,bool)", u"%N0 |= %N1", 1);
}

// Adds the equality tests for types that are compared as plain C values, and the tests against
// null. Null has a row on either side, but not null against null.
void Identities(Rows& rows) {
  for (const Text op : {u"==", u"!="}) {
    for (const Text type : {u"enum", u"object", u"class", u"language", u"handle"})
      rows.Add(Pair(op, type, type), u"%N0 " + op + u" %N1", 1);
    for (const Text type : {u"object", u"class", u"handle"}) {
      // The null operand is never written out; the text has a literal 0 instead and names only the
      // other operand, %N0 or %N1 depending on the side.
      rows.Add(Pair(op, type, u"null"), u"%N0 " + op + u" 0", 1);
      rows.Add(Pair(op, u"null", type), u"%N1 " + op + u" 0", 1);
    }
    for (const Text type : {u"ref", u"slot"}) {
      // A ref or slot is a structure, which C can't compare with 0, so the test looks at its
      // Object field and nothing else of it.
      rows.Add(Pair(op, type, u"null"), u"%N0.Object " + op + u" 0", 2);
      rows.Add(Pair(op, u"null", type), u"%N1.Object " + op + u" 0", 2);
    }
  }
}

// Rows: targets, columns: sources, in the order of kNumbers; "=" writes the
// operand as it is, "C" casts, "-" has no row; the digit is the weight.
void NumberConversions(Rows& rows) {
  // Each cell is two characters plus a blank, so source s starts at 3 * s. In the first line, the
  // cell of source 4 is at 12 and reads C0: "int8(uint8)" becomes "(XInt8)%N0" with weight 0. The
  // diagonal is =0 throughout.
  static const char16_t* const table[] = {
      u"=0 C1 C1 C1 C0 C1 C1 C1 C1 C1", u"=0 =0 C1 C1 =0 C0 C1 C1 C1 C0", u"=0 =0 =0 C1 =0 =0 C0 C0 C1 =0",
      u"C1 C1 C1 =0 C1 C1 C1 C0 C0 C1", u"C0 C1 C1 C1 =0 C1 C1 C1 C1 C1", u"=0 C0 C1 C1 =0 =0 C1 C1 C1 =0",
      u"=0 =0 C0 C1 =0 =0 =0 C1 C1 =0", u"C1 C1 C1 C0 C1 C1 C1 =0 C0 C1", u"C1 C1 C1 C1 C1 C1 C1 C1 =0 -",
      u"C0 C0 C1 C1 =0 =0 C1 C1 -  =0"};
  // The bound 10 is both the number of lines in the table and the length of kNumbers.
  for (int t = 0; t < 10; ++t) {
    const Text cells(table[t]);
    for (int s = 0; s < 10; ++s) {
      const Text cell = cells.substr(static_cast<size_t>(s) * 3, 2);
      // Float and char have no conversion into each other. The dash ends the float line as a
      // single character, so the test has to come before the digit is read; in the char line it is
      // padded with two blanks to keep the last column in place.
      if (cell[0] == u'-') continue;
      const Text& target = kNumbers[t];
      // A float becomes an unsigned 32-bit value through the signed type.
      const Text cast = target == u"uint32" && kNumbers[s] == u"float" ? Text(u"XInt32") : CType(target);
      // The digit character becomes the weight by subtracting the code of zero.
      rows.Add(target + u"(" + kNumbers[s] + u")", cell[0] == u'=' ? Text(u"%n0") : u"(" + cast + u")%N0",
               cell[1] - u'0');
    }
  }
}

// Adds the conversions that aren't between two numbers: into bool and string, from null, and of a
// type into itself.
void OtherConversions(Rows& rows) {
  for (const Text type : {u"string", u"slot", u"bool", u"styles"}) rows.Add(type + u"(" + type + u")", u"%n0", 0);
  // The double negation brings a value other than zero to exactly 1, which a plain cast to a
  // narrow type wouldn't do: 256 cast to 8 bits gives 0, while !!256 gives 1.
  rows.Add(u"bool(int8)", u"!!%N0", 0);
  rows.Add(u"bool(uint8)", u"!!%N0", 0);
  for (const Text type : {u"int16", u"int32", u"int64", u"uint16", u"uint32", u"uint64", u"float", u"char", u"handle",
                          u"styles", u"set", u"language"})
    rows.Add(u"bool(" + type + u")", u"!!%N0", 1);
  rows.Add(u"bool(object)", u"%N0 != 0", 1);
  rows.Add(u"bool(class)", u"%N0 != 0", 1);
  rows.Add(u"bool(null)", u"0", 1);
  // The run-time tests whether a value is empty or null, so the truth value is its negation.
  rows.Add(u"bool(string)", u"!KvIsStringEmpty(%b0)", 3);
  // The first pair spells out its type so that the type of the list can be deduced; the bare
  // braces after it are then converted to the same pair. The same holds for the other lists of
  // this kind.
  for (const auto& [type, function] : {std::pair<Text, Text>{u"slot", u"Slot"}, {u"point", u"Point"},
                                       {u"rect", u"Rect"}, {u"color", u"Color"}, {u"ref", u"Ref"}})
    rows.Add(u"bool(" + type + u")", u"!KvIs" + function + u"Null(%b0)", 3);
  for (const auto& [type, function] :
       {std::pair<Text, Text>{u"int8", u"Int"}, {u"int16", u"Int"}, {u"int32", u"Int"}, {u"int64", u"Int64"},
        {u"uint8", u"UInt"}, {u"uint16", u"UInt"}, {u"uint32", u"UInt"}, {u"uint64", u"UInt64"}})
    rows.Add(u"string(" + type + u")", u"KvNewString" + function + u"(%l0, 0, 10 )", 4);
  rows.Add(u"string(float)", u"KvNewStringFloat(%l0, 0, -1 )", 4);
  rows.Add(u"string(char)", u"KvNewStringChar(%l0, 1 )", 3);
  // Null becomes a plain 0 for types that are single values. Ref and slot are structures, so they
  // have constants of their own just below.
  for (const Text type : {u"object", u"class", u"handle"}) rows.Add(type + u"(null)", u"0", 1);
  rows.Add(u"ref(null)", u"KvNullRef", 3);
  rows.Add(u"slot(null)", u"KvNullSlot", 2);
}

// Run-time calls: key, function, number of operands, reversed.
struct CallRow {
  // In the key, "#n" counts the arguments beyond those given by type, and the object before a dot
  // is operand 0. So "string.find(char,#1)" has three operands: the string, the char and one more.
  const char16_t* key;
  const char16_t* function;
  int count;
  bool reversed;
};
// A function may serve several keys. For "+(point,rect)" the reversed flag gives
// "KvMoveRectPos(%l1, %r0)", so the rect is still the first argument, just as for "+(rect,point)".
// The flag is set only in rows with two operands, the one count for which Call looks at it.
const CallRow kCalls[] = {
    {u"-(point)", u"KvNegPoint", 1, false}, {u"+(string,string)", u"KvConcatString", 2, false},
    {u"+(string,char)", u"KvConcatStringChar", 2, false}, {u"+(char,string)", u"KvConcatCharString", 2, false},
    {u"+(rect,point)", u"KvMoveRectPos", 2, false}, {u"+(point,rect)", u"KvMoveRectPos", 2, true},
    {u"+(point,point)", u"KvMovePointPos", 2, false}, {u"+(color,color)", u"KvPlusColor", 2, false},
    {u"-(rect,point)", u"KvMoveRectNeg", 2, false}, {u"-(point,point)", u"KvMovePointNeg", 2, false},
    {u"-(color,color)", u"KvMinusColor", 2, false}, {u"*(rect,point)", u"KvInflateRect", 2, false},
    {u"*(point,rect)", u"KvInflateRect", 2, true}, {u"*(color,color)", u"KvBlendColor", 2, false},
    {u"*(color,int32)", u"KvBlendColorInt", 2, false}, {u"*(color,uint32)", u"KvBlendColorUInt", 2, false},
    {u"*(int32,color)", u"KvBlendColorInt", 2, true}, {u"*(uint32,color)", u"KvBlendColorUInt", 2, true},
    {u"&(rect,rect)", u"KvIntersectRect", 2, false}, {u"|(rect,rect)", u"KvUnionRect", 2, false},
    {u"&&(rect,rect)", u"KvIntersectRect2", 2, false}, {u"==(rect,point)", u"KvIsPointInRect", 2, false},
    {u"==(point,rect)", u"KvIsPointInRect", 2, true}, {u"!=(rect,rect)", u"KvCompRect", 2, false},
    {u"!=(point,point)", u"KvCompPoint", 2, false}, {u"!=(color,color)", u"KvCompColor", 2, false},
    {u"!=(ref,ref)", u"KvCompRef", 2, false}, {u"!=(slot,slot)", u"KvCompSlot", 2, false},
    {u"[](string,int32)", u"KvGetStringChar", 2, false}, {u"char.upper", u"KvGetCharUpper", 1, false},
    {u"char.lower", u"KvGetCharLower", 1, false}, {u"string.upper", u"KvGetStringUpper", 1, false},
    {u"string.lower", u"KvGetStringLower", 1, false}, {u"string.length", u"KvGetStringLength", 1, false},
    {u"color.red=", u"KvSetColorRed", 2, false}, {u"color.green=", u"KvSetColorGreen", 2, false},
    {u"color.blue=", u"KvSetColorBlue", 2, false}, {u"color.alpha=", u"KvSetColorAlpha", 2, false},
    {u"rect.x1=", u"KvSetRectX1", 2, false}, {u"rect.y1=", u"KvSetRectY1", 2, false},
    {u"rect.x2=", u"KvSetRectX2", 2, false}, {u"rect.y2=", u"KvSetRectY2", 2, false},
    {u"rect.w", u"KvGetRectW", 1, false}, {u"rect.w=", u"KvSetRectW", 2, false},
    {u"rect.h", u"KvGetRectH", 1, false}, {u"rect.h=", u"KvSetRectH", 2, false},
    {u"rect.x=", u"KvSetRectX", 2, false}, {u"rect.y=", u"KvSetRectY", 2, false},
    {u"rect.point1=", u"KvSetRectPoint1", 2, false}, {u"rect.point2=", u"KvSetRectPoint2", 2, false},
    {u"rect.area", u"KvGetRectArea", 1, false}, {u"rect.center", u"KvGetRectCenter", 1, false},
    {u"rect.isempty", u"KvIsRectEmpty", 1, false}, {u"rect.origin=", u"KvSetRectOrigin", 2, false},
    {u"rect.size", u"KvGetRectSize", 1, false}, {u"rect.size=", u"KvSetRectSize", 2, false},
    {u"rect.orect", u"KvGetRectORect", 1, false}, {u"point.x=", u"KvSetPointX", 2, false},
    {u"point.y=", u"KvSetPointY", 2, false}, {u"point.length", u"KvMathLengthPoint", 1, false},
    {u"int32.abs", u"KvGetInt32Abs", 1, false}, {u"int32.uabs", u"KvGetInt32UAbs", 1, false},
    {u"int64.abs", u"KvGetInt64Abs", 1, false}, {u"int64.uabs", u"KvGetInt64UAbs", 1, false},
    {u"float.abs", u"KvGetFloatAbs", 1, false}, {u"point.abs", u"KvGetPointAbs", 1, false},
    {u"rect.abs", u"KvGetRectAbs", 1, false}, {u"float.floor", u"KvMathFloor", 1, false},
    {u"float.ceil", u"KvMathCeil", 1, false}, {u"float.round", u"KvMathRound", 1, false},
    {u"float.trunc", u"KvMathTrunc", 1, false}, {u"float.fract", u"KvMathFract", 1, false},
    {u"float.isnan", u"KvIsFloatNaN", 1, false}, {u"float.isinfp", u"KvIsFloatInfP", 1, false},
    {u"float.isinfn", u"KvIsFloatInfN", 1, false}, {u"float.isinf", u"KvIsFloatInf", 1, false},
    {u"string(uint32,#2)", u"KvNewStringUInt", 3, false}, {u"string(int32,#2)", u"KvNewStringInt", 3, false},
    {u"string(float,#2)", u"KvNewStringFloat", 3, false}, {u"string(char,#1)", u"KvNewStringChar", 2, false},
    {u"color()", u"KvNewColor", 4, false}, {u"rect()", u"KvNewRect", 4, false},
    {u"rect(#2)", u"KvNewRect2Point", 2, false}, {u"point()", u"KvNewPoint", 2, false},
    {u"string(uint64,#2)", u"KvNewStringUInt64", 3, false}, {u"string(int64,#2)", u"KvNewStringInt64", 3, false},
    {u"math_sin()", u"KvMathSin", 1, false}, {u"math_cos()", u"KvMathCos", 1, false},
    {u"math_asin()", u"KvMathArcSin", 1, false}, {u"math_acos()", u"KvMathArcCos", 1, false},
    {u"math_sqrt()", u"KvMathSqrt", 1, false}, {u"math_rand()", u"KvMathRandInt32", 2, false},
    {u"math_rand(float,#1)", u"KvMathRandFloat", 2, false}, {u"math_pow()", u"KvMathPow", 2, false},
    {u"math_round()", u"KvMathRound", 1, false}, {u"math_trunc()", u"KvMathTrunc", 1, false},
    {u"math_fract()", u"KvMathFract", 1, false}, {u"math_ceil()", u"KvMathCeil", 1, false},
    {u"math_floor()", u"KvMathFloor", 1, false}, {u"math_exp()", u"KvMathExp", 1, false},
    {u"math_log()", u"KvMathLog", 1, false}, {u"math_log10()", u"KvMathLog10", 1, false},
    {u"math_tan()", u"KvMathTan", 1, false}, {u"math_atan()", u"KvMathArcTan", 1, false},
    {u"math_atan2()", u"KvMathArcTan2", 2, false}, {u"math_length()", u"KvMathLength", 2, false},
    {u"math_length(point)", u"KvMathLengthPoint", 1, false}, {u"string.left()", u"KvStringLeft", 2, false},
    {u"string.right()", u"KvStringRight", 2, false}, {u"string.middle()", u"KvStringMiddle", 3, false},
    {u"string.insert()", u"KvStringInsert", 3, false}, {u"string.remove()", u"KvStringRemove", 3, false},
    {u"string.find(char,#1)", u"KvStringFindChar", 3, false}, {u"string.find()", u"KvStringFind", 3, false},
    {u"string.parse_int32(#2)", u"KvStringParseInt32", 3, false},
    {u"string.parse_uint32(#2)", u"KvStringParseUInt32", 3, false},
    {u"string.parse_float()", u"KvStringParseFloat", 2, false},
    {u"string.parse_int64(#2)", u"KvStringParseInt64", 3, false},
    {u"string.parse_uint64(#2)", u"KvStringParseUInt64", 3, false},
    {u"styles.contains()", u"KvStylesContains", 2, false}, {u"set.contains()", u"KvSetContains", 2, false},
};

// Turns the table into rows; they all weigh 2.
void Calls(Rows& rows) {
  for (const CallRow& call : kCalls) rows.Add(call.key, Call(call.function, call.count, call.reversed), 2);
}

// Adds the rows whose text follows no common pattern: results that are negated or compared,
// fields, and calls with constant arguments filled in.
void OwnRows(Rows& rows) {
  // Comparisons through the run-time.
  rows.Add(u"==(string,string)", u"!KvCompString(%l0, %r1)", 3);
  // KvCompString yields 0 for equal strings and otherwise a value whose sign gives the order, so
  // the relational operators below compare it with 0 as well.
  rows.Add(u"!=(string,string)", u"KvCompString(%l0, %r1) != 0", 3);
  for (const Text op : {u"<", u">", u"<=", u">="})
    rows.Add(Pair(op, u"string", u"string"), u"KvCompString(%l0, %r1) " + op + u" 0", 3);
  for (const auto& [type, function] : {std::pair<Text, Text>{u"rect", u"Rect"}, {u"point", u"Point"},
                                       {u"color", u"Color"}, {u"ref", u"Ref"}, {u"slot", u"Slot"}})
    rows.Add(Pair(u"==", type, type), u"!KvComp" + function + u"(%l0, %r1)", 3);
  // Equality of a rect and a point means that the point lies inside, as in the rows of kCalls;
  // this is the negated form. With the point on the left the indices are swapped so that the rect
  // stays first.
  rows.Add(u"!=(rect,point)", u"!KvIsPointInRect(%l0, %r1)", 3);
  rows.Add(u"!=(point,rect)", u"!KvIsPointInRect(%l1, %r0)", 3);
  // Colours blended with a 64-bit factor.
  rows.Add(u"*(color,int64)", u"KvBlendColorInt(%l0, (XInt32)%r1)", 2);
  rows.Add(u"*(color,uint64)", u"KvBlendColorUInt(%l0, (XUInt32)%r1)", 2);
  rows.Add(u"*(int64,color)", u"KvBlendColorInt(%l1, (XInt32)%r0)", 2);
  rows.Add(u"*(uint64,color)", u"KvBlendColorUInt(%l1, (XUInt32)%r0)", 2);
  // The function's result is assigned back to the string, so operand 0 appears twice in the text
  // and must be something that can be assigned to.
  rows.Add(u"[](string,int32)=", u"%N0 = KvSetStringChar(%l0, %n1, %r2)", 3);
  // Fields read and written in place.
  for (const auto& [name, field] : {std::pair<Text, Text>{u"red", u"Red"}, {u"green", u"Green"},
                                    {u"blue", u"Blue"}, {u"alpha", u"Alpha"}}) {
    rows.Add(u"color." + name, u"%N0." + field, 1);
    // Writing has two keys: "color.red=" is the run-time call from kCalls, and "color.red=:="
    // assigns straight to the field, which needs an operand 0 that C can assign to.
    rows.Add(u"color." + name + u"=:=", u"%N0." + field + u" = %N1", 1);
  }
  for (const auto& [name, field] : {std::pair<Text, Text>{u"x1", u"Point1.X"}, {u"y1", u"Point1.Y"},
                                    {u"x2", u"Point2.X"}, {u"y2", u"Point2.Y"}}) {
    rows.Add(u"rect." + name, u"%N0." + field, 1);
    rows.Add(u"rect." + name + u"=:=", u"%N0." + field + u" = %N1", 1);
  }
  rows.Add(u"rect.x", u"%N0.Point1.X", 1);
  rows.Add(u"rect.y", u"%N0.Point1.Y", 1);
  rows.Add(u"rect.point1", u"%N0.Point1", 1);
  rows.Add(u"rect.point1=:=", u"%N0.Point1 = %N1", 1);
  rows.Add(u"rect.point2", u"%N0.Point2", 2);
  rows.Add(u"rect.point2=:=", u"%N0.Point2 = %N1", 2);
  // The origin is read from the same field as point1, but has no direct assignment here;
  // "rect.origin=" goes through the run-time.
  rows.Add(u"rect.origin", u"%N0.Point1", 2);
  for (const auto& [name, field] : {std::pair<Text, Text>{u"x", u"X"}, {u"y", u"Y"}}) {
    rows.Add(u"point." + name, u"%N0." + field, 1);
    rows.Add(u"point." + name + u"=:=", u"%N0." + field + u" = %N1", 1);
  }
  rows.Add(u"styles.isempty", u"!%N0", 1);
  // A point has no area function of its own, so a rect from (0,0) to the point is built and
  // measured. Three nested calls explain the weight of 6.
  rows.Add(u"point.area", u"KvGetRectArea( KvNewRect2Point( KvNewPoint(0,0), %r0))", 6);
  for (const auto& [type, cast] : {std::pair<Text, Text>{u"int8", u"Int8"}, {u"int16", u"Int16"}}) {
    // The 8- and 16-bit types borrow the 32-bit functions and cast the result back to their own
    // width; uabs casts to the unsigned type.
    rows.Add(type + u".abs", u"(X" + cast + u")KvGetInt32Abs(%b0)", 2);
    rows.Add(type + u".uabs", u"(XU" + cast + u")KvGetInt32UAbs(%b0)", 2);
  }
  // Constructors with default arguments.
  rows.Add(u"string(#0)", u"KvNewString( L\"\" )", 3);
  rows.Add(u"string()", u"KvNewStringUInt(%l0, %n1, 10 )", 3);
  // These keys have one argument less than their "#2" partners in kCalls, and the text supplies
  // the last one as a constant.
  rows.Add(u"string(int32,#1)", u"KvNewStringInt(%l0, %n1, 10 )", 3);
  rows.Add(u"string(int64,#1)", u"KvNewStringInt64(%l0, %n1, 10 )", 3);
  rows.Add(u"string(uint64,#1)", u"KvNewStringUInt64(%l0, %n1, 10 )", 3);
  rows.Add(u"string(float,#1)", u"KvNewStringFloat(%l0, %n1, 0 )", 3);
  rows.Add(u"color(#0)", u"KvNewColor(0,0,0,0)", 6);
  rows.Add(u"color(#3)", u"KvNewColor(%l0, %n1, %n2, 255 )", 3);
  rows.Add(u"rect(#0)", u"KvNewRect(0,0,0,0)", 6);
  rows.Add(u"point(#0)", u"KvNewPoint(0,0)", 4);
  rows.Add(u"float_nan(#0)", u"KvNewFloatNaN()", 2);
  rows.Add(u"float_infp(#0)", u"KvNewFloatInfP()", 2);
  rows.Add(u"float_infn(#0)", u"KvNewFloatInfN()", 2);
  for (const auto& [type, function] : {std::pair<Text, Text>{u"int32", u"Int32"}, {u"uint32", u"UInt32"},
                                       {u"int64", u"Int64"}, {u"uint64", u"UInt64"}})
    rows.Add(u"string.parse_" + type + u"()", u"KvStringParse" + function + u"(%l0, %n1, 10 )", 3);
  // Limits.
  for (const auto& [type, function] : {std::pair<Text, Text>{u"int32", u"Int32"}, {u"uint32", u"UInt32"},
                                       {u"int64", u"Int64"}, {u"uint64", u"UInt64"}, {u"float", u"Float"},
                                       {u"color", u"Color"}, {u"point", u"Point"}, {u"rect", u"Rect"}})
    for (const Text limit : {u"min", u"max"})
      rows.Add(u"math_" + limit + u"(" + type + u")",
               u"KvGet" + function + (limit == u"min" ? u"Min" : u"Max") + u"(%b0)", 3);
  // Char has no limit functions of its own; it uses those of int32 and casts the result back.
  rows.Add(u"math_min(char)", u"(XChar)KvGetInt32Min(%b0)", 3);
  rows.Add(u"math_max(char)", u"(XChar)KvGetInt32Max(%b0)", 3);
}

// A property read on the result of another one, and what it comes to.
void Rewritings(Rows& rows) {
  // The key joins the inner property, a colon and the outer one. The text is either finished C,
  // such as "0", or the key of another row: the width of rect.orect is simply "rect.w" of the rect
  // itself. A key renamed above must be renamed here too.
  const std::pair<const char16_t*, const char16_t*> rewritten[] = {
      {u"rect.orect:rect.x1", u"0"}, {u"rect.orect:rect.y1", u"0"}, {u"rect.orect:rect.x2", u"rect.w"},
      {u"rect.orect:rect.y2", u"rect.h"}, {u"rect.orect:rect.w", u"rect.w"}, {u"rect.orect:rect.h", u"rect.h"},
      {u"rect.orect:rect.point1", u"KvNewPoint(0,0)"}, {u"rect.orect:rect.origin", u"KvNewPoint(0,0)"},
      {u"rect.orect:rect.point2", u"rect.size"}, {u"rect.orect:rect.size", u"rect.size"},
      {u"rect.orect:rect.area", u"rect.area"}, {u"rect.orect:rect.isempty", u"rect.isempty"},
      {u"rect.orect:rect.orect", u"rect.orect"}};
  for (const auto& [key, text] : rewritten) rows.Add(key, text, 0);
  const struct {
    const char16_t* outer;
    const char16_t* x;
    const char16_t* y;
    const char16_t* setX;
    const char16_t* setY;
  } points[] = {{u"rect.point1", u"rect.x1", u"rect.y1", u"rect.x1=", u"rect.y1="},
                {u"rect.point2", u"rect.x2", u"rect.y2", u"rect.x2=", u"rect.y2="},
                {u"rect.origin", u"rect.x1", u"rect.y1", u"rect.x=", u"rect.y="},
                {u"rect.size", u"rect.w", u"rect.h", u"rect.w=", u"rect.h="}};
  // Reading or writing one coordinate goes directly to the rect, without building the point in
  // between: "rect.size:point.x" becomes "rect.w". For the origin, reading uses rect.x1 but
  // writing uses "rect.x=", a different call from the "rect.x1=" used for point1.
  for (const auto& p : points) {
    rows.Add(Text(p.outer) + u":point.x", p.x, 0);
    rows.Add(Text(p.outer) + u":point.y", p.y, 0);
    rows.Add(Text(p.outer) + u":point.x=", p.setX, 0);
    rows.Add(Text(p.outer) + u":point.y=", p.setY, 0);
  }
}

// Compares with the names of the operand types, built once on the first call. Null isn't among
// them; TemplateGroup admits it separately as the source of a conversion.
bool IsTypeName(const VString& name) {
  static const VStringVector types(VString(u"int8,int16,int32,int64,uint8,uint16,uint32,uint64,float,bool,char,"
                                           u"string,point,rect,color,slot,object,class,ref,handle,enum,set,"
                                           u"styles,language"),
                                   -1);
  for (int i = 0; i < types.GetSize(); ++i)
    if (types.Get(i) == name) return true;
  return false;
}

}  // namespace

// The order of the calls counts when two rules produce the same key, because Rows keeps the text
// that came first. A new rule that is to override another has to run before it.
std::vector<XTemplateRow> BuildTemplateRows() {
  Rows rows;
  Arithmetic(rows);
  Unary(rows);
  Characters(rows);
  SetsAndBooleans(rows);
  Identities(rows);
  NumberConversions(rows);
  OtherConversions(rows);
  Calls(rows);
  OwnRows(rows);
  Rewritings(rows);
  return rows.Take();
}

// Sorts a key into a group by its spelling, and the order of the tests matters.
// "rect.orect:rect.w" gives 9, "color.red=:=" gives 6, "string.left()" 8, "-(int32)" 1,
// "+(int32,float)" 2, "==(bool,bool)" 3, "=+(int32,int32)" 10, "int8(float)" 5 and "string(#0)" 7.
int TemplateGroup(const VString& key) {
  if (key.Find(u':') >= 0 && key.Find(u"=:=") < 0) return 9;
  const int open = key.Find(u'(');
  if (key.Find(u'.') >= 0) return open >= 0 ? 8 : 6;
  // Has to come before the operator test, which would take the bracket for a binary operator and
  // return 2. It also catches "[](string,int32)=", which doesn't end with a bracket as the lines
  // below expect.
  if (key.Left(3) == u"[](") return 4;
  if (open < 0) return 0;
  const VString head = key.Left(open);
  // Drops the closing bracket: "+(int32,float)" has 14 characters and the bracket opens at 1, so
  // 11 characters from position 2 remain, "int32,float".
  const VString arguments = key.Middle(open + 1, key.Length() - open - 2);
  // The equals sign in front marks a compound assignment; "==" begins the same way and must be let
  // through to the comparisons.
  if (head.Length() > 1 && head[0] == u'=' && head != u"==") return 10;
  if (head.Length() && !(head[0] >= u'a' && head[0] <= u'z')) {
    if (arguments.Find(u',') < 0) return 1;
    for (const char16_t* op : {u"==", u"!=", u"<", u">", u"<=", u">="})
      if (head == op) return 3;
    return 2;
  }
  // A conversion has a type as its head and exactly one type, or null, as its argument.
  // "math_min(int32)" fails on the head, and "string(int32,#1)" on the comma and the number sign;
  // both end in group 7.
  if (IsTypeName(head) && arguments.Length() && arguments.Find(u'#') < 0 && arguments.Find(u',') < 0 &&
      (IsTypeName(arguments) || arguments == u"null"))
    return 5;
  return 7;
}
