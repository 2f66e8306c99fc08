#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EditorsTesting.h"
#include "model/AttrNames.h"
#include "shells/VRefactoring.h"

// Steps of the project, unit and class editors undone and redone in orders
// across the editors: each step is exact or refused. A refused step changes
// nothing, says why, and stays where it is until the other editor's steps
// it waits for are undone (redone).

namespace {

using M = VMembersEnumIfc;
using A = VAttrsEnumIfc;

// The occurrences of a text in another.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::vector<std::string> Resolved(Editors& e) { return ResolveErrors(e.session.get(), e.storage); }

// A value the class editor gives a member of its class.
int SetValue(Editors&, VShell* shell, const VString& member, const VString& row, const VString& value) {
  return shell->Cmd(new A::VChangeValue(member, VAttrName(row), value));
}

// The unit editor makes an enumeration from the Gallery, the class editor a
// property of its type.
void PropertyOfAnEnumeration(Editors& e) {
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "10.Enumeration"), 1);
  ASSERT_EQ(e.Paste(e.cls, "01.Tulan", "03.Property"), 1);
  ASSERT_EQ(SetValue(e, e.cls, u"Property", AttrType, u"Application::Enumeration"), 1);
}

// The rename's undo adapts the copy a paste took back; its redo adapts it
// back, so that the paste's redo brings the copy with the enumeration's name.
TEST(CrossEditorUndo, ARenamesRedoAdaptsBackWhatItsUndoAdaptedInAKeptCopy) {
  Editors e;
  PropertyOfAnEnumeration(e);
  if (HasFatalFailure()) return;
  ASSERT_EQ(e.Rename(e.unit, u"Enumeration", u"Mode"), 1);
  ASSERT_EQ(Copy(e.cls, u"Property"), 1);
  const std::string after = e.Text();
  ASSERT_EQ(Count(after, "property Application::Mode Property1"), 1) << after;
  e.Logged();
  UndoAll(e.cls);
  UndoAll(e.unit);
  RedoAll(e.unit);
  RedoAll(e.cls);
  EXPECT_EQ(e.Logged(), std::vector<std::string>{});
  EXPECT_EQ(e.Text(), after);
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
}

// A value names a member that another editor has not brought back yet: its
// redo waits for that editor's redo, then writes the name the member has.
TEST(CrossEditorUndo, ARedoThatNamesAMemberAnotherEditorKeepsWaitsForIt) {
  Editors e;
  PropertyOfAnEnumeration(e);
  if (HasFatalFailure()) return;
  ASSERT_EQ(e.Rename(e.root, u"Application", u"Ui"), 1);
  const std::string after = e.Text();
  e.Logged();
  UndoAll(e.cls);
  UndoAll(e.root);
  UndoAll(e.unit);
  RedoAll(e.root);
  // The paste comes back; the type waits for the enumeration.
  EXPECT_EQ(RedoAll(e.cls), 1);
  EXPECT_EQ(e.Text().find("Application::Enumeration"), std::string::npos);
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("Ui::Enumeration"), std::string::npos) << refused[0];
  EXPECT_NE(refused[0].find("Redo the steps of the unit editor of Ui undone since first."), std::string::npos) << refused[0];
  EXPECT_TRUE(e.cls->CanRedo());
  RedoAll(e.unit);
  RedoAll(e.cls);
  EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
  EXPECT_EQ(e.Text(), after);
}

// A value names two constants whose names three renames exchange: the
// value's redo writes each name as it stands now.
TEST(CrossEditorUndo, ARedoWritesExchangedNamesInOnePass) {
  Editors e;
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "09.Constant"), 1);
  ASSERT_EQ(e.Rename(e.unit, u"Constant", u"A"), 1);
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "09.Constant"), 1);
  ASSERT_EQ(e.Rename(e.unit, u"Constant", u"B"), 1);
  ASSERT_EQ(e.Paste(e.cls, "01.Tulan", "04.Variable"), 1);
  ASSERT_EQ(SetValue(e, e.cls, u"Variable", AttrDefault, u"Application::A + Application::B * 2"), 1);
  for (const auto& [from, to] : {std::pair{u"A", u"T"}, {u"B", u"A"}, {u"T", u"B"}})
    ASSERT_EQ(e.Rename(e.unit, from, to), 1);
  const std::string after = e.Text();
  ASSERT_EQ(Count(after, "Application::B + Application::A * 2"), 1) << after;
  e.Logged();
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_TRUE(Redo(e.cls));
  EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
  EXPECT_EQ(e.Text(), after);
}

// The rename's undo decides occurrence by occurrence: Init named the label's
// String before the rename and the class's own String since.
TEST(CrossEditorUndo, ARenamesUndoTakesBackTheOccurrencesThatNameTheMember) {
  Editors e;
  VShell* init = e.Open(u"Application::Application.Init");
  ASSERT_NE(init, nullptr);
  ASSERT_EQ(FindCodeSourceIfc(init)->ChangeCodeDirect(u"Label.String = \"x\";\n"), 1);
  ASSERT_EQ(e.Rename(e.cls, u"Caption", u"String"), 1);
  ASSERT_EQ(FindCodeSourceIfc(init)->ChangeCodeDirect(u"Label.String = String;\n"), 1);
  init->Focus(0);
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_NE(e.Text().find("    Label.String = Caption;\n"), std::string::npos) << e.Text();
  EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
}

// An undo that cannot run (the name is an inherited member's now) stays on
// its stack; the other editor's undo first, then it runs.
TEST(CrossEditorUndo, ARefusedUndoStaysOnItsStack) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(e.Rename(e.cls, u"Logo", u"Color"), 1);
  ASSERT_EQ(e.Rename(e.cls, u"Color", u"Board"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"Views::Text"), 1);
  e.Logged();
  const std::string renamed = e.Text();
  EXPECT_FALSE(Undo(e.cls));
  EXPECT_EQ(e.Text(), renamed);
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u) << ::testing::PrintToString(refused);
  EXPECT_NE(refused[0].find("Undo the later steps of the unit editor of Application first."), std::string::npos)
      << refused[0];
  EXPECT_TRUE(e.cls->CanUndo());
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_EQ(UndoAll(e.cls), 2);
  EXPECT_EQ(e.Text(), before);
}

