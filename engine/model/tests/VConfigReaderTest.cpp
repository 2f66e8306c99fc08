/*
 * Runs the reader of profile configuration files on texts in memory and on files in a temporary
 * folder. The version line is read before the attribute block, and a good read gives a nameless
 * tag with one typed attribute for each definition. A refused text gives null and, if there is a
 * sink, a single fatal item whose locator holds file, line and column. The last two tests cover
 * the search for the file through parent folders and the decoding of its bytes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../../foundation/tests/TempFolder.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

namespace {

// The decoded text of a configuration file, read as "/p/profile.cfg".
struct Config {
  explicit Config(const char16_t* text, const VFile& file = VFile(u"/p/profile.cfg")) {
    stream.WriteString(VString(text));
    // Writing leaves the position behind the text, so without this the reader would start at the
    // end.
    stream.SetPosition(0);
    reader = std::make_unique<VConfigReader>(&stream, &sink, file);
  }
  // Both steps as the profile validation runs them.
  std::unique_ptr<VTag> Read() {
    // A wrong version has already logged its item. Reading on would risk a second one, and Message
    // and Location accept exactly one.
    if (!reader->ReadVersion()) return nullptr;
    return std::unique_ptr<VTag>(reader->ReadAttrs());
  }
  // The substitute text matches no expected message, so a wrong number of items shows up as a
  // failed comparison instead of an access to an item that is not there.
  VString Message() const { return sink.GetCount(0) == 1 ? sink.At(0, 0)->GetMsg() : VString(u"<not one item>"); }
  VString Location() const {
    VLocator* locator = sink.GetCount(0) == 1 ? sink.At(0, 0)->GetLocator() : nullptr;
    return locator ? locator->GetLocation() : VString(u"<no locator>");
  }

  // The reader keeps pointers to the sink and the stream, so both are declared before it and are
  // destroyed after it.
  VLogSink sink;
  VMemoryStream stream;
  std::unique_ptr<VConfigReader> reader;
};

TEST(VConfigReader, ReadsAttributesInFileOrder) {
  // A value is split off at the first '=' and trimmed at both ends, so "=  a = b ;" gives "a = b".
  // Blanks around the '.' of a name are skipped too.
  Config config(
      u"// Platform package Ombrel.Win32\n"
      u"$version 1.7\n"
      u"profile\n"
      u"{\n"
      u"  sys_attr Width = 320 ;\n"
      u"  /* a comment block\n"
      u"     over two lines */ usr_attr Rotation.enum_Angle = 90;\n"
      u"  usr_attr Flat;\t// no value\n"
      u"  sys_attr FormatOfBitmapResources=Rle;\n"
      u"  usr_attr FormatOfStringConstants .Utf=  a = b ;\n"
      u"  sys_attr Depth . bits;\n"
      u"}\n"
      u"whatever follows ; { is not read\n");
  std::unique_ptr<VTag> attrs = config.Read();
  ASSERT_NE(attrs, nullptr);
  EXPECT_EQ(config.sink.GetCount(0), 0);
  EXPECT_EQ(attrs->GetName(), VString());
  struct Expected {
    const char16_t* name;
    const char16_t* value;
    const char16_t* type;
  };
  // The type is filled for usr_attr alone, as the name with its suffix: Rotation gives
  // "Rotation.enum_Angle", Flat gives "Flat". A sys_attr has an empty type even with a suffix, as
  // Depth shows. Two old FormatOf names are stored as ModeOf, and the type uses the new name.
  const Expected expected[] = {
      {u"Width", u"320", u""},
      {u"Rotation", u"90", u"Rotation.enum_Angle"},
      {u"Flat", u"", u"Flat"},
      {u"ModeOfBitmapResources", u"Rle", u""},
      {u"ModeOfStringConstants", u"a = b", u"ModeOfStringConstants.Utf"},
      {u"Depth", u"", u""},
  };
  ASSERT_EQ(attrs->GetCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < attrs->GetCount(); ++i) {
    auto* attr = dynamic_cast<VTypedAttribute*>(attrs->At(i));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->GetName(), VString(expected[i].name)) << i;
    EXPECT_EQ(attr->GetValue(), VString(expected[i].value)) << i;
    EXPECT_EQ(attr->GetType(), VString(expected[i].type)) << i;
  }
}

