/*
 * Checks how class definitions are read from project text and written back. Most tests go through
 * Unit, or through Body for the members of one class A: the text is read into a VUnitEntity, the
 * test looks into the tree by dotted path, and Text writes the tree again. Tables of cases hold a
 * text beside the expected output or error message. The later tests build entities by hand, or
 * drive the initializer code alone through Init.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FormatFixture.h"
#include "foundation/tests/Thrown.h"

namespace {

using format_test::Children;

// A unit file read into an unnamed unit entry.
struct Unit {
  // A failed read leaves unit null and only the message behind, which is why the tests assert unit
  // before they look into it.
  explicit Unit(const VString& text) : read(format_test::ReadUnit(text.View())), unit(std::move(read.model)) {}

  // The first message of the read.
  const VString& Error() const { return read.error; }
  // Every member written back as a unit file.
  VString Text() const { return format_test::WrittenUnit(unit.get()); }

  // Follows the path one name at a time from the unit downwards, so "A.Foo.Body" is the body of
  // Foo in class A. It ends with the last name, or with null at the first name that is not found.
  VTag* At(const char16_t* path) const {
    VTag* tag = unit.get();
    VPath p(path);
    for (int i = 0; tag && p.Scope(i).Length() > 0; ++i) tag = tag->Find(p.Scope(i));
    return tag;
  }

  // A code body gives its text directly. Other values go through format_test::Value, which takes
  // an owner and a name, so the tag found is split back into these two; a path that leads nowhere
  // passes a null owner and an empty name.
  VString Value(const char16_t* path) const {
    VTag* tag = At(path);
    if (auto* body = dynamic_cast<VLogic*>(tag)) return body->GetText();
    return format_test::Value(tag ? tag->GetOwner() : nullptr, tag ? tag->GetName() : VString());
  }

  // Has to stay declared before unit: members are initialised in this order, and unit takes its
  // model out of read.
  format_test::Read<VUnitEntity> read;
  std::unique_ptr<VUnitEntity> unit;
};

// Texts behind this line are read in the current syntax; a text without a version line is read by
// the version-1 rules.
const VString kVersion(u"$version 10.00\n\n");

// Every kind of member in its full and inherited forms, in the writer's layout.
const char16_t kEveryMember[] =
    u"$version 10.00\n"
    u"\n"
    u"// A button with every kind of member.\n"
    u"// Second line.\n"
    u"$rect <10,10,150,50>\n"
    u"$multilingual true\n"
    u"class PushButton : Core::View\n"
    u"{\n"
    u"  // Number of clicks.\n"
    u"  $rect <10,10,150,50>\n"
    u"  var int32 Count = 0;\n"
    u"\n"
    u"  $rect <160,10,300,50>\n"
    u"  var Core::View^\\ Owner;\n"
    u"\n"
    u"  $rect <310,10,450,50>\n"
    u"  $output Win32\n"
    u"  property string Caption = \"OK\";\n"
    u"\n"
    u"  $rect <460,10,600,50>\n"
    u"  array int32 Items[ 3 ] =\n"
    u"  (\n"
    u"    Default[0] = 1;\n"
    u"    Default[1, 2] = 3;\n"
    u"  );\n"
    u"\n"
    u"  $rect <10,60,150,100>\n"
    u"  object Core::Text Label\n"
    u"  {\n"
    u"    preset String = \"Hello\";\n"
    u"    preset Color;\n"
    u"  }\n"
    u"\n"
    u"  $rect <160,60,300,100>\n"
    u"  object Core::Text Hint;\n"
    u"\n"
    u"  $rect <310,60,450,100>\n"
    u"  method void Foo( arg int32 aX, arg string aY )\n"
    u"  {\n"
    u"    if ( aX > 0 )\n"
    u"      trace aY;\n"
    u"\n"
    u"       \n"
    u"    Count = aX;\n"
    u"  }\n"
    u"\n"
    u"  $rect <460,60,600,100>\n"
    u"  method native bool IsEmpty()\n"
    u"  {\n"
    u"  }\n"
    u"\n"
    u"  $rect <10,110,150,150>\n"
    u"  onget Caption\n"
    u"  {\n"
    u"    return pure Caption;\n"
    u"  }\n"
    u"\n"
    u"  $rect <160,110,300,150>\n"
    u"  onset native Caption\n"
    u"  {\n"
    u"  }\n"
    u"\n"
    u"  $rect <310,110,450,150>\n"
    u"  slot OnClick\n"
    u"  {\n"
    u"    Foo( 1, \"a\" );\n"
    u"  }\n"
    u"\n"
    u"  // A legend\n"
    u"  note legend Remark\n"
    u"  {\n"
    u"    attr Bounds = <0,0,100,20>;\n"
    u"  }\n"
    u"\n"
    u"  // Inherited, with a description.\n"
    u"  $rect <460,110,600,150>\n"
    u"  inherited var Visible = false;\n"
    u"\n"
    u"  $rect <10,160,150,200>\n"
    u"  inherited property Enabled;\n"
    u"\n"
    u"  $rect <160,160,300,200>\n"
    u"  inherited array Data[] =\n"
    u"  (\n"
    u"    Default[1] = 5;\n"
    u"  );\n"
    u"\n"
    u"  $rect <310,160,450,200>\n"
    u"  inherited object Frame\n"
    u"  {\n"
    u"    preset Bounds = <0,0,10,10>;\n"
    u"    preset Visible;\n"
    u"  }\n"
    u"\n"
    u"  inherited object Shadow;\n"
    u"  inherited object Glow;\n"
    u"\n"
    u"  $rect <460,160,600,200>\n"
    u"  inherited method native Paint()\n"
    u"  {\n"
    u"    super();\n"
    u"  }\n"
    u"\n"
    u"  $rect <10,210,150,250>\n"
    u"  inherited onget Size\n"
    u"  {\n"
    u"    return 1;\n"
    u"  }\n"
    u"\n"
    u"  $rect <160,210,300,250>\n"
    u"  inherited onset native Size\n"
    u"  {\n"
    u"  }\n"
    u"\n"
    u"  $rect <310,210,450,250>\n"
    u"  inherited slot OnPress\n"
    u"  {\n"
    u"    Foo( 2, \"b\" );\n"
    u"  }\n"
    u"\n"
    u"  $reorder Count 2\n"
    u"  $reorder Hint 1\n"
    u"}\n"
    u"\n"
    u"$rect <160,10,300,50>\n"
    u"$variant Win32\n"
    u"vclass PushButtonWin : PushButton\n"
    u"{\n"
    u"  $rect <10,10,150,50>\n"
    u"  inherited method Paint()\n"
    u"  {\n"
    u"  }\n"
    u"}\n"
    u"\n"
    u"$rect <310,10,450,50>\n"
    u"$output false\n"
    u"class Empty;\n"
    u"\n"
    u"$rect <460,10,600,50>\n"
    u"vclass EmptyVariant;\n";

// The same text is input and expected output, so it has to be in the writer's own layout down to
// each blank, and may hold no directive that the writer omits: a "$multilingual false" line would
// not come back.
TEST(ClassFormat, AClassOfEveryMemberKindReadsAndWritesBackByteForByte) {
  Unit u(kEveryMember);
  ASSERT_TRUE(u.unit) << u.Error().ToUtf8();
  EXPECT_EQ(u.Text(), VString(kEveryMember));
}

TEST(ClassFormat, EntitiesHoldTheirChildrenInOrder) {
  Unit u(kEveryMember);
  ASSERT_TRUE(u.unit) << u.Error().ToUtf8();
  struct Case {
    const char16_t* path;
    int id;
    // 1 for a member marked "inherited", 0 for the others.
    uint32_t flags;
    const char16_t* children;
  };
  // Own members carry a full set of attributes, even for directives the text leaves out: Count has
  // a Generator without an "$output" line. Inherited members get fewer: Enabled has a Brick alone,
  // and Shadow, an object without "$rect", has nothing. Accessors are stored under "OnGet" or
  // "OnSet" and the property name, which keeps OnGetCaption apart from the property Caption. The
  // "$reorder" lines become children named "#Count" and "#Hint".
  const Case cases[] = {
      {u"PushButton", IdCLAS, 0,
       u"SuperClass Brick Generator MultiLingual Description Count Owner Caption Items Label Hint Foo IsEmpty "
       u"OnGetCaption OnSetCaption OnClick Remark Visible Enabled Data Frame Shadow Glow Paint OnGetSize OnSetSize "
       u"OnPress #Count #Hint"},
      {u"PushButtonWin", IdVCLA, 0, u"VariantOf VariantCond Brick MultiLingual Description Paint"},
      {u"PushButton.Count", IdVARI, 0, u"Type Description Brick Generator Default"},
      {u"PushButton.Caption", IdPROP, 0, u"Type Description Brick Generator Default"},
      {u"PushButton.Items", IdARRA, 0, u"Type Description Brick Generator Dimension Default[0] Default[1, 2]"},
      {u"PushButton.Label", IdOBJE, 0, u"Class Description Brick Generator String Color"},
      {u"PushButton.Label.Color", IdOBJP, 0, u"Default"},
      {u"PushButton.Foo", IdMETH, 0, u"ReturnType Description Brick Generator Native aX aY Body"},
      {u"PushButton.Foo.aX", IdARGU, 0, u"Type"},
      {u"PushButton.OnGetCaption", IdONGE, 0, u"Description Brick Generator Native Body"},
      {u"PushButton.OnSetCaption", IdONSE, 0, u"Description Brick Generator Native Body"},
      {u"PushButton.OnClick", IdSLOT, 0, u"Description Brick Generator Native Body"},
      {u"PushButton.Visible", IdVARI, 1, u"Description Brick Default"},
      {u"PushButton.Enabled", IdPROP, 1, u"Brick"},
      {u"PushButton.Data", IdARRA, 1, u"Brick Default[1]"},
      {u"PushButton.Frame", IdOBJE, 1, u"Brick Bounds Visible"},
      {u"PushButton.Frame.Visible", IdOBJP, 0, u""},
      {u"PushButton.Shadow", IdOBJE, 1, u""},
      {u"PushButton.Paint", IdMETH, 1, u"Brick Native Body"},
      {u"PushButton.OnGetSize", IdONGE, 1, u"Brick Native Body"},
      {u"PushButton.OnPress", IdSLOT, 1, u"Brick Native Body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.path).ToUtf8());
    auto* entity = dynamic_cast<VEntity*>(u.At(c.path));
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->GetEntityID(), c.id);
    EXPECT_EQ(entity->GetMemberFlags(), c.flags);
    EXPECT_EQ(entity->GetEnvFlags(), 0u);
    EXPECT_EQ(Children(entity), VString(c.children).ToUtf8());
  }
  EXPECT_EQ(u.Value(u"PushButton.SuperClass"), VString(u"Core::View"));
  EXPECT_EQ(u.Value(u"PushButton.Generator"), VString(u"true"));
  EXPECT_EQ(u.Value(u"PushButton.MultiLingual"), VString(u"true"));
  EXPECT_EQ(u.Value(u"PushButton.Description"), VString(u"A button with every kind of member.\nSecond line."));
  EXPECT_EQ(u.Value(u"PushButtonWin.VariantOf"), VString(u"PushButton"));
  EXPECT_EQ(u.Value(u"PushButtonWin.VariantCond"), VString(u"Win32"));
  // The '\' behind the type in the text only marks its end and is not part of the value.
  EXPECT_EQ(u.Value(u"PushButton.Owner.Type"), VString(u"Core::View^"));
  // Owner has no initializer, yet as an own member it gets a Default with empty text.
  EXPECT_EQ(u.Value(u"PushButton.Owner.Default"), VString(u""));
  EXPECT_EQ(u.Value(u"PushButton.Caption.Generator"), VString(u"Win32"));
  EXPECT_EQ(u.Value(u"PushButton.Caption.Default"), VString(u"\"OK\""));
  EXPECT_EQ(u.Value(u"PushButton.Items.Dimension"), VString(u"3"));
  EXPECT_EQ(u.Value(u"PushButton.Foo.ReturnType"), VString(u"void"));
  EXPECT_EQ(u.Value(u"PushButton.Foo.Native"), VString(u"false"));
  EXPECT_EQ(u.Value(u"PushButton.IsEmpty.Native"), VString(u"true"));
  EXPECT_EQ(u.Value(u"PushButton.Foo.aY.Type"), VString(u"string"));
  // The body loses the four columns it is indented by in the file: the line of seven blanks keeps
  // three, and "trace" keeps its two.
  EXPECT_EQ(u.Value(u"PushButton.Foo.Body"), VString(u"if ( aX > 0 )\n  trace aY;\n\n   \nCount = aX;"));
  EXPECT_EQ(u.Value(u"PushButton.IsEmpty.Body"), VString(u""));
  EXPECT_EQ(u.Value(u"PushButton.Frame.Bounds.Default"), VString(u"<0,0,10,10>"));
  EXPECT_EQ(u.Value(u"PushButton.Visible.Description"), VString(u"Inherited, with a description."));
  // "$reorder Count 2" is held as the tag "#Count" with order 2; the '#' keeps it apart from the
  // variable Count in the same class.
  EXPECT_EQ(static_cast<VOrderTag*>(u.At(u"PushButton.#Count"))->GetOrder(), 2);
  EXPECT_EQ(u.Value(u"Empty.Generator"), VString(u"false"));
}

// Reads one class body of the current syntax and writes the unit back.
struct Body : Unit {
  // The members bring their own last line feed, so that the closing brace begins a line.
  explicit Body(const VString& members) : Unit(kVersion + u"class A\n{\n" + members + u"}\n") {}
  VString Members() {
    VString text = Text();
    // Cuts the class body out: the first "{\n" is the one of class A, and the length leaves off
    // these two characters and the two of the final "}\n". A class written without a body, as
    // "class A;", comes back as the whole text and so shows up in the failed comparison.
    int start = text.Find(u"{\n");
    return start < 0 ? text : text.Middle(start + 2, text.Length() - start - 4);
  }
};

TEST(ClassFormat, MembersAreWrittenInTheCurrentForm) {
  struct Case {
    const char16_t* read;
    const char16_t* written;
  };
  // A type left out and the type "none" both come out as void. In a code body the blank line
  // before the first statement goes, the one after the last stays. An order of 0 leaves no
  // "$reorder" line, while "$order 2" before B becomes "$reorder B 2" at the end. Inherited
  // objects without a brick follow the previous line closely, but a blank line stands behind an
  // object with a preset block; an empty "{ }" counts as no block. Bricks that the text does not
  // give are filled in by the reader.
  const Case cases[] = {
      {u"method void Foo( arg int32 aX , arg string aY ) {\n   }\n",
       u"  $rect <10,10,150,50>\n  method void Foo( arg int32 aX, arg string aY )\n  {\n  }\n"},
      {u"var\n  Count;\n", u"  $rect <10,10,150,50>\n  var void Count;\n"},
      {u"method none Foo()\n{\n\n  x;\n\n}\n", u"  $rect <10,10,150,50>\n  method void Foo()\n  {\n    x;\n\n  }\n"},
      {u"array int32 Items[ 3 ] = (\n  Default[ 1 , 2 ] = 7;\n);\n",
       u"  $rect <10,10,150,50>\n  array int32 Items[ 3 ] =\n  (\n    Default[1, 2] = 7;\n  );\n"},
      {u"array int32 Items [3,4] ;\n", u"  $rect <10,10,150,50>\n  array int32 Items[ 3,4 ];\n"},
      {u"var Foo^\\ Bar = null;\n", u"  $rect <10,10,150,50>\n  var Foo^\\ Bar = null;\n"},
      {u"var Foo ^ \\ Bar;\n", u"  $rect <10,10,150,50>\n  var Foo^\\ Bar;\n"},
      {u"var int32\n  Count =   1 ;\n", u"  $rect <10,10,150,50>\n  var int32 Count = 1;\n"},
      {u"$order 0\nvar int32 A;\n$order 2\nvar int32 B;\n",
       u"  $rect <10,10,150,50>\n  var int32 A;\n\n  $rect <160,10,300,50>\n  var int32 B;\n\n  $reorder B 2\n"},
      {u"object Core::Text A;\ninherited object B;\ninherited object C { }\n",
       u"  $rect <10,10,150,50>\n  object Core::Text A;\n  inherited object B;\n  inherited object C;\n"},
      {u"object Core::Text A {\n  preset X = 1;\n}\ninherited object B;\n",
       u"  $rect <10,10,150,50>\n  object Core::Text A\n  {\n    preset X = 1;\n  }\n\n  inherited object B;\n"},
      {u"property int32 A;\ninherited property B;\n",
       u"  $rect <10,10,150,50>\n  property int32 A;\n\n  $rect <160,10,300,50>\n  inherited property B;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.read).ToUtf8());
    Body b(c.read);
    ASSERT_TRUE(b.unit) << b.Error().ToUtf8();
    EXPECT_EQ(b.Members(), VString(c.written));
  }
}

// Breakpoints are kept in the session file; a body that carries their
// markers in the model is written without them.
TEST(ClassFormat, BreakpointMarkersAreNotWritten) {
  Body b(u"method void Foo()\n{\n  a;\n  b;\n}\n");
  ASSERT_TRUE(b.unit) << b.Error().ToUtf8();
  auto* body = dynamic_cast<VLogic*>(b.At(u"A.Foo.Body"));
  ASSERT_TRUE(body);
  // The literals are split because 'a' and 'b' are hexadecimal digits: in one piece they would be
  // taken into the \x06 escape before them.
  body->SetText(u"\x06" u"a;\n\x06" u"b;");
  EXPECT_EQ(b.Members(), VString(u"  $rect <10,10,150,50>\n  method void Foo()\n  {\n    a;\n    b;\n  }\n"));
  // Writing leaves the marked text in the model as it was; the markers are dropped only on the way
  // to the stream.
  EXPECT_EQ(body->GetText(), VString(u"\x06" u"a;\n\x06" u"b;"));
}

TEST(ClassFormat, ValuesFollowTheInheritedFlag) {
  Body b(u"property int32 A;\ninherited property B;\nobject Core::Text C { preset X; }\n"
         u"inherited object D { preset X; }\n");
  ASSERT_TRUE(b.unit) << b.Error().ToUtf8();
  // A has no initializer but gets an empty Default as an own member; B, being inherited, gets
  // none. Presets follow their object in the same way: X in the own object C has a Default, X in
  // the inherited D has no children.
  EXPECT_EQ(Children(b.At(u"A.A")), "Type Description Brick Generator Default");
  EXPECT_EQ(b.Value(u"A.A.Default"), VString(u""));
  EXPECT_EQ(Children(b.At(u"A.B")), "Brick");
  EXPECT_EQ(Children(b.At(u"A.C.X")), "Default");
  EXPECT_EQ(Children(b.At(u"A.D.X")), "");
}

TEST(ClassFormat, ATypeEndingInASignIsClosedByABackslash) {
  // The '\' closes a type that ends in '^' or ']' and is dropped on reading, so the writer has to
  // put it back.
  Body b(u"var Foo^\\ Bar;\narray string[]\\ Names[ 2 ];\nvar none X;\n");
  ASSERT_TRUE(b.unit) << b.Error().ToUtf8();
  EXPECT_EQ(b.Value(u"A.Bar.Type"), VString(u"Foo^"));
  EXPECT_EQ(b.Value(u"A.Names.Type"), VString(u"string[]"));
  EXPECT_EQ(b.Value(u"A.X.Type"), VString(u"void"));
  VString text = b.Text();
  EXPECT_GE(text.Find(u"var Foo^\\ Bar;"), 0);
  EXPECT_GE(text.Find(u"array string[]\\ Names[ 2 ];"), 0);
  EXPECT_GE(text.Find(u"var void X;"), 0);
}

TEST(ClassFormat, ClassBodiesRestartTheDefaultBricks) {
  // A takes the first place of the unit, <10,10,150,50>. Inside its body the count starts again,
  // so X has the same brick and Y the next. B then goes on from A, not from Y, and takes
  // <160,10,300,50>.
  Unit u(kVersion + u"class A\n{\n  var int32 X;\n  var int32 Y;\n}\nclass B;\n");
  ASSERT_TRUE(u.unit) << u.Error().ToUtf8();
  EXPECT_EQ(u.Value(u"A.Brick"), VString(u"<10,10,150,50>"));
  EXPECT_EQ(u.Value(u"A.X.Brick"), VString(u"<10,10,150,50>"));
  EXPECT_EQ(u.Value(u"A.Y.Brick"), VString(u"<160,10,300,50>"));
  EXPECT_EQ(u.Value(u"B.Brick"), VString(u"<160,10,300,50>"));
}

TEST(ClassFormat, VersionOneTextsReadTheOldFormsAndDropEmptyInheritedMembers) {
  // Without a version line the version-1 syntax applies. It allows a type on inherited members, on
  // an onget and on a preset, and arguments on an inherited method; all of these are read and then
  // dropped.
  Unit u(u"class A\n{\n"
         u"  $order 2\n"
         u"  inherited var int32 Count;\n"
         u"  $rect <1,2,3,4>\n"
         u"  var int32 Size = 1;\n"
         u"  inherited property int32 Width = 4;\n"
         u"  onget int32 Size\n  {\n    return 1;\n  }\n"
         u"  inherited method void Paint( arg int32 a )\n  {\n  }\n"
         u"  object Core::Text Label\n  {\n    preset string String = \"x\";\n  }\n"
         u"  inherited object Core::Text Frame;\n"
         u"}\n");
  ASSERT_TRUE(u.unit) << u.Error().ToUtf8();
  // Count and Frame are gone, being inherited and without a value, but the "$order 2" before Count
  // has left its order tag.
  EXPECT_EQ(Children(u.At(u"A")), "SuperClass Brick Generator MultiLingual Description #Count Size Width "
                                  "OnGetSize Paint Label");
  EXPECT_EQ(static_cast<VOrderTag*>(u.At(u"A.#Count"))->GetOrder(), 2);
  // Count gave its brick back; the "$rect" of a version-1 member is not used.
  EXPECT_EQ(u.Value(u"A.Size.Brick"), VString(u"<10,10,150,50>"));
  EXPECT_EQ(u.Value(u"A.Width.Brick"), VString(u"<160,10,300,50>"));
  EXPECT_EQ(Children(u.At(u"A.Width")), "Brick Default");
  EXPECT_EQ(Children(u.At(u"A.Paint")), "Brick Native Body");
  EXPECT_EQ(u.Value(u"A.Label.String.Default"), VString(u"\"x\""));
  // The current form has a version line, and the order stands as "$reorder" at the end. The bricks
  // show the default grid: the left edge goes from 10 in steps of 150 up to 460, then the fifth
  // member, Label, starts a new row at <10,60,150,100>.
  EXPECT_EQ(u.Text(), VString(u"$version 10.00\n\n$rect <10,10,150,50>\nclass A\n{\n"
                              u"  $rect <10,10,150,50>\n  var int32 Size = 1;\n\n"
                              u"  $rect <160,10,300,50>\n  inherited property Width = 4;\n\n"
                              u"  $rect <310,10,450,50>\n  onget Size\n  {\n    return 1;\n  }\n\n"
                              u"  $rect <460,10,600,50>\n  inherited method Paint()\n  {\n  }\n\n"
                              u"  $rect <10,60,150,100>\n  object Core::Text Label\n  {\n    preset String = \"x\";\n  }\n\n"
                              u"  $reorder Count 2\n}\n"));
}

TEST(ClassFormat, ErrorsNameTheConstructAndEndTheRead) {
  struct Case {
    const char16_t* members;
    const char16_t* message;
  };
  // Brick, Description, SuperClass, Generator and MultiLingual are taken in a class, because its
  // attributes are children beside the members; Native is taken the same way in a method. An onget
  // Size clashes with a method OnGetSize, as it is stored under that name, though the message
  // gives "Size". "Default[ 1 ]" and "Default[1]" are the same item, since the blanks in the index
  // are dropped. "$order" before Y and "$reorder Y" make the same order tag, so the second is
  // refused. An inherited method takes no arguments here, unlike in version 1.
  const Case cases[] = {
      {u"",
       u"Missing keyword at the beginning of a member definition within a class. Every member must start with a "
       u"keyword 'var', 'array', 'property', 'object', 'method', 'onset', 'onget', 'slot' or 'note'. Instead of "
       u"the expected keyword an illegal sign '}' has been found."},
      {u"int32 X;\n",
       u"Unexpected keyword 'int32' found within the class definition. Only 'var', 'array', 'property', 'object', "
       u"'method', 'onset', 'onget', 'slot' or 'note' can be used here."},
      {u"method void Foo()\n{\n x = 1;\n}\n",
       u"Missing '}' at the end of the method 'Foo'. Possibly the code block is not indented correctly. Korvane "
       u"expects that the code block is indented by at least one space character. Tip: avoid any tabulators."},
      {u"onget Size\n{\n x;\n}\n",
       u"Missing '}' at the end of the OnGet() method 'Size'. Possibly the code block is not indented correctly. "
       u"Korvane expects that the code block is indented by at least one space character. Tip: avoid any "
       u"tabulators."},
      {u"onset Size\n{\n x;\n}\n",
       u"Missing '}' at the end of the OnSet() method 'Size'. Possibly the code block is not indented correctly. "
       u"Korvane expects that the code block is indented by at least one space character. Tip: avoid any "
       u"tabulators."},
      {u"slot Click\n{\n x;\n}\n",
       u"Missing '}' at the end of the slot method 'Click'. Possibly the code block is not indented correctly. "
       u"Korvane expects that the code block is indented by at least one space character. Tip: avoid any "
       u"tabulators."},
      {u"property int32 Brick;\n", u"Can not load the property 'Brick'. The identifier 'Brick' is already defined."},
      {u"var int32 Description;\n",
       u"Can not load the variable 'Description'. The identifier 'Description' is already defined."},
      {u"array int32 SuperClass[];\n",
       u"Can not load the array 'SuperClass'. The identifier 'SuperClass' is already defined."},
      {u"object Core::Text Generator;\n",
       u"Can not load the object 'Generator'. The identifier 'Generator' is already defined."},
      {u"slot MultiLingual\n{\n}\n",
       u"Can not load the slot method 'MultiLingual'. The identifier 'MultiLingual' is already defined."},
      {u"method void Foo( arg int32 Native )\n{\n}\n",
       u"Can not load the method argument 'Native'. The identifier 'Native' is already defined."},
      {u"method void Foo( arg int32 a, arg int32 a )\n{\n}\n",
       u"Can not load the method argument 'a'. The identifier 'a' is already defined."},
      {u"method void OnGetSize()\n{\n}\nonget Size\n{\n}\n",
       u"Can not load the OnGet() method 'Size'. The identifier 'Size' is already defined."},
      {u"slot OnSetSize\n{\n}\nonset Size\n{\n}\n",
       u"Can not load the OnSet() method 'Size'. The identifier 'Size' is already defined."},
      {u"var int32 X;\nmethod void X()\n{\n}\n",
       u"Can not load the method 'X'. The identifier 'X' is already defined."},
      {u"object Core::Text L\n{\n  preset C;\n  preset C;\n}\n",
       u"Can not load the object initializer 'C'. The identifier 'C' is already defined."},
      {u"method void Foo( int32 a )\n{\n}\n", u"Missing keyword 'arg' at the beginning of a method argument."},
      {u"method void Foo( arg int32 a; )\n{\n}\n", u"Delimiter ')' expected."},
      {u"inherited method Foo( arg int32 a )\n{\n}\n", u"Delimiter ')' expected."},
      {u"array int32 A[ 2 ] = 1;\n",
       u"Expected '(' to start a list with array initialization values or a ';'."},
      {u"array int32 A[ 2 ] =\n(\n  Item[1] = 2;\n);\n",
       u"Array initialization value has to start with 'Default' followed by the index of the array item between a "
       u"pair of '[..]'. For example: 'Default[2]'."},
      {u"array int32 A[ 2 ] =\n(\n  Default = 2;\n);\n",
       u"Array initialization value has to start with 'Default' followed by the index of the array item between a "
       u"pair of '[..]'. For example: 'Default[2]'."},
      {u"array int32 A[ 2 ] =\n(\n  Default[1] = 2;\n  Default[ 1 ] = 3;\n);\n",
       u"Could not load the 'Default[1]' value. Probably the proprietary definition, which owns this value, "
       u"contains already another definition with the same name 'Default[1]'."},
      {u"array int32 A[ 2 ] =\n(\n  Default[x] = 2;\n);\n", u"Constant decimal number expected."},
      {u"var int32 X = 1\n",
       u"Missing ';' at the end of the line. Korvane expects that this line must be terminated by a ';' sign. No "
       u"other signs are allowed after the ';' sign. So the ';' sign must be the last sign of the line. Please "
       u"make sure the line ends with a ';' sign and try again."},
      {u"object Core::Text L\n{\n  // Note\n  preset C;\n}\n", u"Delimiter '}' expected."},
      {u"var int32 X;\n$reorder X 1\n$order 1\nvar int32 Y;\n$reorder Y 3\n",
       u"The directive '$reorder Y' is already defined."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.members).ToUtf8());
    Body b(c.members);
    EXPECT_FALSE(b.unit);
    EXPECT_EQ(b.Error(), VString(c.message));
  }
}

// The duplicate test of a long class body knows every member before it and
// the class's own attributes, and forgets the members a read drops.
TEST(ClassFormat, DuplicatesAmongManyMembers) {
  VString many;
  for (int i = 0; i < 100; ++i) many += u"var int32 V" + VString::Int(i) + u";\n";
  struct Case {
    VString members;
    // Null for a text that has to read without an error.
    const char16_t* message;
  };
  // The clashes are with a member in the middle, a prefixed accessor name, an attribute of the
  // class and the very first member, so a lookup that forgets one of these fails. The loop ends at
  // V99, so V100 is a free name and has to pass.
  const Case cases[] = {
      {many + u"method void V57()\n{\n}\n", u"Can not load the method 'V57'. The identifier 'V57' is already defined."},
      {many + u"onget V57\n{\n}\nproperty int32 OnGetV57;\n",
       u"Can not load the property 'OnGetV57'. The identifier 'OnGetV57' is already defined."},
      {many + u"var int32 Description;\n",
       u"Can not load the variable 'Description'. The identifier 'Description' is already defined."},
      {many + u"var int32 V0;\n", u"Can not load the variable 'V0'. The identifier 'V0' is already defined."},
      {many + u"var int32 V100;\n", nullptr},
  };
  for (const Case& c : cases) {
    // The end of the text holds the member that differs; the hundred variables before it would
    // swamp the trace.
    SCOPED_TRACE(c.members.Right(40).ToUtf8());
    Body b(c.members);
    EXPECT_EQ(b.Error(), VString(c.message ? c.message : u""));
    EXPECT_EQ(b.unit == nullptr, c.message != nullptr);
  }
  // Syntax 1 drops an empty inherited member: its name is free again.
  Unit old(u"$version 1.00\n\nclass A\n{\n  inherited var int32 X;\n  var int32 X;\n}\n");
  ASSERT_TRUE(old.unit) << old.Error().ToUtf8();
  auto* x = dynamic_cast<VEntity*>(old.At(u"A.X"));
  ASSERT_TRUE(x);
  // Flags of 0 tell that this X is the second variable, not the inherited one that was dropped.
  EXPECT_EQ(x->GetMemberFlags(), 0u);
}

TEST(ClassFormat, ErrorsOfTheClassLine) {
  struct Case {
    const char16_t* text;
    const char16_t* message;
  };
  // A class and a class variant share one set of names, so the second case clashes across the two
  // keywords. A ':' must be followed by a name in both forms, each with its own message.
  const Case cases[] = {
      {u"class A;\nclass A;\n", u"Can not load the class 'A'. The identifier 'A' is already defined."},
      {u"class A;\nvclass A;\n", u"Can not load the class variant 'A'. The identifier 'A' is already defined."},
      {u"class A : ;\n", u"Identifier expected."},
      {u"vclass A :\n{\n}\n", u"Name of the origin for this class variant expected after the ':' delimiter."},
      // The super class runs to the end of its line, the brace included.
      {u"class A : B {\n  var int32 X;\n}\n", u"Delimiter '{' expected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.text).ToUtf8());
    Unit u(kVersion + c.text);
    EXPECT_FALSE(u.unit);
    EXPECT_EQ(u.Error(), VString(c.message));
  }
}

TEST(ClassFormat, LoneMembersAreReadAndWrittenWithoutOwner) {
  Reading r(u"$version 10.00\narg Foo^\\ aX\nvar int32 Count = 1;\n");
  ASSERT_EQ(r.reader.ReadVersion(), 1);
  // No owner takes the tags, so the test holds them itself.
  std::unique_ptr<VTag> arg(r.reader.Read(nullptr));
  std::unique_ptr<VTag> var(r.reader.Read(nullptr));
  ASSERT_TRUE(arg && var);
  EXPECT_EQ(Children(arg.get()), "Type");
  // Outside a class the variable gets the brick <0,0,0,0> instead of a place in the grid; the
  // argument has no brick at all.
  EXPECT_EQ(format_test::Written(arg.get(), var.get()),
            VString(u"$version 10.00\n\narg Foo^\\ aX\n$rect <0,0,0,0>\nvar int32 Count = 1;\n"));
}

// The initializers on their own, as the other definitions use them.
class InitWriter : public VWriter {
public:
  using VWriter::VWriter;
  using VWriter::WriteInitializer;
};

struct Init : Reading {
  explicit Init(std::u16string_view text) : Reading(text, VFile(), false) {}
  // The inner block ends the writer's life before the stream is read. The rewind is needed because
  // writing leaves the position at the end.
  VString Written(int keepEmpty) {
    VMemoryStream out;
    {
      InitWriter writer(&out, nullptr);
      writer.WriteInitializer(&tag, keepEmpty);
    }
    out.SetPosition(0);
    return out.ReadString();
  }
  VEntity tag{u"Value", IdCONS};
};

TEST(ClassFormat, ValueListsOfOtherDefinitions) {
  struct Case {
    const char16_t* read;
    const char16_t* names;
    const char16_t* written;
  };
  // A list that holds only Default is shortened to " = 1;", but a single entry under another name
  // keeps its list, because the short form would read back as Default. A lone empty Default is
  // written as ";" here, as keepEmpty is 0. A plain value runs up to the ';' and may hold a '='
  // itself: "  x = 1 " is trimmed to "x = 1".
  const Case cases[] = {
      {u"= (\n  Default = 1;\n);", u"Default", u" = 1;\n"},
      {u"= (\n  Default = ;\n);", u"Default", u";\n"},
      {u"= (\n  English = \"a\";\n);", u"English", u" =\n(\n  English = \"a\";\n);\n"},
      {u"= (\n  Default = 1;\n  German[2, 3] = 2;\n);", u"Default German[2, 3]",
       u" =\n(\n  Default = 1;\n  German[2, 3] = 2;\n);\n"},
      {u"=  x = 1 ;", u"Default", u" = x = 1;\n"},
      {u";", u"", u";\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.read).ToUtf8());
    Init init(c.read);
    init.reader.Initializer(&init.tag, 0);
    EXPECT_EQ(Children(&init.tag), VString(c.names).ToUtf8());
    EXPECT_EQ(init.Written(0), VString(c.written));
  }
  // Variant constants keep an empty value.
  Init empty(u"= ;");
  empty.reader.Initializer(&empty.tag, 0);
  // With keepEmpty 1 the empty value stays visible, where 0 would give only ";".
  EXPECT_EQ(empty.Written(1), VString(u" = ;\n"));
}

TEST(ClassFormat, ASecondDefaultValueIsRefused) {
  const VString message(
      u"Could not load the 'default' value. Probably the proprietary definition, which owns this value, contains "
      u"already another definition with the name 'default'.");
  Init list(u"= 1;");
  // This Default is there before the text is read, so the reader meets a second one. Both ways in,
  // Initializer and DefaultInitializer, must refuse it with the same message.
  list.tag.Add(new VValue(AttrDefault, u"0", 0), nullptr);
  EXPECT_EQ(Thrown<VReader::VSyntaxError>([&] { list.reader.Initializer(&list.tag, 0); }), message);
  // A fresh text, as the first reader has already moved on in its own.
  Init single(u"= 1;");
  single.tag.Add(new VValue(AttrDefault, u"0", 0), nullptr);
  EXPECT_EQ(Thrown<VReader::VSyntaxError>([&] { single.reader.DefaultInitializer(&single.tag); }), message);
}

TEST(ClassFormat, AClassWithNothingToWriteEndsWithASemicolon) {
  // Built elsewhere: an order tag that moves nothing and an entity that a
  // class body does not write.
  VUnitEntity unit(u"U");
  auto* cls = new VEntity(u"A", IdCLAS);
  unit.Add(cls, nullptr);
  cls->Add(new VOrderTag(u"X", 0), nullptr);
  cls->Add(new VEntity(u"C", IdCONS), nullptr);
  VString text = format_test::Written(cls);
  // The braces have to be left out, because the reader refuses an empty class body: it wants a
  // member keyword before the '}'. The class was given no brick, so there is no "$rect" line
  // either.
  EXPECT_EQ(text, VString(u"$version 10.00\n\nclass A;\n"));
  Unit u(text);
  EXPECT_TRUE(u.unit) << u.Error().ToUtf8();
}

}  // namespace

namespace {

// An onget or onset is written by the name of its property alone: one whose
// own name is no prefix and property name is refused, not written so that it
// would not read back.
TEST(ClassFormat, AnAccessorIsWrittenByItsPropertyNameOnly) {
  struct Case {
    int kind;
    const char16_t* name;
    bool written;
  };
  // "OnSetLevel" goes out as "onset Level" and comes back under its full name. The refused names
  // have no prefix, a prefix with nothing behind it, the prefix of the other kind, or a rest,
  // "class", that is a keyword of the format.
  const Case cases[] = {
      {IdONSE, u"OnSetLevel", true}, {IdONGE, u"OnGetLevel", true}, {IdONSE, u"Level", false},
      {IdONSE, u"OnSet", false},     {IdONSE, u"OnGetLevel", false}, {IdONGE, u"OnGetclass", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VString(c.name).ToUtf8());
    VUnitEntity unit(u"U");
    auto* cls = new VEntity(u"A", IdCLAS);
    unit.Add(cls, nullptr);
    auto* accessor = new VEntity(c.name, c.kind);
    cls->Add(accessor, nullptr);
    accessor->Add(new VLogic(AttrLogic, u"return;"), nullptr);
    // Sink and stream are declared before the writer, which only points to them, so that they
    // outlive it.
    VLogSink sink;
    VMemoryStream stream;
    VWriter writer(&stream, &sink);
    EXPECT_EQ(writer.Write(cls), c.written ? 1 : 0);
    if (!c.written) {
      // The exception from the accessor's writer ends the whole class and is logged once, by
      // Guarded.
      ASSERT_EQ(sink.GetCount(0), 1);
      const VString kind = c.kind == IdONGE ? u"onget" : u"onset";
      EXPECT_EQ(sink.At(0, 0)->GetMsg(),
                VWriter::MsgAccessorName.Format(kind, c.name, c.kind == IdONGE ? u"OnGet" : u"OnSet"));
      continue;
    }
    // Written anew instead of taken from the stream above, which has no "$version" line and would
    // be read by the version-1 rules.
    Unit back(format_test::Written(cls));
    ASSERT_TRUE(back.unit) << back.Error().ToUtf8();
    VTag* read = back.unit->Find(u"A");
    // Looked up under the full name, so the reader must have put the prefix back. A null is passed
    // along and caught by the one assert below.
    read = read ? read->Find(c.name) : nullptr;
    auto* body = dynamic_cast<VLogic*>(read ? read->Find(AttrLogic) : nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetText(), VString(u"return;"));
  }
}

}  // namespace
