/*
 * Puts a VSelectShell between a core that enumerates the members of a class and a panel that
 * listens, and checks what it selects, permits and tells. A command without a name goes in at the
 * selection and is spread over the selected members as one command each. The resulting events pass
 * through the selection to the panel, which writes them as lines into a shared journal. The
 * journal is compared whole, so the order of events counts as much as their content, and a test
 * clears it once its preparations are done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "model/Model.h"

namespace {

// The editor of one tag: a core enumerating its members.
class Editor : public VCore, public VMembersEnum {
public:
  Editor(VStorage* storage, VTag* tag) : VMembersEnum(tag), storage_(storage) {}
  VStorage* GetStorage() const override { return storage_; }

private:
  // Kept as a plain pointer and not deleted here, so the storage has to outlive the editor.
  VStorage* storage_;
};

// Writes the selection events and the member events in the order heard.
class SelectionPanel : public VHandler {
public:
  explicit SelectionPanel(Journal& journal) : journal_(journal) {}
  // The casts are tried in turn and the first match writes one line; other events leave no trace.
  // A removal whose event carries no entity gets the suffix "announced", which separates the
  // notice given beforehand from the removal itself. A line such as "select m5 1 0" reads as name,
  // selected flag, followUp flag.
  int OnEvent(VEvent* event) override {
    if (auto* e = dynamic_cast<VSelectShellIfc::VOnSelectMember*>(event))
      journal_.push_back("select " + Text(e->name) + " " + std::to_string(e->selected) + " " +
                         std::to_string(e->followUp));
    else if (auto* e = dynamic_cast<VSelectShellIfc::VOnMarkMember*>(event))
      journal_.push_back("mark " + Text(e->name));
    else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event))
      journal_.push_back("remove " + Text(e->descr.name) + (e->entity ? "" : " announced"));
    else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRestackMember*>(event))
      journal_.push_back("restack " + Text(e->descr.name));
    return 0;
  }

private:
  Journal& journal_;
};

// A class with the members m0 to m8 in that order, edited by a core with a
// selection below it and a panel below the selection.
struct Selection : ::testing::Test {
  // Declared first and so destroyed last, as the editor points to it and cls points into its tree.
  VStorage storage{nullptr};
  VEntity* cls = nullptr;
  std::unique_ptr<Editor> editor;
  VSelectShell select;
  Journal journal;
  SelectionPanel panel{journal};

  void SetUp() override {
    auto* unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    cls = AddEntity(unit, u"View", IdCLAS);
    for (const char16_t* name : {u"m0", u"m1", u"m2", u"m3", u"m4", u"m5", u"m6", u"m7", u"m8"})
      AddEntity(cls, name, IdVARI, {{AttrType, u"int32"}});
    editor = std::make_unique<Editor>(&storage, cls);
    editor->Attach(&select);
    select.Attach(&panel);
  }
  // Unlinks from the bottom up while all three objects still exist. Members are destroyed in
  // reverse order of declaration, so the panel and the selection would otherwise go before the
  // editor they hang on.
  void TearDown() override {
    select.Detach(&panel);
    editor->Detach(&select);
  }

  // Reads the core's order, which removing, restacking and undoing change; Selected() reads the
  // selection's own list.
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (int i = 0; i < editor->GetMembersCount(); ++i) names.push_back(Text(editor->GetMemberDescr(i).name));
    return names;
  }
  std::vector<std::string> Selected() {
    std::vector<std::string> names;
    for (int i = 0; i < select.GetSelectedCount(); ++i) names.push_back(Text(select.GetSelectedName(i)));
    return names;
  }
};

// Select and Deselect return true only when they change something. The second Select of m1
// therefore fails and writes no line, not even a mark, although it asks for one. Selecting m5
// first and m1 second still puts m1 at index 0.
TEST_F(Selection, KeepsNamesSortedAndTellsEachChange) {
  EXPECT_TRUE(select.Select(u"m5", 1));
  EXPECT_TRUE(select.Select(u"m1", 0));
  EXPECT_FALSE(select.Select(u"m1", 1));
  EXPECT_EQ(Text(select.GetSelectedName(0)), "m1");
  // With m1 and m5 selected the valid indexes are 0 and 1, so 2 already throws.
  EXPECT_THROW(select.GetSelectedName(2), VStringList::VInvalidIndex);
  EXPECT_FALSE(select.Deselect(u"m7"));
  EXPECT_TRUE(select.Deselect(u"m5"));
  EXPECT_EQ(journal, (Journal{"select m5 1 0", "mark m5", "select m1 1 0", "select m5 0 0"}));

  journal.clear();
  select.SelectAll();
  EXPECT_EQ(select.GetSelectedCount(), 9);
  // m1 was still selected, so only the other eight of the nine members are told.
  EXPECT_EQ(journal.size(), 8u);
  select.DeselectAll();
  EXPECT_EQ(select.GetSelectedCount(), 0);
  EXPECT_EQ(journal.back(), "select m8 0 0");
}

TEST_F(Selection, RemoveWithoutNameSpreadsOverTheSelection) {
  // Selected out of order on purpose: the journal below must run m2, m4, m6.
  for (const char16_t* name : {u"m6", u"m2", u"m4"}) select.Select(name, 0);
  journal.clear();
  ASSERT_TRUE(select.Cmd(new VMembersEnumIfc::VRemoveMember(VString())));
  EXPECT_EQ(Order(), (std::vector<std::string>{"m0", "m1", "m3", "m5", "m7", "m8"}));
  // The selection learns of each removal before the panels see the event.
  EXPECT_EQ(journal, (Journal{"remove m2 announced", "select m2 0 0", "remove m2", "remove m4 announced",
                              "select m4 0 0", "remove m4", "remove m6 announced", "select m6 0 0", "remove m6"}));
  EXPECT_EQ(select.GetSelectedCount(), 0);
  // One Undo brings back all three members, 6 + 3 = 9, so the spread command counts as a single
  // step.
  editor->Undo();
  EXPECT_EQ(editor->GetMembersCount(), 9);
  // The restored members are not selected again, so the empty name has nothing to stand for and
  // the command fails.
  EXPECT_FALSE(select.Cmd(new VMembersEnumIfc::VRemoveMember(VString())));
}

// The offset is cut to what the whole group can move, which keeps the distances inside it. With m1
// and m7 at 1 and 7 of nine places, 5 shrinks to 1 and gives 2 and 8; -3 shrinks to -1 and gives 0
// and 6. Moves towards the back start with the last member, moves towards the front with the
// first.
TEST_F(Selection, RestackWalksFromTheFarEndAndClampsTheOffset) {
  struct Case {
    std::vector<const char16_t*> selected;
    int offset;
    Journal commands;
    // Left empty where only the order of the commands is checked.
    std::vector<std::string> order;
  } cases[] = {
      {{u"m1", u"m7"}, 5, {"restack m7", "restack m1"}, {"m0", "m2", "m1", "m3", "m4", "m5", "m6", "m8", "m7"}},
      {{u"m1", u"m7"}, -3, {"restack m1", "restack m7"}, {"m1", "m0", "m2", "m3", "m4", "m5", "m7", "m6", "m8"}},
      {{u"m2", u"m5"}, VMembersEnumIfc::roBackMost, {"restack m5", "restack m2"}, {}},
      {{u"m2", u"m5"}, VMembersEnumIfc::roTopMost, {"restack m2", "restack m5"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    select.DeselectAll();
    for (const char16_t* name : c.selected) select.Select(name, 0);
    journal.clear();
    ASSERT_TRUE(select.Cmd(new VMembersEnumIfc::VRestackMember(VString(), c.offset)));
    EXPECT_EQ(journal, c.commands);
    if (!c.order.empty()) {
      EXPECT_EQ(Order(), c.order);
    }
    // Returns to m0 to m8, from which the next case's expected order is worked out.
    editor->Undo();
  }
  EXPECT_FALSE(select.Cmd(new VMembersEnumIfc::VRestackMember(VString(), 0)));
}

TEST_F(Selection, PermissionsNarrowWithTheSelection) {
  // The permissions that make sense for one member only; a second selected member must clear all
  // four bits.
  const int single = VMemberDescr::permRename | VMemberDescr::permOpen | VMemberDescr::permEnter |
                     VMemberDescr::permOverride;
  select.Select(u"m1", 0);
  EXPECT_TRUE(select.GetPermissions() & VMemberDescr::permRename);
  select.Select(u"m2", 0);
  EXPECT_EQ(select.GetPermissions() & single, 0);
  EXPECT_TRUE(select.GetPermissions() & VMemberDescr::permRestack);
  select.SelectAll();
  // With all nine selected no other member is left to move past, yet deleting them all stays
  // allowed for a class.
  EXPECT_EQ(select.GetPermissions() & VMemberDescr::permRestack, 0);
  EXPECT_TRUE(select.GetPermissions() & VMemberDescr::permDelete);
}

TEST(SelectionOfProfiles, LastProfilesCannotBeDeleted) {
  VStorage storage{nullptr};
  VTag* root = storage.GetTree();
  AddEntity(root, u"Small", IdPROF);
  AddEntity(root, u"Large", IdPROF);
  Editor editor(&storage, root);
  VSelectShell select;
  editor.Attach(&select);
  select.Select(u"Small", 0);
  EXPECT_TRUE(select.GetPermissions() & VMemberDescr::permDelete);
  select.Select(u"Large", 0);
  // Deleting Small alone leaves Large, but deleting both would leave no profile.
  EXPECT_EQ(select.GetPermissions() & VMemberDescr::permDelete, 0);
  editor.Detach(&select);
}

TEST_F(Selection, FollowsRenameCoverAndLocate) {
  select.Select(u"m3", 0);
  journal.clear();
  // The rename goes through the editor, and the selection swaps m3 for n3 without a select event;
  // the loop looks for lines that begin with that word.
  ASSERT_TRUE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"m3", u"n3", 0)));
  EXPECT_EQ(Selected(), (std::vector<std::string>{"n3"}));
  for (const std::string& line : journal) EXPECT_EQ(line.rfind("select", 0), std::string::npos) << line;

  // An inherited member of the name shows again: told, but still selected.
  journal.clear();
  VMemberDescr descr(u"n3", 0, VString(), 0, 0);
  VMembersEnumIfc::VOnRemoveMember uncovered(descr, VMemberIdentity(cls), VMembersEnumIfc::coUncovered);
  // Handed straight to the selection, so nothing is really removed. The select line carries
  // followUp 1 and n3 stays selected.
  select.OnEvent(&uncovered);
  EXPECT_EQ(journal, (Journal{"select n3 0 1", "remove n3"}));
  EXPECT_TRUE(select.IsSelected(u"n3"));

  select.Select(u"m1", 0);
  journal.clear();
  VCursorLocator locator(u"App::View.m5", VStringCursor());
  VShellLocator place(&locator, &storage);
  // Locating replaces the whole selection, here n3 and m1, and marks the new member exactly once.
  select.Locate(&place);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"m5"}));
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "mark m5"), 1);

  // A member deleted behind the shell's back is dropped silently.
  select.Select(u"m7", 0);
  // No command runs here, so the selection has to find the loss in Update. The journal is cleared
  // afterwards to check Update alone.
  delete cls->Find(u"m7");
  journal.clear();
  select.Update();
  EXPECT_EQ(Selected(), (std::vector<std::string>{"m5"}));
  for (const std::string& line : journal) EXPECT_EQ(line.rfind("select", 0), std::string::npos) << line;
}

TEST_F(Selection, CopiesInMemberOrder) {
  select.Select(u"m7", 0);
  select.Select(u"m2", 0);
  VCourier courier;
  ASSERT_TRUE(select.CopyToCourier(&courier));
  EXPECT_EQ(Text(courier.GetNames().CommaList(1)), "m2,m7");
}

}  // namespace