// A removed object comes back naming the members it named, under the names
// they have now, or waits until the member it named is back.
TEST(CrossEditorUndo, ARemovedMemberComesBackNamingWhatItNamed) {
  {
    SCOPED_TRACE("the unit and then the resource renamed");
    Editors e;
    const std::string before = e.Text();
    ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Logo")), 1);
    ASSERT_EQ(e.Rename(e.root, u"Application", u"Icon"), 1);
    ASSERT_EQ(e.Rename(e.unit, u"Icon", u"Board"), 1);
    e.Logged();
    EXPECT_TRUE(Undo(e.root));
    EXPECT_TRUE(Undo(e.cls));
    EXPECT_NE(e.Text().find("preset Bitmap = Application::Board;"), std::string::npos);
    EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
    EXPECT_TRUE(Undo(e.unit));
    EXPECT_EQ(e.Logged(), std::vector<std::string>{});
    EXPECT_EQ(e.Text(), before);
  }
  // The logo removed, or its bitmap changed; then the resource removed and
  // its name given to the class: the logo's bitmap would name the class.
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "the logo removed" : "the logo's bitmap changed");
    Editors e;
    const std::string before = e.Text();
    if (removed) {
      ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Logo")), 1);
    } else {
      ASSERT_EQ(SetValue(e, e.cls, u"Logo", u"Bitmap", u"null"), 1);
    }
    ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Icon")), 1);
    ASSERT_EQ(e.Rename(e.unit, u"Application", u"Icon"), 1);
    const std::string renamed = e.Text();
    e.Logged();
    EXPECT_FALSE(Undo(e.cls));
    EXPECT_EQ(e.Text(), renamed);
    const std::vector<std::string> refused = e.Logged();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("'Application::Icon' would not name what it named"), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("Undo the later steps of the unit editor of Application first."), std::string::npos)
        << refused[0];
    EXPECT_TRUE(Undo(e.unit));
    EXPECT_TRUE(Undo(e.unit));
    EXPECT_TRUE(Undo(e.cls));
    EXPECT_EQ(e.Text(), before);
  }
}

// A project keeps one profile at least: the removal of the last one is
// refused with the reason and changes nothing; of two, one goes.
TEST(CrossEditorUndo, TheLastProfileIsNotRemoved) {
  Editors e;
  const std::string before = e.Text();
  EXPECT_EQ(e.root->Cmd(new M::VRemoveMember(u"Linux")), 0);
  EXPECT_EQ(e.Logged(), std::vector<std::string>{"Error: " + Text(M::MsgLastProfile.Format(u"Linux"))});
  EXPECT_EQ(e.Text(), before);
  EXPECT_FALSE(e.root->CanUndo());
  ASSERT_EQ(Copy(e.root, u"Linux"), 1);
  EXPECT_EQ(e.root->Cmd(new M::VRemoveMember(u"Linux")), 1);
  EXPECT_EQ(e.root->Cmd(new M::VRemoveMember(u"Linux1")), 0);
  UndoAll(e.root);
  EXPECT_EQ(e.Text(), before);
}

// A redo runs unchecked only in the state its last run found: a value
// naming a copy that another editor's redo removed again waits for it.
TEST(CrossEditorUndo, ARedoInAStateItNeverSawIsChecked) {
  Editors e;
  ASSERT_EQ(Copy(e.unit, u"Icon"), 1);
  ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Icon1")), 1);
  ASSERT_TRUE(Undo(e.unit));
  ASSERT_EQ(SetValue(e, e.cls, u"Logo", u"Bitmap", u"Application::Icon1"), 1);
  ASSERT_TRUE(Undo(e.cls));
  ASSERT_TRUE(Redo(e.unit));
  const std::string removed = e.Text();
  e.Logged();
  EXPECT_FALSE(Redo(e.cls));
  EXPECT_EQ(e.Text(), removed);
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("Undo the later steps of the unit editor of Application first."), std::string::npos)
      << refused[0];
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_TRUE(Redo(e.cls));
  EXPECT_NE(e.Text().find("preset Bitmap = Application::Icon1;"), std::string::npos);
  EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
}

// A cut redone where its last run found the project runs as it ran then,
// though another editor's cut was undone since and redone after it.
TEST(CrossEditorUndo, ACutRedoneWhereItRanRunsAsThen) {
  Editors e;
  ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Icon")), 1);
  ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Label")), 1);
  const std::string cut = e.Text();
  e.Logged();
  for (auto step : {+[](Editors& e) { return Undo(e.unit); }, +[](Editors& e) { return Redo(e.unit); },
                    +[](Editors& e) { return Undo(e.unit); }, +[](Editors& e) { return Undo(e.cls); },
                    +[](Editors& e) { return Redo(e.unit); }, +[](Editors& e) { return Redo(e.cls); }})
    EXPECT_TRUE(step(e)) << ::testing::PrintToString(e.Logged());
  EXPECT_EQ(e.Text(), cut);
}

// A removal redone beside a later step of another editor may leave what its
// command left: a name elsewhere naming the member it removed.
TEST(CrossEditorUndo, ARemovalRedoneMayLeaveWhatItsCommandLeft) {
  Editors e;
  ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Icon")), 1);
  const std::string removed = e.Text();
  ASSERT_NE(removed.find("= Application::Icon;"), std::string::npos);
  ASSERT_TRUE(Undo(e.unit));
  ASSERT_EQ(SetValue(e, e.cls, u"Logo", u"Bounds", u"<1,2,3,4>"), 1);
  e.Logged();
  EXPECT_TRUE(Redo(e.unit)) << ::testing::PrintToString(e.Logged());
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_TRUE(Redo(e.unit));
  EXPECT_EQ(e.Text(), removed);
}

// Tells when its shell let it go.
class Panel : public VHandler {
public:
  void OnDetach(VHandler*) override { closed = true; }
  bool closed = false;
};

// A Delete of the unit and the last profile together is refused half-way:
// the unit comes back, and its editors stay open with their histories.
TEST(CrossEditorUndo, ACommandRefusedHalfWayKeepsTheEditors) {
  Editors e;
  ASSERT_EQ(e.Rename(e.cls, u"Logo", u"Picture"), 1);
  const std::string before = e.Text();
  Panel unit, cls;
  e.unit->Attach(&unit);
  e.cls->Attach(&cls);
  auto* both = new VCmd;
  both->Add(new M::VRemoveMember(u"Application"));
  both->Add(new M::VRemoveMember(u"Linux"));
  EXPECT_EQ(e.root->Cmd(both), 0);
  EXPECT_EQ(e.Text(), before);
  ASSERT_FALSE(unit.closed);
  ASSERT_FALSE(cls.closed);
  e.unit->Detach(&unit);
  e.cls->Detach(&cls);
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_EQ(e.Text().find("Picture"), std::string::npos);
}

