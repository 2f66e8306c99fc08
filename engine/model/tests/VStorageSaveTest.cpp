#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/fsuid.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../foundation/tests/FileSizeLimit.h"
#include "../../foundation/tests/TempFolder.h"
#include "foundation/VFileSaver.h"
#include "foundation/VFileStream.h"
#include "foundation/VLogSink.h"
#include "foundation/VScanner.h"
#include "foundation/VStream.h"
#include "StorageTesting.h"
#include "model/Model.h"

namespace {

namespace fs = std::filesystem;

// A storage whose model the tests put together from texts of the format.
template <class Base>
class Adopting : public Base {
public:
  using Base::Base;

  // The project file's model, as if loaded from file; null when the text does not read.
  VRoot* Adopt(const VFile& file, const std::u16string& text) {
    VRoot* root = Read(text, file, [](VReader& reader) { return reader.ReadRoot(); });
    if (root) {
      this->root_.reset(root);
      this->projectFile_ = file;
    }
    return root;
  }
  // The members of a unit text, moved into the unit entry of that name.
  VUnitEntity* Fill(const VString& name, const std::u16string& text) {
    VUnitEntity* unit = this->FindUnit(name);
    std::unique_ptr<VUnitEntity> read(Read(text, this->projectFile_, [](VReader& reader) { return reader.ReadUnit(); }));
    if (!unit || !read) return nullptr;
    while (VEntity* member = VEntity::FindNext(read.get(), 0, nullptr)) {
      read->Remove(member);
      unit->Add(member, nullptr);
    }
    return unit;
  }

private:
  template <class F>
  static auto Read(const std::u16string& text, const VFile& file, F read) -> decltype(read(std::declval<VReader&>())) {
    VMemoryStream stream;
    stream.WriteString(VString(text.data(), text.data() + text.size()));
    stream.SetPosition(0);
    VReader reader(&stream, nullptr, file);
    return reader.ReadVersion() ? read(reader) : nullptr;
  }
};
using SaveStorage = Adopting<VStorage>;

const char16_t kProject[] = u"$version 10.00\n"
                            u"unit Application\n{\n  attr Directory = .\\;\n}\n"
                            u"unit Widgets\n{\n  attr Directory = .\\Widgets;\n}\n";
const char16_t kApplication[] = u"$version 10.00\nnote group First;\nnote legend Second;\n";
const char16_t kWidgets[] = u"$version 10.00\nnote group Foo;\nnote group FOO;\nnote group Bar;\n";

// A project of two units beside its project file, saved once; Widgets is a split unit.
class SavedProject : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(storage.Adopt(Path("Application.kvp"), kProject));
    ASSERT_TRUE(storage.Fill(u"Application", kApplication));
    ASSERT_TRUE(storage.Fill(u"Widgets", kWidgets));
    Split(u"Widgets")->SetValue(u"true");
    storage.ModifyProject();
    ASSERT_EQ(storage.Save(Path("Application.kvp")), 1) << Log();
    ASSERT_EQ(storage.IsModified(), 0);
    sink.Clear(0);
  }
  ~SavedProject() override {
    for (auto& entry : fs::recursive_directory_iterator(temp.Path()))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
  }

  VFile Path(const std::string& name) const { return temp.Text(name); }
  std::string Read(const std::string& name) const {
    std::ifstream in(temp.Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every file below the folder with its bytes.
  std::vector<std::pair<std::string, std::string>> Files() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (auto& entry : fs::recursive_directory_iterator(temp.Path()))
      if (entry.is_regular_file()) files.emplace_back(fs::relative(entry.path(), temp.Path()).string(), "");
    std::sort(files.begin(), files.end());
    for (auto& file : files) file.second = Read(file.first);
    return files;
  }
  // Dates every file an hour back, so that any rewrite shows.
  std::vector<fs::file_time_type> AgeAll() const {
    std::vector<fs::file_time_type> dates;
    for (auto& file : Files()) {
      fs::path path = temp.Path(file.first);
      fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
      dates.push_back(fs::last_write_time(path));
    }
    return dates;
  }
  std::vector<fs::file_time_type> Dates() const {
    std::vector<fs::file_time_type> dates;
    for (auto& file : Files()) dates.push_back(fs::last_write_time(temp.Path(file.first)));
    return dates;
  }
  VAttribute* Split(const VString& unit) const {
    return dynamic_cast<VAttribute*>(storage.GetTree()->Find(unit)->Find(AttrSplit));
  }
  VEntity* Member(const VString& unit, const VString& name) const {
    return dynamic_cast<VEntity*>(storage.GetTree()->Find(unit)->Find(name));
  }
  // One line per message, "class: text".
  std::string Log() const {
    std::string lines;
    for (int i = 0; i < sink.GetCount(0); ++i)
      lines += sink.At(i, 0)->GetLogClass().ToUtf8() + ": " + sink.At(i, 0)->GetMsg().ToUtf8() + "\n";
    return lines;
  }
  static std::string Line(const VString& kind, const VString& text, const VString& a = VString()) {
    return kind.ToUtf8() + ": " + text.Format(a).ToUtf8() + "\n";
  }

  TempFolder temp;
  VLogSink sink;
  SaveStorage storage{&sink};
};

