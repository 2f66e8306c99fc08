/*
 * Compares the complete declaration text of each kind of entity with the expected markup, in which
 * the name stands in a span and values are escaped. The first test takes its entities from the
 * shared fixture project, the second from sources written inline for the remaining kinds and for
 * inherited members. Both also check that the writer's list of visited paths is empty afterwards.
 */
#include "HtmldocTesting.h"

namespace {

class DeclarationTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(project.loaded); }

  // Each path gets a new writer, so no case depends on what an earlier one left behind.
  std::string Declaration(const char16_t* path) {
    TestWriter writer(&project.storage, &options, nullptr, nullptr);
    std::string text = U8(writer.GetDeclarationOf(path));
    // Paths are on this list only while they are being worked on. An entry left here would mean
    // that a visit was begun and not ended.
    EXPECT_EQ(writer.Visiting.GetCount(), 0);
    return text;
  }

  LoadedProject project{FixtureProject()};
  // No units are selected here: a declaration is made from the entity itself and does not depend
  // on what is documented.
  VHtmlOptions options;
};

TEST_F(DeclarationTest, FormsOfTheFixtureMembers) {
  // The texts are compared whole, with line breaks and the indentation of two spaces per level.
  // Parameters are separated by commas with none after the last, while the items, macros and
  // variant values each end with a semicolon. Expressions stay as they are, so Green shows 1+1 and
  // not 2, and Blue has no value to show. An empty text stands for an entity without a
  // declaration.
  struct Case {
    const char16_t* path;
    const char* text;
  } cases[] = {
      {u"App::MainView.Count", "var int32 <SPAN CLASS=Name>Count</SPAN> = 0;"},
      {u"Core::Root.Free", "method void <SPAN CLASS=Name>Free</SPAN>();"},
      {u"Core::View.Draw",
       "method void <SPAN CLASS=Name>Draw</SPAN>\n(\n  arg int32 aX,\n  arg int32 aY\n);"},
      {u"App::Greeting",
       "const string <SPAN CLASS=Name>Greeting</SPAN> =\n(\n  Default = \"Hello\";\n  German = \"Hallo\";\n);"},
      // Model values are text: a point or "&" must not turn into markup.
      {u"App::Origin", "const point <SPAN CLASS=Name>Origin</SPAN> = &lt;10,20&gt;;"},
      {u"Core::View.Caption", "property string <SPAN CLASS=Name>Caption</SPAN> = \"R&amp;D &lt;new&gt;\";"},
      {u"Core::View.OnGetCaption", "onget <SPAN CLASS=Name>Caption</SPAN>;"},
      {u"Core::View.OnSetCaption", "onset <SPAN CLASS=Name>Caption</SPAN>;"},
      {u"App::MainView.OnPress", "slot <SPAN CLASS=Name>OnPress</SPAN>;"},
      // The inherited redefinition takes the ancestor's type and keeps its own value.
      {u"App::MainView.Bounds", "property rect <SPAN CLASS=Name>Bounds</SPAN> = &lt;10,20,30,40&gt;;"},
      {u"Core::Colors",
       "enum <SPAN CLASS=Name>Colors</SPAN>\n{\n  item Red = 1;\n  item Green = 1+1;\n  item Blue;\n}"},
      {u"Win32", "profile <SPAN CLASS=Name>Win32</SPAN> : Ombrel.Win32.RGBA8888\n{\n  macro Color = Green;\n"
                 "  macro Size = 10;\n}"},
      {u"Linux", "profile <SPAN CLASS=Name>Linux</SPAN>\n{\n  macro Color = Blue;\n}"},
      {u"German", "language <SPAN CLASS=Name>German</SPAN>;"},
      {u"Dark", "style <SPAN CLASS=Name>Dark</SPAN>;"},
      // No form: notes, inline code, units and missing paths.
      {u"Notes::Hint", ""},
      {u"Notes::Code", ""},
      {u"Core", ""},
      {u"Core::Missing", ""},
  };
  // All cases run through this one line, so the path is printed to tell which of them failed.
  for (const Case& c : cases) EXPECT_EQ(Declaration(c.path), c.text) << U8(c.path);
}