// A project opened without a profile: the class editor can not resolve the
// class, and its commands say why instead of failing unheard.
TEST(CrossEditorUndo, WithoutAProfileTheClassEditorSaysWhy) {
  Editors e([](const TempFolder& folder) {
    std::ifstream in(folder.Path("Example/Hello.kvp"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string project = text.str();
    const size_t from = project.rfind("$rect", project.find("profile Linux"));
    project.erase(from, project.find('}', from) + 1 - from);
    std::ofstream(folder.Path("Example/Hello.kvp"), std::ios::binary) << project;
  });
  ASSERT_EQ(e.Text().find("profile Linux"), std::string::npos);
  ASSERT_NE(e.cls, nullptr);
  e.Logged();
  const std::string before = e.Text();
  Refusals refusals;
  EXPECT_EQ(e.Paste(e.cls, "01.Tulan", "04.Variable"), 0);
  EXPECT_EQ(e.Text(), before);
  ASSERT_EQ(refusals.texts.size(), 1u);
  EXPECT_NE(refusals.texts[0].find(Text(VClassShell::NoProfileMessage)), std::string::npos) << refusals.texts[0];
  EXPECT_EQ(e.Logged().size(), 1u);
}

// In the very state its last run left (found), a step undoes (redoes)
// exactly, whatever the other editors' steps made of the class: undo in
// the reverse order of the commands reaches the start, redo in their order
// the end.
TEST(CrossEditorUndo, AStepIsExactInTheStateItRanIn) {
  for (const char16_t* super : {u"#FF8000FF", u"", u"Application::Nothing", u"Views::Rect"}) {
    SCOPED_TRACE(Text(super));
    Editors e;
    const std::string before = e.Text();
    ASSERT_EQ(e.Rename(e.cls, u"Bounds", u"Logo4"), 1);
    ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, super), 1);
    ASSERT_EQ(e.Rename(e.cls, u"Logo4", u"Bounds"), 1);
    const std::string after = e.Text();
    e.Logged();
    for (VShell* editor : {e.cls, e.unit, e.cls}) EXPECT_TRUE(Undo(editor)) << ::testing::PrintToString(e.Logged());
    EXPECT_EQ(e.Text(), before);
    for (VShell* editor : {e.cls, e.unit, e.cls}) EXPECT_TRUE(Redo(editor)) << ::testing::PrintToString(e.Logged());
    EXPECT_EQ(e.Text(), after);
  }
}

// Taken two steps further: the super class changed again and the override
// renamed away once more under it. The class keeps a former form for each
// name the member had, so the undo of the rename back still finds the form
// it left, and every step undoes in the reverse order of the commands and
// redoes in their order.
TEST(CrossEditorUndo, AStepIsExactInTheStateItRanInTwoStepsFurther) {
  for (const char16_t* super : {u"Application::Class", u"42", u"Views::Rect"}) {
    SCOPED_TRACE(Text(super));
    Editors e;
    ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "07.Class"), 1);
    const std::string before = e.Text();
    ASSERT_EQ(e.Rename(e.cls, u"Bounds", u"Logo4"), 1);
    ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"#FF8000FF"), 1);
    ASSERT_EQ(e.Rename(e.cls, u"Logo4", u"Bounds"), 1);
    ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, super), 1);
    // Under a super class that has no Bounds the override keeps its name.
    const bool renamed = e.Rename(e.cls, u"Bounds", u"Logo5") == 1;
    EXPECT_EQ(renamed, Text(super) == "Views::Rect");
    const std::string after = e.Text();
    e.Logged();
    std::vector<VShell*> order{e.unit, e.cls, e.unit, e.cls};
    if (renamed) order.insert(order.begin(), e.cls);
    for (VShell* editor : order) EXPECT_TRUE(Undo(editor)) << ::testing::PrintToString(e.Logged());
    EXPECT_EQ(e.Text(), before);
    std::reverse(order.begin(), order.end());
    for (VShell* editor : order) EXPECT_TRUE(Redo(editor)) << ::testing::PrintToString(e.Logged());
    EXPECT_EQ(e.Text(), after);
  }
}

// The class editor's step went with its editor when the class was deleted:
// no editor can take it back first. The unit editor's undo that would make
// its value name nothing is checked all the same, and refused.
TEST(CrossEditorUndo, AStepWhoseWayBackWentWithAnEditorIsCheckedAllTheSame) {
  Editors e;
  ASSERT_EQ(Copy(e.unit, u"Icon"), 1);
  ASSERT_EQ(SetValue(e, e.cls, u"Logo", u"Bitmap", u"Application::Icon1"), 1);
  ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Application")), 1);
  e.cls = nullptr;
  ASSERT_TRUE(Undo(e.unit));
  const std::string before = e.Text();
  ASSERT_EQ(Count(before, "preset Bitmap = Application::Icon1;"), 1) << before;
  e.Logged();
  EXPECT_FALSE(Undo(e.unit));
  EXPECT_EQ(e.Text(), before);
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("'Application::Icon1' in 'Application::Application.Logo.Bitmap' would name nothing. The "
                           "steps of other editors that led here ended with their editors."),
            std::string::npos)
      << refused[0];
  // The value set back by hand in the class opened again lets the undo run,
  // and the hand's own step goes back and forth beside it.
  e.cls = e.Open(u"Application::Application");
  ASSERT_NE(e.cls, nullptr);
  ASSERT_EQ(SetValue(e, e.cls, u"Logo", u"Bitmap", u"Application::Icon"), 1);
  const std::string set = e.Text();
  EXPECT_TRUE(Undo(e.unit)) << ::testing::PrintToString(e.Logged());
  EXPECT_EQ(Count(e.Text(), "Icon1"), 0);
  EXPECT_TRUE(Redo(e.unit)) << ::testing::PrintToString(e.Logged());
  EXPECT_EQ(e.Text(), set);
  EXPECT_TRUE(Undo(e.cls)) << ::testing::PrintToString(e.Logged());
  EXPECT_EQ(e.Text(), before);
}

// Hears the members a step shows anew in the class's lists.
class Inserts : public VHandler {
public:
  int OnEvent(VEvent* event) override {
    if (auto* shown = dynamic_cast<M::VOnInsertMember*>(event)) names.push_back(Text(shown->descr.name));
    return VHandler::OnEvent(event);
  }
  std::vector<std::string> names;
};

