/*
 * Checks on a real disk how VFileSaver writes text files, copies and moves files or folders,
 * deletes them and makes backups. A fixture sets up the input files in a temporary folder. The
 * tests then call a saver function and compare what it left behind: bytes, listings, dates,
 * permissions or inode numbers. Failures are provoked by a read-only target or by a FileSizeLimit
 * held in an inner block, and the old content must then still be in place. The listings also
 * reveal leftover names that a comparison of bytes would miss.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "Thrown.h"
#include "foundation/Foundation.h"

namespace {

namespace fs = std::filesystem;

class VFileSaverTest : public ::testing::Test {
protected:
  // The body runs before temp_ is destroyed, so owner rights are back by then. A folder gets its
  // rights before the iterator steps into it. Links are skipped because fs::permissions follows
  // them to their targets.
  ~VFileSaverTest() override {
    for (auto& entry : fs::recursive_directory_iterator(temp_.Path()))
      if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
  }
  VFile Path(const std::string& name) const { return temp_.Text(name); }
  void Write(const std::string& name, const std::string& bytes) const { temp_.Write(name, bytes); }
  std::string Read(const std::string& name) const {
    std::ifstream in(temp_.Path(name), std::ios::binary);
    // A missing file reads as an empty string, so Read cannot tell it from an empty one; List can.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in a folder, sub-folders with a trailing "/".
  std::set<std::string> List(const std::string& folder = "") const {
    // A sorted set makes comparisons independent of the order in which the host lists a folder.
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(temp_.Path(folder)))
      names.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    return names;
  }
  // Dates files an hour back, so that a rewrite shows.
  void Age(const std::string& name) const {
    fs::last_write_time(temp_.Path(name), fs::last_write_time(temp_.Path(name)) - std::chrono::hours(1));
  }
  fs::file_time_type Date(const std::string& name) const { return fs::last_write_time(temp_.Path(name)); }
  void Protect(const std::string& name) const { Path(name).SetReadOnly(1); }

  static VString Overwrite(const VString& message, const VFile& file) { return message.Format(file); }

  TempFolder temp_;
};

TEST_F(VFileSaverTest, WriteTextReplacesTheFileWithUtf8AndKeepsItsPermissions) {
  Write("a.kvp", "old");
  // 0640 is an unusual mode for a new file, so a replacement that did not take over the old mode
  // would show.
  chmod(temp_.Path("a.kvp").c_str(), 0640);
  VMemoryStream text;
  // The stream is left at its end and passed on like that, so WriteText has to go back to the
  // start itself. The file gets the mark EF BB BF, \n becomes \r\n and U+00E4 becomes C3 A4.
  text.WriteString(u"$version 10.00\n\u00e4\n");
  VFileSaver::WriteText(Path("a.kvp"), text);
  EXPECT_EQ(Read("a.kvp"), "\xEF\xBB\xBF$version 10.00\r\n\xC3\xA4\r\n");
  EXPECT_EQ(fs::status(temp_.Path("a.kvp")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(List(), (std::set<std::string>{"a.kvp"}));

  // Through a link the file it names is written and the link stays.
  fs::create_symlink(temp_.Path("a.kvp"), temp_.Path("link.kvp"));
  VFileSaver::WriteText(Path("link.kvp"), text);
  // Renaming a new file over the link's own name would have turned the link into a regular file.
  EXPECT_TRUE(fs::is_symlink(temp_.Path("link.kvp")));
  EXPECT_EQ(List(), (std::set<std::string>{"a.kvp", "link.kvp"}));
}

TEST_F(VFileSaverTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  Write("a.kvp", "old");
  Protect("a.kvp");
  VMemoryStream text;
  text.WriteString(u"new");
  EXPECT_EQ(Thrown<VException>([&] { VFileSaver::WriteText(Path("a.kvp"), text); }),
            Overwrite(VFileSaver::VSaveError::Msg1, Path("a.kvp")));
  EXPECT_EQ(Read("a.kvp"), "old");

  // A full disk in the middle of the write.
  Path("a.kvp").SetReadOnly(0);
  VMemoryStream big;
  // 2000 lines of 11 characters make 24000 bytes once \n is \r\n, plus 3 for the mark, so the
  // limit of 4096 strikes part way.
  for (int i = 0; i < 2000; ++i) big.WriteString(u"0123456789\n");
  {
    FileSizeLimit limit(4096);
    EXPECT_NE(Thrown<VException>([&] { VFileSaver::WriteText(Path("a.kvp"), big); }), u"<nothing thrown>");
  }
  EXPECT_EQ(Read("a.kvp"), "old");
  EXPECT_EQ(List(), (std::set<std::string>{"a.kvp"}));
}

TEST_F(VFileSaverTest, CopyFilesWritesOnlyChangedFilesAndRemovesStaleOnes) {
  temp_.MakeFolder("src");
  temp_.MakeFolder("dst/keep");
  Write("src/.dir", "index");
  Write("src/Same.kvui", "same");
  Write("src/Changed.kvui", "new");
  Write("src/Added.kvui", "added");
  Write("dst/.dir", "index");
  Write("dst/Same.kvui", "same");
  Write("dst/Changed.kvui", "old");
  Write("dst/Stale.kvui", "gone");
  Age("dst/Same.kvui");
  Age("dst/Changed.kvui");
  // Read after Age, so that these are the hour-old dates the copy is measured against.
  fs::file_time_type same = Date("dst/Same.kvui"), changed = Date("dst/Changed.kvui");

  VFileSaver::CopyFiles(Path("src"), Path("dst"));
  // Stale.kvui goes because src lacks it, yet the folder keep stays: the clean-up takes files and
  // leaves sub-folders.
  EXPECT_EQ(List("dst"), (std::set<std::string>{".dir", "Same.kvui", "Changed.kvui", "Added.kvui", "keep/"}));
  EXPECT_EQ(Date("dst/Same.kvui"), same);
  EXPECT_NE(Date("dst/Changed.kvui"), changed);
  EXPECT_EQ(Read("dst/Changed.kvui"), "new");
  EXPECT_EQ(Read("dst/Added.kvui"), "added");

  // A read-only member file that would change stops the copy with its name.
  Write("src/Same.kvui", "changed too");
  Protect("dst/Same.kvui");
  EXPECT_EQ(Thrown<VException>([&] { VFileSaver::CopyFiles(Path("src"), Path("dst")); }),
            Overwrite(VFileSaver::VSaveError::Msg1, VFile(Path("dst").GetPath(), u"Same.kvui", VString())));
  EXPECT_EQ(Read("dst/Same.kvui"), "same");
}

TEST_F(VFileSaverTest, CopyFilesTurnsAFileIntoAFolderAndBack) {
  temp_.MakeFolder("folder");
  Write("folder/.dir", "index");
  Write("file", "single");
  // Three kinds of target follow: none yet, then a file, then a folder.
  VFileSaver::CopyFiles(Path("folder"), Path("unit"));
  Write("unit.kvu", "single");
  VFileSaver::CopyFiles(Path("folder"), Path("unit.kvu"));
  EXPECT_EQ(Read("unit.kvu/.dir"), "index");
  VFileSaver::CopyFiles(Path("file"), Path("unit.kvu"));
  EXPECT_EQ(Read("unit.kvu"), "single");
  // The missing "/" after unit.kvu proves that it is a file again.
  EXPECT_EQ(List(), (std::set<std::string>{"file", "folder/", "unit/", "unit.kvu"}));

  // A copy that fails half way puts the old target back, and the message
  // names the host's cause rather than a write protection, and the new
  // file it could not make.
  Write("folder/Big.kvui", std::string(8192, 'x'));
  {
    // The index fits below 4096 bytes but the 8192 of Big.kvui do not, so the failure hits after
    // the old target was due to give way.
    FileSizeLimit limit(4096);
    EXPECT_EQ(Thrown<VException>([&] { VFileSaver::CopyFiles(Path("folder"), Path("unit.kvu")); }),
              VFileSaver::VSaveError::Msg5.Format(VFile(Path("unit.kvu").GetPath(), u"Big.kvui", VString()),
                                                  VFile::GetHostText(EFBIG)));
  }
  EXPECT_EQ(Read("unit.kvu"), "single");
  EXPECT_EQ(List(), (std::set<std::string>{"file", "folder/", "unit/", "unit.kvu"}));

  VFileSaver::DeleteFiles(Path("unit"));
  // Deleting what is already gone is no error; an exception here would fail the test.
  VFileSaver::DeleteFiles(Path("unit"));
  EXPECT_FALSE(Path("unit").Exists());
}

// A finished file takes the target's place by renaming, never by a second
// copy that would need the room twice; what did not change stays behind.
TEST_F(VFileSaverTest, MoveFilesRenamesOnlyWhatChangedIntoPlace) {
  // A rename within a file system keeps the inode number, while a copy gets a new one. A failed
  // stat gives 0.
  auto inode = [&](const std::string& name) {
    struct stat st {};
    return stat(temp_.Path(name).c_str(), &st) == 0 ? st.st_ino : 0;
  };
  Write("new.kvu", "new");
  Write("unit.kvu", "old");
  chmod(temp_.Path("unit.kvu").c_str(), 0640);
  const auto written = inode("new.kvu");
  VFileSaver::MoveFiles(Path("new.kvu"), Path("unit.kvu"));
  EXPECT_EQ(inode("unit.kvu"), written);
  EXPECT_EQ(Read("unit.kvu"), "new");
  // The file in place is the former new.kvu, so the 0640 of the old target had to be carried over
  // to it.
  EXPECT_EQ(fs::status(temp_.Path("unit.kvu")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(List(), (std::set<std::string>{"unit.kvu"}));

  temp_.MakeFolder("src");
  temp_.MakeFolder("dst");
  Write("src/Same.kvui", "same");
  Write("src/Changed.kvui", "new");
  Write("dst/Same.kvui", "same");
  Write("dst/Changed.kvui", "old");
  Write("dst/Stale.kvui", "gone");
  // Taken before the move: the changed file should arrive from src, the equal one should remain
  // the one in dst.
  const auto changed = inode("src/Changed.kvui"), same = inode("dst/Same.kvui");
  VFileSaver::MoveFiles(Path("src"), Path("dst"));
  EXPECT_EQ(List("dst"), (std::set<std::string>{"Same.kvui", "Changed.kvui"}));
  EXPECT_EQ(inode("dst/Changed.kvui"), changed);
  EXPECT_EQ(inode("dst/Same.kvui"), same);
  EXPECT_EQ(List("src"), (std::set<std::string>{"Same.kvui"}));
}

TEST_F(VFileSaverTest, BackupIsACopyMadeAnew) {
  Write("a.kvp", "one");
  VFileSaver::Backup(Path("a.kvp"));
  Write("a.kvp", "two");
  // The second backup has to replace the .bak of the first; a missing source further down is
  // passed over without a file or an exception.
  VFileSaver::Backup(Path("a.kvp"));
  EXPECT_EQ(Read("a.kvp"), "two");
  EXPECT_EQ(Read("a.kvp.bak"), "two");
  VFileSaver::Backup(Path("missing.kvp"));
  EXPECT_EQ(List(), (std::set<std::string>{"a.kvp", "a.kvp.bak"}));
}

}  // namespace
