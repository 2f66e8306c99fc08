#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EditorsTesting.h"
#include "model/AttrNames.h"

// A step runs exactly in the very state its last run left (undo) or found
// (redo), whatever changed the project since: an Editor store, a unit read
// again from its file, a command of any editor. Every other run is checked,
// place by place, and taken back and refused when it leaves the project
// worse than its own states had it; the refusal says where to go on.

namespace {

using M = VMembersEnumIfc;
using A = VAttrsEnumIfc;

int SetValue(VShell* shell, const VString& member, const VString& row, const VString& value) {
  return shell->Cmd(new A::VChangeValue(member, VAttrName(row), value));
}

// The one refusal an undo (redo) of the editor gave; empty when it ran.
std::string Refused(VShell* shell, bool redo) {
  Refusals refusals;
  if (redo)
    shell->Redo();
  else
    shell->Undo();
  return refusals.texts.empty() ? std::string() : refusals.texts.front();
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The Editor stores a body outside undo: the unit editor's undo of the copy
// the body now names is no longer in the state it left, and is refused with
// the place that stands in the way; set back by hand, the undo runs.
TEST(CheckedStep, AnUndoAfterAnEditorStoreIsCheckedAndNamesThePlace) {
  Editors e;
  ASSERT_EQ(Copy(e.unit, u"Icon"), 1);
  VShell* init = e.Open(u"Application::Application.Init");
  ASSERT_NE(init, nullptr);
  VCodeSourceIfc* code = FindCodeSourceIfc(init);
  const VString body = code->GetCode();
  ASSERT_EQ(code->ChangeCodeDirect(u"Label.String = Caption;\ntrace Application::Icon1;\n"), 1);
  const std::string stored = e.Text();
  const std::string why = Refused(e.unit, false);
  EXPECT_TRUE(Has(why, "'Application::Icon1' in 'Application::Application.Init' would name nothing")) << why;
  // No editor's step led here: the place says where to go on.
  EXPECT_FALSE(Has(why, "editor")) << why;
  EXPECT_TRUE(e.Text() == stored);
  EXPECT_TRUE(e.unit->CanUndo());
  ASSERT_EQ(code->ChangeCodeDirect(body), 1);
  EXPECT_EQ(Refused(e.unit, false), "");
  EXPECT_FALSE(Has(e.Text(), "Icon1"));
}

// A unit read again from its file is a change no step made: the undo of the
// copy that the file's new text names is checked as well.
TEST(CheckedStep, AnUndoAfterAUnitIsReadAgainFromItsFileIsChecked) {
  Editors e;
  ASSERT_EQ(Copy(e.unit, u"Icon"), 1);
  e.session->Flush();
  ASSERT_TRUE(e.storage.Save(e.storage.GetProjectFile()));
  const std::string file = e.folder.Path("Example/Application.kvu");
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string from = "preset Bitmap = Application::Icon;";
  ASSERT_TRUE(Has(text, from));
  text.replace(text.find(from), from.size(), "preset Bitmap = Application::Icon1;");
  e.folder.Write("Example/Application.kvu", text);
  // As the studio reloads a unit changed outside; the class editor below
  // the unit's ends with it.
  ASSERT_EQ(e.session->ReloadUnit(VPath(u"Application")), 1);
  e.cls = nullptr;
  e.Logged();
  ASSERT_TRUE(Has(e.Text(), "Bitmap = Application::Icon1;"));
  const std::string why = Refused(e.unit, false);
  EXPECT_TRUE(Has(why, "'Application::Icon1' in 'Application::Application.Logo.Bitmap' would name nothing")) << why;
  EXPECT_TRUE(Has(e.Text(), "Bitmap = Application::Icon1;"));
}

// A removal redone may bring back the names of nothing its own states had,
// where they had them: a copy made since that names the member is another
// place.
TEST(CheckedStep, ARedoMayBringBackOnlyTheProblemsOfItsOwnPlaces) {
  Editors e;
  ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Icon")), 1);
  ASSERT_TRUE(Undo(e.unit));
  ASSERT_EQ(Copy(e.cls, u"Logo"), 1);
  ASSERT_EQ(SetValue(e.cls, u"Logo", u"Bitmap", u"null"), 1);
  const std::string before = e.Text();
  const std::string why = Refused(e.unit, true);
  EXPECT_TRUE(Has(why, "'Application::Icon' in 'Application::Application.Logo1.Bitmap' would name nothing")) << why;
  EXPECT_TRUE(Has(why, "Undo the later steps of the class editor of Application first.")) << why;
  EXPECT_TRUE(e.Text() == before);
  // With the class editor's steps taken back, the redo runs where it ran.
  ASSERT_TRUE(Undo(e.cls));
  ASSERT_TRUE(Undo(e.cls));
  EXPECT_EQ(Refused(e.unit, true), "");
}

// A name of nothing typed into a value stays the same problem when a
// profile takes the name of its scope: the value's redo runs after the
// rename's.
TEST(CheckedStep, ATypedNameOfNothingIsTheSameProblemWhateverItsScopeNamesSince) {
  Editors e;
  ASSERT_EQ(SetValue(e.cls, u"Label", u"Point3", u"Main::Icon"), 1);
  ASSERT_EQ(e.Rename(e.root, u"Linux", u"Main"), 1);
  const std::string after = e.Text();
  ASSERT_TRUE(Undo(e.root));
  ASSERT_TRUE(Undo(e.cls));
  EXPECT_EQ(Refused(e.root, true), "");
  EXPECT_EQ(Refused(e.cls, true), "");
  EXPECT_EQ(e.Text(), after);
}

// Given for the first copy, the value's redo would name the second copy of
// the same name: refused, whatever the other editor's steps were.
TEST(CheckedStep, ARedoBesideStepsRedoneSinceDoesNotNameAnotherMember) {
  Editors e;
  ASSERT_EQ(Copy(e.unit, u"Icon"), 1);
  ASSERT_EQ(e.unit->Cmd(new M::VRemoveMember(u"Icon1")), 1);
  ASSERT_EQ(Copy(e.unit, u"Icon"), 1);
  ASSERT_TRUE(Undo(e.unit));
  ASSERT_TRUE(Undo(e.unit));
  ASSERT_EQ(SetValue(e.cls, u"Logo", u"Bitmap", u"Application::Icon1"), 1);
  ASSERT_TRUE(Undo(e.cls));
  ASSERT_TRUE(Redo(e.unit));
  ASSERT_TRUE(Redo(e.unit));
  const std::string before = e.Text();
  const std::string why = Refused(e.cls, true);
  EXPECT_TRUE(Has(why, "'Application::Icon1'")) << why;
  EXPECT_TRUE(Has(why, "the unit editor of Application")) << why;
  EXPECT_TRUE(e.Text() == before);
}

// A value set to what it holds changes nothing: no step of another editor
// counts it as a run since, and their undo stays exact.
TEST(CheckedStep, ARunThatChangesNothingIsNoRunSince) {
  struct Case {
    const char* name;
    VShell* Editors::*editor;
    VString member, row, value;
  };
  for (const Case& c : {Case{"package", &Editors::root, u"Linux", AttrPlatform, u"Test.Linux.RGBA8888"},
                        Case{"super class", &Editors::unit, u"Application", AttrSuperClass, u"Core::Root"}}) {
    SCOPED_TRACE(c.name);
    Editors e;
    ASSERT_EQ(SetValue(e.cls, u"KeyAnswer", AttrDefault, u"false"), 1);
    const std::string done = e.Text();
    ASSERT_EQ(SetValue(e.*c.editor, c.member, c.row, c.value), 1);
    ASSERT_EQ(e.Text(), done);
    EXPECT_EQ(Refused(e.cls, false), "");
    EXPECT_EQ(Refused(e.cls, true), "");
    EXPECT_EQ(Refused(e.cls, false), "");
    EXPECT_EQ(Refused(e.*c.editor, false), "");
  }
}

// The class code is checked too: the label cut while its colour named a
// colour constant comes back, after the constant's type went back, naming
// an int32 constant, which its class can not take.
TEST(CheckedStep, AStepThatLeavesAnErrorInTheClassCodeIsRefused) {
  Editors e;
  ASSERT_EQ(e.Paste(e.unit, "01.Tulan", "09.Constant"), 1);
  ASSERT_EQ(SetValue(e.unit, u"Constant", AttrConstantType, u"color"), 1);
  ASSERT_EQ(SetValue(e.unit, u"Constant", AttrDefault, u"#FF0000FF"), 1);
  ASSERT_EQ(SetValue(e.cls, u"Label", u"Color", u"Application::Constant"), 1);
  const std::string given = e.Text();
  ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Label")), 1);
  ASSERT_TRUE(Undo(e.unit));
  ASSERT_TRUE(Undo(e.unit));
  const std::string before = e.Text();
  const std::string why = Refused(e.cls, false);
  // The check's own log is no log of the process.
  EXPECT_EQ(VLogSink::TheLog, &e.sink);
  EXPECT_TRUE(Has(why, "Can not cast from type 'int8' to type 'color' in the initialization of 'Label.Color'.")) << why;
  EXPECT_TRUE(Has(why, "Redo the steps of the unit editor of Application undone since first.")) << why;
  EXPECT_TRUE(e.Text() == before);
  // Followed as it says, the way on ends where the steps began, and F8 takes it.
  ASSERT_TRUE(Redo(e.unit));
  ASSERT_TRUE(Redo(e.unit));
  EXPECT_EQ(Refused(e.cls, false), "");
  EXPECT_TRUE(e.Text() == given);
  EXPECT_EQ(ResolveErrors(e.session.get(), e.storage), std::vector<std::string>{});
}

// A project of many units is read unit by unit on several threads at the
// first checked step: a name of nothing in the last of them is found and
// named as in a small project, and so after the units read on.
TEST(CheckedStep, AProjectOfManyUnitsIsCheckedInEachOfThem) {
  constexpr int units = 40;
  Editors e([](const TempFolder& folder) {
    std::ifstream in(folder.Path("Example/Hello.kvp"), std::ios::binary);
    std::string project((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < units; ++i) {
      const std::string name = "Many" + std::to_string(i);
      project += "\n$rect <10,160,150,200>\nunit " + name + "\n{\n  attr Directory = .\\;\n}\n";
      folder.Write("Example/" + name + ".kvu",
                   "$version 10.00\n\n$rect <10,10,150,50>\nclass Holder : Core::View\n{\n"
                   "  $rect <10,10,150,50>\n  method void Show()\n  {\n    trace Application::" +
                       std::string(i == units - 1 ? "Icon1" : "Icon") + ";\n  }\n}\n");
    }
    folder.Write("Example/Hello.kvp", project);
  });
  ASSERT_TRUE(e.ok);
  ASSERT_EQ(Copy(e.unit, u"Icon"), 1);
  ASSERT_EQ(SetValue(e.cls, u"Label", u"Color", u"#FF0000FF"), 1);
  const std::string before = e.Text();
  const std::string why = Refused(e.unit, false);
  EXPECT_TRUE(Has(why, "'Application::Icon1' in 'Many39::Holder.Show' would name nothing")) << why;
  EXPECT_TRUE(Has(why, "Undo the later steps of the class editor of Application first.")) << why;
  EXPECT_TRUE(e.Text() == before);
  ASSERT_TRUE(Undo(e.cls));
  EXPECT_EQ(Refused(e.unit, false), "");
  EXPECT_EQ(e.storage.FindTag(VPath(u"Application::Icon1")), nullptr);
  EXPECT_EQ(Refused(e.unit, true), "");
  // Read again in part: the unit redone names what the last unit names.
  ASSERT_EQ(SetValue(e.cls, u"Label", u"Color", u"#00FF00FF"), 1);
  EXPECT_TRUE(Has(Refused(e.unit, false), "in 'Many39::Holder.Show' would name nothing"));
}

}  // namespace