// Without $version the reader returns 1 and leaves "profile" to be read by ReadAttrs. An empty
// block gives a tag with no attributes; null is kept for errors.
TEST(VConfigReader, MissingVersionLineIsNoError) {
  Config config(u"  profile {}");
  EXPECT_EQ(config.reader->ReadVersion(), 1);
  std::unique_ptr<VTag> attrs(config.reader->ReadAttrs());
  ASSERT_NE(attrs, nullptr);
  EXPECT_EQ(attrs->GetCount(), 0);
  EXPECT_EQ(config.sink.GetCount(0), 0);
}

// A value takes the rest of its line, whose last sign must be ';'. "A = 1; " therefore fails at
// the blank in column 18, and a comment behind the ';' fails at its last letter. Old names are
// replaced before the check for duplicates, so FormatOfBitmapResources collides with
// ModeOfBitmapResources.
TEST(VConfigReader, FirstErrorIsOneFatalItemAtItsPlace) {
  struct Case {
    const char16_t* text;
    // Null where the place alone is checked.
    const char16_t* message;
    const char16_t* location;  // in /p/profile.cfg
  };
  const Case cases[] = {
      {u"$version 2.0\nprofile {}",
       u"Can not read the profile config file, because of wrong version number. The content of the file is signed "
       u"by $version 2.x directive. But the Korvane can read only files signed with $version 1.x directive. Please "
       u"verify this $version directive.",
       u"1:10"},
      {u"$version  01.0", nullptr, u"1:11"},
      {u"$version 1.", u"Constant decimal number expected in the profile config file.", u"1:12"},
      {u"$version 1;0", u"Delimiter '.' expected in the profile config file.", u"1:11"},
      {u"$ 1.0",
       u"Incomplete directive. The '$' sign starts a directive, but no directive name could be found. The '$' sign "
       u"must be followed by directive name (e.g. $version).",
       u"1:3"},
      {u"profile {\n  sys_attr A;\n  /* never closed\n}",
       u"Unexpected end of profile config file in the comment block. The comment block begins with '/*' sequence "
       u"and must end with '*/' sequence.",
       u"3:3"},
      {u"profile {\n  sys_attr A; / sys_attr B;\n}",
       u"Expected keyword 'sys_attr' or 'usr_attr'. This keyword starts the definition of an attribute within the "
       u"profile config file.",
       u"2:15"},
      {u"profile / {", u"Delimiter '{' expected in the profile config file.", u"1:9"},
      {u"\n  profiles {}",
       u"Expected keyword 'profile'. This keyword starts the block with profile configuration attributes.", u"2:3"},
      {u"profile {\n  sys_attr A = 1; \n}", u"Delimiter ';' expected in the profile config file.", u"2:18"},
      {u"profile {\n  sys_attr A = 1; // one\n}", u"Delimiter ';' expected in the profile config file.", u"2:24"},
      {u"profile {\n  sys_attr A =\n}", u"Delimiter ';' expected in the profile config file.", u"2:15"},
      {u"profile {\n  usr_attr A.;\n}", u"Identifier expected in the profile config file.", u"2:14"},
      {u"profile {\n  usr_attr 1A;\n}", u"Identifier expected in the profile config file.", u"2:12"},
      {u"profile {\n  usr_attr A\n}", u"Missing ';' at the end of the attribute definition.", u"3:1"},
      {u"profile {\n  sys_attr A;\n  usr_attr A = 2;\n}",
       u"The attribute 'A' is defined twice in the profile config file.", u"3:3"},
      {u"profile {\n  sys_attr ModeOfBitmapResources;\n  sys_attr FormatOfBitmapResources;\n}",
       u"The attribute 'ModeOfBitmapResources' is defined twice in the profile config file.", u"3:3"},
      {u"profile {\n  sys_attr A;\n", u"Expected keyword 'sys_attr' or 'usr_attr'. This keyword starts the definition "
                                      u"of an attribute within the profile config file.", u"3:1"},
  };
  for (const Case& c : cases) {
    // A new sink for each text keeps the count at one item.
    Config config(c.text);
    EXPECT_EQ(config.Read(), nullptr) << VString(c.text).ToUtf8();
    if (c.message) {
      EXPECT_EQ(config.Message(), VString(c.message)) << VString(c.text).ToUtf8();
    }
    EXPECT_EQ(config.Location(), VString(u"/p/profile.cfg (") + VString(c.location) + VString(u")"))
        << VString(c.text).ToUtf8();
    EXPECT_EQ(config.sink.At(0, 0)->GetLogClass(), VLogFatalError::logClass);
  }
}