// A rename's undo back to a name no inherited member has shows no member
// anew: the lists keep one entry per member.
TEST(CrossEditorUndo, ARenamesUndoShowsOnlyMembersThatAre) {
  Editors e;
  ASSERT_EQ(e.Rename(e.cls, u"Bounds", u"Logo4"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"#FF8000FF"), 1);
  ASSERT_EQ(e.Rename(e.cls, u"Logo4", u"Bounds"), 1);
  Inserts heard;
  e.cls->GetMainShell()->Attach(&heard);
  EXPECT_TRUE(Undo(e.cls));
  e.cls->GetMainShell()->Detach(&heard);
  EXPECT_EQ(heard.names, std::vector<std::string>{});
}

// A command refused when given changes nothing: the editor's undone steps
// stay to be redone, and the reason reaches the status bar.
TEST(CrossEditorUndo, ACommandRefusedWhenGivenKeepsTheUndoneSteps) {
  Editors e;
  ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"Views::Text"), 1);
  ASSERT_TRUE(Undo(e.unit));
  ASSERT_EQ(e.Rename(e.cls, u"Logo", u"Color"), 1);
  e.Logged();
  Refusals refusals;
  EXPECT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"Views::Text"), 0);
  EXPECT_TRUE(e.unit->CanRedo());
  const std::vector<std::string> logged = e.Logged();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(refusals.texts, std::vector<std::string>{logged[0].substr(std::string("Error: ").size())});
  // Its redo waits as the command did, for the rename made since.
  const std::string renamed = e.Text();
  EXPECT_FALSE(Redo(e.unit));
  EXPECT_EQ(e.Text(), renamed);
  const std::vector<std::string> waits = e.Logged();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_NE(waits[0].find("Undo the later steps of the class editor of Application first."), std::string::npos)
      << waits[0];
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_TRUE(Redo(e.unit));
  // The rename's redo can not take the name of the property the class
  // inherits now: it names the editor to go first, and no other way out.
  Refusals again;
  EXPECT_FALSE(Redo(e.cls));
  // (The instance of a class that is no root says so as well.)
  std::vector<std::string> taken;
  for (const std::string& message : e.Logged({"Error"}))
    if (message.find("This step") != std::string::npos) taken.push_back(message);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].find("Try another identifier"), std::string::npos) << taken[0];
  EXPECT_NE(taken[0].find("Undo the later steps of the unit editor of Application first."), std::string::npos)
      << taken[0];
  EXPECT_EQ(again.texts, std::vector<std::string>{taken[0].substr(std::string("Error: ").size())});
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_TRUE(Redo(e.cls));
}

// Steps of two editors that touch nothing in common wait for nothing.
TEST(CrossEditorUndo, StepsThatShareNothingGoInAnyOrder) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(e.Paste(e.cls, "01.Tulan", "03.Property"), 1);
  ASSERT_EQ(e.root->Cmd(new A::VChangeValue(u"Linux", VAttrName(AttrPlatform), u"Test.Linux.Index8")), 1);
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_TRUE(Undo(e.root));
  EXPECT_EQ(e.Text(), before);
}

// An undo that would turn an own member into an override of another
// class's member is taken back and refused; the reverse order of the
// commands undoes them all.
TEST(CrossEditorUndo, AnUndoThatBreaksTheClassIsTakenBack) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(e.Rename(e.unit, u"Application", u"Board"), 1);
  ASSERT_EQ(e.Rename(e.cls, u"Bounds", u"Color"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Board", AttrSuperClass, u"Views::Rect"), 1);
  ASSERT_EQ(e.Rename(e.cls, u"Color", u"Bounds"), 1);
  EXPECT_TRUE(Undo(e.cls));
  const std::string now = e.Text();
  Undo(e.cls);
  EXPECT_EQ(e.Text().find("inherited property Color"), std::string::npos) << e.Text();
  if (e.Text() == now) {
    EXPECT_TRUE(Undo(e.unit));
    EXPECT_TRUE(Undo(e.cls));
  } else {
    EXPECT_TRUE(Undo(e.unit));
  }
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_EQ(e.Text(), before);
}

// A member the class editor keeps out of the project names a constant of
// the unit: the constant's removal waits for that member, the member waits
// for the constant's type it was given for, and every editor undoes back to
// the start.
TEST(CrossEditorUndo, AMemberKeptByAnotherEditorKeepsWhatItNames) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "09.Constant"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Constant", AttrConstantType, u"color"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Constant", AttrDefault, u"#FF0000FF"), 1);
  ASSERT_EQ(SetValue(e, e.cls, u"Label", u"Color", u"Application::Constant"), 1);
  ASSERT_NE(e.Text().find("preset Color = Application::Constant;"), std::string::npos);
  ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Label")), 1);
  e.Logged();
  EXPECT_EQ(UndoAll(e.unit), 2);
  EXPECT_NE(e.Text().find("const int32 Constant"), std::string::npos);
  // The label would come back naming an int32 constant as its colour.
  EXPECT_EQ(UndoAll(e.cls), 0);
  EXPECT_EQ(RedoAll(e.unit), 2);
  EXPECT_EQ(UndoAll(e.cls), 2) << ::testing::PrintToString(e.Logged());
  EXPECT_EQ(UndoAll(e.unit), 3);
  EXPECT_EQ(e.Text(), before);
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
}

// Members removed together come back together: what one of them names,
// the step itself keeps, and no other editor.
TEST(CrossEditorUndo, MembersRemovedTogetherComeBackTogether) {
  Editors e;
  const std::string before = e.Text();
  auto* both = new VCmd;
  both->Add(new M::VRemoveMember(u"Application"));
  both->Add(new M::VRemoveMember(u"Icon"));
  ASSERT_EQ(e.unit->Cmd(both), 1);
  ASSERT_EQ(e.Rename(e.root, u"Linux", u"Board"), 1);
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_TRUE(Undo(e.root));
  EXPECT_EQ(e.Text(), before);
}

// A step that throws half-way is put back as it found the project and
// stays on its stack; a compound takes back the sub-steps it ran.
class Throws : public VCmd {
public:
  int Redo() override { return 1; }
  int Undo() override { throw VException(u"Broken"); }
};

