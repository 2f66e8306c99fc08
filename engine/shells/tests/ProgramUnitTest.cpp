// The units of the program's folder (the framework's) belong to the
// installation: a project uses them and copies from them, but its editors
// take no change of them. And a true/false attribute takes true or false.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "EditorsTesting.h"
#include "build/VEnvironment.h"

namespace {

using Make = std::function<VCmd*(Editors&)>;

VCmd* Value(const char16_t* member, const char16_t* row, const char16_t* value) {
  return new VAttrsEnumIfc::VChangeValue(member, VAttrName(row), value);
}

// What a core's history shows: a refused command leaves it as it was.
std::string History(VShell* core) {
  return std::to_string(core->CanUndo()) + Text(core->GetUndoHint()) + "|" + std::to_string(core->CanRedo()) +
         Text(core->GetRedoHint());
}

// The row's value as the Inspector reads it.
std::string Row(VShell* shell, const char16_t* member, const char16_t* row) {
  std::unique_ptr<VAttrAdapter> adapter(FindAttrsEnumIfc(shell)->GetAdapter(member, VAttrName()));
  std::unique_ptr<VAttrItem> item(adapter ? adapter->GetAttrItem(row) : nullptr);
  return item ? Text(item->value) : "no row";
}

// The messages of the log that are no success or information.
std::vector<std::string> Trouble(const VLogSink& sink) {
  std::vector<std::string> trouble;
  for (const std::string& message : Messages(sink))
    if (message.rfind("Success: ", 0) && message.rfind("Information: ", 0)) trouble.push_back(message);
  return trouble;
}

const std::string CoreRefused = "Error: " + Text(VEntityShell::MsgProgramUnit.Format(u"Core"));

}  // namespace