TEST(VConfigReader, WithoutFileTheErrorHasNoLocatorAndWithoutSinkNothingIsLogged) {
  Config unnamed(u"$version 3.0", VFile());
  // An empty file name still logs the error, but the item then has no locator.
  EXPECT_EQ(unnamed.reader->ReadVersion(), 0);
  EXPECT_EQ(unnamed.Location(), VString(u"<no locator>"));

  VMemoryStream stream;
  // The ';' after A is missing, so ReadAttrs fails and has to cope with the null sink; the result
  // is still null.
  stream.WriteString(u"profile { sys_attr A }");
  stream.SetPosition(0);
  VConfigReader silent(&stream, nullptr, VFile(u"/p/profile.cfg"));
  EXPECT_EQ(silent.ReadVersion(), 1);
  EXPECT_EQ(silent.ReadAttrs(), nullptr);
}

TEST(VConfigReader, FindsTheFileInThePackageFolderOrAParentWithoutCase) {
  TempFolder temp;
  temp.MakeFolder("Platforms/Ombrel/Win32/RGBA8888");
  temp.MakeFolder("Platforms/Ombrel/Linux");
  // A folder with the searched name, to show that the name alone is not enough.
  temp.MakeFolder("Platforms/Other/profile.cfg");
  temp.Write("Platforms/Ombrel/PROFILE.Cfg", "profile {}");
  temp.Write("Platforms/Ombrel/Linux/profile.cfg", "profile {}");
  // The search climbs from RGBA8888 over Win32 to Ombrel and returns the name in the case it has
  // on disk.
  EXPECT_EQ(VConfigReader::Find(temp.Text("Platforms/Ombrel/Win32/RGBA8888")), temp.Text("Platforms/Ombrel/PROFILE.Cfg"));
  // The nearest file wins: Linux has its own, so the one in Ombrel is not reached.
  EXPECT_EQ(VConfigReader::Find(temp.Text("Platforms/Ombrel/Linux")), temp.Text("Platforms/Ombrel/Linux/profile.cfg"));
  // The start folder need not exist; the search goes on with its parent.
  EXPECT_EQ(VConfigReader::Find(temp.Text("Platforms/Ombrel/Missing")), temp.Text("Platforms/Ombrel/PROFILE.Cfg"));
  // A folder of that name is no configuration file.
  EXPECT_EQ(VConfigReader::Find(temp.Text("Platforms/Other")), VString());
}

TEST(VConfigReader, ReadFileDecodesUtf8WithByteOrderMarkElseAnsi) {
  TempFolder temp;
  // The three bytes EF BB BF in front select UTF-8, where C3 BC is one letter. Without them each
  // byte is one character, as FC in the next file.
  temp.Write("utf8.cfg", "\xEF\xBB\xBFprofile {\r\n  sys_attr Name = Gr\xC3\xBC\xC3\x9F \\U00e9;\r\n}");
  temp.Write("ansi.cfg", "profile {\r\n  sys_attr Name = Gr\xFC\\u00DF;\r\n}");
  temp.Write("bad.cfg", "$version 1.0\r\nprofile {\r\n  sys_attr Name\r\n}");
  VLogSink sink;
  std::unique_ptr<VTag> utf8(VConfigReader::ReadFile(temp.Text("utf8.cfg"), &sink));
  std::unique_ptr<VTag> ansi(VConfigReader::ReadFile(temp.Text("ansi.cfg"), &sink));
  ASSERT_NE(utf8, nullptr);
  ASSERT_NE(ansi, nullptr);
  EXPECT_EQ(static_cast<VAttribute*>(utf8->At(u"Name"))->GetValue(), VString(u"Gr\u00FC\u00DF \\U00e9"));
  EXPECT_EQ(static_cast<VAttribute*>(ansi->At(u"Name"))->GetValue(), VString(u"Gr\u00FC\u00DF"));
  EXPECT_EQ(VConfigReader::ReadFile(temp.Text("bad.cfg"), &sink), nullptr);
  // One item in all, so the two good reads before logged nothing.
  ASSERT_EQ(sink.GetCount(0), 1);
  EXPECT_EQ(sink.At(0, 0)->GetLocator()->GetLocation(), temp.Text("bad.cfg") + VString(u" (4:1)"));
  // A file that can not be opened throws, unlike a file with wrong content, which gives null.
  // Callers have to handle both.
  EXPECT_THROW(VConfigReader::ReadFile(temp.Text("missing.cfg"), &sink), VFileStream::VFileError);
}

}  // namespace