TEST(CrossEditorUndo, AStepThatThrowsHalfWayIsTakenBack) {
  Editors e;
  auto* compound = new VCmd;
  compound->Add(new Throws);
  compound->Add(new M::VRenameMember(u"Caption", u"Title", 1));
  ASSERT_EQ(e.cls->Cmd(compound), 1);
  const std::string renamed = e.Text();
  ASSERT_NE(renamed.find("Label.String = Title;"), std::string::npos);
  e.Logged();
  EXPECT_FALSE(Undo(e.cls));
  EXPECT_EQ(e.Text(), renamed);
  EXPECT_TRUE(e.cls->CanUndo());
  EXPECT_FALSE(e.cls->CanRedo());
}

// Steps whose undo leaves the project worse than it finds it: two
// resources trade names (the references stay, so a name names another
// member), or a name with a scope too many is written into the logo's
// bitmap. While another editor could go first, each is taken back and
// refused; once that editor went back, it runs.
class TradesNames : public VCmd {
public:
  TradesNames(VStorage& storage) : storage_(storage) {}
  int Redo() override { return ran_++ ? Trade() : 1; }
  int Undo() override { return Trade(); }

private:
  int Trade() {
    auto* icon = dynamic_cast<VEntity*>(storage_.FindTag(VPath(u"Application::Icon")));
    auto* other = dynamic_cast<VEntity*>(storage_.FindTag(VPath(u"Application::Icon1")));
    if (!icon || !other) return 0;
    icon->SetName(u"Icon1");
    other->SetName(u"Icon");
    return 1;
  }
  VStorage& storage_;
  int ran_ = 0;
};

class WritesBitmap : public VCmd {
public:
  WritesBitmap(VStorage& storage, const VString& text) : storage_(storage), text_(text) {}
  int Redo() override { return ran_++ ? Write(old_, nullptr) : 1; }
  int Undo() override { return Write(text_, &old_); }

private:
  int Write(const VString text, VString* was) {
    auto* logo = dynamic_cast<VEntity*>(storage_.FindTag(VPath(u"Application::Application.Logo")));
    for (VTag* tag = logo ? logo->GetFirst() : nullptr; tag; tag = tag->GetNext()) {
      // The preset's value is its child.
      VTag* value = tag->GetName() == u"Bitmap" ? tag->GetFirst() : nullptr;
      VString now;
      if (!value || !VRefactoring::TagText(value, now)) continue;
      if (was) *was = now;
      VRefactoring::SetTagText(value, text);
      return 1;
    }
    return 0;
  }
  VStorage& storage_;
  VString text_, old_;
  int ran_ = 0;
};

TEST(CrossEditorUndo, AStepThatLeavesTheProjectWorseIsTakenBack) {
  for (const bool trade : {true, false}) {
    SCOPED_TRACE(trade ? "two resources trade names" : "a malformed name written");
    Editors e;
    if (trade) {
      ASSERT_EQ(Copy(e.unit, u"Icon"), 1);
    }
    VShell* editor = trade ? e.unit : e.cls;
    VCmd* step = trade ? static_cast<VCmd*>(new TradesNames(e.storage))
                       : new WritesBitmap(e.storage, u"Application::Application::Icon");
    ASSERT_EQ(editor->Cmd(step), 1);
    const std::string done = e.Text();
    ASSERT_EQ(e.Rename(e.root, u"Linux", u"Board"), 1);
    const std::string renamed = e.Text();
    // Saved, it stays saved: the step taken back leaves nothing to save.
    e.session->Flush();
    ASSERT_TRUE(e.storage.Save(VFile(e.file)));
    ASSERT_FALSE(e.storage.IsModified());
    e.Logged();
    EXPECT_FALSE(Undo(editor));
    EXPECT_EQ(e.Text(), renamed);
    EXPECT_FALSE(e.storage.IsModified());
    const std::vector<std::string> refused = e.Logged();
    ASSERT_EQ(refused.size(), 1u);
    const VString why = trade ? VCore::MsgNamesAnother.Format(u"Application::Icon")
                              : VCore::MsgMalformed.Format(u"Application::Application::Icon",
                                                         u"Application::Application.Logo.Bitmap");
    EXPECT_NE(refused[0].find(Text(why)), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("Undo the later steps of the project editor first."), std::string::npos) << refused[0];
    EXPECT_TRUE(Undo(e.root));
    EXPECT_TRUE(Undo(editor));
    EXPECT_TRUE(Redo(editor));
    EXPECT_EQ(e.Text(), done);
  }
}

// A refused step that removed an entity on its way keeps the entity's
// editor and its steps: the editor goes only with a step that stays.
TEST(CrossEditorUndo, ARefusedStepKeepsTheEditorsOfWhatItPutBack) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(Copy(e.root, u"Application"), 1);
  VShell* copy = e.Open(u"Application1");
  ASSERT_NE(copy, nullptr);
  VCourier courier;
  ASSERT_TRUE(FindMembersEnumIfc(e.unit)->CopyToCourier(u"Icon", &courier));
  ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Icon")), 1);
  ASSERT_EQ(copy->Cmd(new M::VPasteCourier(courier, FindMembersEnumIfc(copy)->GetMembersCount(), M::dmCopy)), 1);
  const std::string pasted = e.Text();
  e.Logged();
  EXPECT_FALSE(Undo(e.root));
  EXPECT_EQ(e.Text(), pasted);
  EXPECT_EQ(e.session->OpenShell(u"Application1"), copy);
  ASSERT_TRUE(copy->CanUndo());
  EXPECT_TRUE(Undo(copy));
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_TRUE(Undo(e.root));
  EXPECT_EQ(e.Text(), before);
}

// A removed override comes back over the member it overrode, or waits
// until the class inherits that member again; so does an override's redo.
// The refusal says why, not only that the step was made under another
// super class.
TEST(CrossEditorUndo, ARemovedOverrideWaitsForTheMemberItOverrides) {
  struct Case {
    const char16_t* member;
    bool redo;  // the override's redo, else the removal's undo
  };
  for (const Case c : {Case{u"Bounds", false}, Case{u"Visible", true}}) {
    SCOPED_TRACE(Text(VString(c.member)));
    Editors e;
    const std::string before = e.Text();
    VCmd* cmd = c.redo ? static_cast<VCmd*>(new M::VOverrideMember(c.member)) : new M::VRemoveMember(c.member);
    ASSERT_EQ(e.cls->Cmd(cmd), 1);
    const std::string after = e.Text();
    if (c.redo) {
      ASSERT_TRUE(Undo(e.cls));
    }
    ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"Core::Timer"), 1);
    e.Logged();
    EXPECT_FALSE(c.redo ? Redo(e.cls) : Undo(e.cls));
    EXPECT_EQ(e.Logged(), std::vector<std::string>{"Error: This step can not be " + std::string(c.redo ? "re" : "un") +
                                                   "done now: the class does not inherit the member '" +
                                                   Text(VString(c.member)) +
                                                   "' now. Undo the later steps of the unit editor of Application "
                                                   "first."});
    EXPECT_TRUE(Undo(e.unit));
    EXPECT_TRUE(c.redo ? Redo(e.cls) : Undo(e.cls));
    EXPECT_EQ(e.Text().find("$reorder"), std::string::npos);
    EXPECT_EQ(e.Text(), c.redo ? after : before);
  }
}

