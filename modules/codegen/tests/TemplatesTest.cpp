#include <gtest/gtest.h>

#include <map>
#include <string>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "CTypes.h"
#include "VTemplates.h"

namespace {

const VTemplates& Table() { return VTemplates::Table(); }

// A key that is not in the table gives an empty text. Since a test below requires each row to have
// some text, comparing with an empty string is a check that the row is absent.
std::string TextOf(const char16_t* key) { return Table().GetText(key).ToUtf8(); }

// Operand 0 is the first in the list, matching the digit in the placeholders.
std::string Expand(const char16_t* text, std::initializer_list<const char16_t*> operands) {
  VStringVector vector(static_cast<int>(operands.size()));
  int i = 0;
  for (const char16_t* operand : operands) vector.Set(i++, operand);
  return VTemplates::Expand(text, vector).ToUtf8();
}

struct Row {
  const char16_t* key;
  const char* text;
  int weight;
};

// Uses expectations that do not stop the test, so one run reports each row that differs, with its
// key.
void ExpectRows(std::initializer_list<Row> rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(TextOf(row.key), row.text) << VString(row.key).ToUtf8();
    EXPECT_EQ(Table().GetWeight(row.key), row.weight) << VString(row.key).ToUtf8();
  }
}

}  // namespace

TEST(TemplateTable, HoldsEveryKeyOnceInItsGroup) {
  // The group counts below add up to this total, so a new or removed row needs both this number
  // and the count of its group changed.
  ASSERT_EQ(Table().GetCount(), 979);
  std::map<int, int> groups;
  for (int i = 0; i < Table().GetCount(); ++i) {
    ++groups[TemplateGroup(Table().At(i)->GetName())];
    EXPECT_GT(Table().At(i)->GetText().Length(), 0) << Table().At(i)->GetName().ToUtf8();
    EXPECT_GE(Table().At(i)->GetWeight(), 0);
    EXPECT_LE(Table().At(i)->GetWeight(), 6);
    // Finds duplicates: of two rows with the same key, a lookup by name can return only one index,
    // and the other row fails here.
    EXPECT_EQ(Table().IndexOf(Table().At(i)->GetName()), i);
  }
  const std::map<int, int> expected = {{1, 29}, {2, 247}, {3, 164}, {4, 2},   {5, 140},
                                       {6, 81}, {7, 62},  {8, 18},  {9, 29}, {10, 207}};
  EXPECT_EQ(groups, expected);
}

TEST(TemplateTable, LooksUpExactKeysOnly) {
  // The percent sign is stored doubled, as expansion turns it into a single one.
  EXPECT_EQ(TextOf(u"%(int32,int32)"), "%N0 %% %N1");
  EXPECT_EQ(TextOf(u"RECT.X1"), "");
  EXPECT_EQ(TextOf(u"rect.X1"), "");
  EXPECT_EQ(TextOf(u"+(int32, int32)"), "");
  EXPECT_EQ(Table().GetWeight(u"no such key"), 0);
  // Compares addresses, not texts: a failed lookup returns a reference to the shared empty string.
  EXPECT_EQ(&Table().GetText(u"missing"), &VString::Empty);
}

TEST(TemplateRows, NumberOperatorsAndCompoundAssignments) {
  ExpectRows({
      {u"+(int32,uint32)", "%N0 + %N1", 1},     {u"<<(uint64,int32)", "%N0 << %N1", 2},
      {u"/(float,uint64)", "%N0 / %N1", 2},     {u">=(float,float)", "%N0 >= %N1", 1},
      {u"!=(int64,uint32)", "%N0 != %N1", 2},   {u"=%(int32,int32)", "%N0 %%= %N1", 1},
      {u"=+(int64,float)", "%N0 += %N1", 2},    {u"=-(int64,float)", "%N0 -= %N1", 1},
      {u"=-(float,uint64)", "%N0 -= %N1", 1},   {u"=-(int64,int64)", "%N0 -= %N1", 2},
      {u"=>>(uint32,uint32)", "%N0 >>= %N1", 1}, {u"=*(float,float)", "%N0 *= %N1", 1},
  });
  // A missing combination is not replaced by a related one: the row for two floats does not answer
  // for a float compared with an int32.
  for (const char16_t* missing : {u"%(float,float)", u"<(float,int32)", u"&(float,float)", u"=%(float,int32)"})
    EXPECT_EQ(TextOf(missing), "") << VString(missing).ToUtf8();
}