TEST(VStorageSave, CaseMasks) {
  const struct {
    const char16_t* name;
    const char16_t* mask;
  } cases[] = {
      {u"Foo", u"4"}, {u"FOO", u"7"}, {u"ABcde", u"C0"}, {u"AbCd", u"A"}, {u"\u00c41bC", u"1"}, {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(VStorage::GetCaseMask(c.name), VString(c.mask)) << VString(c.name).ToUtf8();
}

TEST_F(SavedProject, WritesTheProjectFileUnitFilesAndSplitFolders) {
  std::string project = Read("Application.kvp");
  EXPECT_EQ(project.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(project.find("unit Widgets\r\n"), std::string::npos);
  EXPECT_NE(Read("Application.kvu").find("note legend Second"), std::string::npos);
  // Foo and FOO would share a file where names ignore case.
  std::string index = Read("Widgets/Widgets.kvu/.dir");
  size_t foo = index.find("$include Foo-4"), twin = index.find("$include FOO-7"), bar = index.find("$include Bar\r");
  EXPECT_TRUE(foo < twin && twin < bar) << index;
  EXPECT_NE(Read("Widgets/Widgets.kvu/FOO-7.kvui").find("note group FOO"), std::string::npos);
  std::set<std::string> names;
  for (auto& file : Files()) names.insert(file.first);
  EXPECT_EQ(names, (std::set<std::string>{"Application.kvp", "Application.kvu", "Widgets/Widgets.kvu/.dir",
                                          "Widgets/Widgets.kvu/Bar.kvui", "Widgets/Widgets.kvu/FOO-7.kvui",
                                          "Widgets/Widgets.kvu/Foo-4.kvui"}));
}

TEST_F(SavedProject, AnUnchangedProjectWritesNothing) {
  std::vector<fs::file_time_type> dates = AgeAll();
  auto files = Files();
  EXPECT_EQ(storage.Save(Path("Application.kvp")), 1);
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(Dates(), dates);
  EXPECT_EQ(Log(), "");
}

TEST_F(SavedProject, AChangedUnitIsReplacedAndItsOldBytesBackedUp) {
  std::string old = Read("Application.kvu");
  Member(u"Application", u"Second")->SetName(u"Third");
  Member(u"Application", u"Third")->AddModified();
  EXPECT_EQ(storage.Save(Path("Application.kvp")), 1);
  EXPECT_EQ(Log(), Line(VLogSuccess::logClass, VStorage::MsgUnitSaved, u"Application"));
  std::string now = Read("Application.kvu");
  EXPECT_EQ(now.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(now.find("note legend Third\r\n"), std::string::npos);
  EXPECT_EQ(Read("Application.kvu.bak"), old);
  EXPECT_EQ(storage.IsModified(), 0);
  for (auto& file : Files()) EXPECT_EQ(file.first.find(".tmp"), std::string::npos) << file.first;

  // The watch does not take the save for a change from outside.
  sink.Clear(0);
  storage.UpdateUnits();
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(storage.IsModified(), 0);
}

TEST_F(SavedProject, ASplitUnitRewritesOnlyChangedMembersAndDropsRemovedOnes) {
  std::vector<fs::file_time_type> dates = AgeAll();
  auto files = Files();
  VTag* widgets = storage.GetTree()->Find(u"Widgets");
  VEntity* bar = Member(u"Widgets", u"Bar");
  widgets->Remove(bar);
  delete bar;
  Member(u"Widgets", u"FOO")->AddModified();
  EXPECT_EQ(storage.SaveUnit(u"Widgets"), 1) << Log();
  EXPECT_FALSE(Path("Widgets/Widgets.kvu/Bar.kvui").Exists());
  EXPECT_TRUE(Path("Widgets/Widgets.kvu.bak/Bar.kvui").Exists());
  EXPECT_NE(Read("Widgets/Widgets.kvu.bak/.dir").find("Bar"), std::string::npos);
  EXPECT_EQ(Read("Widgets/Widgets.kvu/.dir").find("Bar"), std::string::npos);
  // The member files whose text did not change keep their dates.
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i].first.find("Foo-4") != std::string::npos || files[i].first.find("FOO-7") != std::string::npos) {
      EXPECT_EQ(fs::last_write_time(temp.Path(files[i].first)), dates[i]) << files[i].first;
    }

  // Foo alone is no twin any more.
  VEntity* twin = Member(u"Widgets", u"FOO");
  widgets->Remove(twin);
  delete twin;
  Split(u"Widgets")->AddModified();
  EXPECT_EQ(storage.SaveUnit(u"Widgets"), 1) << Log();
  EXPECT_TRUE(Path("Widgets/Widgets.kvu/Foo.kvui").Exists());
  EXPECT_FALSE(Path("Widgets/Widgets.kvu/Foo-4.kvui").Exists());

  // Single again: the folder becomes a file of the same name.
  Split(u"Widgets")->SetValue(u"false");
  Split(u"Widgets")->AddModified();
  EXPECT_EQ(storage.SaveUnit(u"Widgets"), 1) << Log();
  EXPECT_NE(Read("Widgets/Widgets.kvu").find("note group Foo"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(temp.Path("Widgets/Widgets.kvu.bak")));
}

TEST_F(SavedProject, AUnitSavedInTheOtherFormStaysWatchedForOutsideChanges) {
  const struct {
    const char16_t* unit;
    const char16_t* split;
    const char* edited;  // a file of the unit in its new form
  } cases[] = {
      {u"Application", u"true", "Application.kvu/First.kvui"},
      {u"Widgets", u"false", "Widgets/Widgets.kvu"},
  };
  storage.UpdateUnits();
  for (const auto& c : cases) {
    const std::string unit = VString(c.unit).ToUtf8();
    Split(c.unit)->SetValue(c.split);
    Split(c.unit)->AddModified();
    ASSERT_EQ(storage.SaveUnit(c.unit), 1) << Log();
    storage.UpdateUnits();
    storage.UpdateUnits();
    sink.Clear(0);
    {
      std::ofstream out(temp.Path(c.edited), std::ios::app);
      out << "note group Outside;\n";
    }
    fs::last_write_time(temp.Path(c.edited), fs::last_write_time(temp.Path(c.edited)) + std::chrono::seconds(10));
    storage.UpdateUnits();
    EXPECT_EQ(Log(), Line(u"Warning", u"The unit '%0' has been changed outside Korvane. If you wish to reload this "
                                      u"unit please double click on this message.", c.unit))
        << unit;
    EXPECT_NE(storage.IsUnitFileModified(c.unit), 0) << unit;
    // Saved over: the warning leaves the log.
    Split(c.unit)->AddModified();
    ASSERT_EQ(storage.SaveUnit(c.unit), 1) << Log();
    EXPECT_EQ(Log(), Line(u"Success", u"The unit '%0' has been saved successfully.", c.unit)) << unit;
    sink.Clear(0);
  }
}

// The file a renamed unit leaves goes aside on its save, unless another unit
// took the old name and that file with it.
TEST_F(SavedProject, ARenamedUnitLeavesItsOldFileToTheUnitThatTookItsName) {
  VTag* first = storage.GetTree()->Find(u"Application");
  VTag* second = storage.GetTree()->Find(u"Widgets");
  second->SetName(u"Main");
  second->AddModified();
  first->SetName(u"Widgets");
  first->AddModified();
  dynamic_cast<VAttribute*>(first->Find(AttrUnitDirectory))->SetValue(u".\\Widgets");
  storage.UpdateUnits();
  ASSERT_EQ(storage.Save(Path("Application.kvp")), 1) << Log();
  EXPECT_TRUE(fs::is_regular_file(temp.Path("Widgets/Widgets.kvu")));
  EXPECT_TRUE(fs::is_directory(temp.Path("Widgets/Main.kvu")));
  VLogSink log;
  VStorage again(&log);
  ASSERT_EQ(again.Load(Path("Application.kvp")), 1);
  EXPECT_NE(again.FindTag(VPath(u"Widgets::First")), nullptr);
  EXPECT_NE(again.FindTag(VPath(u"Main::Foo")), nullptr);
}

TEST_F(SavedProject, AWriteProtectedProjectFileIsLeftAsItIs) {
  temp.Write("Application.kvp.bak", "older");
  std::string old = Read("Application.kvp");
  Path("Application.kvp").SetReadOnly(1);
  storage.GetTree()->AddModified();
  EXPECT_EQ(storage.Save(Path("Application.kvp")), 0);
  EXPECT_EQ(Log(), Line(VLogFatalError::logClass, VStorage::MsgProjectProtected, Path("Application.kvp")));
  EXPECT_EQ(Read("Application.kvp"), old);
  EXPECT_EQ(Read("Application.kvp.bak"), "older");
  EXPECT_EQ(storage.IsProjectModified(), 1);
}

TEST_F(SavedProject, OneUnitFailingLeavesItsFilesAndTheOthersAreSaved) {
  auto files = Files();
  Path("Widgets/Widgets.kvu").SetReadOnly(1);
  storage.GetTree()->AddModified();
  Member(u"Widgets", u"Foo")->SetName(u"Fob");
  Member(u"Widgets", u"Fob")->AddModified();
  Member(u"Application", u"First")->AddModified();
  EXPECT_EQ(storage.Save(Path("Application.kvp")), 0);
  std::string log = Log();
  EXPECT_NE(log.find(Line(VLogSuccess::logClass, VStorage::MsgProjectSaved, u"Application.kvp")), std::string::npos);
  EXPECT_NE(log.find(Line(VLogSuccess::logClass, VStorage::MsgUnitSaved, u"Application")), std::string::npos);
  EXPECT_NE(log.find(Line(VLogFatalError::logClass, VFileSaver::VSaveError::Msg2, Path("Widgets/Widgets.kvu"))),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(Line(VLogFatalError::logClass, VStorage::MsgUnitSaveFailed, u"Widgets")), std::string::npos);
  for (auto& file : files)
    if (file.first.find("Widgets.kvu/") != std::string::npos) {
      EXPECT_EQ(Read(file.first), file.second) << file.first;
    }
  EXPECT_FALSE(Path("Widgets/Widgets.kvu/Fob.kvui").Exists());
  EXPECT_EQ(storage.IsUnitModified(u"Widgets"), 1);
  EXPECT_EQ(storage.IsUnitModified(u"Application"), 0);
  EXPECT_EQ(storage.IsProjectModified(), 0);
}

TEST_F(SavedProject, AWriteProtectedUnitFileIsLeftAsItIs) {
  std::string old = Read("Application.kvu");
  Path("Application.kvu").SetReadOnly(1);
  Member(u"Application", u"First")->SetName(u"Changed");
  Member(u"Application", u"Changed")->AddModified();
  EXPECT_EQ(storage.Save(Path("Application.kvp")), 0);
  EXPECT_EQ(Log(), Line(VLogFatalError::logClass, VFileSaver::VSaveError::Msg1, Path("Application.kvu")) +
                       Line(VLogFatalError::logClass, VStorage::MsgUnitSaveFailed, u"Application"));
  EXPECT_EQ(Read("Application.kvu"), old);
  EXPECT_EQ(storage.IsUnitModified(u"Application"), 1);
}

TEST_F(SavedProject, AFullDiskLeavesThePreviousFiles) {
  auto files = Files();
  // A name long enough to pass the limit below.
  Member(u"Application", u"Second")->SetName(VString(u'X', 100000));
  Member(u"Application", u"First")->AddModified();
  {
    FileSizeLimit limit(static_cast<rlim_t>(Read("Application.kvu").size() + 64));
    EXPECT_EQ(storage.Save(Path("Application.kvp")), 0);
  }
  EXPECT_NE(Log().find(Line(VLogFatalError::logClass, VStorage::MsgUnitSaveFailed, u"Application")),
            std::string::npos);
  for (auto& file : files)
    if (file.first != "Application.kvp") {
      EXPECT_EQ(Read(file.first), file.second) << file.first;
    }
  for (auto& file : Files()) EXPECT_EQ(file.first.find(".tmp"), std::string::npos) << file.first;
  EXPECT_EQ(storage.IsUnitModified(u"Application"), 1);
}

TEST_F(SavedProject, SavingUnderAnotherNameWritesTheProjectFile) {
  EXPECT_EQ(storage.Save(Path("Copy.kvp")), 1);
  EXPECT_EQ(storage.GetProjectFile(), Path("Copy.kvp"));
  EXPECT_EQ(Read("Copy.kvp"), Read("Application.kvp"));
  EXPECT_EQ(Log(), Line(VLogSuccess::logClass, VStorage::MsgProjectSaved, u"Copy.kvp"));
}

TEST_F(SavedProject, AUnitThatFailedToLoadIsNeverWritten) {
  std::string old = Read("Application.kvu");
  auto* unit = dynamic_cast<VUnitEntity*>(storage.GetTree()->Find(u"Application"));
  unit->SetNotLoaded(1);
  unit->SetFileModified(1);
  EXPECT_EQ(storage.Save(Path("Application.kvp")), 0);
  EXPECT_EQ(Log(), Line(VLogFatalError::logClass, VStorage::MsgUnitNotLoaded, u"Application"));
  EXPECT_EQ(Read("Application.kvu"), old);
  EXPECT_FALSE(Path("Application.kvu.bak").Exists());
}

TEST_F(SavedProject, SaveUnitOfAMissingUnit) {
  EXPECT_EQ(storage.SaveUnit(u"Nope"), 0);
  EXPECT_EQ(Log(), Line(VLogFatalError::logClass, VStorage::MsgSaveNoUnit, u"Nope"));
}

// A template whose Application lies beside it and whose Shared unit lies at
// an absolute path, written to a new folder.
TEST_F(SavedProject, ANewProjectGetsTheTemplatesLocalUnits) {
  temp.MakeFolder("shared");
  std::u16string project = std::u16string(u"$version 10.00\nunit Application\n{\n  attr Directory = .\\Main;\n}\n") +
                           u"unit Shared\n{\n  attr Directory = " + std::u16string(temp.Text("shared").View()) +
                           u";\n}\n";
  VLogSink log;
  Adopting<VNewStorage> created(&log);
  ASSERT_TRUE(created.Adopt(Path("Template.kvp"), project));
  ASSERT_TRUE(created.Fill(u"Application", kApplication));
  // A split unit of the template becomes a single file.
  dynamic_cast<VAttribute*>(created.GetTree()->Find(u"Application")->Find(AttrSplit))->SetValue(u"true");
  created.ModifyProject();
  temp.MakeFolder("new");
  temp.Write("new/New.kvp", "an older project");
  EXPECT_EQ(created.Create(Path("new/New.kvp")), 1);
  EXPECT_EQ(log.GetCount(0), 1);
  EXPECT_EQ(log.At(0, 0)->GetMsg(), VNewStorage::MsgCreated);
  EXPECT_EQ(Read("new/New.kvp.bak"), "an older project");
  EXPECT_NE(Read("new/New.kvp").find("unit Shared"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(temp.Path("new/Main/Application.kvu")));
  EXPECT_NE(Read("new/Main/Application.kvu").find("note legend Second"), std::string::npos);
  EXPECT_FALSE(fs::exists(temp.Path("shared/Shared.kvu")));

  // A write-protected unit file at the new place stops the creation after the project file.
  temp.MakeFolder("other/Main");
  temp.Write("other/Main/Application.kvu", "keep");
  Path("other/Main/Application.kvu").SetReadOnly(1);
  created.ModifyProject();
  EXPECT_EQ(created.Create(Path("other/Other.kvp")), 0);
  EXPECT_TRUE(Path("other/Other.kvp").Exists());
  EXPECT_EQ(log.At(log.GetCount(0) - 1, 0)->GetMsg(),
            VNewStorage::MsgUnitProtected.Format(Path("other/Main/Application.kvu")));
  EXPECT_EQ(Read("other/Main/Application.kvu"), "keep");
}

// The model as text: the project file and every unit's members.
std::string ModelText(VStorage& storage) {
  VMemoryStream stream;
  VWriter writer(&stream, nullptr);
  writer.Write(storage.GetTree());
  VRoot* root = storage.GetTree();
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit))
    for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member))
      writer.Write(member);
  stream.SetPosition(0);
  return stream.ReadString().ToUtf8();
}

