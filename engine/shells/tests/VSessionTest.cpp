/*
 * Runs a VSession over a small storage tree and a temporary project folder, and checks its views,
 * its shells and its session file. Open, Close and the activation calls work on the list of views,
 * which starts with a root view at index 0. Save and Load carry attributes, views and breakpoints
 * between the session, the method bodies and Demo.kvs. Recording shells and a recording handler
 * share one journal, so focus changes and view events can be compared in a single order. Two tests
 * at the end look at the real member shells and the prototyper shell.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "ShellTesting.h"
#include "shells/VProtoShell.h"
#include "shells/VClassShell.h"
#include "shells/VUnitShell.h"

namespace {

// Stand-ins for the member shells; each notes its focus changes.
template <class Base>
class Member : public Base {
public:
  // The path is stored by value, while the journal is only referred to and must outlive the shell.
  Member(const VPath& path, Journal& journal) : path_(path), journal_(journal) {}
  VPath GetPath() const override { return path_; }
  // Replaces the base's handling altogether: the change is noted and nothing else happens.
  void Focus(int focus) override {
    journal_.push_back("focus " + Text(path_) + " " + std::to_string(focus));
  }

private:
  VPath path_;
  Journal& journal_;
};

// Lets the tests reach the list of views and replaces the two places where the session would make
// or reload real member shells.
class Session : public VSession {
public:
  Session(VStorage* storage, VLogSink* sink, Journal& journal) : VSession(storage, sink), journal_(journal) {}
  using VSession::GetViewsCount;
  using VSession::ViewAt;

  int reloads = 0;

protected:
  // Gives the same recording core for an entity of any kind, so tests of views do not depend on
  // the real shells.
  VShell* NewShell(VEntity* entity) override {
    return new Member<VCore>(entity->GetPath(), journal_);
  }
  // Reads nothing: it counts the call, drops everything attached below the unit and reports
  // success. The views lost that way are what ReloadUnit then has to bring back.
  int ReloadUnitShell(VShell* unit) override {
    ++reloads;
    unit->DetachAll();
    return 1;
  }

private:
  Journal& journal_;
};

// Writes the session's view events into the journal.
class Tabs : public VHandler {
public:
  explicit Tabs(Journal& journal) : journal_(journal) {}
  // A view line holds the event's id and the path, as in "view 3 Unit::Dialog". The root view has
  // an empty path, so its lines end in a space.
  int OnEvent(VEvent* event) override {
    if (auto* view = dynamic_cast<VSession::VOnView*>(event))
      journal_.push_back("view " + std::to_string(view->GetId()) + " " + Text(view->path));
    else if (auto* inspect = dynamic_cast<VSession::VOnInspect*>(event))
      journal_.push_back("inspect " + Text(inspect->shell->GetPath()));
    return 0;
  }

private:
  Journal& journal_;
};

// Binary mode keeps the "\r\n" line ends for the comparison. A file that cannot be opened reads as
// an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SessionTest : ::testing::Test {
  // Comes before the storage, which is given its address and is destroyed before it.
  VLogSink sink;
  VStorage storage{&sink};
  Journal journal;
  TempFolder folder;
  VEntity* dialog = nullptr;
  VEntity* method = nullptr;
  VLogic* body = nullptr;

  SessionTest() {
    auto* unit = new VUnitEntity(u"Unit");
    storage.GetTree()->Add(unit, nullptr);
    dialog = AddEntity(unit, u"Dialog", IdCLAS);
    AddEntity(unit, u"Other", IdCLAS);
    AddEntity(unit, u"Colors", IdENUM);
    method = AddEntity(dialog, u"OnClick", IdMETH);
    std::u16string text;
    for (int i = 0; i < 14; ++i) text += u"x;\n";
    body = new VLogic(AttrLogic, VString(text.data(), text.data() + text.size()));
    method->Add(body, nullptr);
    AddEntity(storage.GetTree(), u"Win32", IdPROF);
    AddEntity(storage.GetTree(), u"Default", IdLANG);
    AddEntity(storage.GetTree(), u"Big", IdSTYL);
    AddEntity(storage.GetTree(), u"Dark", IdSTYL);
  }

  std::unique_ptr<Session> Make() { return std::make_unique<Session>(&storage, &sink, journal); }
  VFile Project() const { return folder.Text("Demo.kvp"); }
  std::string SessionFile() const { return folder.Path("Demo.kvs"); }
  void MarkLine(int line) {
    std::u16string text(body->GetText().Get(), body->GetText().Length());
    size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find(u'\n', at) + 1;
    text.insert(at, 1, VBreakpoints::Marker);
    body->SetText(VString(text.data(), text.data() + text.size()));
  }
};

// Compares the file byte by byte, so a change to spacing, order or line ends shows here. The
// attributes come out sorted by name although the profile is set first, and the root view is
// written as "view Project" without a path.
TEST_F(SessionTest, TheSessionFileHoldsExactlyTheSessionInTheAnsiForm) {
  auto session = Make();
  session->SelectProfile(u"Win32");
  session->SelectLanguage(u"Default");
  session->SelectStyles(VStringVector(u"Big,Dark", -1));
  VView* view = session->Open(u"Unit::Dialog");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Text(view->GetViewClass()), "class");
  view->attrs.SetInt32(u"zoom", 100);
  // Counted from zero here but from one in the file, where it must appear as 12.
  MarkLine(11);
  ASSERT_EQ(session->Save(Project()), 1);
  const std::string expected =
      "$version 1.0\r\n\r\nattr active = Unit::Dialog;\r\nattr language = Default;\r\nattr profile = Win32;\r\n"
      "attr styles = Big,Dark;\r\n\r\nview Project;\r\n\r\nview class Unit::Dialog\r\n{\r\n  attr zoom = 100;\r\n}\r\n"
      "\r\nbreakpoints\r\n{\r\n  Unit::Dialog.OnClick 12;\r\n}\r\n";
  EXPECT_EQ(Bytes(SessionFile()), expected);
  // Saving left the marker in the body.
  EXPECT_NE(body->GetText().Find(VBreakpoints::Marker, 0), -1);

  // Characters past Latin-1 are escaped, Latin-1 ones written as bytes.
  session->attrs.Set(u"note", u"a\u20ac\u00e4");
  ASSERT_EQ(session->Save(Project()), 1);
  EXPECT_NE(Bytes(SessionFile()).find("attr note = a\\U20ac\xe4;\r\n"), std::string::npos);
}

TEST_F(SessionTest, LoadingOpensWhatStillExistsAndPutsTheBreakpointsBack) {
  folder.Write("Demo.kvs",
               "$version 1.0\r\n\r\nattr active = Unit::Dialog;\r\nattr profile = Win32;\r\n\r\nview Project;\r\n"
               "view class Unit::Dialog\r\n{\r\n  attr zoom = 100;\r\n}\r\nview class Unit::Gone;\r\n"
               "view class Unit::Colors;\r\nview unit Unit;\r\n\r\nbreakpoints\r\n{\r\n  Unit::Dialog.OnClick 12;\r\n"
               "  Unit::Dialog.OnClick 40;\r\n}\r\n");
  auto session = Make();
  Tabs tabs(journal);
  session->Attach(&tabs);
  // Attaching already tells the handler about the root view, so those lines are thrown away first.
  journal.clear();
  EXPECT_EQ(session->Load(Project()), 1);
  EXPECT_EQ(sink.GetCount(0), 0);
  // The root view, Unit::Dialog and Unit remain; the two stale views are gone, and the sink has
  // counted no message for them.
  ASSERT_EQ(session->GetViewsCount(), 3);
  EXPECT_EQ(Text(session->ViewAt(2)->GetPath()), "Unit");
  EXPECT_EQ(Text(session->GetActiveView()->GetPath()), "Unit::Dialog");
  EXPECT_EQ(Text(session->GetActiveView()->attrs.Get(u"zoom")), "100");
  EXPECT_EQ(Text(session->GetProfile()), "Win32");
  // Focus changes go into the same journal, so only the view lines are picked out.
  std::vector<std::string> views;
  for (const std::string& line : journal)
    if (line.rfind("view", 0) == 0) views.push_back(line);
  // The old root view is closed first, then the views open in the order of the file. The active
  // one is set last, although its attribute stands at the top, because its view has to exist by
  // then.
  EXPECT_EQ(views, (std::vector<std::string>{"view 4 ", "view 1 ", "view 0 ", "view 0 Unit::Dialog",
                                             "view 0 Unit", "view 3 Unit::Dialog"}));
  VBreakpoints found;
  found.Extract(&storage);
  ASSERT_EQ(found.GetCount(), 1);
  EXPECT_EQ(found.At(0)->GetLine(), 11);
  session->Detach(&tabs);
}

TEST_F(SessionTest, AFileWithAByteOrderMarkIsReadAsUtf8) {
  // The mark decides how the rest is read: with it C3 A4 is the single character U+00E4, without
  // it these would be two Latin-1 characters. The literal is split because the "a" of "attr" would
  // otherwise count as another hex digit of the last escape.
  folder.Write("Demo.kvs", "\xEF\xBB\xBF" "attr note = \xC3\xA4;\r\n");
  auto session = Make();
  EXPECT_EQ(session->Load(Project()), 1);
  EXPECT_EQ(session->attrs.Get(u"note"), VString(u"\u00e4"));
}

TEST_F(SessionTest, AMissingFileWarnsAndLeavesTheRootView) {
  auto session = Make();
  EXPECT_EQ(session->Load(Project()), 0);
  EXPECT_EQ(Messages(sink), std::vector<std::string>{"Warning: Could not open the project session file '" +
                                                     SessionFile() +
                                                     "'. This is not a problem. Default session settings are used "
                                                     "instead."});
  // The root view survives a failed load, so the session stays usable and has an active view.
  EXPECT_EQ(session->GetViewsCount(), 1);
  EXPECT_EQ(Text(session->GetActiveView()->GetViewClass()), "Project");
}

// The session file is read at every open: a pipe or a device in its place
// is refused at once, says why, and the session starts as for a new project.
TEST_F(SessionTest, APipeOrADeviceAsTheFileIsRefusedAtOnce) {
  for (bool pipe : {true, false}) {
    // Clears the way for the second round, since create_symlink fails on an existing name. In the
    // first round there is nothing to remove, which is no error.
    std::filesystem::remove(SessionFile());
    // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends. Code that
    // simply opened and read the file would hang here, so the kind of file has to be checked
    // first.
    if (pipe)
      ASSERT_EQ(mkfifo(SessionFile().c_str(), 0600), 0);
    else
      std::filesystem::create_symlink("/dev/zero", SessionFile());
    // Each round compares the complete list of messages, so those of the round before must go.
    sink.Clear(0);
    auto session = Make();
    EXPECT_EQ(session->Load(Project()), 0);
    EXPECT_EQ(Messages(sink), (std::vector<std::string>{
                                  "Warning: Can not read file '" + SessionFile() + "'. It is not a regular file.",
                                  "Warning: Could not open the project session file '" + SessionFile() +
                                      "'. This is not a problem. Default session settings are used instead."}));
    EXPECT_EQ(session->GetViewsCount(), 1);
  }
}

TEST_F(SessionTest, SavingLeavesAnUnchangedOrProtectedFileAlone) {
  auto session = Make();
  session->Open(u"Unit::Dialog");
  ASSERT_EQ(session->Save(Project()), 1);
  struct stat before {};
  ASSERT_EQ(stat(SessionFile().c_str(), &before), 0);
  // Set back an hour so that a rewrite shows even where file times are coarse. The stamp is read
  // back afterwards because the file system may round it.
  std::filesystem::last_write_time(SessionFile(), std::filesystem::file_time_type::clock::now() -
                                                      std::chrono::hours(1));
  auto stamp = std::filesystem::last_write_time(SessionFile());
  // Success means that the file holds the session, not that it was written.
  EXPECT_EQ(session->Save(Project()), 1);
  EXPECT_EQ(std::filesystem::last_write_time(SessionFile()), stamp);

  const std::string old = Bytes(SessionFile());
  // Another view changes what would be saved, so the next Save cannot take the path for unchanged
  // content and has to meet the write protection.
  session->Open(u"Unit::Other");
  VFile(VString::FromUtf8(SessionFile())).SetReadOnly(1);
  EXPECT_EQ(session->Save(Project()), 0);
  EXPECT_EQ(Bytes(SessionFile()), old);
  EXPECT_EQ(sink.GetCount(0), 0);
  VFile(VString::FromUtf8(SessionFile())).SetReadOnly(0);
  // The refused change was not lost: once the file is writable the same session is saved.
  EXPECT_EQ(session->Save(Project()), 1);
  EXPECT_NE(Bytes(SessionFile()), old);
}

TEST_F(SessionTest, OpeningAMethodInspectsItWithoutAView) {
  auto session = Make();
  Tabs tabs(journal);
  session->Attach(&tabs);
  journal.clear();
  // A null result is no failure here: a method gets a focused shell and an inspect event, but no
  // view.
  EXPECT_EQ(session->Open(u"Unit::Dialog.OnClick"), nullptr);
  EXPECT_EQ(journal, (Journal{"focus Unit::Dialog.OnClick 1", "inspect Unit::Dialog.OnClick"}));
  // Opening the method has also made the shells above it, each found under its parent: unit,
  // class, method.
  VShell* unit = session->FindSubShell(u"Unit");
  ASSERT_NE(unit, nullptr);
  VShell* cls = unit->FindSubShell(u"Unit::Dialog");
  ASSERT_NE(cls, nullptr);
  EXPECT_NE(cls->FindSubShell(u"Unit::Dialog.OnClick"), nullptr);
  // Asking for the class again returns the shell already in the tree, not a second one.
  EXPECT_EQ(session->OpenShell(u"Unit::Dialog"), cls);
  EXPECT_EQ(session->GetViewsCount(), 1);
  session->Detach(&tabs);
}

TEST_F(SessionTest, ClosingTheActiveViewActivatesThePreviousOne) {
  auto session = Make();
  VView* a = session->Open(u"Unit::Dialog");
  session->Open(u"Unit::Other");
  // Opening an open path returns its view and makes it the latest one used. That is why closing
  // Unit::Colors below leads to Unit::Dialog, although Unit::Other stands next to it in the list.
  EXPECT_EQ(session->Open(u"Unit::Dialog"), a);
  session->Open(u"Unit::Colors");
  journal.clear();
  Tabs tabs(journal);
  session->Attach(&tabs);
  // A late handler hears of every view, then of the active one.
  EXPECT_EQ(journal, (Journal{"view 0 ", "view 0 Unit::Dialog", "view 0 Unit::Other", "view 0 Unit::Colors",
                              "view 3 Unit::Colors"}));
  journal.clear();
  EXPECT_EQ(session->Close(u"Unit::Colors"), 1);
  // The closing is announced while the view still exists, then the focus moves and the new active
  // view is told, and the end of the old view comes last. A handler thus never hears of the end
  // while the closed view is still the active one.
  EXPECT_EQ(journal, (Journal{"view 4 Unit::Colors", "focus Unit::Colors 0", "focus Unit::Dialog 1",
                              "view 3 Unit::Dialog", "view 1 Unit::Colors"}));
  // Close refuses the root view, which leaves three: the root, Unit::Dialog and Unit::Other.
  EXPECT_EQ(session->Close(VPath::Root), 0);
  EXPECT_EQ(session->GetViewsCount(), 3);
  // Unit::Dialog stands at index 1 with only the root view before it, and that one keeps its
  // place. The exchange with the next view works and puts Unit::Other at index 1.
  EXPECT_EQ(session->ExchangeWithPrev(u"Unit::Dialog"), 0);
  EXPECT_EQ(session->ExchangeWithNext(u"Unit::Dialog"), 1);
  EXPECT_EQ(Text(session->ViewAt(1)->GetPath()), "Unit::Other");
  session->Detach(&tabs);
}

TEST_F(SessionTest, TheHistoryCyclesThroughTheViews) {
  auto session = Make();
  session->Open(u"Unit::Dialog");
  session->Open(u"Unit::Other");
  EXPECT_EQ(session->ActivatePrev(), 1);
  EXPECT_EQ(Text(session->GetActiveView()->GetPath()), "Unit::Dialog");
  EXPECT_EQ(session->ActivateNext(), 1);
  EXPECT_EQ(Text(session->GetActiveView()->GetPath()), "Unit::Other");
  // Nothing has been previewed yet, so there is nothing to confirm.
  EXPECT_EQ(session->PreActivateDone(), 0);
  // One step back previews the view used before, two steps the one before that.
  EXPECT_EQ(session->PreActivatePrev(), 1);
  EXPECT_EQ(session->PreActivatePrev(), 1);
  // From the latest use backwards the history is Unit::Other, Unit::Dialog, root. Two steps reach
  // the root view, and this call makes it the active one.
  EXPECT_EQ(session->PreActivateDone(), 1);
  EXPECT_EQ(Text(session->GetActiveView()->GetPath()), "");
}

TEST_F(SessionTest, AnEmptyHistoryHasNothingToSwitchTo) {
  VLogSink none;
  VStorage empty(&none);
  Session session(&empty, &none, journal);
  // Has no effect on the root view, which is why the view itself is closed next.
  session.Close(VPath::Root);
  // Only Load and New close the root view; do it the way Load does.
  session.ViewAt(0)->Close();
  EXPECT_EQ(session.GetViewsCount(), 0);
  // Without any view both directions must return 0 instead of reaching into an empty list.
  EXPECT_EQ(session.ActivateNext(), 0);
  EXPECT_EQ(session.ActivatePrev(), 0);
}

TEST_F(SessionTest, ReloadingAUnitBringsItsViewsBack) {
  auto session = Make();
  VView* view = session->Open(u"Unit::Dialog");
  // Set on the view before the reload, so finding 50 afterwards shows that the attributes are
  // carried over. The active view is asked for anew because the old pointer may no longer hold.
  view->attrs.SetInt32(u"zoom", 50);
  EXPECT_EQ(session->ReloadUnit(u"Unit"), 1);
  EXPECT_EQ(session->reloads, 1);
  ASSERT_NE(session->GetActiveView(), nullptr);
  EXPECT_EQ(Text(session->GetActiveView()->GetPath()), "Unit::Dialog");
  EXPECT_EQ(session->GetActiveView()->attrs.GetInt32(u"zoom", 0), 50);
  // Only the path of a unit is accepted, not that of a class inside it.
  EXPECT_EQ(session->ReloadUnit(u"Unit::Dialog"), 0);
}

TEST_F(SessionTest, ViewsOfAMemberThatChangedItsKindAreDropped) {
  auto session = Make();
  session->Open(u"Unit::Dialog");
  session->OpenProject();
  ASSERT_EQ(session->Save(Project()), 1);
  // Name and path stay the same, so only the kind tells that the saved class view no longer fits.
  // Load still succeeds, keeps the root view alone and logs nothing.
  dialog->SetEntityID(IdVCLA);
  EXPECT_EQ(session->Load(Project()), 1);
  EXPECT_EQ(session->GetViewsCount(), 1);
  EXPECT_EQ(sink.GetCount(0), 0);
}

}  // namespace

TEST_F(SessionTest, TheSessionOpensMembersInTheShellsOfTheirKind) {
  // The plain session and not the recording one, whose NewShell would hide the choice of shell by
  // kind.
  VSession session(&storage, &sink);
  ASSERT_NE(session.Open(u"Unit::Dialog"), nullptr);
  VShell* unit = session.FindSubShell(VPath(u"Unit"));
  ASSERT_NE(unit, nullptr);
  EXPECT_NE(dynamic_cast<VUnitShell*>(unit), nullptr);
  EXPECT_NE(dynamic_cast<VClassShell*>(unit->FindSubShell(VPath(u"Unit::Dialog"))), nullptr);
}

TEST_F(SessionTest, ThePrototyperShellIsOneChildOfTheSessionOverItsSettings) {
  auto session = Make();
  session->SelectProfile(u"Win32");
  VHandler studio;
  // An enumeration has no prototyper shell: the call returns null and must not leave a half-made
  // child behind.
  EXPECT_EQ(session->OpenProtoShell(VPath(u"Unit::Colors"), &studio, 0, 1, 0), nullptr);
  EXPECT_EQ(session->FindProtoShell(), nullptr);
  VShell* shell = session->OpenProtoShell(VPath(u"Unit::Dialog"), &studio, 0, 1, 1);
  auto* proto = dynamic_cast<VProtoShell*>(shell);
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(session->FindProtoShell(), shell);
  EXPECT_EQ(proto->GetSuperShell(), session.get());
  // Taken from the session's own setting, as no profile is passed in the call.
  EXPECT_EQ(Text(proto->GetProfile()), "Win32");
  EXPECT_EQ(proto->GetTrackUpdates(), 1);
  EXPECT_EQ(proto->GetClassLoading(), 1);
  EXPECT_EQ(proto->GetHandler(), &studio);
  // The shell holds the address of studio, which is destroyed before the session, so it is closed
  // while studio still exists.
  session->CloseProtoShell();
  EXPECT_EQ(session->FindProtoShell(), nullptr);
  // Closing again with no such shell open must do no harm.
  session->CloseProtoShell();
}