TEST(TemplateRows, UnaryCharactersSetsBooleansAndIdentities) {
  // Some rows are more than the plain C operator. Removing from a set is an and with the
  // complement, adding to one is an or, negating an unsigned number goes through the signed type,
  // and a ref or slot is compared with null through its Object field.
  ExpectRows({
      {u"-(int8)", "-%N0", 1},
      {u"-(uint32)", "(XUInt32)-(XInt32)%N0", 1},
      {u"-(uint64)", "(XUInt64)-(XInt64)%N0", 1},
      {u"~(uint16)", "~%N0", 1},
      {u"!(bool)", "!%N0", 1},
      {u"+(point)", "%n0", 0},
      {u"-(point)", "KvNegPoint(%b0)", 2},
      {u"+(char,int64)", "(XChar)(%L0 + %R1)", 2},
      {u"-(uint32,char)", "(XChar)(%L0 - %R1)", 1},
      {u"-(char,char)", "%N0 - %N1", 1},
      {u"=-(char,char)", "%N0 -= %N1", 1},
      {u"<=(char,char)", "%N0 <= %N1", 1},
      {u"-(styles,styles)", "%N0 & ~%N1", 2},
      {u"=-(set,set)", "%N0 &= ~%N1", 2},
      {u"=+(styles,styles)", "%N0 |= %N1", 1},
      {u"set.isempty", "!%N0", 1},
      {u"=&&(bool,bool)", "%N0 &= %N1", 1},
      {u"||(bool,bool)", "%N0 || %N1", 1},
      {u"==(enum,enum)", "%N0 == %N1", 1},
      {u"!=(null,handle)", "%N1 != 0", 1},
      {u"==(ref,null)", "%N0.Object == 0", 2},
      {u"!=(null,slot)", "%N1.Object != 0", 2},
  });
}

TEST(TemplateRows, Conversions) {
  ExpectRows({
      {u"int32(uint64)", "(XInt32)%N0", 0},    {u"int64(int32)", "(XInt64)%N0", 1},
      {u"int32(int16)", "%n0", 0},             {u"uint32(float)", "(XInt32)%N0", 1},
      {u"uint16(float)", "(XUInt16)%N0", 1},   {u"char(uint16)", "%n0", 0},
      {u"int8(uint8)", "(XInt8)%N0", 0},       {u"float(uint64)", "(XFloat)%N0", 1},
      {u"int16(char)", "(XInt16)%N0", 0},      {u"bool(uint8)", "!!%N0", 0},
      {u"bool(language)", "!!%N0", 1},         {u"bool(class)", "%N0 != 0", 1},
      {u"bool(null)", "0", 1},                 {u"bool(ref)", "!KvIsRefNull(%b0)", 3},
      {u"string(float)", "KvNewStringFloat(%l0, 0, -1 )", 4},
      {u"string(uint16)", "KvNewStringUInt(%l0, 0, 10 )", 4},
      {u"string(char)", "KvNewStringChar(%l0, 1 )", 3},
      {u"styles(styles)", "%n0", 0},           {u"ref(null)", "KvNullRef", 3},
      {u"slot(null)", "KvNullSlot", 2},        {u"handle(null)", "0", 1},
  });
  // There is no direct conversion between float and char in either direction.
  EXPECT_EQ(TextOf(u"float(char)"), "");
  EXPECT_EQ(TextOf(u"char(float)"), "");
}

TEST(TemplateRows, RunTimeCallsFieldsAndConstructors) {
  // The placeholders need not follow the order of the operands: a point plus a rect passes the
  // rect, operand 1, first. Keys with # and a number cover calls with fewer arguments, where the
  // row supplies the rest: color(#3) uses three operands and writes 255 as the fourth.
  ExpectRows({
      {u"+(point,rect)", "KvMoveRectPos(%l1, %r0)", 2},
      {u"*(int32,color)", "KvBlendColorInt(%l1, %r0)", 2},
      {u"*(uint64,color)", "KvBlendColorUInt(%l1, (XUInt32)%r0)", 2},
      {u"string.middle()", "KvStringMiddle(%l0, %n1, %r2)", 2},
      {u"color()", "KvNewColor(%l0, %n1, %n2, %r3)", 2},
      {u"rect.w", "KvGetRectW(%b0)", 2},
      {u">(string,string)", "KvCompString(%l0, %r1) > 0", 3},
      {u"!=(point,rect)", "!KvIsPointInRect(%l1, %r0)", 3},
      {u"==(slot,slot)", "!KvCompSlot(%l0, %r1)", 3},
      {u"[](string,int32)=", "%N0 = KvSetStringChar(%l0, %n1, %r2)", 3},
      {u"color.alpha=:=", "%N0.Alpha = %N1", 1},
      {u"rect.y2", "%N0.Point2.Y", 1},
      {u"rect.origin", "%N0.Point1", 2},
      {u"rect.point2=:=", "%N0.Point2 = %N1", 2},
      {u"point.area", "KvGetRectArea( KvNewRect2Point( KvNewPoint(0,0), %r0))", 6},
      {u"int16.uabs", "(XUInt16)KvGetInt32UAbs(%b0)", 2},
      {u"string(#0)", "KvNewString( L\"\" )", 3},
      {u"string(float,#1)", "KvNewStringFloat(%l0, %n1, 0 )", 3},
      {u"color(#3)", "KvNewColor(%l0, %n1, %n2, 255 )", 3},
      {u"color(#0)", "KvNewColor(0,0,0,0)", 6},
      {u"string.parse_uint64()", "KvStringParseUInt64(%l0, %n1, 10 )", 3},
      {u"math_max(point)", "KvGetPointMax(%b0)", 3},
      {u"math_min(char)", "(XChar)KvGetInt32Min(%b0)", 3},
      {u"float_infn(#0)", "KvNewFloatInfN()", 2},
  });
}