// The super class set and set back since: the removal's undo goes first
// only where the super class between also has the member, as the unit's
// undos go back through it after.
TEST(CrossEditorUndo, ARemovalsUndoAfterTheSuperClassWasSetAndSetBack) {
  struct Case {
    const char16_t* member;
    const char16_t* between;
    bool first;
  };
  for (const Case c : {Case{u"Init", u"Views::Text", true}, Case{u"Bounds", u"Core::Timer", false}}) {
    SCOPED_TRACE(Text(VString(c.member)));
    Editors e;
    const std::string before = e.Text();
    ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(c.member)), 1);
    ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, c.between), 1);
    ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"Core::Root"), 1);
    e.Logged();
    EXPECT_EQ(Undo(e.cls), c.first);
    if (!c.first) {
      EXPECT_EQ(e.Logged(), std::vector<std::string>{"Error: This step can not be undone now: " +
                                                     Text(VCore::MsgResolvedOtherwise) +
                                                     " Undo the later steps of the unit editor of Application first."});
    }
    EXPECT_TRUE(Undo(e.unit));
    EXPECT_TRUE(Undo(e.unit));
    if (!c.first) {
      EXPECT_TRUE(Undo(e.cls));
    }
    EXPECT_EQ(e.Text(), before);
  }
}

// A language renamed after a class member took its new name elsewhere: the
// language's undo leaves the class member's references alone.
TEST(CrossEditorUndo, ALanguagesUndoLeavesAMembersNameAlone) {
  Editors e;
  const std::string before = e.Text();
  VMemoryStream text;
  text.WriteString(u"$version 10.00\n\n$rect <160,60,300,100>\nlanguage German;\n");
  text.SetPosition(0);
  VCourier courier;
  courier.LoadContent(&text, &e.sink);
  VMembersEnumIfc* members = FindMembersEnumIfc(e.root);
  ASSERT_EQ(e.root->Cmd(new M::VPasteCourier(courier, members->GetMembersCount(), M::dmCopy)), 1);
  ASSERT_EQ(e.Rename(e.root, u"German", u"Color"), 1);
  ASSERT_EQ(e.Rename(e.cls, u"Label", u"Color"), 1);
  ASSERT_NE(e.Text().find("Color.String = Caption;"), std::string::npos);
  ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Color")), 1);
  e.Logged();
  // Init would name a member that is gone: the class's steps go back first.
  EXPECT_FALSE(Undo(e.root));
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("Undo the later steps of the class editor of Application first."), std::string::npos)
      << refused[0];
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_TRUE(Undo(e.root));
  EXPECT_NE(e.Text().find("Color.String = Caption;"), std::string::npos);
  UndoAll(e.root);
  UndoAll(e.cls);
  EXPECT_EQ(e.Text(), before);
}

// Values are keyed by the language's name: a rename's undo and redo move the
// values the rename moved, not those of a removed language of its new name.
TEST(CrossEditorUndo, ALanguageRenameMovesOnlyItsOwnValues) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(AddLanguage(e, u"French"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Icon", u"FileName.French", u"\"other.png\""), 1);
  ASSERT_EQ(e.root->Cmd(new M::VRemoveMember(u"French")), 1);
  ASSERT_EQ(AddLanguage(e, u"Czech"), 1);
  const std::string added = e.Text();
  ASSERT_EQ(e.Rename(e.root, u"Czech", u"French"), 1);
  const std::string renamed = e.Text();
  EXPECT_TRUE(Undo(e.root));
  EXPECT_EQ(e.Text(), added);
  EXPECT_TRUE(Redo(e.root));
  EXPECT_EQ(e.Text(), renamed);
  EXPECT_TRUE(Undo(e.root));
  EXPECT_EQ(e.Text(), added);
  UndoAll(e.root);
  UndoAll(e.unit);
  UndoAll(e.root);
  EXPECT_EQ(e.Text(), before);
}

// Where the language's own value and one of a removed language of the new
// name stand side by side, the rename moves neither: no two values of one
// name, and its undo gives both back as they were.
TEST(CrossEditorUndo, ALanguageRenameOntoTheValueOfARemovedLanguage) {
  Editors e;
  ASSERT_EQ(AddLanguage(e, u"French"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Icon", u"FileName.French", u"\"other.png\""), 1);
  ASSERT_EQ(e.root->Cmd(new M::VRemoveMember(u"French")), 1);
  ASSERT_EQ(AddLanguage(e, u"Czech"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Icon", u"FileName.Czech", u"\"czech.png\""), 1);
  const std::string given = e.Text();
  e.Logged();
  ASSERT_EQ(e.Rename(e.root, u"Czech", u"French"), 1);
  EXPECT_EQ(e.Logged({"Fatal error"}), std::vector<std::string>());
  const std::string renamed = e.Text();
  EXPECT_EQ(Count(renamed, "French = "), 1);
  EXPECT_TRUE(Undo(e.root));
  EXPECT_EQ(e.Text(), given);
  EXPECT_TRUE(Redo(e.root));
  EXPECT_EQ(e.Text(), renamed);
}

// A derived class's editor overrides the member under the name a rename in
// the base class gave it: the rename's undo waits for the override's undo.
TEST(CrossEditorUndo, ARenamesUndoWaitsForAnOverrideMadeUnderItsName) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "07.Class"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Class", AttrSuperClass, u"Application::Application"), 1);
  VShell* derived = e.Open(u"Application::Class");
  ASSERT_NE(derived, nullptr);
  ASSERT_EQ(e.Rename(e.cls, u"Caption", u"Title"), 1);
  // Its view comes to the front.
  derived->Focus(0);
  derived->Focus(1);
  ASSERT_EQ(derived->Cmd(new M::VOverrideMember(u"Title")), 1);
  const std::string overridden = e.Text();
  ASSERT_NE(overridden.find("inherited property Title"), std::string::npos);
  e.Logged();
  EXPECT_FALSE(Undo(e.cls));
  EXPECT_EQ(e.Text(), overridden);
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("Undo the later steps of the class editor of Class first."), std::string::npos)
      << refused[0];
  EXPECT_TRUE(Undo(derived));
  EXPECT_TRUE(Undo(e.cls));
  UndoAll(e.unit);
  EXPECT_EQ(e.Text(), before);
}