TEST(ProgramUnitTest, EveryChangeOfAUnitOfTheProgramsFolderIsRefusedWhenGiven) {
  struct Case {
    const char* what;
    const char16_t* editor;
    Make make;
  };
  const Case cases[] = {
      {"Split true", u"", [](Editors&) { return Value(u"Core", u"Split", u"true"); }},
      {"a colour for Split", u"", [](Editors&) { return Value(u"Core", u"Split", u"#FF0000FF"); }},
      {"Split restored", u"", [](Editors&) { return new VAttrsEnumIfc::VRestoreValue(u"Core", VAttrName(u"Split")); }},
      {"another folder", u"", [](Editors&) { return Value(u"Core", u"Directory", u".\\"); }},
      {"the unit renamed", u"", [](Editors&) { return new VMembersEnumIfc::VRenameMember(u"Core", u"Kern", 1); }},
      {"Split of two units", u"",
       [](Editors&) {
         auto* both = new VCmd;
         both->Add(Value(u"Application", u"Split", u"true"));
         both->Add(Value(u"Core", u"Split", u"true"));
         return both;
       }},
      {"a member renamed", u"Core", [](Editors&) { return new VMembersEnumIfc::VRenameMember(u"View", u"Sight", 1); }},
      {"a member deleted", u"Core", [](Editors&) { return new VMembersEnumIfc::VRemoveMember(u"View"); }},
      {"a member moved", u"Core", [](Editors&) { return Value(u"View", u"Brick", u"<0,0,140,40>"); }},
      {"a member restacked", u"Core", [](Editors&) { return new VMembersEnumIfc::VRestackMember(u"View", 1); }},
      {"a member pasted", u"Core",
       [](Editors& e) {
         VCourier courier;
         FindMembersEnumIfc(e.unit)->CopyToCourier(u"Icon", &courier);
         return new VMembersEnumIfc::VPasteCourier(courier, 0, VMembersEnumIfc::dmCopy);
       }},
      {"a class member deleted", u"Core::View", [](Editors&) { return new VMembersEnumIfc::VRemoveMember(u"prev"); }},
      {"a class member renamed", u"Core::View",
       [](Editors&) { return new VMembersEnumIfc::VRenameMember(u"Invalidate", u"Refresh", 1); }},
      {"a method's code", u"Core::View.Invalidate",
       [](Editors&) { return new VCodeSourceIfc::VChangeCode(u"return;"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editors e;
    ASSERT_TRUE(e.ok);
    VShell* editor = c.editor[0] ? e.Open(c.editor) : e.root;
    ASSERT_TRUE(editor);
    // A step done and one undone in the editor of the project: the
    // refused command leaves both where they are.
    ASSERT_TRUE(e.root->Cmd(Value(u"Application", u"Description", u"Mine")));
    ASSERT_TRUE(e.root->Cmd(Value(u"Application", u"Description", u"Ours")));
    e.root->Undo();
    e.Logged();
    const std::string history = History(editor);
    const int state = e.storage.GetModifiedState();
    Refusals refusals;
    EXPECT_EQ(editor->Cmd(c.make(e)), 0);
    EXPECT_EQ(e.Logged(), std::vector<std::string>{CoreRefused});
    EXPECT_EQ(refusals.texts, std::vector<std::string>{CoreRefused.substr(7)});
    EXPECT_EQ(History(editor), history);
    EXPECT_EQ(e.storage.GetModifiedState(), state);
    EXPECT_EQ(Row(e.root, u"Core", u"Split"), "false");
    EXPECT_EQ(Row(e.root, u"Application", u"Split"), "false");
    EXPECT_EQ(e.storage.IsUnitModified(VPath(u"Core")), 0);
    // A save says nothing of the framework, and writes nothing of it.
    EXPECT_TRUE(e.storage.Save(VFile(e.file)));
    EXPECT_EQ(Trouble(e.sink), std::vector<std::string>{});
    EXPECT_EQ(e.storage.IsModified(), 0);
  }
}

TEST(ProgramUnitTest, AUnitOfTheProgramsFolderIsReadCopiedAndPlacedInTheProject) {
  Editors e;
  ASSERT_TRUE(e.ok);
  VShell* core = e.Open(u"Core");
  VAttrList rows;
  std::unique_ptr<VAttrAdapter> adapter(FindAttrsEnumIfc(core)->GetAdapter(u"View", VAttrName()));
  ASSERT_TRUE(adapter);
  EXPECT_GT(adapter->LoadAttrList(&rows), 0);
  // Its brick and description are the project's.
  EXPECT_TRUE(e.root->Cmd(Value(u"Core", u"Brick", u"<0,0,100,40>")));
  EXPECT_TRUE(e.root->Cmd(Value(u"Core", u"Description", u"The framework")));
  // A copy of a member goes into a unit of the project.
  VCourier courier;
  ASSERT_TRUE(FindMembersEnumIfc(core)->CopyToCourier(u"View", &courier));
  EXPECT_TRUE(e.unit->Cmd(new VMembersEnumIfc::VPasteCourier(courier, 0, VMembersEnumIfc::dmCopy)));
  EXPECT_TRUE(e.storage.FindTag(VPath(u"Application::View")));
  EXPECT_EQ(e.Logged(), std::vector<std::string>{});
  // The project may leave it out (its classes then miss their super class)
  // and take it back.
  EXPECT_TRUE(e.root->Cmd(new VMembersEnumIfc::VRemoveMember(u"Core")));
  EXPECT_FALSE(e.storage.FindTag(VPath(u"Core")));
  EXPECT_TRUE(Undo(e.root));
  EXPECT_TRUE(e.storage.FindTag(VPath(u"Core::View")));
  EXPECT_EQ(e.storage.IsUnitModified(VPath(u"Core")), 0);
}

TEST(ProgramUnitTest, TheCodeOfAUnitOfTheProgramsFolderTakesBreakpointsOnly) {
  Editors e;
  ASSERT_TRUE(e.ok);
  VShell* method = e.Open(u"Core::View.Invalidate");
  VCodeSourceIfc* code = FindCodeSourceIfc(method);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->IsCodeProtected(), 1);
  const VString text = code->GetCode();
  const int state = e.storage.GetModifiedState();
  EXPECT_EQ(code->ChangeCodeDirect(u"return;"), 0);
  EXPECT_EQ(e.Logged(), std::vector<std::string>{CoreRefused});
  EXPECT_EQ(Text(code->GetCode()), Text(text));
  // A breakpoint travels in the text as a mark, as the code editor stores it.
  const VString marked = VString(u"\u0006") + text;
  EXPECT_EQ(code->ChangeCodeDirect(marked), 1);
  code->RestoreModified();
  EXPECT_EQ(Text(code->GetCode()), Text(marked));
  EXPECT_EQ(e.Logged(), std::vector<std::string>{});
  EXPECT_EQ(e.storage.GetModifiedState(), state);
  // The project's own code stays the user's to write.
  EXPECT_EQ(FindCodeSourceIfc(e.Open(u"Application::Application.SetCaption"))->IsCodeProtected(), 0);
}

TEST(ProgramUnitTest, ATrueFalseAttributeTakesOnlyTrueOrFalse) {
  struct Case {
    const char16_t* editor;
    const char16_t* member;
    const char16_t* row;
    const char16_t* value;
    bool taken;
  };
  const Case cases[] = {
      {u"", u"Application", u"Split", u"true", true},
      {u"", u"Application", u"Split", u" false ", true},
      {u"", u"Application", u"Split", u"#FF0000FF", false},
      {u"", u"Application", u"Split", u"", false},
      {u"", u"Application", u"Split", u"True", false},
      {u"", u"Linux", u"Verbose", u"true", true},
      {u"", u"Linux", u"Verbose", u"1", false},
      {u"Application", u"Application", u"MultiLingual", u"yes", false},
      {u"Application::Application", u"SetCaption", u"Native", u"Application::Icon", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(VString(c.row) + u"=" + c.value));
    Editors e;
    ASSERT_TRUE(e.ok);
    VShell* editor = c.editor[0] ? e.Open(c.editor) : e.root;
    const std::string before = Row(editor, c.member, c.row);
    ASSERT_NE(before, "no row");
    const std::string history = History(editor);
    const int state = e.storage.GetModifiedState();
    EXPECT_EQ(editor->Cmd(Value(c.member, c.row, c.value)), c.taken ? 1 : 0);
    if (c.taken) {
      EXPECT_EQ(e.Logged(), std::vector<std::string>{});
      EXPECT_EQ(Row(editor, c.member, c.row), Text(c.value));
      continue;
    }
    EXPECT_EQ(e.Logged(), std::vector<std::string>{"Error: " + Text(VEnvironment::MsgInvalidBool.Format(c.row, c.value))});
    EXPECT_EQ(Row(editor, c.member, c.row), before);
    EXPECT_EQ(History(editor), history);
    EXPECT_EQ(e.storage.GetModifiedState(), state);
  }
}
