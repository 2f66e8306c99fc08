/*
 * Renders class pages and searches the resulting HTML for links, boxes and definition blocks, or
 * counts them. The tests call a helper that builds a new page each time and reads the current
 * options, so a test may change the options between two pages and compare the effect. The fixture
 * tests share one project with a chain of three classes in two units. The last test writes its own
 * sources to get chains that end in an undeclared ancestor or run in a circle.
 */
#include "HtmldocTesting.h"

namespace {

// A new page object per call keeps the text of earlier pages out of the counts. The result of
// Write is checked with EXPECT, so a failure is reported and the text is still returned for the
// caller's checks.
std::string ClassPage(VStorage* storage, VHtmlOptions* options, const char16_t* path) {
  PageFixture<VHtmlClass> page(storage, options);
  EXPECT_EQ(page.writer.Write(path), 1);
  return page.Text();
}

class ClassPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here makes googletest skip the test body, so no test runs on a project that
    // did not load.
    ASSERT_TRUE(project.loaded);
    // Both units are selected so that the ancestors of App::MainView, which live in Core, have
    // pages to link to.
    options.Units = VStringVector(VString(u"Core"), VString(u"App"));
  }

  std::string Page(const char16_t* path) { return ClassPage(&project.storage, &options, path); }

  LoadedProject project{FixtureProject()};
  VHtmlOptions options;
};

TEST_F(ClassPageTest, ChainOfBoxesUpToTheRoot) {
  const std::string page = Page(u"App::MainView");
  EXPECT_NE(page.find("<TITLE>Class App::MainView</TITLE>"), std::string::npos);
  EXPECT_NE(page.find("<TH CLASS=ThisClass>\n                    <SPAN CLASS=ThisClass>App::MainView</SPAN>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<A HREF=\"Core_View.html\" CLASS=SuperClass>Core::View</A>"), std::string::npos);
  EXPECT_NE(page.find("<A HREF=\"Core_Root.html\" CLASS=SuperClass>Core::Root</A>"), std::string::npos);
  // One image for each step up the chain: MainView to View and View to Root, so three classes give
  // two.
  EXPECT_EQ(Count(page, "<IMG SRC=\"super.gif\" ALT=\"\">"), 2);
  EXPECT_NE(page.find("<A HREF=\"Core_View.html#Draw\" CLASS=NewMember>Draw()</A><BR>"), std::string::npos);
  // Undescribed members are left out, onget and onset methods anyway.
  EXPECT_EQ(page.find("Hidden"), std::string::npos);
  EXPECT_EQ(page.find("onget"), std::string::npos);
  EXPECT_EQ(page.find("onset"), std::string::npos);
  // Definitions of the page's own documented members only.
  EXPECT_EQ(Count(page, "CLASS=Definition>"), 2);
  // These two ids account for both blocks counted above: Draw is listed among the ancestor's
  // members, but its block is on the page of Core::View.
  EXPECT_NE(page.find("<DIV ID=Count CLASS=Definition>"), std::string::npos);
  EXPECT_NE(page.find("<DIV ID=OnPress CLASS=Definition>"), std::string::npos);
}

TEST_F(ClassPageTest, OnGetAndOnSetAreListedOnlyWhenWanted) {
  // The page gets a pointer to the options, so these changes hold for the next page written.
  options.ExcludeUndescribed = 0;
  options.ExcludeOnGetOnSet = 0;
  std::string page = Page(u"Core::View");
  EXPECT_NE(page.find(">onget Caption</A><BR>"), std::string::npos) << page;
  EXPECT_NE(page.find(">onset Caption</A><BR>"), std::string::npos);
  EXPECT_NE(page.find("<DIV ID=OnGetCaption CLASS=Definition>"), std::string::npos);
  // Undescribed members are listed too; the inherited redefinition is marked.
  page = Page(u"App::MainView");
  // The Bounds of MainView has no description of its own. With undescribed members included it
  // gets a target on the page of MainView itself, and InhMember tells it from a new member.
  EXPECT_NE(page.find("<A HREF=\"App_MainView.html#Bounds\" CLASS=InhMember>Bounds</A>"), std::string::npos);

  // ExcludeUndescribed stays 0, so the methods can disappear only because of this switch.
  options.ExcludeOnGetOnSet = 1;
  page = Page(u"Core::View");
  EXPECT_EQ(page.find("onget"), std::string::npos);
  EXPECT_EQ(page.find("onset"), std::string::npos);
  // The search is case-sensitive: looking for "onget" would not find a definition block with the
  // id OnGetCaption.
  EXPECT_EQ(page.find("OnGetCaption"), std::string::npos);
}

