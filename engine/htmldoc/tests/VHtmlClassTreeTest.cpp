/*
 * Writes the class tree, either for all selected units or for a single one, and checks its order,
 * nesting and links. A helper reduces each row to the letters of its images and the class name, so
 * a whole tree can be compared as one short string. Further tests cover units without classes,
 * ancestors from other units, ancestors that are undeclared or circular, and the limit on depth.
 */
#include "HtmldocTesting.h"

namespace {

// The class names of the tree's rows, each after its images' names.
std::string Rows(const std::string& page) {
  std::string rows;
  // Each row begins with treeP.gif, so stepping from one occurrence to the next visits the rows in
  // page order.
  for (size_t at = page.find("<IMG SRC=\"treeP.gif\""); at != std::string::npos;
       at = page.find("<IMG SRC=\"treeP.gif\"", at + 1)) {
    size_t end = page.find('\n', at);
    std::string line = page.substr(at, end - at);
    std::string row;
    // Offset 5 is where the SRC of the first image begins. Nine characters further, past the
    // attribute's start and "tree", stands the character that differs: P for treeP.gif, 2 for
    // tree2.gif.
    for (size_t img = line.find("SRC=\"", 5); img != std::string::npos; img = line.find("SRC=\"", img + 1))
      row += line.substr(img + 9, 1);
    size_t name = line.rfind("\">");
    // The name lies between the last opening bracket of the line, which begins the closing tag,
    // and the nearest closing bracket before it. This works alike for links and for spans.
    if (line.rfind(">", line.size() - 5) != std::string::npos) name = line.rfind('>', line.rfind('<') - 1);
    rows += row + " " + line.substr(name + 1, line.rfind('<') - name - 1) + "\n";
  }
  return rows;
}

TEST(ClassTree, OverviewOfTheFixture) {
  LoadedProject project(FixtureProject());
  ASSERT_TRUE(project.loaded);
  VHtmlOptions options;
  // App is named first, yet Core::Root heads the expected tree: ancestry decides the order, not
  // the list of units.
  options.Units = VStringVector(VString(u"App"), VString(u"Core"));
  PageFixture<VHtmlClassTree> tree(&project.storage, &options);
  ASSERT_EQ(tree.writer.WriteAllClasses(), 1);
  const std::string page = tree.Text();
  EXPECT_NE(page.find("<TITLE>Class Overview</TITLE>"), std::string::npos);
  EXPECT_NE(page.find("<TABLE CLASS=Classes ALIGN=center CELLPADDING=8 CELLSPACING=0>"), std::string::npos);
  EXPECT_NE(page.find("<IMG SRC=\"treeP.gif\" ALT=\"\" ALIGN=left HSPACE=0><IMG SRC=\"tree2.gif\" ALT=\"\" "
                      "ALIGN=left><A HREF=\"Core_View.html\" CLASS=Class>Core::View</A>"),
            std::string::npos)
      << page;
  // After the P of each row there is one digit per level. A 2 stands before the last child of its
  // parent, and a 0 fills the column of an ancestor that has no further siblings, as below
  // Core::View.
  EXPECT_EQ(Rows(page), "P Core::Root\nP2 Core::View\nP02 App::MainView\n");
}

TEST(ClassTree, NothingDocumentedWritesNothing) {
  LoadedProject project(FixtureProject());
  VHtmlOptions options;
  options.Units = VStringVector(VString(u"Notes"));
  PageFixture<VHtmlClassTree> tree(&project.storage, &options);
  // The result 0 goes with an empty text: not even the page head may be written. The same holds
  // for the tree of a single unit below.
  EXPECT_EQ(tree.writer.WriteAllClasses(), 0);
  EXPECT_EQ(tree.Text(), "");
  PageFixture<VHtmlClassTree> unit(&project.storage, &options);
  EXPECT_EQ(unit.writer.WriteUnitClasses(u"Notes"), 0);
  EXPECT_EQ(unit.Text(), "");
}

TEST(ClassTree, UnitTreeTellsOwnClassesFromOthers) {
  LoadedProject project(FixtureProject());
  VHtmlOptions options;
  options.Units = VStringVector(VString(u"Core"), VString(u"App"));
  PageFixture<VHtmlClassTree> tree(&project.storage, &options);
  ASSERT_EQ(tree.writer.WriteUnitClasses(u"App"), 1);
  std::string page = tree.Text();
  // The tree of a unit has no page head. Its table must be the very first output, because it is a
  // part to be placed inside another page.
  EXPECT_EQ(page.find("<TABLE ALIGN=left BORDER=0 CELLPADDING=0 CELLSPACING=0>"), 0u) << page;
  EXPECT_NE(page.find("<A HREF=\"App_MainView.html\" CLASS=Class>App::MainView</A>"), std::string::npos);
  EXPECT_NE(page.find("<A HREF=\"Core_View.html\" CLASS=OtherClass>Core::View</A>"), std::string::npos);

  // Without Core in the selection the ancestors stay in the tree, since they lead to MainView, but
  // they lose their links.
  options.Units = VStringVector(VString(u"App"));
  PageFixture<VHtmlClassTree> alone(&project.storage, &options);
  ASSERT_EQ(alone.writer.WriteUnitClasses(u"App"), 1);
  page = alone.Text();
  EXPECT_NE(page.find("<SPAN CLASS=OtherClass>Core::View</SPAN>"), std::string::npos) << page;
  EXPECT_NE(page.find("<SPAN CLASS=OtherClass>Core::Root</SPAN>"), std::string::npos);
}

TEST(ClassTree, OrderLinesCyclesAndUnknownAncestors) {
  // The classes are declared out of order, and Child comes before its indirect ancestor Base.
  // Nowhere is named as an ancestor but not declared.
  WrittenProject project(Units{{"U",
                                "// b\nclass button : U::Base;\n\n// B\nclass Bar : U::Base;\n\n"
                                "// c\nclass Child : U::Bar;\n\n// base\nclass Base;\n\n"
                                "// a\nclass Alpha : U::Base;\n\n"
                                "// p\nclass Ping : U::Pong;\n\n// q\nclass Pong : U::Ping;\n\n"
                                "// o\nclass Orphan : U::Nowhere;\n"}});
  ASSERT_TRUE(project.Loaded());
  VHtmlOptions options;
  options.Units = VStringVector(VString(u"U"));
  PageFixture<VHtmlClassTree> tree(project.Storage(), &options);
  ASSERT_EQ(tree.writer.WriteAllClasses(), 1);
  // Siblings are sorted by name: Alpha, Bar, button. A 3 marks a child with siblings below it and
  // a 1 a line running past, so Child has 12: the line from Bar down to button, then its own place
  // as the last child. Nowhere becomes a root of its own, and the circle is cut so that Ping and
  // Pong appear once each.
  EXPECT_EQ(Rows(tree.Text()),
            "P U::Base\n"
            "P3 U::Alpha\n"
            "P3 U::Bar\n"
            "P12 U::Child\n"
            "P2 U::button\n"
            "P U::Nowhere\n"
            "P2 U::Orphan\n"
            "P U::Pong\n"
            "P2 U::Ping\n");
  EXPECT_NE(tree.Text().find("<SPAN CLASS=OtherClass>U::Nowhere</SPAN>"), std::string::npos);
}

TEST(ClassTree, ChainDeeperThan32LevelsShows32) {
  std::string text = "// 0\nclass C0;\n\n";
  // Builds a chain of 40 classes, C0 to C39, each derived from the one before.
  for (int i = 1; i < 40; ++i)
    text += "// " + std::to_string(i) + "\nclass C" + std::to_string(i) + " : U::C" + std::to_string(i - 1) +
            ";\n\n";
  WrittenProject project(Units{{"U", text}});
  ASSERT_TRUE(project.Loaded());
  VHtmlOptions options;
  options.Units = VStringVector(VString(u"U"));
  PageFixture<VHtmlClassTree> tree(project.Storage(), &options);
  ASSERT_EQ(tree.writer.WriteAllClasses(), 1);
  const std::string page = tree.Text();
  // 32 class rows, C0 to C31, and one further table row that belongs to no class. C32 would be the
  // 33rd level.
  EXPECT_EQ(Count(page, "<TR>"), 1 + 32);
  EXPECT_NE(page.find(">U::C31</A>"), std::string::npos);
  EXPECT_EQ(page.find(">U::C32</A>"), std::string::npos);
}

}  // namespace
