#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "ShellTesting.h"

// A unit renamed in the project editor and saved lives on under its new
// file name; the file it left must never be taken for the unit again, by the
// watch for outside changes or by a later save.

namespace {

using M = VMembersEnumIfc;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the example, open with its project editor. The unit file is an
// hour old, as a file from an earlier session is: a save within the same
// second would give a stale file the unit's date.
class Project {
public:
  Project() {
    CopyExample(folder);
    std::filesystem::last_write_time(Path("Application.kvu"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    original = Bytes(Path("Application.kvu"));
    file = folder.Text("Example/Hello.kvp");
    ok = storage.Load(VFile(file));
    storage.UpdateUnits();
    sink.Clear(0);
    session = std::make_unique<VSession>(&storage, &sink);
  }
  ~Project() { session.reset(); }

  std::string Path(const std::string& name) const { return folder.Path("Example/" + name); }

  int Rename(const VString& from, const VString& to) { return session->Cmd(new M::VRenameMember(from, to, 1)); }

  // Ctrl+S: the studio looks at the disk first, asks before it writes over a
  // unit changed outside, then saves what changed.
  int Save() {
    session->Flush();
    storage.UpdateUnits();
    const VStringVector units = storage.GetUnits();
    for (int i = 0; i < units.GetSize(); ++i)
      if (storage.IsUnitFileModified(VPath(units.Get(i)))) questions.push_back("overwrite " + Text(units.Get(i)) + "?");
    return storage.Save(VFile(file));
  }

  // The watch's next pass, as the timer runs it.
  void Wait() { storage.UpdateUnits(); }

  // The unit files and their backups in the project folder.
  std::set<std::string> UnitFiles() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("Example"))) {
      const std::string name = entry.path().filename().string();
      if (name.find(".kvu") != std::string::npos) names.insert(name);
    }
    return names;
  }

  // Warnings, errors and questions since the last call.
  std::vector<std::string> Complaints() {
    std::vector<std::string> found = std::move(questions);
    questions.clear();
    for (const std::string& message : Messages(sink))
      if (message.rfind("Success: ", 0) != 0 && message.rfind("Information: ", 0) != 0) found.push_back(message);
    sink.Clear(0);
    return found;
  }

  TempFolder folder;
  VString file;
  std::string original;
  std::vector<std::string> questions;
  VLogSink sink;
  OwnProgramStorage storage{&sink, ProgramFolder(folder)};
  std::unique_ptr<VSession> session;
  int ok = 0;
};

TEST(UnitRenameFiles, TheFileARenameLeavesIsNeverTakenForTheUnit) {
  enum Step { Rename, RenameBack, Undo, Redo, Save, Wait };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* unit;  // the unit's name at the end
  };
  const Case cases[] = {
      {"rename, save, undo, save", {Rename, Save, Undo, Save}, "Application"},
      {"rename, save, undo, wait", {Rename, Save, Undo, Wait}, "Application"},
      {"rename, save, rename back, save", {Rename, Save, RenameBack, Save}, "Application"},
      {"rename, save, undo, save, redo, save", {Rename, Save, Undo, Save, Redo, Save}, "Main"},
      {"rename, undo, save", {Rename, Undo, Save}, "Application"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project p;
    ASSERT_EQ(p.ok, 1);
    for (Step step : c.steps) {
      switch (step) {
        case Rename: ASSERT_EQ(p.Rename(u"Application", u"Main"), 1); break;
        case RenameBack: ASSERT_EQ(p.Rename(u"Main", u"Application"), 1); break;
        case Undo: p.session->Undo(); break;
        case Redo: p.session->Redo(); break;
        case Save: EXPECT_EQ(p.Save(), 1); break;
        case Wait: p.Wait(); break;
      }
      // No outside change: neither the warning with its reload nor the
      // question before overwriting the file.
      EXPECT_EQ(p.Complaints(), std::vector<std::string>{}) << step;
    }
    const std::string unit = c.unit;
    p.Save();
    p.Wait();
    EXPECT_EQ(p.Complaints(), std::vector<std::string>{});
    // One file for the unit and one backup, whatever names it had.
    EXPECT_EQ(p.UnitFiles(), (std::set<std::string>{unit + ".kvu", unit + ".kvu.bak"}));
    // What is open is what opens again.
    const std::string text = SavedProjectText(p.session.get(), p.storage);
    VLogSink log;
    OwnProgramStorage again(&log, ProgramFolder(p.folder));
    ASSERT_EQ(again.Load(VFile(p.file)), 1);
    EXPECT_EQ(SavedProjectText(p.session.get(), again), text);
    // A real change of the unit's file is still reported.
    std::ofstream(p.Path(unit + ".kvu"), std::ios::app) << "\r\n";
    std::filesystem::last_write_time(p.Path(unit + ".kvu"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10));
    p.Wait();
    const std::string warning = VStorage::MsgChangedOutside.Format(VString::FromUtf8(unit)).ToUtf8();
    EXPECT_EQ(p.Complaints(), std::vector<std::string>{"Warning: " + warning});
  }
}

TEST(UnitRenameFiles, EachOfSeveralRenamesReplacesTheFileOfTheOneBefore) {
  Project p;
  ASSERT_EQ(p.ok, 1);
  const char16_t* names[] = {u"Application", u"Main", u"Board", u"Screen", u"Application"};
  for (size_t i = 1; i < std::size(names); ++i) {
    const std::string name = VString(names[i]).ToUtf8();
    SCOPED_TRACE(name);
    ASSERT_EQ(p.Rename(names[i - 1], names[i]), 1);
    p.Wait();
    EXPECT_EQ(p.Save(), 1);
    p.Wait();
    EXPECT_EQ(p.Complaints(), std::vector<std::string>{});
    EXPECT_EQ(p.UnitFiles(), (std::set<std::string>{name + ".kvu", name + ".kvu.bak"}));
  }
  // The undo of every rename, each saved: still one file.
  for (size_t i = std::size(names) - 1; i > 0; --i) {
    const std::string name = VString(names[i - 1]).ToUtf8();
    SCOPED_TRACE(name);
    p.session->Undo();
    EXPECT_EQ(p.Save(), 1);
    p.Wait();
    EXPECT_EQ(p.Complaints(), std::vector<std::string>{});
    EXPECT_EQ(p.UnitFiles(), (std::set<std::string>{name + ".kvu", name + ".kvu.bak"}));
  }
}

// A file that already has the new name (left by another program or an
// earlier session) is no outside change of the unit; the save keeps both
// it and the unit's old file in backups.
TEST(UnitRenameFiles, AFileAtTheNewNameIsKeptInTheBackups) {
  Project p;
  ASSERT_EQ(p.ok, 1);
  const std::string stranger = "\xEF\xBB\xBF$version 10.00\r\n\r\nnote group Other;\r\n";
  p.folder.Write("Example/Main.kvu", stranger);
  ASSERT_EQ(p.Rename(u"Application", u"Main"), 1);
  p.Wait();
  EXPECT_EQ(p.Complaints(), std::vector<std::string>{});
  EXPECT_EQ(p.storage.IsUnitFileModified(VPath(u"Main")), 0);
  EXPECT_EQ(p.Save(), 1);
  EXPECT_EQ(p.UnitFiles(), (std::set<std::string>{"Main.kvu", "Main.kvu.bak", "Application.kvu.bak"}));
  EXPECT_EQ(Bytes(p.Path("Main.kvu.bak")), stranger);
  EXPECT_EQ(Bytes(p.Path("Application.kvu.bak")), p.original);
}

}  // namespace