// The derived class's own value taken back, the base class's default
// changed: what the derived row shows now is another editor's doing, not
// its own. The restore's undo puts its own value back beside that step, and
// the two undo in either order to the start.
TEST(CrossEditorUndo, ARestoreUndoesBesideTheBaseClassDefaultItShowed) {
  for (bool derivedFirst : {true, false}) {
    SCOPED_TRACE(derivedFirst);
    Editors e;
    ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "07.Class"), 1);
    ASSERT_EQ(SetValue(e, e.unit, u"Class", AttrSuperClass, u"Application::Application"), 1);
    VShell* derived = e.Open(u"Application::Class");
    ASSERT_NE(derived, nullptr);
    ASSERT_EQ(derived->Cmd(new A::VChangeValue(AttrThis, VAttrName(u"Caption"), u"\"OWN\"")), 1);
    const std::string own = e.Text();
    ASSERT_EQ(derived->Cmd(new A::VRestoreValue(AttrThis, VAttrName(u"Caption"))), 1);
    ASSERT_EQ(SetValue(e, e.cls, u"Caption", AttrDefault, u"\"BASE\""), 1);
    // The derived class's view comes to the front and shows the new default.
    derived->Focus(0);
    derived->Focus(1);
    e.Logged();
    for (VShell* editor : derivedFirst ? std::vector{derived, e.cls} : std::vector{e.cls, derived})
      EXPECT_TRUE(Undo(editor)) << ::testing::PrintToString(e.Logged());
    EXPECT_EQ(e.Text(), own);
  }
}

// A class can not derive from itself or from a class derived from it: the
// value is refused with the reason and nothing changes, and so is a rename
// of its unit to the name a super class that names nothing gives; the steps
// around undo in the exact reverse order and the unit loads again.
TEST(CrossEditorUndo, AClassIsNotItsOwnAncestor) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Init")), 1);
  for (const char16_t* super : {u"Application::Application", u"Application::Class"}) {
    if (VString(super) == VString(u"Application::Class")) {
      ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "07.Class"), 1);
      ASSERT_EQ(SetValue(e, e.unit, u"Class", AttrSuperClass, u"Application::Application"), 1);
    }
    const std::string text = e.Text();
    e.Logged();
    EXPECT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, super), 0) << Text(super);
    EXPECT_EQ(e.Logged(), std::vector<std::string>{"Error: " + Text(VMemberAdapter::MsgOwnAncestor.Format(
                                                                     u"Application::Application", super))});
    EXPECT_EQ(e.Text(), text);
  }
  UndoAll(e.unit);
  ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"Ui::Application"), 1);
  const std::string named = e.Text();
  e.Logged();
  EXPECT_EQ(e.Rename(e.root, u"Application", u"Ui"), 0);
  EXPECT_EQ(e.Logged({"Error"}), std::vector<std::string>{"Error: " + Text(VMemberAdapter::MsgOwnAncestor.Format(
                                                                            u"Ui::Application", u"Ui::Application"))});
  EXPECT_EQ(e.Text(), named);
  EXPECT_FALSE(e.root->CanUndo());
  UndoAll(e.unit);
  ASSERT_EQ(e.Rename(e.cls, u"Logo", u"Init"), 0);
  ASSERT_EQ(e.Rename(e.cls, u"Logo", u"Done1"), 1);
  UndoAll(e.cls);
  EXPECT_EQ(e.Text(), before);
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
}

// A rename's undo asks of each occurrence in a member another editor keeps
// what the walk over the project asks: a local of the new name in a removed
// method is left alone without a word, and the method comes back as it went.
TEST(CrossEditorUndo, ARenamesUndoAsksOfKeptMembersWhatItAsksOfTheProject) {
  Editors e;
  VShell* method = e.Open(u"Application::Application.SetCaption");
  ASSERT_NE(method, nullptr);
  ASSERT_EQ(FindCodeSourceIfc(method)->ChangeCodeDirect(
                u"var string String = aCaption;\nLabel.String = String; // String\ntrace \"String\";\n"),
            1);
  method->Focus(0);
  const std::string before = e.Text();
  ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"SetCaption")), 1);
  ASSERT_EQ(e.Rename(e.cls, u"Caption", u"String"), 1);
  e.Logged({"Error", "Fatal error", "Warning"});
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_TRUE(Redo(e.cls));
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_EQ(e.Text(), before);
}

// A member cut from one unit and pasted into another takes the references
// along; undone and redone after the project editor renamed both units, the
// references are written with the names the units have then.
TEST(CrossEditorUndo, APastesRedoNamesTheUnitsAsTheyAreNamedThen) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(Copy(e.root, u"Application"), 1);
  VShell* other = e.Open(u"Application1");
  ASSERT_NE(other, nullptr);
  VCourier courier;
  ASSERT_EQ(FindMembersEnumIfc(e.unit)->CopyToCourier(u"Icon", &courier), 1);
  ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Icon")), 1);
  ASSERT_EQ(other->Cmd(new M::VPasteCourier(courier, 0, M::dmCopy)), 1);
  const int moved = Count(e.Text(), "Application1::Icon;");
  ASSERT_GT(moved, 0);
  EXPECT_TRUE(Undo(other));
  ASSERT_EQ(e.Rename(e.root, u"Application1", u"Board"), 1);
  ASSERT_EQ(e.Rename(e.root, u"Application", u"Panel"), 1);
  e.Logged();
  EXPECT_TRUE(Redo(other));
  EXPECT_EQ(Count(e.Text(), "Board::Icon;"), moved);
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
  // Back along the commands, each unit under its name of then.
  EXPECT_TRUE(Undo(e.root));
  EXPECT_TRUE(Undo(e.root));
  EXPECT_EQ(Count(e.Text(), "Application1::Icon;"), moved);
  EXPECT_TRUE(Undo(other));
  EXPECT_EQ(Count(e.Text(), "Application1::Icon;"), 0);
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_TRUE(Undo(e.root));
  EXPECT_EQ(e.Text(), before);
}