// Every name the studio takes is saved and loads back: a unit's as long as
// its file and backup fit the folder, a split unit's members up to what the
// reader reads, a name too long for a file in a shorter one.
TEST_F(SavedProject, NamesAsLongAsTheyMayBeAreSavedAndLoadBack) {
  const int longestUnit = static_cast<int>(pathconf(temp.Path().c_str(), _PC_NAME_MAX)) - 8;
  EXPECT_EQ(storage.GetLongestName(u"Application"), longestUnit);
  EXPECT_EQ(storage.GetLongestName(u"Widgets::Bar"), VScanner::MaxToken);
  const VString unit(u'A', longestUnit);
  storage.GetTree()->Find(u"Application")->SetName(unit);
  storage.GetTree()->Find(unit)->AddModified();
  // The longest name that is its own file, one that is not, twins cut alike.
  const VString members[] = {VString(u'b', 250), VString(u'c', 255), u"Foo" + VString(u'x', 197),
                             u"FOO" + VString(u'x', 197)};
  for (const char16_t* old : {u"Bar", u"First"}) {
    VTag* owner = storage.GetTree()->Find(old == VString(u"Bar") ? u"Widgets" : unit);
    owner->Find(old)->SetName(old == VString(u"Bar") ? members[0] : members[1]);
  }
  Member(u"Widgets", u"Foo")->SetName(members[2]);
  Member(u"Widgets", u"FOO")->SetName(members[3]);
  Member(u"Widgets", members[0])->AddModified();
  // The last one goes to the split unit too.
  VEntity* moved = Member(unit, members[1]);
  storage.GetTree()->Find(unit)->Remove(moved);
  storage.GetTree()->Find(u"Widgets")->Add(moved, nullptr);
  moved->AddModified();
  // As the studio does before a save: the renamed unit has no file yet.
  storage.UpdateUnits();
  ASSERT_EQ(storage.Save(Path("Application.kvp")), 1) << Log();
  std::set<std::string> names;
  for (auto& entry : fs::directory_iterator(temp.Path("Widgets/Widgets.kvu"))) {
    const std::string name = entry.path().filename().string();
    EXPECT_LE(name.size(), 255u);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(names.count(members[0].ToUtf8() + ".kvui"), 1u);
  EXPECT_EQ(names.count(".dir"), 1u);

  VLogSink log;
  TestStorage opened(&log);
  ASSERT_EQ(opened.Load(Path("Application.kvp")), 1);
  EXPECT_EQ(Messages(log).back(), "Success: Done.") << ::testing::PrintToString(Messages(log));
  EXPECT_EQ(ModelText(opened), ModelText(storage));
}

// The folder read-only for the length of the call; as root, the permission
// bits bind only without the privileges.
template <class Call>
auto InReadOnlyFolder(const std::string& folder, Call call) {
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  struct Unprivileged {
    const std::string folder;
    const bool root = geteuid() == 0;
    explicit Unprivileged(const std::string& folder) : folder(folder) {
      if (root) setfsuid(65534);
    }
    ~Unprivileged() {
      if (root) setfsuid(0);
      fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    }
  } unprivileged(folder);
  return call();
}

// A read-only folder: the messages say why nothing was saved, with the file
// that could not be made, each as one sentence.
TEST_F(SavedProject, AUnitInAReadOnlyFolderNamesTheCause) {
  Member(u"Application", u"First")->AddModified();
  EXPECT_EQ(InReadOnlyFolder(temp.Path(), [&] { return storage.SaveUnit(u"Application"); }), 0);
  EXPECT_EQ(Log(), Line(VLogFatalError::logClass, VFileStream::VFileError::Msg2 + u": Permission denied.",
                        Path("Application.kvu")) +
                       Line(VLogFatalError::logClass, VStorage::MsgUnitSaveFailed, u"Application"));
}

TEST_F(SavedProject, AProjectFileInAReadOnlyFolderNamesTheCause) {
  storage.ModifyProject();
  const std::string before = Read("Application.kvp");
  EXPECT_EQ(InReadOnlyFolder(temp.Path(), [&] { return storage.SaveProject(Path("Application.kvp")); }), 0);
  // Its backup copy is made first, beside it.
  EXPECT_EQ(Log(), Line(VLogFatalError::logClass, u"Can not create the file '%0': Permission denied.",
                        Path("Application.kvp.bak")) +
                       Line(VLogFatalError::logClass, VStorage::MsgProjectBackupFailed, Path("Application.kvp")));
  EXPECT_EQ(Read("Application.kvp"), before);
}

// Every file below the folder with its bytes, backups left out.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).string();
    if (!entry.is_regular_file() || name.find(".bak") != std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Everything counts as changed, so that the save writes every file.
void TouchAll(VStorage& storage) {
  storage.GetTree()->AddModified();
  VRoot* root = storage.GetTree();
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit))
    unit->SetFileModified(1);
}

