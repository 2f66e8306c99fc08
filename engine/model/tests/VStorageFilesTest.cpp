/*
 * Checks how a storage ties units to files on disk: where a unit's file lies, which folders a
 * project uses, how old a unit file is and when it was changed from outside. The fixture makes
 * real program and project folders in a temporary folder, and AddUnit puts units into the
 * storage's tree without loading them. Paths come from a unit's directory attribute, resolved
 * against one of the two folders. UpdateUnits compares the dates of those files with the date kept
 * in each unit and reports differences to list 0 of the sink.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "../../foundation/tests/TempFolder.h"
#include "StorageTesting.h"

namespace {

// Adds a unit with just the attributes that locate its file. The returned pointer lets a test
// delete the unit again or set its date.
VUnitEntity* AddUnit(VTag* root, const VString& name, const VString& directory, const VString& split = u"false") {
  auto* unit = new VUnitEntity(name);
  unit->Add(new VAttribute(AttrUnitDirectory, directory), nullptr);
  unit->Add(new VAttribute(AttrSplit, split), nullptr);
  root->Add(unit, nullptr);
  return unit;
}

// Sets the file's date a whole number of seconds from its current one, so
// that the change shows at the date's resolution.
void ShiftDate(const std::string& path, int seconds) {
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Takes over the access time as it is, so that only the modification time moves.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += seconds;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A program folder and a project folder below one temporary folder.
struct Folders : ::testing::Test {
  TempFolder temp;
  VLogSink sink;
  // Members are set up in the order they are declared: the storage needs the sink's address, and
  // root below needs the storage. At the end the storage goes before the sink it points to.
  TestStorage storage{&sink};
  VRoot* root = storage.GetTree();

  void SetUp() override {
    temp.MakeFolder("program");
    temp.MakeFolder("project");
    storage.program = temp.Text("program");
    // Directories without a leading "$" are resolved against this file's folder, those with one
    // against the program folder.
    storage.SetProjectFile(temp.Text("project/App.kvp"));
  }
  VString In(const std::string& name) const { return temp.Text(name); }
};

// The unit's name and ".kvu" are appended to the resolved folder: "$Wevra\Core" with the unit Core
// gives program/Wevra/Core/Core.kvu. Both kinds of slash are taken, blanks around the text are
// ignored, and "..\" leaves the project folder.
TEST_F(Folders, UnitFilesFollowTheDirectoryForms) {
  struct Case {
    const char16_t* directory;
    const char* file;
  } cases[] = {
      {u"$Wevra\\Core", "program/Wevra/Core/Core.kvu"},
      {u"$Wevra\\", "program/Wevra/Core.kvu"},
      {u"$Core", "program/Core/Core.kvu"},
      {u"$", "program/Core.kvu"},
      // The same folder text as before, against the other base.
      {u"", "project/Core.kvu"},
      {u".\\Core", "project/Core/Core.kvu"},
      {u".\\", "project/Core.kvu"},
      {u"", "project/Core.kvu"},
      {u"  ./Core ", "project/Core/Core.kvu"},
      {u"..\\Shared/Units", "Shared/Units/Core.kvu"},
  };
  for (const Case& c : cases) {
    VUnitEntity* unit = AddUnit(root, u"Core", c.directory);
    EXPECT_EQ(storage.GetUnitFile(u"Core"), VFile(In(c.file))) << VString(c.directory).ToUtf8();
    // All cases use the name Core, so the unit must be gone before the next one is added, or the
    // lookup could meet the old one.
    delete unit;
  }
  AddUnit(root, u"Abs", u"/opt/units");
  // Shares its directory text with Abs; the file name must still come from the unit asked for.
  AddUnit(root, u"Abs2", u"/opt/units");
  EXPECT_EQ(storage.GetUnitFile(u"Abs"), VFile(u"/opt/units/Abs.kvu"));
  EXPECT_EQ(storage.GetUnitFile(u"Abs2"), VFile(u"/opt/units/Abs2.kvu"));
  EXPECT_EQ(storage.GetUnitFile(u"Nope"), VFile());
  // Only the path of a unit has a file. The path of a member gives the empty VFile, as an unknown
  // name does.
  EXPECT_EQ(storage.GetUnitFile(u"Abs::Member"), VFile());
}

TEST_F(Folders, UnitFilesWrittenInAnotherCaseAreFound) {
  // The names on disk differ from the attribute and the unit name in case only. The expected paths
  // carry the spelling of the disk, not that of the model.
  temp.MakeFolder("program/wevra/core");
  temp.Write("program/wevra/core/CORE.KVU", "");
  temp.MakeFolder("project/Split.KVU");
  AddUnit(root, u"Core", u"$Wevra\\Core");
  AddUnit(root, u"Split", u"");
  EXPECT_EQ(storage.GetUnitFile(u"Core"), VFile(In("program/wevra/core/CORE.KVU")));
  EXPECT_EQ(storage.GetUnitFile(u"Split"), VFile(In("project/Split.KVU")));
  // Core has no such member here: the answer depends on the directory of the unit that the path
  // begins with.
  EXPECT_EQ(storage.IsWevraMember(u"Core::Member"), 1);
  EXPECT_EQ(storage.IsWevraMember(u"Split"), 0);
  EXPECT_EQ(storage.IsWevraMember(u"Nope"), 0);
}

TEST_F(Folders, DirectoriesListTheProjectFolderFirst) {
  AddUnit(root, u"A", u".\\");
  AddUnit(root, u"B", u"");
  // Both forms mean the project folder, which is listed once.
  EXPECT_EQ(storage.GetDirectories(), VStringVector(In("project")));
  AddUnit(root, u"Core", u"$Wevra\\Core");
  AddUnit(root, u"Views", u"$Wevra\\");
  AddUnit(root, u"C", u".\\");
  // Resolves to program/Wevra, which Views has already brought in, so no fourth folder appears.
  AddUnit(root, u"Graphics", u"$Wevra\\Core\\..\\");
  EXPECT_EQ(storage.GetDirectories(),
            VStringVector(In("project"), In("program/Wevra/Core"), In("program/Wevra")));
}

TEST_F(Folders, LastChangeDateOfAFolderIsItsNewestEntry) {
  temp.MakeFolder("project/Split.kvu");
  temp.Write("project/Split.kvu/.dir", "");
  temp.Write("project/Split.kvu/A.kvui", "");
  // Both entries are made older than the folder itself, which was changed just now. The result
  // must be the date 50 seconds back, so the folder's own date does not count.
  ShiftDate(temp.Path("project/Split.kvu/.dir"), -100);
  ShiftDate(temp.Path("project/Split.kvu/A.kvui"), -50);
  VDate newest = VFile(In("project/Split.kvu/A.kvui")).GetLastChangeDate();
  EXPECT_EQ(TestStorage::GetLastChangeDate(In("project/Split.kvu")), newest);
  EXPECT_EQ(TestStorage::GetLastChangeDate(In("project/Split.kvu/A.kvui")), newest);
  // A link whose target is gone counts with its own date, and so does a name
  // beyond ASCII.
  struct stat st;
  ASSERT_EQ(stat(temp.Path("project/Split.kvu/A.kvui").c_str(), &st), 0);
  time_t later = st.st_mtime;
  for (const std::string name : {"L.kvui", "Gr\xC3\xBC\xC3\x9F" "e.kvui"}) {
    const std::string path = "project/Split.kvu/" + name;
    if (name[0] == 'L')
      std::filesystem::create_symlink(temp.Path("project/gone"), temp.Path(path));
    else
      temp.Write(path, "");
    // Each new entry is dated 20 seconds after the one before, so it has to become the newest, and
    // overlooking it would show.
    later += 20;
    struct timespec times[2] = {{0, UTIME_OMIT}, {later, 0}};
    // Without AT_SYMLINK_NOFOLLOW the call would go to the link's target, which does not exist,
    // and fail.
    ASSERT_EQ(utimensat(AT_FDCWD, temp.Path(path).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    newest = VFile(In(path)).GetLastChangeDate();
    EXPECT_EQ(TestStorage::GetLastChangeDate(In("project/Split.kvu")), newest) << name;
  }
  // A missing path and an empty folder both give the zero date rather than an error.
  EXPECT_EQ(TestStorage::GetLastChangeDate(In("project/none")), VDate(0u));
  temp.MakeFolder("project/Empty.kvu");
  EXPECT_EQ(TestStorage::GetLastChangeDate(In("project/Empty.kvu")), VDate(0u));
}

TEST_F(Folders, OutsideChangesAreWarnedOncePerChange) {
  temp.Write("project/A.kvu", "$version 10.00\n");
  temp.Write("project/B.kvu", "$version 10.00\n");
  temp.MakeFolder("project/S.kvu");
  temp.Write("project/S.kvu/.dir", "$version 10.00\n");
  VUnitEntity* a = AddUnit(root, u"A", u"");
  VUnitEntity* b = AddUnit(root, u"B", u"");
  VUnitEntity* s = AddUnit(root, u"S", u"", u"true");
  // Records the present dates as known, so that the first passes have nothing to report. The files
  // and the directory attributes must be there already, since the date is read through
  // GetUnitFile.
  for (VUnitEntity* unit : {a, b, s}) unit->SetLastChange(TestStorage::GetLastChangeDate(storage.GetUnitFile(unit->GetName())));

  // The first pass builds the watch and looks at every unit.
  storage.UpdateUnits();
  storage.UpdateUnits();
  EXPECT_EQ(sink.GetCount(0), 0);
  EXPECT_EQ(storage.IsModified(), 0);

  temp.Write("project/A.kvu", "$version 10.00\n// changed\n");
  // The rewrite may fall within the same tick as the recorded date; ten seconds make the
  // difference certain.
  ShiftDate(temp.Path("project/A.kvu"), 10);
  // A new file in the folder is enough to change a split unit, as the folder's date is that of its
  // newest entry.
  temp.Write("project/S.kvu/M.kvui", "$version 10.00\n");
  ShiftDate(temp.Path("project/S.kvu/M.kvui"), 10);
  storage.UpdateUnits();
  storage.UpdateUnits();
  const std::vector<std::string> expected = {
      "Warning: The unit 'A' has been changed outside Korvane. If you wish to reload this unit please double click "
      "on this message. @ A",
      "Warning: The unit 'S' has been changed outside Korvane. If you wish to reload this unit please double click "
      "on this message. @ S",
  };
  EXPECT_EQ(Messages(sink, true), expected);
  // The locator is what lets a double click on the message reload the unit.
  EXPECT_TRUE(dynamic_cast<VLoadUnitFile*>(sink.At(0, 0)->GetLocator()));
  // A change on disk alone makes the unit count as modified, though nothing in the model was
  // touched.
  EXPECT_EQ(storage.IsUnitModified(u"A"), 1);
  EXPECT_NE(storage.IsUnitFileModified(u"A"), 0);
  EXPECT_EQ(storage.IsUnitFileModified(u"B"), 0);
  // Nothing the user made is in either unit.
  EXPECT_EQ(storage.IsUnitChangedOutsideOnly(u"A"), 1);
  EXPECT_EQ(storage.IsUnitChangedOutsideOnly(u"S"), 1);
  // One modified tag is enough: the unit now holds work that a reload would lose, so it is no
  // longer changed outside only.
  s->Find(AttrSplit)->AddModified();
  EXPECT_EQ(storage.IsUnitChangedOutsideOnly(u"S"), 0);

  // Reloading takes the disk's state: no longer changed, no warning again, and
  // the old warning is gone.
  EXPECT_EQ(storage.LoadUnit(u"A"), 1);
  EXPECT_EQ(storage.IsUnitModified(u"A"), 0);
  EXPECT_EQ(storage.IsUnitFileModified(u"A"), 0);
  EXPECT_EQ(storage.IsUnitChangedOutsideOnly(u"A"), 0);
  storage.UpdateUnits();
  // Only the warning for S is left, since S was not reloaded.
  EXPECT_EQ(Messages(sink, true), std::vector<std::string>(expected.begin() + 1, expected.end()));

  // A unit file that disappears is written anew by the next save, silently;
  // closing would lose it.
  std::filesystem::remove(temp.Path("project/B.kvu"));
  storage.UpdateUnits();
  // Still the one warning for S; the missing file adds none.
  EXPECT_EQ(sink.GetCount(0), 1);
  EXPECT_EQ(storage.IsUnitModified(u"B"), 1);
  EXPECT_EQ(storage.IsUnitModified(u"A"), 0);
  // A missing file is not a changed one: B counts as modified, but its file does not.
  EXPECT_EQ(storage.IsUnitFileModified(u"B"), 0);
  EXPECT_EQ(storage.IsUnitChangedOutsideOnly(u"B"), 0);
}

}  // namespace