// Forms that the fixture project does not hold.
TEST(DeclarationForms, EveryOtherKind) {
  // Derived repeats three members of Base and leaves out what it inherits: the class of Inner, the
  // type and parameters of Sum, the type and size of Items. The sources also hold a preset without
  // a value, a constant whose first value is blank, and a set and an autoobject without contents.
  WrittenProject project(Units{{"U",
                           "class Base\n{\n  array int32 Items[ 3 ];\n  object U::Base Inner\n  {\n"
                           "    preset Size = 4;\n    preset Color;\n  }\n"
                           "  method native int32 Sum( arg int32 a )\n  {\n  }\n}\n\n"
                           "class Derived : U::Base\n{\n  inherited object Inner\n  {\n    preset Size = 5;\n  }\n"
                           "  inherited method Sum()\n  {\n  }\n"
                           "  inherited array Items[] =\n  (\n    Default[ 1 ] = 7;\n  );\n}\n\n"
                           "const int32 Blank =\n(\n  Default = ;\n  German = 2;\n);\n\n"
                           "set Flags\n{\n  item A = 0x01;\n}\n\nset Empty;\n\n"
                           "autoobject U::Base Ticker\n{\n  preset Size = 100;\n}\n\n"
                           "autoobject U::Base Idle;\n\n"
                           "resource Resources::Font Big\n{\n  attr fontkerning Kerning = true;\n}\n"}});
  ASSERT_TRUE(project.Loaded());
  VHtmlOptions options;
  // One writer serves all cases here, so the check of Visiting after the loop covers every one of
  // them.
  TestWriter writer(project.Storage(), &options, nullptr, nullptr);
  // What an inherited member leaves out is taken from the ancestor: Items[] becomes int32 with
  // size 3, and Sum gets its result type and its parameter back. What belongs to the ancestor's
  // own version is not taken: Sum loses "native", and Inner shows only the preset Size = 5, not
  // Color. A set or autoobject without contents ends with a semicolon in place of the braces.
  struct Case {
    const char16_t* path;
    const char* text;
  } cases[] = {
      {u"U::Base.Items", "array int32 <SPAN CLASS=Name>Items</SPAN>[ 3 ];"},
      {u"U::Base.Inner",
       "object U::Base <SPAN CLASS=Name>Inner</SPAN>\n{\n  preset Size = 4;\n  preset Color;\n}"},
      {u"U::Base.Sum", "method native int32 <SPAN CLASS=Name>Sum</SPAN>\n(\n  arg int32 a\n);"},
      {u"U::Derived.Inner", "object U::Base <SPAN CLASS=Name>Inner</SPAN>\n{\n  preset Size = 5;\n}"},
      {u"U::Derived.Sum", "method int32 <SPAN CLASS=Name>Sum</SPAN>\n(\n  arg int32 a\n);"},
      {u"U::Derived.Items", "array int32 <SPAN CLASS=Name>Items</SPAN>[ 3 ] =\n(\n  Default[1] = 7;\n);"},
      // A blank first value ends the declaration although later values are set.
      {u"U::Blank", "const int32 <SPAN CLASS=Name>Blank</SPAN>;"},
      {u"U::Flags", "set <SPAN CLASS=Name>Flags</SPAN>\n{\n  item A = 0x01;\n}"},
      {u"U::Empty", "set <SPAN CLASS=Name>Empty</SPAN>;"},
      {u"U::Ticker", "autoobject U::Base <SPAN CLASS=Name>Ticker</SPAN>\n{\n  preset Size = 100;\n}"},
      {u"U::Idle", "autoobject U::Base <SPAN CLASS=Name>Idle</SPAN>;"},
      // The reader adds the font attributes that the text leaves out.
      {u"U::Big", "resource Resources::Font <SPAN CLASS=Name>Big</SPAN>\n{\n  attr fontkerning Kerning = true;\n"
                  "  attr fontheightmode HeightMode = Compatible;\n  attr fontrowdistance RowDistance;\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(writer.GetDeclarationOf(c.path)), c.text) << U8(c.path);
  EXPECT_EQ(writer.Visiting.GetCount(), 0);
}

}  // namespace