TEST(TemplateRows, RewritingRows) {
  // These rows give a simpler member or a value for a member of a member. The x2 of orect becomes
  // rect.w, which is a key of the table itself, and its x1 is simply 0. Keys ending in = cover
  // assignments and lead to another key of that kind.
  ExpectRows({
      {u"rect.orect:rect.x1", "0", 0},       {u"rect.orect:rect.x2", "rect.w", 0},
      {u"rect.orect:rect.origin", "KvNewPoint(0,0)", 0}, {u"rect.orect:rect.point2", "rect.size", 0},
      {u"rect.point1:point.x", "rect.x1", 0}, {u"rect.origin:point.y", "rect.y1", 0},
      {u"rect.origin:point.x=", "rect.x=", 0}, {u"rect.size:point.y=", "rect.h=", 0},
  });
}

TEST(TemplateExpansion, Placeholders) {
  // The letter sets the spacing: l puts a space before the operand, r one after it, b does both
  // and n none. A capital letter also adds parentheses where the operand needs them.
  EXPECT_EQ(Expand(u"%N0 %% %N1", {u"a", u"b"}), "a % b");
  EXPECT_EQ(Expand(u"KvConcatString(%l0, %r1)", {u"a", u"b"}), "KvConcatString( a, b )");
  EXPECT_EQ(Expand(u"f(%b0)", {u"x"}), "f( x )");
  // An operand that brings its own parentheses gets no extra spaces. This is also why x + 1 under
  // %B0 gives f(( x + 1 )), with spaces only inside the added pair.
  EXPECT_EQ(Expand(u"f(%b0)", {u"(x)"}), "f((x))");
  EXPECT_EQ(Expand(u"f(%B0)", {u"x + 1"}), "f(( x + 1 ))");
  EXPECT_EQ(Expand(u"f(%L0, %R1)", {u"a - b", u"c"}), "f(( a - b ), c )");
  EXPECT_EQ(Expand(u"f(%l0, %r1)", {u"<a", u"b>"}), "f(<a, b>)");
  EXPECT_EQ(Expand(u"f(%l0, %r1)", {u"", u""}), "f(, )");
  // A number beyond the operands yields nothing, an unknown letter acts like n, and a single
  // percent sign at the end is dropped.
  EXPECT_EQ(Expand(u"%n0 + %n5", {u"a"}), "a + ");
  EXPECT_EQ(Expand(u"%x0", {u"a"}), "a");
  EXPECT_EQ(Expand(u"tail %", {u"a"}), "tail ");
  EXPECT_EQ(Expand(u"no placeholders", {}), "no placeholders");
}

TEST(TemplateExpansion, DeferredOperandsStayOpen) {
  // An operand of the form $%0 leaves a placeholder open: the letter comes from the template and
  // the number from the operand, so %r1 becomes %r0. A second expansion then fills it with the
  // spacing the template asked for.
  const std::string once = Expand(u"KvSetRectX1(%l0, %r1)", {u"r", u"$%0"});
  EXPECT_EQ(once, "KvSetRectX1( r, %r0)");
  EXPECT_EQ(Expand(VString::FromUtf8(once).Get(), {u"v"}), "KvSetRectX1( r, v )");
  EXPECT_EQ(Expand(u"%N0 = %B1", {u"x", u"$%1"}), "x = %B1");
}

TEST(TemplateExpansion, ParenthesisesOnlyWhereAnOperatorCouldBind) {
  // Only an operator between two operands outside brackets calls for parentheses. A leading sign,
  // the arrow of a member access, operators within the arguments of a call and those inside
  // character literals do not count, even after an escaped quote.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"a + b", "( a + b )"},    {u"a + f(b)", "( a + f(b))"}, {u"-a", "-a"},
      {u"f(a + b)", "f(a + b)"},  {u"p->x", "p->x"},           {u"!a", "!a"},
      {u"x - 1", "( x - 1 )"},    {u"'+'", "'+'"},             {u"'\\'' + 1", "( '\\'' + 1 )"},
      {u"'\\'+'", "'\\'+'"},      {u"a->b->c", "a->b->c"},     {u"p->x * 2", "( p->x * 2 )"},
      {u"a<b", "( a<b )"},          {u"", ""},
  };
  for (const auto& [operand, expected] : cases)
    EXPECT_EQ(VTemplates::Parenthesise(operand).ToUtf8(), expected) << VString(operand).ToUtf8();
}