TEST(VStorageSave, LoadSaveLoadOfTheFixtureKeepsTheModelAndTheBytes) {
  TempFolder temp;
  fs::copy(KORVANE_MODEL_FIXTURES, temp.Path(), fs::copy_options::recursive);
  VString project = temp.Text("Project/App.kvp");
  VLogSink sink;
  TestStorage first(&sink);
  first.program = temp.Text("Program");
  ASSERT_EQ(first.Load(project), 1);
  TouchAll(first);
  ASSERT_EQ(first.Save(project), 1);
  auto saved = FolderBytes(temp.Path());

  TestStorage second(&sink);
  second.program = temp.Text("Program");
  ASSERT_EQ(second.Load(project), 1);
  EXPECT_EQ(ModelText(second), ModelText(first));
  EXPECT_EQ(second.IsModified(), 0);
  TouchAll(second);
  ASSERT_EQ(second.Save(project), 1);
  EXPECT_EQ(FolderBytes(temp.Path()), saved);
}

// The shipped example is stored exactly as the writer writes it: opened and
// saved with every part counted as changed, no byte of it changes.
TEST(VStorageSave, TheExampleSavedUnchangedKeepsEveryByte) {
  TempFolder temp;
  fs::copy(KORVANE_EXAMPLES "/01.Hello views", temp.Path("Example"), fs::copy_options::recursive);
  fs::create_directories(temp.Path("Program"));
  fs::copy(KORVANE_FIXTURES "/framework", temp.Path("Program/Wevra"), fs::copy_options::recursive);
  auto original = FolderBytes(temp.Path("Example"));
  VLogSink sink;
  TestStorage storage(&sink);
  storage.program = temp.Text("Program");
  VString project = temp.Text("Example/Hello.kvp");
  ASSERT_EQ(storage.Load(project), 1) << ::testing::PrintToString(Messages(sink));
  TouchAll(storage);
  ASSERT_EQ(storage.Save(project), 1) << ::testing::PrintToString(Messages(sink));
  auto saved = FolderBytes(temp.Path("Example"));
  for (auto& [name, bytes] : original) EXPECT_EQ(saved[name], bytes) << name;
}