// The unit editor makes a class with a property Color and the class editor
// of Application makes and deletes an object Color: while Application
// derives from that class, the object does not come back over the property,
// neither by the class editor's undo nor by the unit editor's redo of the
// super class. Each waits for the other editor, named.
void AClassWithAPropertyColor(Editors& e) {
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "07.Class"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Class", AttrSuperClass, u"Core::Root"), 1);
  VShell* base = e.Open(u"Application::Class");
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(e.Paste(base, "01.Tulan", "03.Property"), 1);
  ASSERT_EQ(e.Rename(base, u"Property", u"Color"), 1);
  ASSERT_NE(e.Text().find("property int32 Color"), std::string::npos);
}

TEST(CrossEditorUndo, AnObjectDoesNotComeBackOverAnInheritedPropertyOfItsName) {
  Editors e;
  AClassWithAPropertyColor(e);
  if (HasFatalFailure()) return;
  ASSERT_EQ(e.Rename(e.cls, u"Logo", u"Color"), 1);
  ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Color")), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"Application::Class"), 1);
  const std::string derived = e.Text();
  e.Logged();
  EXPECT_FALSE(Undo(e.cls));
  EXPECT_EQ(e.Text(), derived);
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u) << ::testing::PrintToString(refused);
  EXPECT_NE(refused[0].find("Undo the later steps of the unit editor of Application first."), std::string::npos)
      << refused[0];
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_EQ(UndoAll(e.cls), 2);
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
}

TEST(CrossEditorUndo, ASuperClassRedoneWaitsForAnObjectMadeUnderAnInheritedName) {
  Editors e;
  AClassWithAPropertyColor(e);
  if (HasFatalFailure()) return;
  ASSERT_EQ(SetValue(e, e.unit, u"Application", AttrSuperClass, u"Application::Class"), 1);
  ASSERT_TRUE(Undo(e.unit));
  ASSERT_EQ(e.Rename(e.cls, u"Logo", u"Color"), 1);
  const std::string renamed = e.Text();
  e.Logged();
  EXPECT_FALSE(Redo(e.unit));
  EXPECT_EQ(e.Text(), renamed);
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("Undo the later steps of the class editor of Application first."), std::string::npos)
      << refused[0];
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_TRUE(Redo(e.unit)) << ::testing::PrintToString(e.Logged());
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
}

// An override in a derived class that its class's super class left without
// an origin gets one back with the super class's undo; a rename in the base
// class since took that origin's name: the undo waits for the rename's undo.
TEST(CrossEditorUndo, ASuperClassUndoWaitsForTheOriginOfAnOverride) {
  Editors e;
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "07.Class"), 1);
  ASSERT_EQ(SetValue(e, e.unit, u"Class", AttrSuperClass, u"Application::Application"), 1);
  VShell* derived = e.Open(u"Application::Class");
  ASSERT_NE(derived, nullptr);
  ASSERT_EQ(derived->Cmd(new M::VOverrideMember(u"Caption")), 1);
  derived->Focus(0);
  const std::string before = e.Text();
  ASSERT_EQ(SetValue(e, e.unit, u"Class", AttrSuperClass, u"Core::Root"), 1);
  ASSERT_EQ(e.Rename(e.cls, u"Caption", u"Title"), 1);
  const std::string renamed = e.Text();
  e.Logged();
  EXPECT_FALSE(Undo(e.unit));
  EXPECT_EQ(e.Text(), renamed);
  const std::vector<std::string> refused = e.Logged();
  ASSERT_EQ(refused.size(), 1u);
  const VString why =
      VMemberAdapter::MsgNoOrigin.Format(u"Application::Class", u"Caption", u"Application::Application");
  EXPECT_NE(refused[0].find(Text(why)), std::string::npos) << refused[0];
  EXPECT_NE(refused[0].find("Undo the later steps of the class editor of Application first."), std::string::npos)
      << refused[0];
  EXPECT_TRUE(Undo(e.cls));
  EXPECT_TRUE(Undo(e.unit));
  EXPECT_EQ(e.Text(), before);
  EXPECT_EQ(Resolved(e), std::vector<std::string>{});
  // The redo brings back the override without its origin that its run
  // left: no worse than that state, it runs after another editor's step.
  ASSERT_EQ(e.Rename(e.cls, u"Logo", u"Logo4"), 1);
  EXPECT_TRUE(Redo(e.unit)) << ::testing::PrintToString(e.Logged());
  EXPECT_NE(e.Text().find("class Class : Core::Root"), std::string::npos);
}

// The views' tabs, kept as the studio keeps them from what the session
// tells: each by its path, and the view it was made for.
class Tabs : public VHandler {
public:
  explicit Tabs(VSession& session) {
    for (int i = 0; i < session.GetViewsCount(); ++i)
      tabs.emplace_back(session.ViewAt(i)->GetPath(), session.ViewAt(i));
  }
  int OnEvent(VEvent* event) override {
    auto* told = dynamic_cast<VSession::VOnView*>(event);
    if (!told) return 0;
    const auto at = std::find_if(tabs.begin(), tabs.end(), [&](const auto& tab) { return tab.first == told->path; });
    if (told->GetId() == 1 && at != tabs.end()) tabs.erase(at);
    if (told->GetId() == 5 && at != tabs.end() && told->view) at->first = told->view->GetPath();
    return 0;
  }
  std::vector<const VView*> Views() const {
    std::vector<const VView*> views;
    for (const auto& tab : tabs) views.push_back(tab.second);
    return views;
  }
  std::vector<std::pair<VString, const VView*>> tabs;
};

// A class's view ends with the class an undo removes, under the class's
// path: the unit's view, whose path the ending one took on the way, keeps
// its tab.
TEST(CrossEditorUndo, AViewWhoseClassAnUndoRemovesEndsAlone) {
  Editors e;
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "07.Class"), 1);
  const VView* unit = e.session->Open(VPath(u"Application"));
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(e.session->Open(VPath(u"Application::Class")), nullptr);
  Tabs tabs(*e.session);
  e.session->Attach(&tabs);
  EXPECT_TRUE(Undo(e.unit));
  e.session->Detach(&tabs);
  EXPECT_EQ(tabs.Views(), (std::vector<const VView*>{e.session->ViewAt(0), unit}));
  EXPECT_EQ(e.session->FindView(VPath(u"Application")), unit);
}

}  // namespace
