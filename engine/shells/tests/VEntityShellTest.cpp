/*
 * Drives a code editor shell bound to one method and checks how it reacts to edits, undo and
 * changes made to the member from above. The ClassEditor runs member commands, the MethodShell
 * attached below it reads and writes the method's body, and the CodePanel attached to that shell
 * writes what it hears to a journal the tests compare as a whole. The editor can delete the shell,
 * so the shell reports its end through a flag in the fixture. The last test exercises the kept
 * edit history by itself, without the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellTesting.h"
#include "model/Model.h"

namespace {

// The editor of a class: a core enumerating its members.
class ClassEditor : public VCore, public VMembersEnum {
public:
  explicit ClassEditor(VTag* tag) : VMembersEnum(tag) {}
};

// The editor of one method: its body is the code source.
class MethodShell : public VEntityShell, public VCodeSourceIfc {
public:
  MethodShell(VEntity* method, bool* gone) : VEntityShell(method), gone_(gone) {}
  // The flag lives outside the shell, so a test can still read it once the shell is deleted.
  ~MethodShell() override { *gone_ = true; }

  VString GetCode() override { return Body()->GetText(); }
  int ChangeCodeDirect(const VString& code) override { return ChangeCode(code); }
  VCodeStyle GetStyle() override { return csMethod; }
  int IsCodeProtected() override { return 0; }
  void RestoreModified() override {}
  void SaveEditHistory(VStream& stream) override { history_.Save(stream); }
  void LoadEditHistory(VStream& stream) override { history_.Load(stream); }

protected:
  // Answers 0 and leaves the body alone when the text is already in force; the first test relies
  // on this to see the command fail without an undo step.
  int ChangeCode(const VString& code) override {
    if (code == Body()->GetText()) return 0;
    Body()->SetText(code);
    return 1;
  }

private:
  // The cast is unchecked: the entity needs a VLogic under AttrLogic, as SetUp gives Draw.
  VLogic* Body() { return static_cast<VLogic*>(GetEntity()->Find(AttrLogic)); }
  bool* gone_;
  VKeptEditHistory history_;
};

// Writes the change events and updates it hears.
class CodePanel : public VHandler {
public:
  explicit CodePanel(Journal& journal) : journal_(journal) {}
  int OnEvent(VEvent* event) override {
    if (auto* e = dynamic_cast<VCodeSourceIfc::VOnChangeCode*>(event))
      journal_.push_back("code " + Text(e->code) + " was " + Text(e->previous));
    else if (dynamic_cast<VShell::VOnUpdate*>(event))
      journal_.push_back("update");
    return 0;
  }

private:
  Journal& journal_;
};

// A class with the method Draw, its editor and an open method shell with a
// panel.
struct EntityShell : ::testing::Test {
  VRoot root;
  VEntity* cls = nullptr;
  VEntity* method = nullptr;
  std::unique_ptr<ClassEditor> editor;
  MethodShell* shell = nullptr;
  bool gone = false;
  // For a second shell of a test: it goes with the editor, after the test body.
  bool secondGone = false;
  // Declared before the panel, which keeps a reference to it.
  Journal journal;
  CodePanel panel{journal};

  void SetUp() override {
    auto* unit = new VUnitEntity(u"App");
    root.Add(unit, nullptr);
    cls = AddEntity(unit, u"View", IdCLAS);
    method = AddEntity(cls, u"Draw", IdMETH);
    method->Add(new VLogic(AttrLogic, u"{ a; }"), nullptr);
    AddEntity(cls, u"Size", IdPROP);
    editor = std::make_unique<ClassEditor>(cls);
    shell = new MethodShell(method, &gone);
    editor->Attach(shell);
    shell->Attach(&panel);
  }
  void TearDown() override {
    // A removal test leaves the shell pointer dangling, hence the flag. Otherwise the panel has to
    // leave now, because it is destroyed before the editor and its shell.
    if (!gone) shell->Detach(&panel);
  }
};

TEST_F(EntityShell, ChangeCodeWithTheTextInForceFailsAndLeavesNoUndoStep) {
  EXPECT_EQ(shell->ChangeCodeDirect(u"{ a; }"), 0);
  EXPECT_EQ(shell->Cmd(new VCodeSourceIfc::VChangeCode(u"{ a; }")), 0);
  EXPECT_EQ(shell->CanUndo(), 0);
  EXPECT_TRUE(journal.empty());
}

TEST_F(EntityShell, ChangeEventsCarryTheTextInForceFirst) {
  ASSERT_EQ(shell->Cmd(new VCodeSourceIfc::VChangeCode(u"{ b; }")), 1);
  shell->Undo();
  EXPECT_EQ(shell->GetCode(), VString(u"{ a; }"));
  shell->Redo();
  EXPECT_EQ(shell->GetCode(), VString(u"{ b; }"));
  // Each previous text is the code of the event before: the command goes from a to b, the undo
  // back to a, the redo to b again.
  EXPECT_EQ(journal, (Journal{"code { b; } was { a; }", "code { a; } was { b; }", "code { b; } was { a; }"}));
}

TEST_F(EntityShell, AnsweringTheEntityPath) { EXPECT_EQ(shell->GetPath(), method->GetPath()); }

TEST_F(EntityShell, RenamingTheEntityUpdatesTheShell) {
  ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"Draw", u"Paint", 0)), 1);
  EXPECT_FALSE(gone);
  EXPECT_EQ(journal, (Journal{"update"}));
}

TEST_F(EntityShell, RemovingAnotherMemberLeavesTheShell) {
  ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VRemoveMember(u"Size")), 1);
  EXPECT_FALSE(gone);
}

TEST_F(EntityShell, RemovingTheEntityDeletesTheShell) {
  ASSERT_EQ(editor->Cmd(new VMembersEnumIfc::VRemoveMember(u"Draw")), 1);
  // Set by the destructor, so the shell is already deleted when the command returns.
  EXPECT_TRUE(gone);
  EXPECT_EQ(editor->GetFirst(), nullptr);
  // The undo brings a new entity back; no shell is left to mistake it.
  editor->Undo();
  EXPECT_NE(editor->FindMember(u"Draw"), -1);
}

TEST_F(EntityShell, RemovalHeardDuringItsOwnDispatchWaitsForTheEnd) {
  // The event is built by hand with the shell's own entity and sent straight to the shell, which
  // must survive until Event has finished.
  VMembersEnumIfc::VOnRemoveMember event(VMemberDescr(), VMemberIdentity(method), 0);
  shell->Event(&event);
  EXPECT_TRUE(gone);
}

TEST_F(EntityShell, HelpContextOfAMemberWithoutFrameworkHasAnEmptyPath) {
  auto* code = AddEntity(cls, u"Extra", IdINLI);
  auto* inlineShell = new MethodShell(code, &secondGone);
  editor->Attach(inlineShell);
  // Both start filled, so an empty path proves that it was cleared and not just left alone.
  VString keyword = u"x", path = u"x";
  inlineShell->GetHelpContext(keyword, path);
  EXPECT_EQ(keyword, GetEntityIdText(IdINLI) + u" member");
  EXPECT_EQ(path.Length(), 0);
}

TEST(EditHistory, KeepsTheStreamFromItsPositionAndHandsAllOfItBack) {
  VKeptEditHistory history;
  VMemoryStream editor;
  editor.WriteUInt32(0x11111111);
  editor.WriteUInt32(0x22222222);
  // Two values of 4 bytes are written; saving from position 4 keeps only the second, 8 - 4 = 4
  // bytes.
  editor.SetPosition(4);
  history.Save(editor);
  VMemoryStream other;
  history.Load(other);
  other.SetPosition(0);
  EXPECT_EQ(other.GetSize(), 4);
  EXPECT_EQ(other.ReadUInt32(), 0x22222222u);
  // A second save replaces the first.
  editor.SetPosition(0);
  history.Save(editor);
  VMemoryStream third;
  history.Load(third);
  // From position 0 all 8 bytes are kept; 12 would mean that the first save was still there.
  EXPECT_EQ(third.GetSize(), 8);
}

}  // namespace