// The fixture project as the template of a new project in another folder.
TEST(VStorageSave, ANewProjectFromTheLoadedFixture) {
  class NewStorage : public VNewStorage {
  public:
    using VNewStorage::VNewStorage;
    VFile program;

  protected:
    VFile GetProgramPath() const override { return program; }
  };
  TempFolder temp;
  fs::copy(KORVANE_MODEL_FIXTURES, temp.Path(), fs::copy_options::recursive);
  VLogSink sink;
  NewStorage created(&sink);
  created.program = temp.Text("Program");
  ASSERT_EQ(created.Load(temp.Text("Project/App.kvp")), 1);
  created.ModifyProject();
  sink.Clear(0);
  temp.MakeFolder("New");
  ASSERT_EQ(created.Create(temp.Text("New/New.kvp")), 1);
  EXPECT_EQ(Messages(sink), std::vector<std::string>{"Success: " + VNewStorage::MsgCreated.ToUtf8()});
  // The units beside the project are copied, split ones as single files; the framework's stay shared.
  EXPECT_TRUE(fs::is_regular_file(temp.Path("New/Application.kvu")));
  EXPECT_TRUE(fs::is_regular_file(temp.Path("New/Units/Helpers.kvu")));
  EXPECT_FALSE(fs::exists(temp.Path("New/Core")));

  VLogSink log;
  TestStorage opened(&log);
  opened.program = temp.Text("Program");
  ASSERT_EQ(opened.Load(temp.Text("New/New.kvp")), 1);
  EXPECT_EQ(ModelText(opened), ModelText(created));
  EXPECT_EQ(VAttribute::Attribute(opened.FindTag(u"Application"), AttrSplit, VString()), VString(u"false"));
}

