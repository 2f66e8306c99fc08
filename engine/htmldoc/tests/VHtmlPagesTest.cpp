/*
 * Writes the pages for units, profiles and variants and checks their link boxes, the order of
 * their definitions and their descriptions. Each Write returns 1 for a page that was written, and
 * 0 with an empty text where there is nothing to document. The shared project supplies the full
 * pages, and small projects written inside the tests supply the ones with little or no content.
 */
#include "HtmldocTesting.h"

namespace {

class PagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(project.loaded);
    options.Units = VStringVector(VString(u"Core"), VString(u"App"), VString(u"Notes"));
    // Links to profiles and variants are made only while these switches are on, and the tests
    // below look for such links.
    options.Profiles = 1;
    options.Variants = 1;
  }

  LoadedProject project{FixtureProject()};
  VHtmlOptions options;
};

TEST_F(PagesTest, UnitPageWithTreeBoxesAndDefinitions) {
  PageFixture<VHtmlUnit> page(&project.storage, &options);
  ASSERT_EQ(page.writer.Write(u"Core"), 1);
  const std::string text = page.Text();
  EXPECT_NE(text.find("<TITLE>Unit Core</TITLE>"), std::string::npos);
  EXPECT_NE(text.find("<TH CLASS=Members>\n"), std::string::npos);
  EXPECT_NE(text.find("Class Overview"), std::string::npos);
  // The tree of the unit's classes is part of the unit page. A class links to a file of its own.
  EXPECT_NE(text.find("<A HREF=\"Core_View.html\" CLASS=Class>Core::View</A>"), std::string::npos) << text;
  // A unit member that is no class has no file: its link goes to its definition block further down
  // on the same page, here #Colors.
  EXPECT_NE(text.find("<A HREF=\"Core.html#Colors\" CLASS=NewMember>Core::Colors</A><BR>"), std::string::npos);
  // Undescribed: no box entry, no definition.
  EXPECT_EQ(text.find("Count"), std::string::npos);
  // Described items sorted, undescribed ones only in the declaration; then an empty paragraph.
  const size_t blue = text.find("<TD CLASS=Items1>\n            Blue");
  const size_t red = text.find("<TD CLASS=Items1>\n            Red");
  EXPECT_NE(blue, std::string::npos) << text;
  // Blue is the last item in the declaration of Colors and Red the first, so this order can come
  // only from sorting by name.
  EXPECT_LT(blue, red);
  EXPECT_EQ(text.find("<TD CLASS=Items1>\n            Green"), std::string::npos);
  EXPECT_NE(text.find("</DIV>\n    <P>\n      &nbsp\n    </P>\n  </DIV>"), std::string::npos) << text;
  // The description of a unit goes through the same handling of references as other texts, so the
  // name View, looked up from Core, has become a link.
  EXPECT_NE(text.find("<P CLASS=Description>\n    The core of the framework. Start with "
                      "<A CLASS=Default HREF=\"Core_View.html\">View</A>."),
            std::string::npos);
}

TEST_F(PagesTest, UnitsWithoutAnythingDocumented) {
  PageFixture<VHtmlUnit> notes(&project.storage, &options);
  // Notes is selected, but notes and inline code do not count as documentation.
  EXPECT_EQ(notes.writer.Write(u"Notes"), 0);
  EXPECT_EQ(notes.Text(), "");

  // The constant has no description, so the text given for the unit is the only reason to write a
  // page.
  WrittenProject written(Units{{"U", "const int32 Hidden = 1;\n"}}, "", Units{{"U", "Only words"}});
  ASSERT_TRUE(written.Loaded());
  options.Units = VStringVector(VString(u"U"));
  PageFixture<VHtmlUnit> page(written.Storage(), &options);
  ASSERT_EQ(page.writer.Write(u"U"), 1);
  const std::string text = page.Text();
  // The table for the boxes is written even when there is no box to put in it; only its rows are
  // absent.
  EXPECT_NE(text.find("  <P CLASS=Caption>\n    Unit U\n  </P>\n"
                      "  <TABLE ALIGN=center CELLPADDING=8 CELLSPACING=0>\n  </TABLE>\n"
                      "  <P CLASS=Description>\n    Only words\n  </P>\n</BODY>\n"),
            std::string::npos)
      << text;
}

TEST_F(PagesTest, ProfilesPageListsSharedMacrosOnce) {
  PageFixture<VHtmlProfiles> page(&project.storage, &options);
  ASSERT_EQ(page.writer.Write(), 1);
  const std::string text = page.Text();
  // Win32 and Linux both define Color. The box names it once and links it to the first profile of
  // the project that has it.
  EXPECT_EQ(Count(text, ">Color</A><BR>"), 1);
  EXPECT_NE(text.find("<A HREF=\"_profiles.html#Win32\" CLASS=NewMember>Color</A><BR>"), std::string::npos) << text;
  EXPECT_NE(text.find("<A HREF=\"_profiles.html#Linux\" CLASS=NewMember>Linux</A><BR>"), std::string::npos);
  // Each profile's block lists its own described macros, without an empty paragraph after.
  EXPECT_NE(text.find("<DIV ID=Linux CLASS=Definition>"), std::string::npos);
  // One table of macros for each of the two profiles.
  EXPECT_EQ(Count(text, "<TH CLASS=Items1>"), 2);
  EXPECT_NE(text.find("Its own frame colour"), std::string::npos);
  EXPECT_EQ(text.find("&nbsp"), std::string::npos);
  // Win32 comes first in the project, as the link of Color shows, but the definitions are sorted
  // by name.
  EXPECT_LT(text.find("ID=Linux"), text.find("ID=Win32"));

  // A project without profiles gets no page, although the option asks for one.
  WrittenProject none(Units{{"U", "const int32 A = 1;\n"}});
  PageFixture<VHtmlProfiles> empty(none.Storage(), &options);
  EXPECT_EQ(empty.writer.Write(), 0);
  EXPECT_EQ(empty.Text(), "");
}

TEST_F(PagesTest, VariantsPage) {
  PageFixture<VHtmlVariants> page(&project.storage, &options);
  ASSERT_EQ(page.writer.Write(), 1);
  const std::string text = page.Text();
  // Languages and styles share this page: German is a language, Dark a style.
  EXPECT_NE(text.find("<A HREF=\"_variants.html#German\" CLASS=NewMember>German</A>"), std::string::npos) << text;
  EXPECT_NE(text.find("Languages\n"), std::string::npos);
  EXPECT_NE(text.find("<A HREF=\"_variants.html#Dark\" CLASS=NewMember>Dark</A>"), std::string::npos);
  // One alphabetical sequence of definitions.
  EXPECT_LT(text.find("<DIV ID=Dark CLASS=Definition>"), text.find("<DIV ID=German CLASS=Definition>"));

  // A project with a style but no language still gets a page. Only the heading for languages must
  // be gone.
  WrittenProject styles(Units{{"U", "const int32 A = 1;\n"}}, "style Bright;\n");
  ASSERT_TRUE(styles.Loaded());
  PageFixture<VHtmlVariants> only(styles.Storage(), &options);
  ASSERT_EQ(only.writer.Write(), 1);
  EXPECT_EQ(only.Text().find("Languages\n"), std::string::npos) << only.Text();
  EXPECT_NE(only.Text().find("<A HREF=\"_variants.html#Bright\" CLASS=NewMember>Bright</A>"), std::string::npos);
}

}  // namespace
