/*
 * Checks the template files of the gallery on a real but temporary file system. Templates are
 * found by folder and name below the program or the user folder, loaded into and stored from
 * memory streams, and asked for the description and type in their text. Changing a description
 * reads the whole template and writes it again, so the tests compare raw bytes to see what is kept
 * and what takes a uniform form. A template that cannot be read or written must stay as it was,
 * with no stray file beside it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../../foundation/tests/UserFolder.h"
#include "../../foundation/tests/Thrown.h"
#include "foundation/Foundation.h"
#include "model/Model.h"

namespace {

// The per-user folder lies in a fresh temporary folder for each test.
struct TemplateFiles : ::testing::Test {
  UserFolder temp;

  // Read in binary, so that the byte order mark and the line ends show up just as they are on
  // disk.
  static std::string Bytes(const VFile& file) {
    std::ifstream in(file.ToHost(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A template Buttons/Ok of the user with the given bytes.
  VTemplateFile Template(const std::string& bytes) {
    // The folder must exist before the file is written. A later call replaces the bytes of the
    // same Ok.KVG, which lets a test run many texts in turn.
    temp.MakeFolder("Korvane/Templates/Buttons.KVGF");
    temp.Write("Korvane/Templates/Buttons.KVGF/Ok.KVG", bytes);
    return VTemplateFile(u"Buttons", u"Ok", 1);
  }
  // Nothing but the template is left in its folder.
  int Entries() const {
    // The listing counts two entries more than the files put there, so 2 is taken off and a lone
    // template gives 1. A temporary file left behind would give 2.
    VFiles files;
    return files.AddDirectory(temp.Text("Korvane/Templates/Buttons.KVGF"), VFile(u"*")) - 2;
  }
};

const std::string kBom = "\xEF\xBB\xBF";

TEST_F(TemplateFiles, PathsLieBelowTheProgramOrUserFolder) {
  VString user = temp.Text("Korvane");
  VString program = VModule::GetExePath();
  // The last argument chooses the user folder with 1 and the program folder with 0. Nothing has
  // been created here: a path is formed even if there is no file.
  EXPECT_EQ(VTemplateFolder(u"Buttons", 1).GetPath(), user + u"/Templates/Buttons.KVGF");
  EXPECT_EQ(VTemplateFile(u"Buttons", u"Ok", 1).GetPath(), user + u"/Templates/Buttons.KVGF/Ok.KVG");
  EXPECT_EQ(VTemplateFile(u"Buttons", u"Ok", 0).GetPath(), program + u"/Templates/Buttons.KVGF/Ok.KVG");
  EXPECT_EQ(VTemplateFolder::GetMainPath(1), user + u"/Templates");
  EXPECT_EQ(VTemplateFolder::GetIconsPath(0), program + u"/Icons");
  EXPECT_EQ(VTemplateFolder::GetIconsPath(1), user + u"/Icons");
}

TEST_F(TemplateFiles, ListingMatchesExtensionsWithoutCase) {
  // The Templates folder does not exist yet, which gives an empty list and no error.
  EXPECT_EQ(VTemplateFolder::GetFolders(1).GetSize(), 0);
  // Sub.KVG is a folder with the extension of a template, and Note.KVGF below is a file with that
  // of a folder. Neither may be listed.
  for (const char* folder : {"Buttons.KVGF/Sub.KVG", "lists.kvgf", "Other", "Zed.KvGf"}) {
    temp.MakeFolder(std::string("Korvane/Templates/") + folder);
  }
  for (const char* file : {"Note.KVGF", "Buttons.KVGF/Ok.KVG", "Buttons.KVGF/cancel.kvg", "Buttons.KVGF/Ok.kvg",
                           "Buttons.KVGF/readme.txt"}) {
    temp.Write(std::string("Korvane/Templates/") + file, "");
  }
  // Sorted by character code, which puts the capital Z before the small l.
  EXPECT_EQ(VTemplateFolder::GetFolders(1), VStringVector(VString(u"Buttons"), VString(u"Zed"), VString(u"lists")));
  // Ok.KVG and Ok.kvg differ only in the case of the extension and give one entry.
  EXPECT_EQ(VTemplateFolder(u"Buttons", 1).GetTemplates(), VStringVector(VString(u"Ok"), VString(u"cancel")));
  // Opened by the listed names, whatever the case of their extensions.
  EXPECT_EQ(VTemplateFolder(u"lists", 1).GetPath(), temp.Text("Korvane/Templates/lists.kvgf"));
  // The folder keeps the spelling found on disk, while the template, which does not exist yet,
  // gets the extension in capitals.
  EXPECT_EQ(VTemplateFile(u"Zed", u"New", 1).GetPath(), temp.Text("Korvane/Templates/Zed.KvGf/New.KVG"));
  EXPECT_EQ(VTemplateFile(u"Buttons", u"cancel", 1).GetPath(), temp.Text("Korvane/Templates/Buttons.KVGF/cancel.kvg"));
  // With both spellings present, the one in capitals is chosen.
  EXPECT_EQ(VTemplateFile(u"Buttons", u"Ok", 1).GetPath(), temp.Text("Korvane/Templates/Buttons.KVGF/Ok.KVG"));
}

TEST_F(TemplateFiles, StoreWritesUtf8WithByteOrderMarkAndLoadReadsBothForms) {
  VTemplateFile file = Template("old");
  VMemoryStream text;
  text.WriteString(u"$version 10.00\n// Gr\u00FC\u00DFe\n");
  file.Store(&text);
  // The literal is split before the e, which would otherwise be read as one more digit of the hex
  // escape.
  EXPECT_EQ(Bytes(file.GetPath()), kBom + "$version 10.00\r\n// Gr\xC3\xBC\xC3\x9F" "e\r\n");
  EXPECT_EQ(Entries(), 1);

  VMemoryStream loaded;
  file.Load(&loaded);
  // The stream is rewound, so the caller can read the text at once.
  EXPECT_EQ(loaded.GetPosition(), 0);
  EXPECT_EQ(loaded.ReadString(), VString(u"$version 10.00\n// Gr\u00FC\u00DFe\n"));

  // Without a byte order mark each byte is one character, so E9 is read as U+00E9. Escapes are
  // decoded as well, with a small or capital u and hex digits in either case.
  temp.Write("Korvane/Templates/Buttons.KVGF/Ok.KVG", "// Caf\xE9 \\U00e9\\u00E9\r\n");
  VMemoryStream ansi;
  file.Load(&ansi);
  EXPECT_EQ(ansi.ReadString(), VString(u"// Caf\u00E9 \u00E9\u00E9\n"));

  // Creating an existing template empties it, and not even the byte order mark is written.
  file.Create();
  EXPECT_EQ(Bytes(file.GetPath()), "");
  VTemplateFile missing(u"Buttons", u"Missing", 1);
  EXPECT_EQ(Thrown<VFileStream::VFileError>([&] { missing.Load(&ansi); }),
            VString(u"Can not open file '") + missing.GetPath().GetPath() + u"': No such file or directory");
}

// A template is outside input: a pipe or a device in its place is refused
// at once, for the gallery's every look at it.
TEST_F(TemplateFiles, PipesAndDevicesAreRefusedAtOnce) {
  temp.MakeFolder("Korvane/Templates/Buttons.KVGF");
  // Opening a pipe that has no writer would block, and reading the zero device would not end, so
  // the kind of file must be checked before any reading.
  ASSERT_EQ(mkfifo(temp.Path("Korvane/Templates/Buttons.KVGF/Pipe.KVG").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", temp.Path("Korvane/Templates/Buttons.KVGF/Zero.KVG").c_str()), 0);
  for (const char16_t* name : {u"Pipe", u"Zero"}) {
    VTemplateFile file(u"Buttons", name, 1);
    const VString refusal = VString(u"Can not read file '") + file.GetPath().GetPath() + u"'. It is not a regular file";
    VMemoryStream text;
    EXPECT_EQ(Thrown<VFileStream::VFileError>([&] { file.Load(&text); }), refusal);
    EXPECT_EQ(Thrown<VFileStream::VFileError>([&] { file.GetTemplateDescr(); }), refusal);
  }
}

TEST_F(TemplateFiles, DescriptionIsTheCommentBeforeTheScope) {
  struct Case {
    const char* bytes;
    const char16_t* description;
  };
  // The comment signs and the empty lines around the comment are dropped, and lines are joined
  // with a plain line feed. A text of a newer version than can be read gives no description,
  // although its comment is there.
  const Case cases[] = {
      {"$version 10.00\r\n\r\n// Counts clicks.\r\n// Two lines.\r\n\r\n$scope Application::MainView\r\n",
       u"Counts clicks.\nTwo lines."},
      {"\xEF\xBB\xBF$version 10.00\r\n// Caf\xC3\xA9\r\n", u"Caf\u00E9"},  // no scope line
      {"$version 10.00\r\n$scope Application\r\n", u""},
      {"$version 99.00\r\n// Too new.\r\n$scope Application\r\n", u""},
      {"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Template(c.bytes).GetTemplateDescr(), VString(c.description)) << c.bytes;
  }
}

TEST_F(TemplateFiles, SetTemplateDescrRewritesOnlyWhenTheDescriptionChanges) {
  // The two blanks after the scope keyword reveal a rewrite, which would leave only one.
  const std::string original = "$version 10.00\r\n// Counts clicks.\r\n$scope  Application::MainView\r\n";
  VTemplateFile file = Template(original);
  file.SetTemplateDescr(u"Counts clicks.");
  EXPECT_EQ(Bytes(file.GetPath()), original);

  // A rewrite gives the text its uniform form: a byte order mark, an empty line on either side of
  // the comment and a single blank before the scope.
  file.SetTemplateDescr(u"Counts\nup.");
  EXPECT_EQ(Bytes(file.GetPath()),
            kBom + "$version 10.00\r\n\r\n// Counts\r\n// up.\r\n\r\n$scope Application::MainView\r\n");
  EXPECT_EQ(file.GetTemplateDescr(), VString(u"Counts\nup."));

  // With no description the comment goes together with one of its empty lines.
  file.SetTemplateDescr(u"");
  EXPECT_EQ(Bytes(file.GetPath()), kBom + "$version 10.00\r\n\r\n$scope Application::MainView\r\n");
  EXPECT_EQ(Entries(), 1);
}

TEST_F(TemplateFiles, TypeIsThatOfTheFirstDefinitionAndRewritingKeepsEveryDefinition) {
  VTemplateFile file = Template(
      "$version 10.00\r\n// Counts clicks.\r\n$scope Application::MainView\r\n\r\n"
      "var int32 Counter = 0;\r\n"
      "method void Increment()\r\n{\r\n  Counter = Counter + 1;\r\n}\r\n");
  EXPECT_EQ(file.GetTemplateType(), VString(u"var int32"));
  file.SetTemplateDescr(u"Counts up.");
  std::string bytes = Bytes(file.GetPath());
  // Searching backwards from position 0 can match only at the start, so this checks how the file
  // begins.
  EXPECT_EQ(bytes.rfind(kBom + "$version 10.00\r\n\r\n// Counts up.\r\n\r\n$scope Application::MainView\r\n\r\n", 0), 0u)
      << bytes;
  EXPECT_NE(bytes.find("var int32 Counter = 0;\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("method void Increment()\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("  Counter = Counter + 1;\r\n"), std::string::npos) << bytes;
  EXPECT_EQ(file.GetTemplateType(), VString(u"var int32"));
  EXPECT_EQ(file.GetTemplateDescr(), VString(u"Counts up."));

  // The type is empty if there is no text, no definition, or one that breaks off before its name.
  for (const char* text : {"", "$version 10.00\r\n$scope A\r\n", "$version 10.00\r\n$scope A\r\nvar int32\r\n"})
    EXPECT_EQ(Template(text).GetTemplateType(), VString()) << text;
}

TEST_F(TemplateFiles, SetTemplateDescrKeepsATemplateThatDoesNotReadOrCannotBeWritten) {
  const std::string head = "$version 10.00\r\n// Old.\r\n$scope Application\r\n\r\nvar int32 Kept;\r\n";
  // In each of these the old description can be found, but the text as a whole does not read.
  // Rewriting it would lose what was not understood, so the call leaves the file alone and does
  // not throw.
  const std::string broken[] = {
      head + "%%% not a definition\r\n",
      head + "class Cut\r\n{\r\n  var int32 X;\r\n",  // the error is at the end of the text
      "$version 11.00\r\n// Old.\r\n$scope Application\r\n",
  };
  VTemplateFile file = Template("");
  for (const std::string& bytes : broken) {
    file = Template(bytes);
    file.SetTemplateDescr(u"New.");
    EXPECT_EQ(Bytes(file.GetPath()), bytes);
  }

  const std::string readOnly = "$version 10.00\r\n// Old.\r\n$scope Application\r\n";
  file = Template(readOnly);
  // Here the text reads well and only the writing fails. That is reported to the caller, unlike a
  // text that does not read.
  chmod(file.GetPath().ToHost().c_str(), 0444);
  EXPECT_EQ(Thrown<VFileStream::VFileError>([&] { file.SetTemplateDescr(u"New."); }),
            VString(u"Can not create file '") + file.GetPath().GetPath() + u"'");
  EXPECT_EQ(Bytes(file.GetPath()), readOnly);
  // The failed attempt must not leave a half-written file beside the template.
  EXPECT_EQ(Entries(), 1);
}

}  // namespace
