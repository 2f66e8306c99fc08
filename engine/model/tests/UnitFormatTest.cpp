/*
 * Takes unit texts through the reader into a tag tree, checks the tree by child names and
 * attribute values, and in several tests writes it back to compare the text. Texts already in the
 * writer's layout must return unchanged, while shorter or older ones return with places, current
 * version and missing attributes filled in. Refused texts are listed in a table with their
 * messages. Two tests go around ReadUnit: one reads members singly, the other writes entities
 * built by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FormatFixture.h"

using namespace format_test;

namespace {

// This text is compared as a whole with the writer's output, so an edit here has to keep that
// layout: a blank line between members, two spaces of indentation, $rect above $output or
// $variant, and a list for values that differ by language. Notes have no $rect; their place is in
// Bounds or in the points of an arrow.
const char16_t kUnit[] = uR"($version 10.00

// Pi to four places
$rect <10,10,150,50>
const float Pi = 3.1416;

$rect <160,10,300,50>
$output false
const string Greeting =
(
  Default = "Hello";
  German = "Hallo";
);

$rect <310,10,450,50>
const int32 Nothing;

$rect <460,10,600,50>
$variant Win32
vconst GreetingWin : Greeting = "Hi";

$rect <10,60,150,100>
vconst Blank : Greeting = ;

$rect <160,60,300,100>
vconst Same : Greeting;

$rect <310,60,450,100>
enum Colors
{
  $rect <10,10,150,50>
  item Red = 1;

  // No value
  $rect <160,10,300,50>
  item Green;

  note arrow Mark
  {
    attr Point1 = <10,10>;
    attr Point2 = <110,110>;
  }
}

$rect <460,60,600,100>
set Flags;

$rect <10,110,150,150>
resource Resources::Bitmap Logo
{
  attr bitmapformat Format = Native;
  attr string FileName =
  (
    Default = "logo.png";
    German = "logo_de.png";
  );

  attr bitmapdithering Dithering = Auto;
  attr bitmapmode Mode = Default;
}

$rect <160,110,300,150>
resource Resources::Font Big
{
  attr fontranges Ranges = 32-126;
  attr fontkerning Kerning = true;
  attr fontheightmode HeightMode = Compatible;
  attr fontrowdistance RowDistance;
}

$rect <310,110,450,150>
resource Resources::Sound Beep;

$rect <460,110,600,150>
vresource LogoWin : Logo
{
  attr FileName = "logo_w.png";
  attr Mode = ;
}

$rect <10,160,150,200>
autoobject Core::Timer Ticker
{
  preset Period = 100;
  preset Enabled = true;
}

$rect <160,160,300,200>
autoobject Core::Timer Idle;

$rect <310,160,450,200>
vautoobject TickerWin : Ticker
{
  preset Period = 50;
}

// Copies the buffer
$rect <460,160,600,200>
inline CopyBuffer
{
  memcpy( dst, src, size );

  return;
}

$rect <10,210,150,250>
$output false
inline Nothing2
{

}

note legend Info
{
  attr Bounds = <1,1,50,50>;
}
)";

// Null comes back when the text is refused. EXPECT_TRUE prints the reader's message but lets the
// test run on, so callers need their own ASSERT_TRUE before they use the unit.
std::unique_ptr<VUnitEntity> ReadUnitOk(std::u16string_view text) {
  auto [unit, error] = ReadUnit(text);
  EXPECT_TRUE(unit) << error.ToUtf8();
  // A structured binding is not moved implicitly on return, and a unique_ptr can not be copied, so
  // the move has to be spelled out.
  return std::move(unit);
}

}  // namespace

TEST(UnitFormat, UnitFileReadsAndWritesBackByteForByte) {
  std::unique_ptr<VUnitEntity> unit = ReadUnitOk(kUnit);
  ASSERT_TRUE(unit);
  EXPECT_EQ(WrittenUnit(unit.get()), VString(kUnit));

  // Generator is there although Pi has no $output line. Variants such as GreetingWin carry
  // VariantOf and VariantCond in its stead.
  EXPECT_EQ(Children(unit->Find(u"Pi")), "ConstantType Brick Generator Description Default");
  EXPECT_EQ(Children(unit->Find(u"GreetingWin")), "VariantOf VariantCond Brick Description Default");
  EXPECT_EQ(Value(unit->Find(u"GreetingWin"), AttrVariant), u"Win32");
  // "= ;" and no "=" are different things for a variant: Blank gets a Default that is empty, Same
  // gets no Default child. Were they merged, one of the two could not be written back as it was
  // read.
  EXPECT_EQ(Value(unit->Find(u"Blank"), AttrDefault), u"");
  EXPECT_EQ(Children(unit->Find(u"Same")), "VariantOf VariantCond Brick Description");
  EXPECT_EQ(Children(unit->Find(u"Colors")), "Brick Generator Description Red Green Mark");
  EXPECT_EQ(Children(unit->Find(u"Ticker")), "Class Description Brick Generator Period Enabled");
  EXPECT_EQ(Children(unit->Find(u"CopyBuffer")), "Brick Generator Description Body");
  EXPECT_EQ(Value(unit->Find(u"Nothing2"), AttrGenerator), u"false");
  auto* body = dynamic_cast<VLogic*>(unit->Find(u"CopyBuffer")->Find(AttrLogic));
  ASSERT_TRUE(body);
  // The body loses the two spaces of block indentation and the last line break, but keeps the
  // empty line between the statements.
  EXPECT_EQ(body->GetText(), u"memcpy( dst, src, size );\n\nreturn;");
  // An attribute of a resource variant names no type in the text, so it has no Meta child, unlike
  // the attributes of a resource.
  EXPECT_EQ(Children(unit->Find(u"LogoWin")->Find(u"FileName")), "Default");
}

// Members without $rect get bricks of 140 by 40 in reading order, 150 apart across and 50 down,
// four in a row. A, B, C and E take x = 10, 160, 310 and 460 at y = 10, so S, the fifth, starts
// the next row at <10,60,150,100>.
TEST(UnitFormat, ConstantValuesAndDefaultBricks) {
  std::unique_ptr<VUnitEntity> unit = ReadUnitOk(uR"($version 10.00
const int32 A;
const string B =
(
  German = "x";
);
vconst C : A=1;
enum E
{
  item One;
  item Two = 2;
}
set S
{
  item Bit;
}
)");
  ASSERT_TRUE(unit);
  // Unlike a variant, a constant without a value still gets an empty Default, yet it is written as
  // "const int32 A;" again.
  EXPECT_EQ(Children(unit->Find(u"A")), "ConstantType Brick Generator Description Default");
  // The list names German alone. The missing Default is appended behind it, empty, and therefore
  // shows up as "Default = ;" at the end of the written list.
  EXPECT_EQ(Children(unit->Find(u"B")), "ConstantType Brick Generator Description German Default");
  EXPECT_EQ(Value(unit->Find(u"C"), AttrVariantOf), u"A");
  EXPECT_EQ(Value(unit->Find(u"C"), AttrDefault), u"1");
  // Each body lays out its items from the first place; the unit goes on
  // where it stood.
  EXPECT_EQ(Value(unit->Find(u"E")->Find(u"One"), AttrBricksRect), u"<10,10,150,50>");
  EXPECT_EQ(Value(unit->Find(u"E")->Find(u"Two"), AttrBricksRect), u"<160,10,300,50>");
  EXPECT_EQ(Value(unit->Find(u"S")->Find(u"Bit"), AttrBricksRect), u"<10,10,150,50>");
  EXPECT_EQ(Value(unit->Find(u"S"), AttrBricksRect), u"<10,60,150,100>");
  EXPECT_EQ(WrittenUnit(unit.get()), VString(uR"($version 10.00

$rect <10,10,150,50>
const int32 A;

$rect <160,10,300,50>
const string B =
(
  German = "x";
  Default = ;
);

$rect <310,10,450,50>
vconst C : A = 1;

$rect <460,10,600,50>
enum E
{
  $rect <10,10,150,50>
  item One;

  $rect <160,10,300,50>
  item Two = 2;
}

$rect <10,60,150,100>
set S
{
  $rect <10,10,150,50>
  item Bit;
}
)"));
}

// The alpha name of older bitmaps is folded into FileName and Format, language by language.
// Default has a.png and becomes Native; German has an empty file name and alpha m.png, so it takes
// m.png and becomes Alpha8. AlphaName and Optimization are gone afterwards.
TEST(ResourceFormat, BitmapsOfOlderFilesGetTheirFormat) {
  std::unique_ptr<VUnitEntity> unit = ReadUnitOk(uR"($version 10.00
resource Resources::Bitmap Logo
{
  attr string FileName =
  (
    Default = a.png;
    German = ;
  );
  attr string AlphaName =
  (
    Default = ;
    German = m.png;
    French = f.png;
  );
  attr bool Optimization = true;
}
resource Resources::Bitmap Done
{
  attr bitmapformat Format = Native;
  attr string AlphaName = x.png;
  attr bitmapmode Mode = Fast;
}
vresource LogoWin : Logo
{
  attr AlphaName =
  (
    Default = w.png;
  );
}
)");
  ASSERT_TRUE(unit);
  VTag* logo = unit->Find(u"Logo");
  EXPECT_EQ(Children(logo), "ResourceClass Brick Generator Description FileName Format Dithering Mode");
  EXPECT_EQ(Children(logo->Find(u"Format")), "Meta Default German French");
  EXPECT_EQ(Value(logo->Find(u"Format"), AttrDefault), u"Native");
  EXPECT_EQ(Value(logo->Find(u"Format"), u"German"), u"Alpha8");
  EXPECT_EQ(Value(logo->Find(u"Format"), u"French"), u"Alpha8");
  EXPECT_EQ(Value(logo->Find(u"FileName"), u"German"), u"m.png");
  // French had an alpha name but no entry in FileName. Format receives a French entry, FileName
  // does not.
  EXPECT_EQ(Value(logo->Find(u"FileName"), u"French"), u"<none>");
  EXPECT_EQ(Value(logo->Find(u"Dithering"), AttrDefault), u"Auto");
  EXPECT_EQ(Value(logo->Find(u"Mode"), AttrMeta), u"bitmapmode");

  // A bitmap that already has Format and Mode keeps them in their order. AlphaName is dropped and
  // the missing Dithering is added at the end.
  EXPECT_EQ(Children(unit->Find(u"Done")), "ResourceClass Brick Generator Description Format Mode Dithering");
  EXPECT_EQ(Value(unit->Find(u"Done")->Find(u"Mode"), AttrDefault), u"Fast");

  // A variant's AlphaName turns into FileName as well, but Format, Dithering and Mode are not
  // added, since a variant holds just what it overrides.
  VTag* variant = unit->Find(u"LogoWin");
  EXPECT_EQ(Children(variant), "VariantOf VariantCond Brick Description FileName");
  EXPECT_EQ(Children(variant->Find(u"FileName")), "Default");
  EXPECT_EQ(Value(variant->Find(u"FileName"), AttrDefault), u"w.png");
}

TEST(ResourceFormat, FontsOfVersionFourGetRanges) {
  // The leading line break ends the version line put in front, so the same fonts can be read once
  // as 4.00 and once as 10.00.
  const char16_t kFonts[] = uR"(
resource Resources::Font Small
{
  attr char FirstChar = 32;
  attr char LastChar = 126;
}
resource Resources::Font Digits
{
  attr fontranges Ranges = 0-9;
  attr char FirstChar =
  (
    Default = 32;
    German = 160;
  );
  attr char LastChar = 126;
}
resource Resources::Font Half
{
  attr char FirstChar = 32;
}
)";
  std::unique_ptr<VUnitEntity> old = ReadUnitOk(std::u16string(u"$version 4.00") + kFonts);
  ASSERT_TRUE(old);
  VTag* small = old->Find(u"Small");
  EXPECT_EQ(Children(small), "ResourceClass Brick Generator Description Ranges Kerning HeightMode RowDistance");
  EXPECT_EQ(Value(small->Find(u"Ranges"), AttrDefault), u"32-126");
  EXPECT_EQ(Value(small->Find(u"Ranges"), AttrMeta), u"fontranges");
  // The state tells a converted font from one that was merely completed: Small had its character
  // pair replaced and is 1, while Half below gains default attributes and stays 0.
  EXPECT_EQ(small->GetModifiedState(), 1);
  // An existing range is kept and the pair is appended: 0-9 with 32 and 126 gives "0-9, 32-126".
  // The pair is taken from the Default values; German's 160 makes no entry of its own.
  EXPECT_EQ(Value(old->Find(u"Digits")->Find(u"Ranges"), AttrDefault), u"0-9, 32-126");
  EXPECT_EQ(Value(old->Find(u"Digits")->Find(u"Ranges"), u"German"), u"<none>");
  // A first character without a last one makes no range, so FirstChar stays and Ranges is added
  // empty.
  EXPECT_EQ(Children(old->Find(u"Half")),
            "ResourceClass Brick Generator Description FirstChar Ranges Kerning HeightMode RowDistance");
  EXPECT_EQ(old->Find(u"Half")->GetModifiedState(), 0);
  // Writing puts 10.00 at the top whatever version was read, so the conversion does not run again
  // on the saved text.
  EXPECT_EQ(WrittenUnit(old.get()), VString(uR"($version 10.00

$rect <10,10,150,50>
resource Resources::Font Small
{
  attr fontranges Ranges = 32-126;
  attr fontkerning Kerning = true;
  attr fontheightmode HeightMode = Compatible;
  attr fontrowdistance RowDistance;
}

$rect <160,10,300,50>
resource Resources::Font Digits
{
  attr fontranges Ranges = 0-9, 32-126;
  attr fontkerning Kerning = true;
  attr fontheightmode HeightMode = Compatible;
  attr fontrowdistance RowDistance;
}

$rect <310,10,450,50>
resource Resources::Font Half
{
  attr char FirstChar = 32;
  attr fontranges Ranges;
  attr fontkerning Kerning = true;
  attr fontheightmode HeightMode = Compatible;
  attr fontrowdistance RowDistance;
}
)"));

  // With the current version the character pair is left alone and no Ranges is added. Kerning,
  // HeightMode and RowDistance are filled in all the same.
  std::unique_ptr<VUnitEntity> current = ReadUnitOk(std::u16string(u"$version 10.00") + kFonts);
  ASSERT_TRUE(current);
  EXPECT_EQ(Children(current->Find(u"Small")),
            "ResourceClass Brick Generator Description FirstChar LastChar Kerning HeightMode RowDistance");
}

// Names are compared across kinds within one owner: an inline block can not reuse the name of an
// object, nor an object that of a note. The message names the kind of the later definition.
TEST(UnitFormat, ErrorsEndTheRead) {
  // In the case of inline 'I' the first line is indented by two spaces and the second by one. The
  // shallower line no longer counts as code, so '}' is expected where "y;" stands.
  const ErrorCase cases[] = {
      {u"const int32 A;\nconst int32 A;", u"Can not load the constant 'A'. The identifier 'A' is already defined."},
      {u"const int32 A;\nvconst A;", u"Can not load the constant variant 'A'. The identifier 'A' is already defined."},
      {u"vconst V : ;", u"Name of the origin for this constant variant expected after the ':' delimiter."},
      {u"vresource V :\n;", u"Name of the origin for this resource variant expected after the ':' delimiter."},
      {u"vautoobject V : ;", u"Name of the origin for this object variant expected after the ':' delimiter."},
      {u"enum E\n{\n}",
       u"Missing keyword at the beginning of a definition within an enum. Every definition must start with the "
       u"keyword 'item' or 'note'. Instead of the expected keyword an illegal sign '}' has been found."},
      {u"set S\n{\n  const X;\n}",
       u"Unexpected keyword 'const' found within a set definition. Only 'item' or 'note' can be used here."},
      {u"enum E\n{\n  item A;\n  item A;\n}",
       u"Can not load the enumerator 'A'. The identifier 'A' is already defined."},
      {u"resource Resources::Font F\n{\n}",
       u"Missing keyword 'attr' at the beginning of a resource attribute. Instead of the expected keyword 'attr' an "
       u"illegal sign '}' has been found."},
      {u"resource Resources::Font F\n{\n  item X;\n}",
       u"Unexpected keyword 'item' found at the beginning of a resource attribute. A resource attribute must start "
       u"with the 'attr' keyword."},
      {u"resource Resources::Font F\n{\n  attr int32 X;\n  attr int32 X;\n}",
       u"Can not load the resource item 'X'. The identifier 'X' is already defined."},
      {u"inline I\n{\n  x;\n y;\n}",
       u"Missing '}' at the end of the inline code 'I'. Possibly the code block is not indented correctly. Korvane "
       u"expects that the code block is indented by at least one space character. Tip: avoid any tabulators."},
      {u"autoobject Core::Timer T;\ninline T\n{\n}",
       u"Can not load the inline block 'T'. The identifier 'T' is already defined."},
      {u"note legend N;\nautoobject Core::Timer N;",
       u"Can not load the object 'N'. The identifier 'N' is already defined."},
  };
  ExpectErrors(&VReader::ReadUnit, cases);
}

TEST(UnitFormat, MembersReadOnTheirOwn) {
  Reading reading(u"$version 10.00\nitem Lone;\nattr int32 Size = 4;\nmacro M = x;\n");
  // The version has to be read first: it stands in front of the members and decides how they are
  // read.
  ASSERT_EQ(reading.reader.ReadVersion(), 1);
  // Each call takes the next member from the stream, so these three lines must follow the order of
  // the text.
  std::unique_ptr<VTag> item(reading.reader.Read(nullptr));
  std::unique_ptr<VTag> attribute(reading.reader.Read(nullptr));
  std::unique_ptr<VTag> macro(reading.reader.Read(nullptr));
  ASSERT_TRUE(item && attribute && macro) << reading.Entry();
  EXPECT_EQ(Children(item.get()), "Brick Description Default");
  // Outside a unit there is no running layout to take a place from, so the brick stays at zero.
  EXPECT_EQ(Value(item.get(), AttrBricksRect), u"<0,0,0,0>");
  EXPECT_EQ(Children(attribute.get()), "Meta Default");
  EXPECT_EQ(Written(attribute.get()), VString(u"$version 10.00\n\nattr int32 Size = 4;\n"));
  EXPECT_EQ(Value(macro.get(), AttrDefault), u"x");
}

TEST(UnitFormat, BodiesWithNothingToWriteEndInSemicolon) {
  // "{" right before "}" would not read back.
  VEntity enumeration(u"E", IdENUM);
  // A constant is not written inside an enum or a resource. The entity has a child, yet its body
  // would be empty, and a check for children alone would not notice.
  enumeration.Add(new VEntity(u"Stray", IdCONS), nullptr);
  VEntity resource(u"R", IdRESO);
  resource.Add(new VEntity(u"Stray", IdCONS), nullptr);
  // Without a class attribute the resource is written with the type void, and without a brick no
  // $rect line appears.
  EXPECT_EQ(Written(&enumeration, &resource), VString(u"$version 10.00\n\nenum E;\nresource void R;\n"));

  // A note without Bounds is written with a default one, so its body is not empty and needs no
  // semicolon form.
  VEntity note(u"N", IdNOGR);
  EXPECT_EQ(Written(&note), VString(u"$version 10.00\n\nnote group N\n{\n  attr Bounds = <10,10,110,110>;\n}\n"));
}

TEST(UnitFormat, AutoObjectPresetsTakeNoTypeInVersionOneFiles) {
  // A text without "$version" is of syntax 1.0, where object presets name a type.
  auto [unit, error] = ReadUnit(u"autoobject Core::Timer T\n{\n  preset Period = 100;\n}\n");
  ASSERT_TRUE(unit) << error.ToUtf8();
  EXPECT_EQ(Children(unit->Find(u"T")), "Class Description Brick Generator Period");
  // Period is taken as the name and 100 as the value, although the text falls under the older
  // syntax.
  EXPECT_EQ(Value(unit->Find(u"T")->Find(u"Period"), AttrDefault), u"100");
}

// After '=' the readers of constants and resource attributes take a '(' as a
// value list; the short form of such a value would not read back.
TEST(UnitFormat, ValuesBeginningWithAParenthesisReadBack) {
  // A lone Default would normally be written in the short form. Here the list form is kept because
  // the value begins with '('. An enumerator takes no value list, so "item A = (1);" stays short.
  const char16_t text[] = uR"($version 10.00

$rect <10,10,150,50>
const int32 Mask =
(
  Default = (1 << 4) | 2;
);

$rect <160,10,300,50>
vconst MaskWin : Mask =
(
  Default = (3);
);

$rect <310,10,450,50>
resource Resources::Sound Beep
{
  attr range Span =
  (
    Default = (1-9);
  );
}

$rect <460,10,600,50>
enum E
{
  $rect <10,10,150,50>
  item A = (1);
}
)";
  std::unique_ptr<VUnitEntity> unit = ReadUnitOk(text);
  ASSERT_TRUE(unit);
  // The value runs up to its semicolon, so the ')' after the 4 does not end the list.
  EXPECT_EQ(Value(unit->Find(u"Mask"), AttrDefault), u"(1 << 4) | 2");
  EXPECT_EQ(WrittenUnit(unit.get()), VString(text));
}