// A small disk that fills up: a tmpfs of its own where the test may mount one
// (as root, in a mount namespace of its own), else the file layer's write
// limit, which fails writes as a full disk does but frees nothing.
class SmallDisk {
public:
  explicit SmallDisk(bool mayMount) {
    mounted_ = mayMount && geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("korvane-test", root_.Path().c_str(), "tmpfs", 0, "size=512k,mode=0755") == 0;
    fs::create_directory(Folder());
  }
  ~SmallDisk() {
    VFileStream::LimitWrites(-1);
    if (mounted_) umount2(root_.Path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool IsTmpfs() const { return mounted_; }
  std::string Folder() const { return root_.Path("project"); }
  // Leaves this many blocks free; negative for no limit.
  void Leave(int blocks) {
    VFileStream::LimitWrites(-1);
    std::error_code error;
    fs::remove(root_.Path("filler"), error);
    if (blocks < 0) return;
    if (!mounted_) {
      VFileStream::LimitWrites(blocks * 512LL);
      return;
    }
    struct statvfs disk {};
    ASSERT_EQ(statvfs(root_.Path().c_str(), &disk), 0);
    long long free = static_cast<long long>(disk.f_bavail) * disk.f_frsize;
    int fd = open(root_.Path("filler").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(posix_fallocate(fd, 0, free - blocks * static_cast<long long>(disk.f_frsize)), 0);
    close(fd);
  }

private:
  TempFolder root_;
  bool mounted_ = false;
};

// Every file below the folder with its bytes, in order of their paths.
std::map<std::string, std::string> AllBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The project of the save tests in three versions, each changing the project
// file and both units; in the last one a member of the split unit changes,
// one is added and one is gone.
std::unique_ptr<SaveStorage> ProjectVersion(int version, const std::string& folder, VLogSink* sink) {
  static const char16_t* const languages[] = {u"language Default;\n", u"language German;\n", u"language French;\n"};
  static const char16_t* const widgets[] = {
      u"$version 10.00\nnote group Foo;\nnote group FOO;\nnote group Bar;\n",
      u"$version 10.00\nnote group Foo;\nnote group FOO;\nnote group Bar;\nnote group Baz;\n",
      u"$version 10.00\nnote group Foo;\nnote legend Bar;\nnote group Baz;\nnote group Qux;\n"};
  auto storage = std::make_unique<SaveStorage>(sink);
  std::u16string project = std::u16string(u"$version 10.00\n") + languages[version] + (kProject + 15);
  // Units of several blocks, so that a write can stop in the middle.
  std::u16string application = u"$version 10.00\n";
  for (int i = 0; i < 400; ++i)
    application += u"note group " + std::u16string(1, static_cast<char16_t>(u'A' + version)) +
                   std::u16string(VString::FromUtf8(std::to_string(i)).View()) + u";\n";
  VString file = VString::FromUtf8(folder + "/Application.kvp");
  if (!storage->Adopt(file, project) || !storage->Fill(u"Application", application) ||
      !storage->Fill(u"Widgets", widgets[version]))
    return nullptr;
  dynamic_cast<VAttribute*>(storage->GetTree()->Find(u"Widgets")->Find(AttrSplit))->SetValue(u"true");
  storage->ModifyProject();
  return storage;
}

// A save driven into a full disk at every step: the disk keeps one more block
// free on each round until the save succeeds. After each round every file
// holds its old or its new bytes (backups their old bytes or the previous
// content of their file), no temporary file is left, and the log names the
// cause and, when the project file was written, which files are new and old.
void DriveIntoAFullDisk(SmallDisk& disk) {
  std::string folder = disk.Folder();
  VLogSink sink;
  auto saveVersion = [&](int version) {
    auto storage = ProjectVersion(version, folder, &sink);
    return storage && storage->Save(VString::FromUtf8(folder + "/Application.kvp"));
  };
  // Old: the files of version 1 with the backups of version 0; new: version 2
  // with the backups of version 1.
  auto messages = [&] {
    std::string log;
    for (int i = 0; i < sink.GetCount(0); ++i)
      log += sink.At(i, 0)->GetLogClass().ToUtf8() + ": " + sink.At(i, 0)->GetMsg().ToUtf8() + "\n";
    return log;
  };
  ASSERT_TRUE(saveVersion(0) && saveVersion(1)) << messages();
  const auto before = AllBytes(folder);
  ASSERT_TRUE(saveVersion(2)) << messages();
  const auto after = AllBytes(folder);
  ASSERT_EQ(after.count("Widgets/Widgets.kvu.bak/Baz.kvui"), 1u);
  ASSERT_NE(before, after);

  const std::string full = VFile::GetHostText(ENOSPC).ToUtf8();
  int blocks = 0, failed = 0;
  for (;; ++blocks) {
    ASSERT_LT(blocks, 400) << "the save never succeeded";
    fs::remove_all(folder);
    for (auto& [name, bytes] : before) {
      fs::create_directories(fs::path(folder + "/" + name).parent_path());
      std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
    sink.Clear(0);
    auto storage = ProjectVersion(2, folder, &sink);
    ASSERT_TRUE(storage);
    disk.Leave(blocks);
    int saved = storage->Save(VString::FromUtf8(folder + "/Application.kvp"));
    disk.Leave(-1);

    std::string log = messages();
    const std::string round = "with " + std::to_string(blocks) + " blocks free:\n" + log;
    auto now = AllBytes(folder);
    std::set<std::string> names;
    for (auto* files : std::initializer_list<const std::map<std::string, std::string>*>{&before, &after, &now})
      for (auto& file : *files) names.insert(file.first);
    for (const std::string& name : names) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " " << round;
      auto bytes = [&](const std::map<std::string, std::string>& files) {
        auto at = files.find(name);
        return at == files.end() ? std::string("<none>") : at->second;
      };
      std::string is = bytes(now);
      EXPECT_TRUE(is == bytes(before) || is == bytes(after)) << name << " is neither old nor new " << round;
    }
    if (saved) {
      EXPECT_EQ(now, after) << round;
      break;
    }
    ++failed;
    EXPECT_NE(log.find(full), std::string::npos) << round;
    EXPECT_EQ(log.find("write protected"), std::string::npos) << round;
    // The user knows the files of the project, not the temporary ones.
    EXPECT_EQ(log.find(".tmp"), std::string::npos) << round;
    bool projectWritten = log.find(VStorage::MsgProjectSaved.Format(u"Application.kvp").ToUtf8()) != std::string::npos;
    bool unitFailed = log.find("The saving of the unit") != std::string::npos ||
                      log.find("backup copy of the unit") != std::string::npos;
    if (projectWritten && unitFailed) {
      EXPECT_NE(log.find("The project was saved only in part. These files hold the new content: '" + folder +
                         "/Application.kvp'"),
                std::string::npos)
          << round;
    }
  }
  // Every step had its turn: the project file, the unit file and the split folder.
  EXPECT_GT(failed, 5) << disk.IsTmpfs();
}

TEST(VStorageSave, AFullDiskAtEveryStepLeavesEachFileOldOrNew) {
  for (bool tmpfs : {true, false}) {
    SmallDisk disk(tmpfs);
    SCOPED_TRACE(disk.IsTmpfs() ? "on a small tmpfs" : "under the write limit");
    if (tmpfs && !disk.IsTmpfs()) continue;
    DriveIntoAFullDisk(disk);
  }
}

}  // namespace