// Every operator, comparison, conversion and compound assignment row,
// expanded with variables of its operand types, compiles against the
// stand-in run-time header.
TEST(TemplateRows, OperatorRowsCompileAsC) {
  // Looks the type up in two lists that share their index. An unknown type gives an empty string,
  // which makes the caller leave the row out.
  auto cType = [](const VString& type) -> VString {
    if (type == u"ref") return u"XRef";
    for (int i = 0; i < ScribantTypeNames.GetSize(); ++i)
      if (ScribantTypeNames.Get(i) == type) return ScribantCTypeNames.Get(i);
    return VString();
  };
  std::string source = "#include \"kvrte.h\"\nvoid Rows(void)\n{\n";
  int rows = 0;
  for (int i = 0; i < Table().GetCount(); ++i) {
    const VString key = Table().At(i)->GetName();
    const VString text = Table().At(i)->GetText();
    const int group = TemplateGroup(key);
    // Keeps groups 1 to 5 and 10, whose keys list the operand types in brackets.
    if (group < 1 || (group > 5 && group != 10)) continue;
    const int open = key.Find(u'(');
    const int close = key.FindLast(u')');
    // Takes what is between the first opening and the last closing bracket. For +(int32,uint32)
    // these are at 1 and 14, so 12 characters from position 2 give the two types.
    VStringVector types(key.Middle(open + 1, close - open - 1), -1);
    // The character written into a string comes last.
    if (key == u"[](string,int32)=") types = VStringVector(u"string", u"int32", u"char");
    // Each row has a block of its own, so the names v0, v1 and so on can be declared again with
    // other types.
    std::string block = "  {\n";
    VStringVector names(types.GetSize());
    bool typed = true;
    for (int t = 0; t < types.GetSize(); ++t) {
      const VString c = cType(types.Get(t));
      if (c.Length() == 0) typed = false;
      names.Set(t, VString(u"v") + VString::Int(t));
      block += "    " + c.ToUtf8() + " v" + std::to_string(t) + " = {0};\n";
    }
    if (!typed) continue;
    const std::string expression = VTemplates::Expand(text, names).ToUtf8();
    // Assignments stand as statements. Other expressions are cast to void, because an unused value
    // would be a warning and -Werror turns warnings into errors.
    const bool assigns = group == 10 || key.EndsWith(u"=");
    block += assigns ? "    " + expression + ";\n" : "    (void)(" + expression + ");\n";
    source += block + "  }\n";
    ++rows;
  }
  source += "}\n";
  // The groups kept hold 789 rows, so at most 38 may drop out for an unknown type. Without this
  // limit the test could pass with almost nothing compiled.
  EXPECT_GT(rows, 750);
  // The process id keeps test processes that run at the same time from sharing a file.
  const std::string file = "/tmp/codegen_rows_" + std::to_string(getpid()) + ".c";
  {
    // The block closes the file, so its whole text is on disk before gcc reads it.
    std::ofstream out(file);
    out << source;
  }
  // Unused variables are allowed because some templates ignore an operand: bool(null) is just 0.
  const std::string command =
      "gcc -std=gnu11 -fms-extensions -Wall -Werror -Wno-unused-variable -c -o /dev/null -I'" KORVANE_RTE "' '" +
      file + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // Reached after a failed compilation too, since the check above does not end the test.
  std::remove(file.c_str());
}

// The empty string constructor passes a wide literal, whose characters the
// target may make 16 or 32 bits wide.
TEST(TemplateRows, EmptyStringConstructorCompilesWithEitherWideCharacter) {
  const std::string file = "/tmp/codegen_wide_" + std::to_string(getpid()) + ".c";
  {
    std::ofstream out(file);
    // The text goes in without expansion, as it has no placeholders.
    out << "#include \"kvrte.h\"\nXString Blank(void)\n{\n  return "
        << TextOf(u"string(#0)") << ";\n}\n";
  }
  // The first pass uses the platform's own width for wide characters, the second makes them 16
  // bits wide. The header has to accept the literal both times without a warning.
  for (const char* option : {"", "-fshort-wchar"}) {
    const std::string command = std::string("gcc -std=gnu11 -fms-extensions -Wall -Werror ") + option +
                                " -c -o /dev/null -I'" KORVANE_RTE "' '" + file + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << option;
  }
  std::remove(file.c_str());
}
