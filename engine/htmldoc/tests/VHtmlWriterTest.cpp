/*
 * Tests what the page writers share: finding the link target of an entity, turning references in
 * texts into links, searching members along the ancestors, and writing the frame and the blocks of
 * a page. The mapping methods answer with an empty string for an entity that is not documented,
 * and text processing then leaves the name as plain text. What counts as documented depends on the
 * selected units and the options, which the tests change between calls on the same writer.
 */
#include "HtmldocTesting.h"

namespace {

class WriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(project.loaded);
    // The writer already exists at this point. The selection still takes effect because the writer
    // reads the options through its pointer when a method is called.
    options.Units = VStringVector(VString(u"Core"), VString(u"App"), VString(u"Notes"));
  }

  LoadedProject project{FixtureProject()};
  VHtmlOptions options;
  // Declared last because it takes the addresses of the project's storage and of the options:
  // members are constructed in this order and destroyed in reverse, so both outlive the writer.
  TestWriter writer{&project.storage, &options, nullptr, nullptr};
};

TEST_F(WriterTest, ProcessTextTurnsReferencesIntoLinks) {
  // Without these two switches $Color, @German and @Linux would stay plain text, since their pages
  // would not be written.
  options.Profiles = 1;
  options.Variants = 1;
  // The scope is the path of the entity that the text belongs to, and names after "@" are looked
  // up from there outwards. For @Bounds in App::MainView.Count the search starts in the class
  // MainView, whose own Bounds is undescribed, and ends at Core::View. For @Colors in Core::View
  // the class has no such member, so the unit Core supplies it. The "@" is dropped even when
  // nothing is found, whereas "$" is kept with or without a link. A full stop after a name is not
  // part of it.
  struct Case {
    const char16_t* text;
    const char16_t* scope;
    const char* result;
  } cases[] = {
      {u"mail@@host", u"Core", "mail@host"},
      // A lone "@" is dropped and links nothing.
      {u"a @ b, @.", u"Core", "a  b, ."},
      {u"@", u"Core", ""},
      {u"$Color here", u"Core", "<A CLASS=Default HREF=\"_profiles.html#Win32\">$Color</A> here"},
      {u"$Nothing", u"Core", "$Nothing"},
      {u"see Core::View.", u"App::MainView", "see <A CLASS=Default HREF=\"Core_View.html\">Core::View</A>."},
      // Its own path is not linked, an undocumented one neither.
      {u"see Core::View.", u"Core::View", "see Core::View."},
      {u"App::Plain", u"Core", "App::Plain"},
      {u"a:b x::", u"Core", "a:b x::"},
      // The nearest ancestor that documents the member.
      {u"@Bounds", u"App::MainView", "<A CLASS=Default HREF=\"Core_View.html#Bounds\">Bounds</A>"},
      {u"@Bounds", u"App::MainView.Count", "<A CLASS=Default HREF=\"Core_View.html#Bounds\">Bounds</A>"},
      {u"Start with @View.", u"Core", "Start with <A CLASS=Default HREF=\"Core_View.html\">View</A>."},
      {u"@Colors", u"Core::View", "<A CLASS=Default HREF=\"Core.html#Colors\">Colors</A>"},
      {u"@App @German @Linux", u"Core",
       "<A CLASS=Default HREF=\"App.html\">App</A> <A CLASS=Default HREF=\"_variants.html#German\">German</A> "
       "<A CLASS=Default HREF=\"_profiles.html#Linux\">Linux</A>"},
      {u"@Unknown", u"Core", "Unknown"},
      // Markup passes unchanged.
      {u"<B>bold</B> &amp;", u"Core", "<B>bold</B> &amp;"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(writer.ProcessText(c.text, c.scope)), c.result) << U8(c.text);
  EXPECT_EQ(writer.Visiting.GetCount(), 0);
}

TEST_F(WriterTest, ProfilesAndVariantsAreLinkedOnlyWhenTheirPagesAreWritten) {
  // Both switches are still at their defaults here, so even names that exist in the project give
  // no target.
  EXPECT_EQ(U8(writer.ProcessText(u"$Color", u"Core")), "$Color");
  EXPECT_EQ(U8(writer.MapProfileRef(u"Win32")), "");
  EXPECT_EQ(U8(writer.MapVariantRef(u"German")), "");
  options.Profiles = 1;
  options.Variants = 1;
  // Color is in both profiles: the first one of the project wins.
  EXPECT_EQ(U8(writer.MapMacroRef(u"Color")), "_profiles.html#Win32");
  // Size is defined in Win32 only.
  EXPECT_EQ(U8(writer.MapMacroRef(u"Size")), "_profiles.html#Win32");
  // Each method accepts its own kind alone: the name of a profile is no macro, and below a style
  // is no profile and a profile no variant. Languages and styles both count as variants.
  EXPECT_EQ(U8(writer.MapMacroRef(u"Win32")), "");
  EXPECT_EQ(U8(writer.MapProfileRef(u"Linux")), "_profiles.html#Linux");
  EXPECT_EQ(U8(writer.MapProfileRef(u"Dark")), "");
  EXPECT_EQ(U8(writer.MapVariantRef(u"Dark")), "_variants.html#Dark");
  EXPECT_EQ(U8(writer.MapVariantRef(u"Win32")), "");
}

TEST_F(WriterTest, WhatIsDocumented) {
  // The target is stored as a finished value. The mapping calls run while the list of cases is
  // being built, so each list reflects the options set before it.
  struct Case {
    const char* what;
    VString target;
    const char* expected;
  };
  auto check = [&](std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(U8(c.target), c.expected) << c.what;
  };
  // The first round runs with the default exclusions. A class counts as documented through its own
  // description or that of a member, and Plain has neither. The names of units are case-sensitive.
  check({
      {"unit with description", writer.MapUnitRef(u"Core"), "Core.html"},
      {"unit of notes and inline code only", writer.MapUnitRef(u"Notes"), ""},
      {"unit in another case", writer.MapUnitRef(u"core"), ""},
      {"class", writer.MapUnitMemberRef(u"Core::View"), "Core_View.html"},
      {"enumeration", writer.MapUnitMemberRef(u"Core::Colors"), "Core.html#Colors"},
      {"undescribed constant", writer.MapUnitMemberRef(u"Core::Count"), ""},
      {"undescribed class of undescribed methods", writer.MapUnitMemberRef(u"App::Plain"), ""},
      {"class member", writer.MapClassMemberRef(u"Core::View", u"Draw"), "Core_View.html#Draw"},
      {"undescribed class member", writer.MapClassMemberRef(u"Core::View", u"Hidden"), ""},
      {"onget", writer.MapClassMemberRef(u"Core::View", u"OnGetCaption"), ""},
      {"member of a unit member that is no class", writer.MapClassMemberRef(u"Core::Colors", u"Red"), ""},
  });
  // With both exclusions off, a missing description no longer matters, and the onget and onset
  // methods get anchors like other members.
  options.ExcludeUndescribed = 0;
  options.ExcludeOnGetOnSet = 0;
  check({
      {"all constants", writer.MapUnitMemberRef(u"Core::Count"), "Core.html#Count"},
      {"all classes", writer.MapUnitMemberRef(u"App::Plain"), "App_Plain.html"},
      {"onset", writer.MapClassMemberRef(u"Core::View", u"OnSetCaption"), "Core_View.html#OnSetCaption"},
  });
  // The selection of units comes before everything else: the exclusions are still off, yet nothing
  // in Core has a target any more.
  options.Units = VStringVector(VString(u"App"));
  check({
      {"unit not selected", writer.MapUnitRef(u"Core"), ""},
      {"member of a unit not selected", writer.MapUnitMemberRef(u"Core::View"), ""},
      {"class member of a unit not selected", writer.MapClassMemberRef(u"Core::View", u"Draw"), ""},
  });
}

TEST_F(WriterTest, ClassMembersAreFoundAlongTheSuperClassChain) {
  VEntity* mainView = writer.FindEntity(u"App::MainView");
  ASSERT_TRUE(mainView);
  // MainView redefines Bounds without a description: View documents it.
  VEntity* bounds = writer.FindClassMember(mainView, u"Bounds");
  ASSERT_TRUE(bounds);
  EXPECT_EQ(U8(bounds->GetPath()), "Core::View.Bounds");
  // The search runs through the ancestors up to the root and gives null when none of them has the
  // member.
  EXPECT_EQ(writer.FindClassMember(mainView, u"Missing"), nullptr);
  // A null class is allowed and gives null, so the result of a failed search can be passed on
  // directly.
  EXPECT_EQ(writer.FindClassMember(nullptr, u"Bounds"), nullptr);
  // Starts from the entity of the redefinition, not from a name, and leads to the member of the
  // ancestor that it redefines.
  VEntity* first = writer.FindFirstMember(u"App::MainView", writer.FindEntity(u"App::MainView.Bounds"));
  ASSERT_TRUE(first);
  EXPECT_EQ(U8(first->GetPath()), "Core::View.Bounds");
  EXPECT_EQ(writer.Visiting.GetCount(), 0);
}

TEST_F(WriterTest, VisitingIsLeftEmptyWhenAnExceptionPasses) {
  try {
    // A visit adds its path when constructed and removes it when destroyed. Both are local to the
    // try block, so the exception ends the inner one first and then the outer one before the
    // handler runs.
    TestWriter::VVisit outer(writer.Visiting, u"A::B");
    TestWriter::VVisit inner(writer.Visiting, u"A::C");
    EXPECT_EQ(writer.Visiting.GetCount(), 2);
    throw VException(u"stop");
  } catch (const VException&) {
  }
  // Without the removal during unwinding, both paths would still count as being visited for later
  // calls on the same writer.
  EXPECT_EQ(writer.Visiting.GetCount(), 0);
}

TEST_F(WriterTest, PageFrameAndDefinitionBlock) {
  PageFixture<VHtmlWriter> page(&project.storage, &options);
  // The head opens the HTML and BODY elements and the foot closes them, so the caption and the
  // definitions have to be written in between.
  page.writer.WriteHead(u"Unit Core");
  page.writer.WriteCaption(u"Unit Core");
  // The second argument becomes the id of the block. It has to equal the part after "#" in the
  // links, as in Core_View.html#Draw.
  page.writer.WriteDef(u"Core::View.Draw", u"Draw");
  page.writer.WriteDef(u"Notes::Hint", u"Hint");
  page.writer.WriteFoot();
  // Each line break of the declaration becomes a BR, and its indentation of two spaces becomes a
  // padding of 1em, since HTML would swallow the blanks. The output itself is indented by two
  // spaces for each open element inside the body.
  EXPECT_EQ(page.Text(),
            "<!DOCTYPE HTML SYSTEM>\n<HTML>\n<HEAD>\n"
            "  <META http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
            "  <TITLE>Unit Core</TITLE>\n  <LINK REL=Stylesheet HREF=\"_stylesheet.css\">\n</HEAD>\n"
            "<BODY CLASS=Document>\n"
            "  <P CLASS=Caption>\n    Unit Core\n  </P>\n"
            "  <DIV ID=Draw CLASS=Definition>\n"
            "    <P CLASS=Declaration>\n"
            "      method void <SPAN CLASS=Name>Draw</SPAN><BR>\n"
            "      (<BR>\n"
            "      <SPAN STYLE=\"padding-left: 1em\">arg int32 aX,</SPAN><BR>\n"
            "      <SPAN STYLE=\"padding-left: 1em\">arg int32 aY</SPAN><BR>\n"
            "      );\n"
            "    </P>\n"
            "    <P CLASS=Description>\n      Draws the view at a place\n    </P>\n"
            "  </DIV>\n"
            // A note has no declaration and no description.
            "  <DIV ID=Hint CLASS=Definition>\n  </DIV>\n"
            "</BODY>\n");
}

TEST(WriterLayout, DescriptionListsAndDeeperDeclarationLines) {
  // The description of Logo mixes the forms a line can take: a hyphen after several blanks, one
  // without a blank behind it, a line of blanks only, and three hyphens in a row.
  WrittenProject project(Units{{"U",
                                "// First paragraph\n"
                                "//   - one\n"
                                "// -two \n"
                                "//    \n"
                                "// --- not an item\n"
                                "// - three\n"
                                "resource Resources::Bitmap Logo\n{\n  attr string FileName =\n  (\n"
                                "    Default = \"logo.png\";\n    German = \"logo_de.png\";\n  );\n}\n\n"
                                "// A base\nclass Base;\n\n// Ticks\nautoobject U::Base Ticker;\n\n"
                                "// Mail\nconst string Mail = \"x@@y @Base\";\n"}});
  ASSERT_TRUE(project.Loaded());
  VHtmlOptions options;
  // Base can be a link target further down only because its unit is selected and it has a
  // description.
  options.Units = VStringVector(VString(u"U"));
  PageFixture<VHtmlWriter> page(project.Storage(), &options);
  // The six comment lines give a paragraph, a list of two items, a paragraph and a list of one. A
  // single hyphen makes an item and is removed together with the blanks around the text. The blank
  // line leaves no output, and three hyphens remain as ordinary text.
  page.writer.WriteDescription(u"U::Logo");
  EXPECT_EQ(page.Text(),
            "<P CLASS=Description>\n  First paragraph\n</P>\n"
            "<UL CLASS=Description>\n"
            "  <LI CLASS=Description>\n    one\n  </LI>\n"
            "  <LI CLASS=Description>\n    two\n  </LI>\n"
            "</UL>\n"
            "<P CLASS=Description>\n  --- not an item\n</P>\n"
            "<UL CLASS=Description>\n  <LI CLASS=Description>\n    three\n  </LI>\n</UL>");

  PageFixture<VHtmlWriter> declaration(project.Storage(), &options);
  // The values of FileName stand one level below the attribute. Their indentation of four spaces
  // becomes 2em, the attribute's two spaces 1em.
  declaration.writer.WriteDeclaration(u"U::Logo");
  const std::string text = declaration.Text();
  EXPECT_NE(text.find("<SPAN STYLE=\"padding-left: 1em\">attr string FileName =</SPAN><BR>"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<SPAN STYLE=\"padding-left: 2em\">Default = \"logo.png\";</SPAN><BR>"), std::string::npos)
      << text;

  // Declarations get the links of descriptions.
  PageFixture<VHtmlWriter> linked(project.Storage(), &options);
  linked.writer.WriteDeclaration(u"U::Ticker");
  // References inside a string value are processed as well: "@@" becomes a single "@", and @Base,
  // looked up from U::Mail, leads to the class in the same unit.
  linked.writer.WriteDeclaration(u"U::Mail");
  // Both declarations were written to the same page, so their paragraphs follow each other in the
  // order of the calls.
  EXPECT_EQ(linked.Text(),
            "<P CLASS=Declaration>\n"
            "  autoobject <A CLASS=Default HREF=\"U_Base.html\">U::Base</A> <SPAN CLASS=Name>Ticker</SPAN>;\n"
            "</P>\n"
            "<P CLASS=Declaration>\n"
            "  const string <SPAN CLASS=Name>Mail</SPAN> = \"x@y <A CLASS=Default HREF=\"U_Base.html\">Base</A>\";\n"
            "</P>");
}

}  // namespace