TEST_F(ClassPageTest, AncestorInAnUnselectedUnitHasNoLink) {
  // Core stays loaded in the project and is only left out of the selection, so View and its
  // members are still found but have no page to link to.
  options.Units = VStringVector(VString(u"App"));
  const std::string page = Page(u"App::MainView");
  EXPECT_NE(page.find("<TH CLASS=SuperClass>\n                    <SPAN CLASS=SuperClass>Core::View</SPAN>"),
            std::string::npos)
      << page;
  // Described members are listed, without a target.
  EXPECT_NE(page.find("<SPAN CLASS=NewMember>Draw()</SPAN><BR>"), std::string::npos);
  // The file name is part of the links to the class and to its members, so one search rules out
  // both.
  EXPECT_EQ(page.find("Core_View.html"), std::string::npos);
}

TEST(ClassPages, UndescribedClassesAndChainEnds) {
  // Quiet has no description at all, OneMethod only one on its method B, and X is described in
  // Derived but not in Base. Orphan names an ancestor that is not declared, and Ping and Pong
  // derive from each other.
  WrittenProject project(Units{{"U",
                                "class Quiet\n{\n  method void A()\n  {\n  }\n  method void B()\n  {\n  }\n}\n\n"
                                "class OneMethod\n{\n  method void A()\n  {\n  }\n\n"
                                "  // The only described one\n  method void B()\n  {\n  }\n}\n\n"
                                "// Base with an undescribed member\nclass Base\n{\n  var int32 X = 0;\n}\n\n"
                                "// Shows X\nclass Derived : U::Base\n{\n"
                                "  // Changed here\n  inherited var X = 1;\n}\n\n"
                                "// Lost\nclass Orphan : U::Nowhere;\n\n"
                                "// One\nclass Ping : U::Pong;\n\n"
                                "// Two\nclass Pong : U::Ping;\n"}});
  ASSERT_TRUE(project.Loaded());
  VHtmlOptions options;
  options.Units = VStringVector(VString(u"U"));
  TestWriter writer(project.Storage(), &options, nullptr, nullptr);
  // An empty reference means that the class is not documented. One described method is enough to
  // give OneMethod a page, although the class itself has no description.
  EXPECT_EQ(U8(writer.MapUnitMemberRef(u"U::Quiet")), "");
  EXPECT_EQ(U8(writer.MapUnitMemberRef(u"U::OneMethod")), "U_OneMethod.html");

  std::string page = ClassPage(project.Storage(), &options, u"U::OneMethod");
  EXPECT_NE(page.find(">B()</A>"), std::string::npos);
  EXPECT_EQ(page.find("A()"), std::string::npos);
  EXPECT_EQ(Count(page, "CLASS=Definition>"), 1);

  // A member shown for a derived class is listed in its ancestor although undescribed.
  page = ClassPage(project.Storage(), &options, u"U::Derived");
  EXPECT_NE(page.find("<A HREF=\"U_Derived.html#X\" CLASS=InhMember>X</A>"), std::string::npos) << page;
  EXPECT_NE(page.find("<SPAN CLASS=NewMember>X</SPAN>"), std::string::npos) << page;

  page = ClassPage(project.Storage(), &options, u"U::Orphan");
  // The undeclared ancestor still gets a box, in a style of its own and with the path as the
  // source wrote it.
  EXPECT_NE(page.find("<TABLE CLASS=NoClass CELLSPACING=0 CELLPADDING=4>"), std::string::npos) << page;
  EXPECT_NE(page.find("<SPAN CLASS=NoClass>U::Nowhere</SPAN>"), std::string::npos);

  page = ClassPage(project.Storage(), &options, u"U::Ping");
  // The walk up has to stop by itself when it comes back to Ping. It leaves two tables and two
  // images, while a chain that ends at a root has one image fewer than classes.
  EXPECT_EQ(Count(page, "<TABLE CLASS="), 2);
  EXPECT_EQ(Count(page, "<IMG SRC=\"super.gif\""), 2);
}

}  // namespace
