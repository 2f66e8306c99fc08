/*
 * Checks how the project and unit readers turn text into a tag tree and how the writer turns that
 * tree back into text. Each test builds its own model, mostly through ReadRoot or ReadUnit, and
 * then looks at the order of the children, at single values and at the written text. Rejected
 * texts are checked by the missing model and the first message logged.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FormatFixture.h"

using namespace format_test;

namespace {

// Already in the writer's own form: two blanks of indent, an empty line between entries, the
// description above $rect. The first test compares the whole text, so an edit here has to keep
// that form.
const char16_t kProject[] = uR"($version 10.00

// The target of the tests
$rect <10,10,150,50>
profile Win32 : Ombrel.Win32.RGBA8888
{
  attr ApplicationClass = Application::Application;
  attr ScreenSize = <480,272>;

  $rect <160,10,300,50>
  macro Color = Green;

  // Where it runs
  $rect <310,10,450,50>
  macro Empty;

  // A legend
  note legend Hint
  {
    attr Bounds = <0,0,100,20>;
  }
}

$rect <460,10,600,50>
profile Bare
;

$rect <10,60,150,100>
language German;

$rect <160,60,300,100>
$output false
style Dark;

// The framework core
$rect <310,60,450,100>
unit Core
{
  attr Directory = $Wevra\Core;
  attr _TimeStamp = 1234;
}

// First line
// second line
note group Frame
{
  attr Bounds = <10,10,110,110>;
}

note arrow Pointer
{
  attr Point1 = <1,2>;
  attr Point2 = <3,4>;
}
)";

}  // namespace

TEST(ProfileFormat, ProjectFileReadsAndWritesBackByteForByte) {
  // The root owns the whole tree; the pointers found below are borrowed and end with it.
  auto [root, error] = ReadRoot(kProject);
  ASSERT_TRUE(root) << error.ToUtf8();
  EXPECT_EQ(Written(root.get()), VString(kProject));

  VTag* profile = root->Find(u"Win32");
  // PlatformPackage, Brick and Description lead the list although the comment and $rect stand
  // above the profile line. The members of the body follow in text order.
  EXPECT_EQ(Children(profile), "PlatformPackage Brick Description ApplicationClass ScreenSize Color Empty Hint");
  EXPECT_EQ(Value(profile, AttrPlatform), u"Ombrel.Win32.RGBA8888");
  EXPECT_EQ(Value(profile->Find(u"Empty"), AttrDefault), u"");
  // The comment above a legend becomes its text, while a group takes it as its caption, as Frame
  // shows below.
  EXPECT_EQ(Value(profile->Find(u"Hint"), AttrText), u"A legend");
  auto* typed = dynamic_cast<VTypedAttribute*>(profile->Find(AttrScreenSize));
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->GetType(), AttrScreenSize);

  // Dark has "$output false" above it; German has no such line and gets true.
  EXPECT_EQ(Value(root->Find(u"Dark"), AttrGenerator), u"false");
  EXPECT_EQ(Value(root->Find(u"German"), AttrGenerator), u"true");
  auto* unit = dynamic_cast<VUnitEntity*>(root->Find(UnitCore));
  ASSERT_TRUE(unit);
  // Split does not occur in the text: the read adds it as false, ahead of Directory. The byte
  // comparison above shows that the writer leaves it out again.
  EXPECT_EQ(Children(unit), "Brick Description Split Directory _TimeStamp");
  EXPECT_EQ(Value(unit, AttrSplit), u"false");
  EXPECT_EQ(Value(unit, AttrUnitDirectory), u"$Wevra\\Core");
  EXPECT_EQ(Value(root->Find(u"Frame"), AttrCaption), u"First line\nsecond line");
}

TEST(ProfileFormat, ProfileLineAndOlderProfileContent) {
  auto [root, error] = ReadRoot(uR"($version 10.00
profile P : A B;
profile Old
{
  macro ScreenSize = <480,272>;
  macro Verbose = true;
  attr FormatOfBitmapResources = Compressed;
  attr FormatOfStringConstants = Ansi;
  attr ModeOfStringConstants = Unicode;
}
)");
  ASSERT_TRUE(root) << error.ToUtf8();
  VTag* plain = root->Find(u"P");
  // The blank inside "A B" is dropped, not kept as a separator.
  EXPECT_EQ(Value(plain, AttrPlatform), u"AB");
  EXPECT_EQ(Children(plain), "PlatformPackage Brick Description");

  // The macros became attributes that the next save keeps.
  VTag* old = root->Find(u"Old");
  // Five members go in and four come out: the two string constant entries end as a single
  // ModeOfStringConstants with Unicode, and Ansi does not survive. The bitmap entry only changes
  // its name and keeps Compressed.
  EXPECT_EQ(Children(old),
            "PlatformPackage Brick Description ScreenSize Verbose ModeOfBitmapResources ModeOfStringConstants");
  EXPECT_EQ(Value(old, AttrScreenSize), u"<480,272>");
  EXPECT_EQ(Value(old, AttrBitmapsMode), u"Compressed");
  EXPECT_EQ(Value(old, AttrStringsMode), u"Unicode");
  // The text gives no $rect for this profile, so the rectangle written here was supplied by the
  // read.
  EXPECT_EQ(Written(old), VString(uR"($version 10.00

$rect <160,10,300,50>
profile Old
{
  attr ScreenSize = <480,272>;
  attr Verbose = true;
  attr ModeOfBitmapResources = Compressed;
  attr ModeOfStringConstants = Unicode;
}
)"));
}

TEST(ProfileFormat, ProfileWriterKeepsOnlyTheProjectsAttributes) {
  VEntity profile(u"P", IdPROF);
  // Built by hand instead of read, so it has no brick or description, and the expected texts have
  // no $rect or comment line.
  profile.Add(new VAttribute(AttrPlatform, u"A"), nullptr);
  profile.Add(new VTypedAttribute(AttrOutputDirectory, u"  ", AttrOutputDirectory), nullptr);
  profile.Add(new VTypedAttribute(AttrOutputPrefix, u"kv", VString()), nullptr);
  profile.Add(new VAttribute(AttrVerbose, u"true"), nullptr);
  // The platform moves to the profile line and none of the other three attributes is written. With
  // nothing left for the body, the entry ends in a lone ";" instead of braces.
  EXPECT_EQ(Written(&profile), VString(u"$version 10.00\n\nprofile P : A\n;\n"));

  // One attribute that is written is enough to bring the braces back, and its value loses the
  // blanks around it: " Size " becomes "Size".
  profile.Add(new VTypedAttribute(AttrOptimization, u" Size ", VString()), nullptr);
  EXPECT_EQ(Written(&profile), VString(u"$version 10.00\n\nprofile P : A\n{\n  attr Optimization = Size;\n}\n"));
}

TEST(ProfileFormat, ErrorsEndTheRead) {
  // ExpectErrors puts the version line in front of each text. Several cases differ from valid
  // input by one detail: a blank after ";", a comment before "}", or an empty body where a lone
  // ";" is accepted. Macros and attributes share one set of names, so a clash fails in either
  // order. Split clashes even when written once, because the read defines it itself.
  const ErrorCase cases[] = {
      {u"profile P :\n;", u"Identifier expected."},
      {u"profile P;\nlanguage P;", u"Can not load the language 'P'. The identifier 'P' is already defined."},
      {u"profile P\n{\n  attr A = 1;\n  attr A = 2;\n}",
       u"Can not load the attribute 'A'. The identifier 'A' is already defined."},
      {u"profile P\n{\n  macro A;\n  attr A = 2;\n}",
       u"Can not load the attribute 'A'. The identifier 'A' is already defined."},
      {u"profile P\n{\n  attr A = 2;\n  macro A;\n}",
       u"Can not load the macro 'A'. The identifier 'A' is already defined."},
      {u"profile P\n{\n}",
       u"Missing 'macro', 'note' or 'attr' keyword to start a macro, annotation or attribute definition within a "
       u"profile. Instead of the expected keyword an illegal sign '}' has been found."},
      {u"profile P\n{\n  attr A = 1;\n  // trailing\n}",
       u"Missing 'macro', 'note' or 'attr' keyword to start a macro, annotation or attribute definition within a "
       u"profile. Instead of the expected keyword an illegal sign '}' has been found."},
      {u"profile P\n{\n  const A;\n}",
       u"Unexpected keyword 'const' found in the profile definition. Only macros, annotations and attributes started "
       u"with the keywords 'macro', 'note' or 'attr' are allowed here."},
      {u"profile P\n{\n  attr A = 1; \n}",
       u"Missing ';' at the end of the line. Korvane expects that this line must be terminated by a ';' sign. No "
       u"other signs are allowed after the ';' sign. So the ';' sign must be the last sign of the line. Please make "
       u"sure the line ends with a ';' sign and try again."},
      {u"unit U\n{\n  attr X = 1;\n}",
       u"The unit 'U' expects the 'Directory' attribute. The attribute describes where the unit file is stored in."},
      {u"unit U\n{\n  attr Directory = U;\n  attr Split = true;\n}",
       u"Can not load the attribute 'Split'. The identifier 'Split' is already defined."},
      {u"unit U\n{\n  Directory = U;\n}",
       u"Unexpected keyword 'Directory' found at the beginning of an unit attribute. A unit attribute must start "
       u"with the 'attr' keyword."},
      {u"unit U\n{\n}",
       u"Missing keyword 'attr' at the beginning of an unit attribute. Instead of the expected keyword 'attr' an "
       u"illegal sign '}' has been found."},
      {u"unit U\n{\n  attr Directory = $wevra10;\n}",
       u"Your project uses the framework Wevra 1.0. The support for this framework ends with Korvane 7.10. In order "
       u"to continue working with your project you have to downgrade to Korvane 7.10."},
      {u"note box B;", u"Expected valid annotation type 'group', 'legend' or 'arrow'."},
      {u"note group G\n{\n  attr Caption = x;\n}",
       u"Unexpected attribute 'Caption' found within a 'group' annotation definition."},
      {u"note arrow A\n{\n  attr Bounds = <1,1,2,2>;\n}",
       u"Unexpected attribute 'Bounds' found within an 'arrow' annotation definition."},
      {u"note legend L\n{\n  attr Bounds;\n  attr Bounds;\n}",
       u"The attribute 'Bounds' is already defined within the annotation 'L'."},
      {u"note group G\n{\n}", u"Expected keyword 'attr' to start an annotation attribute or '}' to terminate the "
                             u"attributes list."},
  };
  ExpectErrors(&VReader::ReadRoot, cases);
}

TEST(ProfileFormat, FrameworkFoldersOfUnitEntries) {
  // Taken at run time, so the absolute cases hold wherever the test program lies.
  VString exe = VModule::GetExePath().GetPath();
  const VString kWevra10Error(
      u"Your project uses the framework Wevra 1.0. The support for this framework ends with Korvane 7.10. In order to "
      u"continue working with your project you have to downgrade to Korvane 7.10.");
  // The version decides along with the folder: "$wevra" passes unchanged under 10.00 but is
  // refused under 5.00. A trailing 20 is removed while letter case and slashes stay, so "$WEVRA20"
  // gives "$WEVRA". An absolute path turns into "$Wevra" only when a folder follows:
  // exe/wevra20/Core becomes "$Wevra/Core", but exe/wevra20/ stays absolute as exe/wevra/.
  const struct {
    const char16_t* version;
    VString directory;
    VString result;  // empty: the framework error
  } cases[] = {
      {u"10.00", VString(u"$wevra20\\Sub"), VString(u"$wevra\\Sub")},
      {u"10.00", VString(u"$Wevra20/Sub"), VString(u"$Wevra/Sub")},
      {u"10.00", VString(u"$WEVRA20"), VString(u"$WEVRA")},
      {u"10.00", exe + u"/wevra20", exe + u"/wevra"},
      {u"10.00", exe + u"/wevra20/", exe + u"/wevra/"},
      {u"10.00", exe + u"/wevra20/Core", VString(u"$Wevra/Core")},
      {u"10.00", VString(u"$wevra"), VString(u"$wevra")},
      {u"10.00", VString(u"..\\Units\\Core"), VString(u"..\\Units\\Core")},
      {u"10.00", exe + u"/wevra10/Core", VString()},
      {u"5.00", VString(u"$Wevra"), VString()},
      {u"5.00", exe + u"/wevra/Core", VString()},
  };
  for (const auto& c : cases) {
    std::u16string text = std::u16string(u"$version ") + c.version + u"\nunit U\n{\n  attr Directory = ";
    text += std::u16string(c.directory.View()) + u";\n}\n";
    auto [root, error] = ReadRoot(text);
    // A refused case has no root, so the loop must go on before the lines below use it.
    if (c.result.Length() == 0) {
      EXPECT_FALSE(root) << c.directory.ToUtf8();
      EXPECT_EQ(error, kWevra10Error) << c.directory.ToUtf8();
      continue;
    }
    // A failure here ends the whole test, leaving the later cases unrun; the directory in the
    // message tells which case it was.
    ASSERT_TRUE(root) << c.directory.ToUtf8() << ": " << error.ToUtf8();
    EXPECT_EQ(Value(root->Find(u"U"), AttrUnitDirectory), c.result) << c.directory.ToUtf8();
  }
}

TEST(NoteFormat, NotesTakeTheirDefaults) {
  auto [unit, error] = ReadUnit(uR"($version 10.00
// Line one
// Line two
$rect <1,2,3,4>
note group G;
// dropped
note arrow A
{
  attr Point2 = <5,5>;
}
note legend L
{
  attr Bounds;
}
)");
  ASSERT_TRUE(unit) << error.ToUtf8();
  // G has no body, yet it gets both children: the caption from the two comment lines and the
  // default bounds. The $rect above it does not become its Bounds.
  EXPECT_EQ(Children(unit->Find(u"G")), "Caption Bounds");
  EXPECT_EQ(Value(unit->Find(u"G"), AttrCaption), u"Line one\nLine two");
  EXPECT_EQ(Value(unit->Find(u"G"), AttrBounds), u"<10,10,110,110>");
  // Point2 comes from the text and the missing Point1 is added behind it. The comment above the
  // arrow leaves no child.
  EXPECT_EQ(Children(unit->Find(u"A")), "Point2 Point1");
  EXPECT_EQ(Value(unit->Find(u"A"), AttrPoint1), u"<10,10>");
  // The writer uses its own order, so Point1 precedes Point2 although the tree holds them the
  // other way round. G now has a body for its default bounds, and the valueless Bounds of L counts
  // as given and receives no default.
  EXPECT_EQ(WrittenUnit(unit.get()), VString(uR"($version 10.00

// Line one
// Line two
note group G
{
  attr Bounds = <10,10,110,110>;
}

note arrow A
{
  attr Point1 = <10,10>;
  attr Point2 = <5,5>;
}

note legend L
{
  attr Bounds;
}
)"));
}
