/*
 * Tests path handling, file operations, folder scans and file streams. The first tests work on
 * path text and message templates; those on VFileOnDisk get a fresh folder below /tmp each, filled
 * mostly through the standard library so that the starting state does not rest on the code under
 * test. Errors are compared as whole texts: Message() runs a call and returns what it threw, and
 * Expected() fills paths into a template. The current folder belongs to the whole process and
 * several tests compare against it, so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/Foundation.h"

namespace {

namespace fs = std::filesystem;

// VString holds UTF-16 units while host paths arrive here as UTF-8 bytes, so root_ and the current
// folder pass through this.
VString U(const std::string& utf8) { return VString::FromUtf8(utf8); }

// The message of the VFileError that the call throws, or "" when it throws none.
template <typename Call>
VString Message(Call call) {
  // The handler takes VException, wider than VFileError, so refused stream requests give their
  // text too. Exceptions of other kinds pass through and fail the test.
  try {
    call();
  } catch (const VException& e) {
    return e;
  }
  return VString();
}

// Format puts a at %0 and b at %1. A template without a second place ignores b, so it can stay
// empty.
VString Expected(const VString& message, const VString& a, const VString& b = VString()) {
  return message.Format(a, b);
}

TEST(VFile, SplitsPathsIntoFolderNameAndExtension) {
  // The last slash of either kind ends the folder, and the last dot after it starts the extension.
  // So the dot in /a.b/c does not count, n.tar.gz splits into n.tar and gz, and .dir is an empty
  // name with the extension dir. The root slash is kept as a folder for /a.txt, but "/" alone has
  // none.
  struct Case {
    const char16_t* path;
    const char16_t* folder;
    const char16_t* name;
    const char16_t* extension;
    const char16_t* shortPath;
  } cases[] = {
      {u"/", u"", u"", u"", u"."},
      {u"/a.txt", u"/", u"a", u"txt", u"a.txt"},
      {u"/a/b.txt", u"/a", u"b", u"txt", u"b.txt"},
      {u"b.txt", u"", u"b", u"txt", u"b.txt"},
      {u"/a/readme", u"/a", u"readme", u"", u"readme."},
      {u"/a.b/c", u"/a.b", u"c", u"", u"c."},
      {u"dir\\sub\\n.tar.gz", u"dir\\sub", u"n.tar", u"gz", u"n.tar.gz"},
      {u"/p/.dir", u"/p", u"", u"dir", u".dir"},
  };
  for (const Case& c : cases) {
    VFile file(c.path);
    EXPECT_EQ(file.GetDirectory(), VString(c.folder)) << VString(c.path).ToUtf8();
    EXPECT_EQ(file.GetFileName(), VString(c.name)) << VString(c.path).ToUtf8();
    EXPECT_EQ(file.GetExtension(), VString(c.extension)) << VString(c.path).ToUtf8();
    // The short path keeps its dot even when the extension is empty: /a/readme gives "readme." and
    // "/" gives just ".".
    EXPECT_EQ(file.GetShortPath(), VString(c.shortPath)) << VString(c.path).ToUtf8();
  }
}

TEST(VFile, MergesAndReplacesParts) {
  // Joining adds a dot unless the extension brings one, and a slash unless the folder ends in one.
  // A backslash counts as such an end, so "dir\\" gives dir\n.e without a further slash.
  EXPECT_EQ(VFile(u"/", u"a", u".txt").GetPath(), VString(u"/a.txt"));
  EXPECT_EQ(VFile(u"name", u"").GetPath(), VString(u"name"));
  EXPECT_EQ(VFile(u"dir", u"n", u"e").GetPath(), VString(u"dir/n.e"));
  EXPECT_EQ(VFile(u"dir\\", u"n", u"e").GetPath(), VString(u"dir\\n.e"));

  VFile file(u"/p/u.txt");
  // The setters change the object itself, so these lines build on one another: u.txt, u.kvu,
  // w.kvu, then /q/r/w.kvu. An empty extension takes the dot away as well.
  EXPECT_EQ(file.SetExtension(u"kvu").GetPath(), VString(u"/p/u.kvu"));
  EXPECT_EQ(file.SetFileName(u"w").GetPath(), VString(u"/p/w.kvu"));
  EXPECT_EQ(file.SetDirectory(u"/q/r").GetPath(), VString(u"/q/r/w.kvu"));
  EXPECT_EQ(file.SetExtension(u"").GetPath(), VString(u"/q/r/w"));

  // ".bak" is added to the short path, whose dot stays without an extension; that is where the two
  // dots of "u..bak" come from.
  EXPECT_EQ(VFile(u"/p/u").GetBackupPath().GetPath(), VString(u"/p/u..bak"));
  EXPECT_EQ(VFile(u"/p/unit.kvu").GetBackupPath().GetPath(), VString(u"/p/unit.kvu.bak"));
}

TEST(VFile, ValidExtensions) {
  // An extension has 1 to 10 characters: the ten digits pass and eleven characters do not.
  // Letters, digits, "+", "_" and "-" are accepted here; a dot, a space and a letter outside ASCII
  // are refused.
  for (const char16_t* good : {u"a+b", u"KVU_2", u"x-y", u"0123456789"}) EXPECT_TRUE(VFile::IsValidExtension(good));
  for (const char16_t* bad : {u"", u"01234567890", u"tar.gz", u"a b", u"\u00e4"})
    EXPECT_FALSE(VFile::IsValidExtension(bad));
}

// A name too long for a file keeps its start and ends in a digest of the
// whole name: names that share their start stay apart, the same name gives
// the same file, and the room is counted in UTF-8 bytes.
TEST(VFile, NamesMadeFromOthersFitAFileName) {
  auto text = [](size_t count, char16_t unit) {
    const std::u16string units(count, unit);
    return VString(units.data(), units.data() + units.size());
  };
  // longA and longB share their first 299 characters and differ in the last, so cutting alone
  // would give both the same name.
  const VString fits = text(250, u'a'), longA = text(300, u'a'), longB = text(299, u'a') + u"b";
  EXPECT_EQ(VFile::FitName(fits, 250), fits);
  const VString a = VFile::FitName(longA, 250), b = VFile::FitName(longB, 250);
  EXPECT_EQ(a.ToUtf8().size(), 250u);
  // With 241 of the 250 bytes kept from the start, at most 9 remain for the part that tells the
  // names apart.
  EXPECT_EQ(a.Left(241), longA.Left(241));
  EXPECT_NE(a, b);
  EXPECT_EQ(VFile::FitName(longA, 250), a);
  // The 200 two-byte letters alone make 400 bytes, so the cut falls among them. As a character is
  // not split, the result may end a little short of 250, hence the lower bound.
  const VString wide = VFile::FitName(text(200, u'\u00E9') + text(100, u'\u20AC'), 250);
  EXPECT_LE(wide.ToUtf8().size(), 250u);
  EXPECT_GT(wide.ToUtf8().size(), 245u);
  // A pair of surrogates is kept whole or left out.
  VString faces(u"x");
  // One byte for x and four for each face make 401 bytes, so a room of 103 forces a cut somewhere
  // among the surrogate pairs.
  for (int i = 0; i < 100; ++i) faces += u"\U0001F600";
  const VString pairs = VFile::FitName(faces, 103);
  // A lone surrogate has no valid UTF-8 form, so a name cut through a pair would not survive the
  // way there and back.
  EXPECT_EQ(VString::FromUtf8(pairs.ToUtf8()), pairs);
}

TEST(VFile, FullPathsAreFormedLexically) {
  // The text alone is worked on, so these folders need not exist. Dots are resolved, backslashes
  // turn into slashes, runs of slashes shrink to one and a slash at the end goes, except for the
  // root. "/.." has nothing above it and stays "/".
  struct Case {
    const char16_t* path;
    const char16_t* full;
  } cases[] = {
      {u"/a/", u"/a"},       {u"/", u"/"},         {u"/a/./b/../c", u"/a/c"},
      {u"\\a\\b", u"/a/b"},  {u"/..", u"/"},       {u"//a//b//", u"/a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(VFile(c.path).GetFullPath().GetPath(), VString(c.full)) << VString(c.path).ToUtf8();

  VString current = U(fs::current_path().string());
  EXPECT_EQ(VFile(u"x/y").GetFullPath().GetPath(), current + u"/x/y");
  // An empty path is not completed to the current folder but refused.
  EXPECT_EQ(Message([] { VFile().GetFullPath(); }), VString(u"Invalid file name ''"));
  EXPECT_TRUE(VFile(u"/a").IsFullPath());
  EXPECT_TRUE(VFile(u"\\a").IsFullPath());
  EXPECT_FALSE(VFile(u"a/b").IsFullPath());
  EXPECT_FALSE(VFile().IsFullPath());
}

TEST(VFile, AbsoluteAndRelativePathsNeverTouchTheCurrentFolder) {
  // Kept for the last check of the test: resolving against a base must work without changing into
  // it, even for a base that does not exist.
  fs::path before = fs::current_path();
  struct Case {
    const char16_t* path;
    const char16_t* base;
    const char16_t* result;
  };
  // A path that is already full ignores the base but is still tidied, as /abs/ shows. An empty
  // path gives the base itself.
  const Case absolutes[] = {
      {u"b/c.txt", u"/a", u"/a/b/c.txt"},
      {u"../x", u"/a/b", u"/a/x"},
      {u"/abs/", u"/a", u"/abs"},
      {u"", u"/a", u"/a"},
      {u"x", u"/no such folder/q", u"/no such folder/q/x"},
      {u"b\\c", u"/a\\", u"/a/b/c"},
  };
  for (const Case& c : absolutes)
    EXPECT_EQ(VFile(c.path).AbsoluteTo(VFile(c.base)).GetPath(), VString(c.result)) << VString(c.path).ToUtf8();

  // The base is taken off at a slash and with exact case, so /ab/c.txt is not below /a, nor is
  // /A/b. Paths outside the base come back whole, the base itself gives an empty path, and an
  // empty base takes nothing off.
  const Case relatives[] = {
      {u"/a/b/c.txt", u"/a", u"b/c.txt"},
      {u"/a/b/c.txt", u"/a/", u"b/c.txt"},
      {u"/ab/c.txt", u"/a", u"/ab/c.txt"},
      {u"/a", u"/a", u""},
      {u"/A/b", u"/a", u"/A/b"},
      {u"/a/b", u"/", u"a/b"},
      {u"/a/b", u"", u"/a/b"},
      {u"b\\c.txt", u"/a", u"b/c.txt"},
  };
  for (const Case& c : relatives)
    EXPECT_EQ(VFile(c.path).RelativeTo(VFile(c.base)).GetPath(), VString(c.result)) << VString(c.path).ToUtf8() << " " << VString(c.base).ToUtf8();
  EXPECT_FALSE(VFile(u"/ab/c").IsRelativeTo(VFile(u"/a")));
  // Dots are resolved before the comparison: /a/b/../c is /a/c and lies below /a, while /a/../c is
  // /c and does not.
  EXPECT_TRUE(VFile(u"/a/b/../c").IsRelativeTo(VFile(u"/a")));
  EXPECT_FALSE(VFile(u"/a/../c").IsRelativeTo(VFile(u"/a")));
  EXPECT_EQ(fs::current_path(), before);
}

TEST(VFile, MessagesNameThePathsInTheirPlaces) {
  using E = VFile::VFileError;
  // The wording is spelled out here because the disk tests fill the same templates on both sides
  // of their comparisons and would not notice a changed text.
  struct Case {
    const VString& message;
    const char16_t* text;
  } cases[] = {
      {E::Msg1, u"Invalid file name 'a'"},
      {E::Msg2, u"The file 'a' does not exist"},
      {E::Msg3, u"Can not delete the file 'a'. The file is write protected"},
      {E::Msg4, u"Can not delete the file 'a'. Access denied. Possibly, the file is currently opened in another "
                u"application"},
      {E::Msg5, u"Can not rename 'a'. 'a' does not exist"},
      {E::Msg5A, u"Can not rename the directory 'a'. The directory is write protected"},
      {E::Msg5B, u"Can not rename the file 'a'. The file is write protected"},
      {E::Msg6A, u"Can not rename the directory 'a'. The destination name 'b' already exists"},
      {E::Msg6B, u"Can not rename the file 'a'. The destination name 'b' already exists"},
      {E::Msg7A, u"Can not rename the directory 'a' in 'b'. Access denied. Possibly, the directory is currently in "
                 u"use by another application"},
      {E::Msg7B, u"Can not rename the file 'a' in 'b'. Access denied. Possibly, the file is currently opened by "
                 u"another application"},
      {E::Msg8A, u"Can not create the directory 'a'. 'a' already exists and it is a file"},
      {E::Msg8B, u"Can not create the directory 'a'. Access denied"},
      {E::Msg9, u"The directory 'a' does not exist"},
      {E::Msg10, u"Can not delete the file or directory 'a'. It does not exist"},
      {E::Msg11, u"Can not delete the directory 'a'. The directory is not empty or it is write protected"},
      {E::Msg12, u"Can not delete the directory 'a'. Access denied. Possibly, the directory is currently in use by "
                 u"another application"},
      {E::Msg18, u"Can not delete directory 'a'. The directory does not exist"},
      {E::Msg19, u"Can not delete directory 'a'. The directory is write protected"},
      {E::Msg20, u"Can not delete directory 'a'. The directory contains at least one subdirectory"},
      {E::Msg21, u"Can not change to the directory 'a'. The directory does not exist"},
      {E::Msg22, u"Can not change to the directory 'a'. Access denied"},
      {E::Msg31, u"Can not copy files. 'a' does not exist"},
      {E::Msg32, u"Can not copy files. 'a' is a directory"},
      {E::Msg33, u"Can not copy files. The destination 'a' already exists"},
      {E::Msg41, u"Can not compare files. 'a' does not exist"},
      {E::Msg42, u"Can not compare files. 'a' is a directory"},
      {E::Msg51, u"Can not open file. 'a' does not exist"},
      {E::Msg52, u"Can not open file. 'a' is a directory"},
      {E::Msg53, u"Failed to calculate MD5 hash for the file 'a'"},
      {VFileStream::VFileError::Msg, u"File access error"},
      {VFileStream::VFileError::Msg1, u"Can not open file 'a'"},
      {VFileStream::VFileError::Msg2, u"Can not create file 'a'"},
      {VFileStream::VFileError::Msg3, u"Can not open nor create file 'a'"},
      {VFileStream::VFileError::Msg4, u"Read error from file 'a'"},
      {VFileStream::VFileError::Msg5, u"Write error to file 'a'"},
  };
  // Both arguments go to each template, so a text with exchanged places, or with b where a
  // belongs, would not match.
  for (const Case& c : cases) EXPECT_EQ(c.message.Format(u"a", u"b"), VString(c.text));
  EXPECT_TRUE(VFile(u"/a") == VString(u"/a"));
  EXPECT_TRUE(VString(u"/a") == VFile(u"/a"));
}

class VFileOnDisk : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // Tests leave read-only files behind, and owner rights are restored before the tree is
    // removed. Links are skipped because fs::permissions follows them, which would fail on the
    // link that names itself.
    for (auto& entry : fs::recursive_directory_iterator(root_))
      if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  // The path of a name below the test folder.
  VFile Path(const std::string& name) const { return VFile(U(root_ + "/" + name)); }
  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // when Write returns. An existing file is replaced.
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // symlink_status looks at the link and not at its target, so a link that leads nowhere still
  // counts as present.
  bool Has(const std::string& name) const { return fs::exists(fs::symlink_status(root_ + "/" + name)); }

  std::string root_;
};

TEST_F(VFileOnDisk, CreatesFoldersAndFiles) {
  VFile deep = Path("a/b/c");
  deep.CreateDirectory();
  EXPECT_TRUE(deep.IsDirectory());
  // The first call made the missing parents too; repeating it on an existing folder is no error.
  deep.CreateDirectory();

  Write("file", "keep");
  VFile file = Path("file");
  EXPECT_EQ(Message([&] { file.CreateDirectory(); }),
            Expected(VFile::VFileError::Msg8A, file, file));
  // Below a file, and deeper: the file is what stands in the way.
  for (const char* below : {"file/sub", "file/sub/deeper"}) {
    EXPECT_EQ(Message([&] { Path(below).CreateDirectory(); }), Expected(VFile::VFileError::Msg8A, file, file))
        << below;
  }
  // Checks the wording once by hand, since the comparisons above take it from the template.
  EXPECT_EQ(Expected(VFile::VFileError::Msg8A, u"x", u"x"),
            VString(u"Can not create the directory 'x'. 'x' already exists and it is a file"));
  // An existing file is left as it is, not emptied.
  file.CreateNewFile();
  EXPECT_EQ(Read("file"), "keep");
  Path("a/new.txt").CreateNewFile();
  EXPECT_TRUE(Has("a/new.txt"));
  EXPECT_EQ(Path("a/new.txt").GetSize(), 0);
  EXPECT_FALSE(Path("a/new.txt").IsDirectory());
  VFile missing = Path("missing");
  EXPECT_FALSE(missing.Exists());
  // Exists answers for a missing path, but IsDirectory has no answer to give and throws.
  EXPECT_EQ(Message([&] { missing.IsDirectory(); }), Expected(VFile::VFileError::Msg2, missing));
}

TEST_F(VFileOnDisk, SizesAreSixtyFourBit) {
  Write("big", "");
  fs::resize_file(root_ + "/big", int64_t{5} << 30);  // sparse
  // 5 GiB is 5368709120 and does not fit in 32 bits; cut to that width it would read as 1 GiB.
  EXPECT_EQ(Path("big").GetSize(), int64_t{5} << 30);
  EXPECT_EQ(Message([&] { Path("nothing").GetSize(); }), Expected(VFile::VFileError::Msg2, Path("nothing")));
}

TEST_F(VFileOnDisk, ReadOnlyFollowsThePermissionBitsAlsoForRoot) {
  Write("f", "x");
  VFile file = Path("f");
  EXPECT_FALSE(file.IsReadOnly());
  file.SetReadOnly(1);
  EXPECT_TRUE(file.IsReadOnly());
  // On POSIX systems, deleting or renaming a file needs rights on its folder, not on the file, so
  // the host would allow both. The refusals have to come from VFile looking at the permission
  // bits, which also makes them hold for root.
  EXPECT_EQ(Message([&] { file.Delete(); }), Expected(VFile::VFileError::Msg3, file));
  EXPECT_EQ(Message([&] { file.Move(Path("g")); }), Expected(VFile::VFileError::Msg5B, file));
  file.SetReadOnly(0);
  EXPECT_FALSE(file.IsReadOnly());
  EXPECT_EQ(Message([&] { Path("none").IsReadOnly(); }), Expected(VFile::VFileError::Msg2, Path("none")));
  // The two calls report a missing file differently: asking gives Msg2, setting gives Msg1.
  EXPECT_EQ(Message([&] { Path("none").SetReadOnly(1); }), Expected(VFile::VFileError::Msg1, Path("none")));
}

TEST_F(VFileOnDisk, LastChangeDateIsTheLocalModificationTime) {
  Write("f", "x");
  struct tm local = {};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and GetMonth must say 3.
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 7;
  local.tm_sec = 9;
  // -1 leaves it to mktime to find out whether summer time applies, so 14:07:09 is the local clock
  // time in whatever zone the test runs.
  local.tm_isdst = -1;
  // The first entry is the access time, the second the modification time.
  struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/f").c_str(), times, 0), 0);
  VDate date = Path("f").GetLastChangeDate();
  EXPECT_EQ(date.GetYear(), 2024);
  EXPECT_EQ(date.GetMonth(), 3);
  EXPECT_EQ(date.GetDay(), 5);
  EXPECT_EQ(date.GetHour(), 14);
  EXPECT_EQ(date.GetMinute(), 7);
  EXPECT_EQ(date.GetSecond(), 9);
  EXPECT_EQ(Message([&] { Path("none").GetLastChangeDate(); }), Expected(VFile::VFileError::Msg2, Path("none")));
}

TEST_F(VFileOnDisk, CopyRefusesBeforeTouchingTheDisk) {
  Write("src", "source bytes");
  Write("dst", "old");
  Path("dir").CreateDirectory();
  Path("src").Copy(Path("copy"));
  EXPECT_EQ(Read("copy"), "source bytes");
  EXPECT_EQ(Message([&] { Path("src").Copy(Path("dst")); }), Expected(VFile::VFileError::Msg33, Path("dst")));
  EXPECT_EQ(Read("dst"), "old");
  EXPECT_EQ(Message([&] { Path("none").Copy(Path("x")); }), Expected(VFile::VFileError::Msg31, Path("none")));
  EXPECT_EQ(Message([&] { Path("dir").Copy(Path("x")); }), Expected(VFile::VFileError::Msg32, Path("dir")));
  // Both refused copies were aimed at x, so its absence shows that the source is checked before
  // the target is made.
  EXPECT_FALSE(Has("x"));
}

TEST_F(VFileOnDisk, MoveRefusesAnExistingDestinationAndKeepsItsBytes) {
  Write("a", "aaa");
  Write("b", "bbb");
  // A POSIX rename would silently replace the file b, and further down the empty folder d2, so
  // Move has to look for the destination itself.
  EXPECT_EQ(Message([&] { Path("a").Move(Path("b")); }), Expected(VFile::VFileError::Msg6B, Path("a"), Path("b")));
  EXPECT_EQ(Expected(VFile::VFileError::Msg6B, u"a", u"b"),
            VString(u"Can not rename the file 'a'. The destination name 'b' already exists"));
  EXPECT_EQ(Read("a"), "aaa");
  EXPECT_EQ(Read("b"), "bbb");

  Path("a").Move(Path("c"));
  EXPECT_FALSE(Has("a"));
  EXPECT_EQ(Read("c"), "aaa");
  EXPECT_EQ(Message([&] { Path("a").Move(Path("d")); }), Expected(VFile::VFileError::Msg5, Path("a"), Path("a")));

  Path("d1").CreateDirectory();
  Path("d2").CreateDirectory();
  EXPECT_EQ(Message([&] { Path("d1").Move(Path("d2")); }), Expected(VFile::VFileError::Msg6A, Path("d1"), Path("d2")));
  Path("d1").Move(Path("d3"));
  EXPECT_TRUE(Path("d3").IsDirectory());
  // A failure that is no refusal names the host's cause, not "Access denied".
  EXPECT_EQ(Message([&] { Path("c").Move(Path("no/such/folder")); }),
            VString(u"Can not rename the file '%0' in '%1': ").Format(Path("c"), Path("no/such/folder")) +
                VFile::GetHostText(ENOENT));
}

TEST_F(VFileOnDisk, DeleteRemovesFilesAndOnlyEmptyFolders) {
  Path("full").CreateDirectory();
  Write("full/.dir", "index");
  EXPECT_EQ(Message([&] { Path("full").Delete(); }), Expected(VFile::VFileError::Msg11, Path("full")));
  EXPECT_EQ(Read("full/.dir"), "index");
  // Delete takes a folder once it is empty, and a dot file counts as content, so the index has to
  // go first.
  Path("full/.dir").Delete();
  Path("full").Delete();
  EXPECT_FALSE(Has("full"));
  EXPECT_EQ(Message([&] { Path("full").Delete(); }), Expected(VFile::VFileError::Msg10, Path("full")));
}

TEST_F(VFileOnDisk, DeleteDirectoryChecksForSubfoldersFirst) {
  // a.txt and c.txt lie on either side of b in name order. Deleting while scanning by name, from
  // either end, would lose one of them before the sub-folder is met.
  Path("t/b").CreateDirectory();
  Write("t/a.txt", "a");
  Write("t/c.txt", "c");
  Write("t/b/x", "x");
  EXPECT_EQ(Message([&] { Path("t").DeleteDirectory(0); }), Expected(VFile::VFileError::Msg20, Path("t")));
  EXPECT_TRUE(Has("t/a.txt"));
  EXPECT_TRUE(Has("t/c.txt"));

  // A link inside the tree goes, what it points to stays.
  Path("outside").CreateDirectory();
  Write("outside/keep", "k");
  fs::create_directory_symlink(root_ + "/outside", root_ + "/t/b/link");
  // With 1 the call goes down into sub-folders, which 0 refused above.
  Path("t").DeleteDirectory(1);
  EXPECT_FALSE(Has("t"));
  EXPECT_EQ(Read("outside/keep"), "k");

  Path("flat").CreateDirectory();
  Write("flat/f", "f");
  Path("flat").DeleteDirectory(0);
  EXPECT_FALSE(Has("flat"));
  EXPECT_EQ(Message([&] { Path("flat").DeleteDirectory(1); }), Expected(VFile::VFileError::Msg18, Path("flat")));
}

TEST_F(VFileOnDisk, CompareAndHash) {
  Write("abc", "abc");
  Write("abd", "abd");
  Write("copy", "abc");
  Write("empty", "");
  // Compare gives 1 for equal bytes and 0 for different ones. abc and abd have the same length, so
  // looking at the sizes would not be enough.
  EXPECT_EQ(Path("abc").Compare(Path("abc")), 1);
  EXPECT_EQ(Path("abc").Compare(Path("copy")), 1);
  EXPECT_EQ(Path("abc").Compare(Path("abd")), 0);
  EXPECT_EQ(Path("abc").Compare(Path("empty")), 0);
  // The error names whichever of the two paths is at fault, here the argument and below it the
  // object itself.
  EXPECT_EQ(Message([&] { Path("abc").Compare(Path("none")); }), Expected(VFile::VFileError::Msg41, Path("none")));
  EXPECT_EQ(Message([&] { VFile(U(root_)).Compare(Path("abc")); }), Expected(VFile::VFileError::Msg42, U(root_)));

  // The digest comes as upper-case hex digits, and an empty file has one too.
  EXPECT_EQ(Path("abc").CalcMD5Hash(), VString(u"900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_EQ(Path("empty").CalcMD5Hash(), VString(u"D41D8CD98F00B204E9800998ECF8427E"));
  EXPECT_EQ(Message([&] { Path("none").CalcMD5Hash(); }), Expected(VFile::VFileError::Msg51, Path("none")));
  EXPECT_EQ(Message([&] { VFile(U(root_)).CalcMD5Hash(); }), Expected(VFile::VFileError::Msg52, U(root_)));
}

TEST_F(VFileOnDisk, UniqueAndTemporaryNames) {
  VFile a = Path("a.txt");
  // With 1 the names are counted: a free name comes back unchanged, then a1 and a2 are tried in
  // turn. No file is made, so the test has to write each one to block it.
  EXPECT_EQ(a.GetUniquePath(1), a);
  Write("a.txt", "");
  EXPECT_EQ(a.GetUniquePath(1), Path("a1.txt"));
  Write("a1.txt", "");
  EXPECT_EQ(a.GetUniquePath(1), Path("a2.txt"));
  // With 0, four upper-case hex digits are added to the name even if it was free, which makes 1 +
  // 4 = 5 characters.
  VFile random = a.GetUniquePath(0);
  EXPECT_EQ(random.GetDirectory(), VString(U(root_)));
  EXPECT_EQ(random.GetExtension(), VString(u"txt"));
  EXPECT_EQ(random.GetFileName().Length(), 5);
  EXPECT_TRUE(random.GetFileName().StartsWith(u"a"));
  VString digits = random.GetFileName().Middle(1, 4);
  for (char16_t digit : digits.View())
    EXPECT_TRUE((digit >= u'0' && digit <= u'9') || (digit >= u'A' && digit <= u'F'));

  // Just a name is made up, "kv0" and four more characters in the current folder; the last check
  // shows that no file was created.
  VTempFile temp;
  EXPECT_EQ(temp.GetDirectory(), U(fs::current_path().string()));
  EXPECT_TRUE(temp.GetFileName().StartsWith(u"kv0"));
  EXPECT_EQ(temp.GetFileName().Length(), 7);
  EXPECT_EQ(temp.GetExtension(), VString(u"tmp"));
  EXPECT_EQ(VTempFile(u"kvu").GetExtension(), VString(u"kvu"));
  EXPECT_FALSE(temp.Exists());
}

TEST_F(VFileOnDisk, ScansIncludeDotFilesAndCountTheDotEntries) {
  Path("d/sub").CreateDirectory();
  Write("d/b.TTF", "");
  Write("d/a.TTF", "");
  Write("d/c.ttf", "");
  Write("d/.dir", "");
  Write("d/plain", "");
  VFile folder = Path("d");

  VFiles all;
  // The return value counts matches including "." and "..", but these two are not put in the list:
  // 8 matches, 6 entries.
  EXPECT_EQ(all.AddDirectory(folder, u"*"), 8);
  ASSERT_EQ(all.GetCount(), 6);
  // The list is sorted by code units, where "." comes before the letters, whatever order the host
  // delivers.
  EXPECT_EQ(all.At(0), Path("d/.dir"));
  EXPECT_EQ(all.At(5), Path("d/sub"));

  VFiles fonts;
  // The folder in the pattern is ignored and its last part is matched with exact case, so c.ttf is
  // left out.
  EXPECT_EQ(fonts.AddDirectory(folder, u"/elsewhere/*.TTF"), 2);
  EXPECT_EQ(fonts.At(0), Path("d/a.TTF"));
  EXPECT_EQ(fonts.At(1), Path("d/b.TTF"));
  // A scan adds to what the list already holds and returns the count of this scan alone: 1 now, 3
  // in the list.
  EXPECT_EQ(fonts.AddDirectory(folder, u"?.ttf"), 1);
  EXPECT_EQ(VFiles(fonts).GetCount(), 3);
  // A path that is already in the list is an error rather than being passed over.
  EXPECT_THROW(fonts.AddDirectory(folder, u"*.TTF"), VStringList::VDuplicateError);

  VFiles starDotStar;
  // "*.*" also takes names without a dot, such as plain and sub, and so gives the same count as
  // "*".
  EXPECT_EQ(starDotStar.AddDirectory(folder, u"*.*"), 8);

  VFiles folders;
  // The one sub-folder and the two dot entries make 3, and again the dot entries are not listed.
  EXPECT_EQ(folders.AddSubDirectories(folder, u"*"), 3);
  ASSERT_EQ(folders.GetCount(), 1);
  EXPECT_EQ(folders.At(0), Path("d/sub"));

  VFiles none;
  EXPECT_EQ(none.AddDirectory(folder, u"*.kvu"), 0);
  EXPECT_EQ(Message([&] { none.AddDirectory(Path("nowhere"), u"*"); }),
            Expected(VFile::VFileError::Msg2, Path("nowhere")));
  EXPECT_EQ(Message([&] { none.AddDirectory(Path("d/plain"), u"*"); }),
            Expected(VFile::VFileError::Msg9, Path("d/plain")));
}

TEST_F(VFileOnDisk, ChangeDirectory) {
  fs::path before = fs::current_path();
  EXPECT_EQ(Message([&] { Path("none").ChangeDirectory(); }), Expected(VFile::VFileError::Msg21, Path("none")));
  VFile(U(root_)).ChangeDirectory();
  EXPECT_EQ(fs::current_path(), fs::path(root_));
  // The folder must be left before TearDown removes it, and later tests compare with the old one.
  // The checks above are EXPECTs, so a failed one still gets here.
  fs::current_path(before);
}

TEST_F(VFileOnDisk, FileStreamsReadWriteAndAppend) {
  VFile file = Path("s.bin");
  {
    // The block ends the stream's life before the file is opened again.
    VFileStream out(file, VStream::amWrite);
    out.WriteString(u"ab");
    out.WriteInt32(7);
    // Two characters of 2 bytes and an integer of 4 make 8: the string is written without a length
    // or an end mark, so ReadString further down has to be told the 2.
    EXPECT_EQ(out.GetSize(), 8);
    EXPECT_EQ(out.GetName(), file);
    EXPECT_THROW(out.ReadChar(), VStream::VInvalidRequest);
    out.Close();
    EXPECT_THROW(out.WriteInt8(1), VStream::VInvalidRequest);
  }
  {
    VFileStream append(file, VStream::amAppend);
    // Appending starts at the end of what is there, not at 0.
    EXPECT_EQ(append.GetPosition(), 8);
    append.WriteUInt8(9);
    EXPECT_EQ(Message([&] { append.ReadChar(); }), VString(u"Invalid stream request"));
  }
  VFileStream in(file, VStream::amRead);
  EXPECT_EQ(in.GetSize(), 9);
  EXPECT_EQ(in.ReadString(2), VString(u"ab"));
  EXPECT_EQ(in.ReadInt32(), 7);
  // The position just behind the last byte is valid; one further is not.
  in.SetPosition(9);
  EXPECT_THROW(in.SetPosition(10), VStream::VInvalidPosition);
  EXPECT_THROW(in.InsertSpace(1), VStream::VInvalidRequest);
  in.SetPosition(8);
  char byte = 0;
  EXPECT_EQ(in.ReadData(&byte, 4), 1);
  EXPECT_EQ(byte, 9);
  // At the end of the file ReadData returns 0 and does not throw.
  EXPECT_EQ(in.ReadData(&byte, 4), 0);
}

// An open that fails says what the host said of it.
TEST_F(VFileOnDisk, FileStreamErrorsNameTheFileAndTheCause) {
  // The link names itself, so following it ends in the host's "too many levels" error.
  ASSERT_EQ(symlink("loop", (root_ + "/loop").c_str()), 0);
  const VFile missing = Path("no/such.txt"), loop = Path("loop"), folder(U(root_));
  const VFile tooLong = Path(std::string(300, 'n') + ".txt");
  // The mode picks the words before the colon and the host's error those after it, so one missing
  // path gives three different texts. The name with 300 letters is above the 255 bytes that common
  // Linux file systems allow. Linux lets a folder be opened for reading, so that refusal needs a
  // check beyond the open.
  const struct {
    VFile file;
    int mode;
    const char16_t* message;
  } cases[] = {
      {missing, VStream::amRead, u"Can not open file '%0': No such file or directory"},
      {missing, VStream::amWrite, u"Can not create file '%0': No such file or directory"},
      {missing, VStream::amAppend, u"Can not open nor create file '%0': No such file or directory"},
      {loop, VStream::amRead, u"Can not open file '%0': Too many levels of symbolic links"},
      {loop, VStream::amWrite, u"Can not create file '%0': Too many levels of symbolic links"},
      {tooLong, VStream::amWrite, u"Can not create file '%0': File name too long"},
      {folder, VStream::amRead, u"Can not open file '%0': Is a directory"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Message([&] { VFileStream(c.file, c.mode); }), VString(c.message).Format(c.file)) << c.file.ToHost();
  // 3 is none of the modes and is refused before the file could be created.
  EXPECT_EQ(Message([&] { VFileStream(Path("x"), 3); }), VString(u"File access error"));
  EXPECT_FALSE(Has("x"));
}

// Outside input that may never end, would hold up the open, is too big for
// its kind or is a text in UTF-16 is refused before a byte is read.
TEST_F(VFileOnDisk, ReadsRefuseDevicesPipesHugeFilesAndUtf16) {
  // Opening a pipe for reading waits until somebody writes to it, so a reader that just opened it
  // would hang the whole test run.
  ASSERT_EQ(mkfifo((root_ + "/pipe").c_str(), 0600), 0);
  Write("big", "");
  // One byte above the limit, made by truncate, so no data has to be written.
  ASSERT_EQ(truncate((root_ + "/big").c_str(), VFileStream::TextLimit + 1), 0);
  const VFile pipe = Path("pipe"), zero(u"/dev/zero"), big = Path("big");
  auto noRegularFile = [](const VFile& file) { return VFileStream::VFileError::MsgNoRegularFile.Format(file); };
  VMemoryStream text;
  // The calls differ in kind, so each is stored as a function and run later in the loop. The
  // lambdas hold references to the locals above, which outlive it. The last row passes its own
  // limit, 1 << 20 bytes, and the message turns that into 1 MB.
  const struct {
    const char* what;
    std::function<void()> read;
    VString message;
  } cases[] = {
      {"pipe stream", [&] { VFileStream(pipe, VStream::amRead); }, noRegularFile(pipe)},
      {"device stream", [&] { VFileStream(zero, VStream::amRead); }, noRegularFile(zero)},
      {"pipe text", [&] { VFileStream::ReadText(pipe, text); }, noRegularFile(pipe)},
      {"device text", [&] { VFileStream::ReadText(zero, text); }, noRegularFile(zero)},
      {"pipe check", [&] { VFileStream::CheckInput(pipe); }, noRegularFile(pipe)},
      {"huge text", [&] { VFileStream::ReadText(big, text); },
       VString(u"Can not read file '") + big + u"'. It is larger than 256 MB"},
      {"big for its kind", [&] { VFileStream(big, VStream::amRead, 1 << 20); },
       VString(u"Can not read file '") + big + u"'. It is larger than 1 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(Message(c.read), c.message) << c.what;
  // A stream without a limit takes a big file; a write is no read.
  EXPECT_EQ(VFileStream(big, VStream::amRead).GetSize(), VFileStream::TextLimit + 1);
  EXPECT_EQ(Message([&] { VFileStream(VFile(u"/dev/null"), VStream::amWrite).WriteString(u"x"); }), VString());

  // UTF-16 with or without its byte-order mark, either byte order.
  // Without the mark also when the first character is no ASCII one: the
  // zero bytes of most characters tell.
  const std::string utf16[] = {std::string("\xFF\xFE$\0v\0", 6), std::string("\xFE\xFF\0$\0v", 6),
                               std::string("$\0v\0", 4), std::string("\0$\0v", 4), std::string("a\0", 2),
                               std::string("\xE9\0t\0\xE9\0", 6), std::string("\0\xE9\0t\0\xE9", 6),
                               std::string("\xE9\0\x20\x20$\0v\0e\0r\0s\0i\0o\0n\0", 20)};
  for (const std::string& bytes : utf16) {
    Write("wide.kvp", bytes);
    EXPECT_EQ(Message([&] { VFileStream::ReadText(Path("wide.kvp"), text); }),
              VString(u"Can not read file '") + Path("wide.kvp") +
                  u"'. Its encoding UTF-16 is not supported; save it as UTF-8")
        << testing::PrintToString(bytes);
  }
  // Latin-1 and UTF-8 texts are no UTF-16.
  for (const std::string& bytes : {std::string("\xC4\0", 2), std::string("\xEF\xBB\xBF$v"), std::string("$v")}) {
    // A lone C4 followed by a zero byte passes, although "a" with a zero byte was refused above:
    // with so little text, the zero counts when an ASCII character stands beside it.
    Write("narrow.kvp", bytes);
    VMemoryStream decoded;
    EXPECT_EQ(Message([&] { VFileStream::ReadText(Path("narrow.kvp"), decoded); }), VString());
  }
}

TEST_F(VFileOnDisk, AFullDiskFailsTheWriteItself) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  VFileStream out(VFile(u"/dev/full"), VStream::amWrite);
  // The error has to come from the call that writes, not later from a buffer emptied on closing,
  // where it would be easy to miss.
  EXPECT_EQ(Message([&] { out.WriteString(u"data"); }), VString(u"Write error to file '/dev/full'"));
  VMemoryStream text;
  text.WriteString(u"some text\n");
  // The conversion reads from the current position, which is at the end after writing; without
  // this there would be nothing to convert and no error.
  text.SetPosition(0);
  EXPECT_THROW(VStream::Unicode2UTF8(out, text), VFileStream::VFileError);
}

TEST_F(VFileOnDisk, TextFilesRoundTripInBothEncodings) {
  const VString text(u"line \u00e4\u20ac\U0001F600\nnext\n");
  VMemoryStream units;
  units.WriteString(text);
  for (bool utf8 : {true, false}) {
    VFile file = Path(utf8 ? "u.txt" : "a.txt");
    {
      VFileStream out(file, VStream::amWrite);
      // The first round leaves units at its end, so the second would write an empty file without
      // this.
      units.SetPosition(0);
      if (utf8) {
        out.WriteBOM();
        VStream::Unicode2UTF8(out, units);
      } else {
        VStream::Unicode2Ansi(out, units);
      }
      out.Close();
    }
    // Latin-1 holds U+00E4 as E4 but has no place for the other two characters, so they are
    // written as escapes, the face as its two surrogates \Ud83d and \Ude00. Both forms turn \n
    // into \r\n, and reading has to undo all of this.
    EXPECT_EQ(Read(utf8 ? "u.txt" : "a.txt"),
              utf8 ? "\xEF\xBB\xBFline \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\r\nnext\r\n"
                   : "line \xE4\\U20ac\\Ud83d\\Ude00\r\nnext\r\n");
    VFileStream in(file, VStream::amRead);
    VMemoryStream decoded;
    // ReadBOM tells the encodings apart. When it finds no mark, the text must still be read from
    // its first byte, as the comparison below requires.
    if (in.ReadBOM())
      VStream::UTF82Unicode(decoded, in);
    else
      VStream::Ansi2Unicode(decoded, in);
    decoded.SetPosition(0);
    EXPECT_EQ(decoded.ReadString(), text);
  }
}

TEST_F(VFileOnDisk, MatchCaseFindsNamesWrittenInAnotherCase) {
  fs::create_directories(root_ + "/Wevra/Core");
  fs::create_directories(root_ + "/b");
  Write("Wevra/Core/Core.kvu", "");
  Write("b/x", "");
  // b/x and b/X are two files, so this test needs a file system that distinguishes case.
  Write("b/X", "");
  Write("b/One", "");
  Write("b/ONE", "");
  // The path is matched part by part: B is corrected to b by a scan, then X is found as written.
  // Of One and ONE the second wins, because "N" comes before "n" in code units. A corrected path
  // comes back with slashes, while one that exists keeps its backslashes.
  struct Case {
    const char* asked;
    const char* found;
  } cases[] = {
      {"wevra\\core\\CORE.kvu", "Wevra/Core/Core.kvu"},
      {"Wevra\\Core\\Core.kvu", "Wevra\\Core\\Core.kvu"},  // exists: kept as written
      {"b/x", "b/x"},
      {"B/X", "b/X"},          // an exact name wins over a caseless one
      {"b/one", "b/ONE"},      // of two caseless matches, the first in code-unit order
      {"WEVRA/gone/core.kvu", "Wevra/gone/core.kvu"},  // after a miss nothing is scanned
      {"b/x/../One", "b/x/../One"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Path(c.asked).MatchCase(), Path(c.found)) << c.asked;
  // An empty path has no parts to look up and comes back as it is.
  EXPECT_EQ(VFile(u"").MatchCase(), VFile(u""));
}

}  // namespace
