/*
 * Exercises folder watching and temporary font installation against a real file system. The
 * watching tests change files below a fresh folder and turn one poll at a time into text; a poll
 * uses up what it reports, so the order of changes and polls is part of what is checked. The font
 * tests collect files by folder, install them, and compare the log and fontconfig's application
 * set with the expected result. That set belongs to the whole process, so lists installed side by
 * side affect the same fonts.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/Foundation.h"
#include "TempFolder.h"

namespace {

// The folders a poll reported, joined with blanks; "-" for none.
std::string Changed(VObservedDirs& dirs) {
  std::unique_ptr<VFiles> changed = dirs.GetChangedDirs();
  // A null list means that nothing changed; "-" keeps that apart from a report with empty text.
  return changed ? changed->SpaceList().ToUtf8() : "-";
}

TEST(VObservedDirs, ReportsEachChangedFolderOncePerPoll) {
  TempFolder root;
  root.MakeFolder("a");
  root.MakeFolder("b");
  VObservedDirs dirs;
  int a = dirs.Add(root.Text("a"), 0);
  int b = dirs.Add(root.Text("b"), 0);
  // Adding a folder again returns the index of its first entry, even with another second argument,
  // so the count stays at 2.
  EXPECT_EQ(dirs.Add(root.Text("a"), 1), a);
  EXPECT_EQ(dirs.GetCount(), 2);
  EXPECT_TRUE(dirs.At(b)->IsValid());
  // Starting a watch is no change in itself, so the first poll must be empty.
  EXPECT_EQ(Changed(dirs), "-");

  root.Write("a/unit.kvu", "text");
  EXPECT_EQ(Changed(dirs), root.Path("a"));
  EXPECT_EQ(Changed(dirs), "-");

  // Two writes and a rename happen before a single poll. The whole joined text is compared, so a
  // folder named twice would fail the check.
  root.Write("b/one.kvu", "1");
  root.Write("b/two.kvu", "2");
  std::filesystem::rename(root.Path("b/two.kvu"), root.Path("b/three.kvu"));
  EXPECT_EQ(Changed(dirs), root.Path("b"));
  std::filesystem::remove(root.Path("a/unit.kvu"));
  EXPECT_EQ(Changed(dirs), root.Path("a"));
  EXPECT_EQ(Changed(dirs), "-");
}

TEST(VObservedDirs, RefusedWatchStaysQuiet) {
  TempFolder root;
  root.Write("file", "not a folder");
  VObservedDirs dirs;
  dirs.Add(root.Text("missing"), 0);
  dirs.Add(root.Text("file"), 0);
  // A refused folder still takes up an entry, so the count is 2 and callers have to ask IsValid.
  EXPECT_EQ(dirs.GetCount(), 2);
  EXPECT_FALSE(dirs.At(0)->IsValid());
  // A watch wrongly set on the plain file would report this write.
  root.Write("file", "changed");
  EXPECT_EQ(Changed(dirs), "-");
}

TEST(VObservedDirs, SubtreeIncludesFoldersMadeLater) {
  TempFolder root;
  root.MakeFolder("top/old");
  VObservedDirs dirs;
  dirs.Add(root.Text("top"), 1);
  root.Write("top/old/deep.kvu", "x");
  // The change lies in top/old, but the report names the folder that was added, not the one below
  // it.
  EXPECT_EQ(Changed(dirs), root.Path("top"));
  root.MakeFolder("top/new");
  // This poll uses up the making of the folder, so the next report can come only from the write
  // inside it.
  EXPECT_EQ(Changed(dirs), root.Path("top"));
  root.Write("top/new/later.kvu", "x");
  EXPECT_EQ(Changed(dirs), root.Path("top"));
  EXPECT_EQ(Changed(dirs), "-");
}

TEST(VObservedDirs, SetsWatchingOneFolderShareItsWatch) {
  TempFolder root;
  // Held by pointer so that it can be destroyed while the second set is still watching.
  auto first = std::make_unique<VObservedDirs>();
  VObservedDirs second;
  first->Add(root.Text(), 0);
  second.Add(root.Text(), 0);
  root.Write("x", "1");
  EXPECT_EQ(Changed(*first), root.Path());
  // The poll of the first set must not use up the report meant for the second.
  EXPECT_EQ(Changed(second), root.Path());
  first.reset();  // ends its watch, not the other's
  root.Write("y", "2");
  EXPECT_EQ(Changed(second), root.Path());
}

// The files fontconfig knows as fonts of this process.
std::vector<std::string> ApplicationFonts() {
  std::vector<std::string> files;
  // A null configuration selects the current one. The set stays owned by fontconfig, so it is not
  // freed here, and it may be null when no application font was added, which the loop condition
  // covers.
  FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      files.push_back(reinterpret_cast<const char*>(file));
  }
  return files;
}

bool HasFont(const std::string& path) {
  auto fonts = ApplicationFonts();
  return std::find(fonts.begin(), fonts.end(), path) != fonts.end();
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(VTTFFiles, CollectsInstallsAndRemovesProjectFonts) {
  ASSERT_TRUE(std::filesystem::exists(kDejaVu)) << "fonts-dejavu-core is missing";
  TempFolder root;
  // A folder with a font's extension must not be collected.
  root.MakeFolder("fonts/folder.ttf");
  std::filesystem::copy_file(kDejaVu, root.Path("fonts/a.ttf"));
  std::filesystem::copy_file(kDejaVu, root.Path("fonts/b.OTF"));
  root.Write("fonts/bad.ttf", "not a font");
  root.Write("fonts/notes.txt", "x");

  VLogSink sink;
  VTTFFiles fonts(&sink);
  // The missing folder is passed over and the repeated one adds nothing: three entries, not six.
  fonts.AddFolders(VStringVector(root.Text("missing"), root.Text("fonts"), root.Text("fonts")));
  ASSERT_EQ(fonts.GetCount(), 3);
  EXPECT_EQ(fonts.At(0).GetPath(), root.Text("fonts/a.ttf"));
  EXPECT_EQ(fonts.At(1).GetPath(), root.Text("fonts/b.OTF"));
  EXPECT_EQ(fonts.At(2).GetPath(), root.Text("fonts/bad.ttf"));

  fonts.Install();
  // Install drops the refused bad.ttf from the list.
  ASSERT_EQ(fonts.GetCount(), 2);
  EXPECT_TRUE(HasFont(root.Path("fonts/a.ttf")));
  EXPECT_TRUE(HasFont(root.Path("fonts/b.OTF")));
  // Two entries for bad.ttf, its cause and its failure, then one success each for b.OTF and a.ttf.
  ASSERT_EQ(sink.GetCount(0), 4);
  // From the last entry to the first; a refusal says its cause first.
  EXPECT_EQ(sink.At(0, 0)->GetLogClass(), VLogFatalError::logClass);
  EXPECT_EQ(sink.At(1, 0)->GetLogClass(), VLogFatalError::logClass);
  EXPECT_EQ(sink.At(1, 0)->GetMsg(),
            u"Failed to install the TrueType font file '" + root.Text("fonts/bad.ttf") + u"'.");
  EXPECT_EQ(sink.At(2, 0)->GetLogClass(), VLogSuccess::logClass);
  EXPECT_EQ(sink.At(2, 0)->GetMsg(), VString(u"The TrueType font file 'b.OTF' has been installed temporarily."));

  // A second list of the same file keeps it installed until both are removed.
  VTTFFiles other(nullptr);
  other.AddFolders(VStringVector(root.Text("fonts")));
  // Leaves the two fonts that fontconfig accepts, as this list has no sink to log a refusal to.
  other.Remove(other.IndexOf(root.Text("fonts/bad.ttf")));
  other.Install();
  fonts.Deinstall();
  // Deinstalling keeps the entries in the list.
  EXPECT_EQ(fonts.GetCount(), 2);
  EXPECT_TRUE(HasFont(root.Path("fonts/a.ttf")));
  EXPECT_EQ(sink.At(4, 0)->GetMsg(), VString(u"The temporarily installed 2 TrueType fonts have been uninstalled again."));
  other.Deinstall();
  EXPECT_FALSE(HasFont(root.Path("fonts/a.ttf")));
  EXPECT_FALSE(HasFont(root.Path("fonts/b.OTF")));
}

// fontconfig and FreeType open the files themselves: a pipe named like a
// font would hold up the open of the project, a huge file would be mapped
// whole, a loop of links opens nothing. Files that are no fonts are read by
// fontconfig and refused. Each is refused with its cause.
TEST(VTTFFiles, FontFilesTheLibrariesCannotTakeAreRefusedWithTheCause) {
  TempFolder root;
  root.MakeFolder("fonts");
  ASSERT_EQ(mkfifo(root.Path("fonts/pipe.ttf").c_str(), 0600), 0);
  // Sparse: three gigabytes that take no room on the disk.
  root.Write("fonts/huge.ttf", "");
  // 3LL makes the shift 64 bits wide; three gigabytes do not fit a 32-bit int.
  ASSERT_EQ(truncate(root.Path("fonts/huge.ttf").c_str(), 3LL << 30), 0);
  ASSERT_EQ(symlink("loop.ttf", root.Path("fonts/loop.ttf").c_str()), 0);
  // The length is given because the text holds zero bytes, at which a plain literal would end: a
  // mark of 2 bytes and 6 characters of 2 bytes make 14.
  root.Write("fonts/utf16.ttf", std::string("\xFF\xFEH\0e\0l\0l\0o\0\n\0", 14));
  root.Write("fonts/utf16be.otf", std::string("\0F\0o\0n\0t\0\n", 10));
  root.Write("fonts/notes.ttf", "Font notes\n");
  root.Write("fonts/empty.ttf", "");
  root.Write("fonts/cut.ttf", std::string("\0\1\0\0\0\x10\1\0", 8));
  root.Write("fonts/image.otf", std::string("\x89PNG\r\n\x1A\n\0\0", 10));
  const struct {
    const char* name;
    const char16_t* refusal;
  } cases[] = {
      {"pipe.ttf", u"Can not read file '%0'. It is not a regular file."},
      {"huge.ttf", u"Can not read file '%0'. It is larger than 256 MB."},
      {"loop.ttf", u"Can not open file '%0': Too many levels of symbolic links."},
      {"utf16.ttf", u"The file '%0' holds no TrueType or OpenType font: it is a text in UTF-16."},
      {"utf16be.otf", u"The file '%0' holds no TrueType or OpenType font: it is a text in UTF-16."},
      {"notes.ttf", u"The file '%0' holds no TrueType or OpenType font: it is a text."},
      {"empty.ttf", u"The file '%0' holds no TrueType or OpenType font: it is empty."},
      {"cut.ttf", u"The file '%0' holds no TrueType or OpenType font: its font tables are damaged."},
      {"image.otf", u"The file '%0' holds no TrueType or OpenType font: it does not start as a font does."},
  };
  VLogSink sink;
  VTTFFiles fonts(&sink);
  fonts.AddFolders(VStringVector(root.Text("fonts")));
  // Collecting goes by name, so all nine are listed, and the refusals come with Install.
  ASSERT_EQ(fonts.GetCount(), int(std::size(cases)));
  fonts.Install();
  EXPECT_EQ(fonts.GetCount(), 0);
  std::set<std::u16string> logged;
  for (int i = 0; i < sink.GetCount(0); ++i) logged.insert(std::u16string(sink.At(i, 0)->GetMsg().View()));
  // Nine files with two different messages each give 18; a repeated message would collapse in the
  // set and lower the number.
  EXPECT_EQ(logged.size(), 2 * std::size(cases));
  for (const auto& c : cases) {
    const VString path = root.Text(std::string("fonts/") + c.name);
    EXPECT_EQ(logged.count(std::u16string(VString(c.refusal).Format(path).View())), 1u) << c.name;
    EXPECT_EQ(logged.count(std::u16string(VString(u"Failed to install the TrueType font file '%0'.").Format(path).View())),
              1u)
        << c.name;
  }
}

}  // namespace
