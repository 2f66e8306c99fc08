#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../foundation/tests/TempFolder.h"
#include "EditorsTesting.h"
#include "ShellTesting.h"
#include "build/VBuilderMgr.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VTemplateFile.h"
#include "model/VWriter.h"

// Renames as the editors give them. Each editor keeps its own history, and
// the user undoes in any order across them; every undone step lands on the
// text before it, and what a rename leaves loads back.

namespace {

using M = VMembersEnumIfc;

TEST(RenameUndo, EachEditorUndoesItsRenameAfterARenameInAnother) {
  struct Case {
    const char* what;
    const char16_t *from, *to;  // in the unit editor
    const char16_t *then, *into;  // in the project editor
  };
  const Case cases[] = {
      {"the class that the profile names, then the profile", u"Application", u"MainApp", u"Linux", u"Board"},
      {"the bitmap that a preset names, then the unit", u"Icon", u"Glyph", u"Application", u"Main"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editors e;
    ASSERT_EQ(e.ok, 1);
    const std::string before = e.Text();
    ASSERT_EQ(e.Rename(e.unit, c.from, c.to), 1);
    ASSERT_EQ(e.Rename(e.root, c.then, c.into), 1);
    const std::string after = e.Text();
    // Ctrl+Z in the unit editor, then in the project editor; Ctrl+Y in both
    // and the same again.
    for (int round = 0; round < 2; ++round) {
      e.unit->Undo();
      e.root->Undo();
      EXPECT_EQ(e.Text(), before) << round;
      e.unit->Redo();
      e.root->Redo();
      EXPECT_EQ(e.Text(), after) << round;
    }
    e.unit->Undo();
    e.root->Undo();
    EXPECT_EQ(e.Text(), before);
    EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
    VLogSink log;
    OwnProgramStorage again(&log, ProgramFolder(e.folder));
    EXPECT_EQ(e.SavedAndOpened(again, log), std::vector<std::string>{});
    const std::vector<std::string> built = Build(e.file, u"Linux", ProgramFolder(e.folder));
    EXPECT_EQ(std::count(built.begin(), built.end(), "Success: Done."), 1) << ::testing::PrintToString(built);
  }
}

// A reference may stand in a member that a command of another editor keeps
// for its undo; one that is gone for good is not passed over in silence.
TEST(RenameUndo, AnUndoReachesAdaptedReferencesInRemovedMembers) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "class editor closed" : "class editor open");
    Editors e;
    const std::string before = e.Text();
    ASSERT_EQ(e.Rename(e.unit, u"Icon", u"Glyph"), 1);
    const std::string renamed = e.Text();
    ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Logo")), 1);
    e.Logged();
    if (closed) {
      // The history of the class editor, and the member it kept, go with it.
      e.cls->Focus(0);
      e.cls->Detach(e.panels[1].get());
      static_cast<VHandler*>(e.cls->GetOwner())->Detach(e.cls);
      e.unit->Undo();
      EXPECT_EQ(e.Logged({"Warning"}),
                std::vector<std::string>{"Warning: " + Text(VRefactoring::MsgReferenceLost.Format(
                                                           u"resource", u"Glyph",
                                                           u"Application::Application.Logo.Bitmap.Default", u"Icon"))});
      continue;
    }
    // The redo adapts again what the undo put back.
    e.unit->Undo();
    e.unit->Redo();
    e.cls->Undo();
    EXPECT_EQ(e.Text(), renamed);
    e.cls->Redo();
    e.unit->Undo();
    e.cls->Undo();
    EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
    EXPECT_EQ(e.Text(), before);
  }
}

// A paste's undo keeps what it pasted for its redo, as a remove does: a
// rename's undo in another editor reaches the references in it too.
TEST(RenameUndo, AnUndoReachesAdaptedReferencesInMembersAPasteTookBack) {
  Editors e;
  ASSERT_EQ(e.ok, 1);
  VCourier courier;
  VMembersEnumIfc* members = FindMembersEnumIfc(e.cls);
  ASSERT_EQ(members->CopyToCourier(u"Logo", &courier), 1);
  ASSERT_EQ(e.cls->Cmd(new M::VPasteCourier(courier, members->GetMembersCount(), M::dmCopy)), 1);
  const std::string pasted = e.Text();
  ASSERT_EQ(e.Rename(e.unit, u"Icon", u"Glyph"), 1);
  e.cls->Undo();
  e.Logged();
  e.unit->Undo();
  e.cls->Redo();
  EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
  EXPECT_EQ(e.Text(), pasted);
}

TEST(RenameUndo, AnAccessorKeepsTheNameItsPropertyGivesIt) {
  Editors e;
  ASSERT_EQ(e.Paste(e.cls, "01.Tulan", "03.Property"), 1);
  const std::string pasted = e.Text();
  e.Logged();
  struct Refused {
    const char16_t *from, *to, *kind, *prefix;
  };
  const Refused refused[] = {
      {u"OnSetProperty", u"Level", u"onset", u"OnSet"},
      {u"OnSetProperty", u"OnSetLevel", u"onset", u"OnSet"},
      {u"OnGetProperty", u"OnSetCaption", u"onget", u"OnGet"},
      // Properties the class inherits, overridden or not.
      {u"OnSetProperty", u"OnSetVisible", u"onset", u"OnSet"},
      {u"OnGetProperty", u"OnGetVisible", u"onget", u"OnGet"},
      {u"OnSetProperty", u"OnSetBounds", u"onset", u"OnSet"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(Text(r.to));
    EXPECT_EQ(e.Rename(e.cls, r.from, r.to), 0);
    EXPECT_EQ(e.Logged(), std::vector<std::string>{"Error: " + Text(VClassShell::AccessorNameMessage.Format(
                                                                          r.from, r.to, r.kind, r.prefix))});
    EXPECT_EQ(e.Text(), pasted);
  }
  // Another property of the class may take the method.
  ASSERT_EQ(e.Rename(e.cls, u"OnGetProperty", u"OnGetCaption"), 1);
  VLogSink log;
  OwnProgramStorage again(&log, ProgramFolder(e.folder));
  EXPECT_EQ(e.SavedAndOpened(again, log), std::vector<std::string>{});
  EXPECT_NE(again.FindTag(VPath(u"Application::Application.OnGetCaption")), nullptr);
  EXPECT_NE(again.FindTag(VPath(u"Application::Application.OnSetProperty")), nullptr);
}

const char16_t* const kSized = uR"($version 10.00
$rect <10,10,150,50>
class Sized : Core::Root
{
  $rect <10,10,150,50>
  property int32 Size = 0;

  $rect <10,60,150,100>
  onget Size
  {
    return pure Size;
  }

  $rect <160,60,300,100>
  onset Size
  {
    pure Size = value;
  }

  $rect <160,10,300,50>
  var int32 OnGetDim = 1;

  $rect <160,110,300,150>
  inherited method Init()
  {
    Size = 2;
  }
}
)";

TEST(RenameUndo, RefusedAndUndoneRenamesLeaveTheMembersWhereTheyStood) {
  Editors e;
  VUnitEntity* sizes = AddUnitText(e.storage, e.sink, kSized, u"Sizes");
  ASSERT_NE(sizes, nullptr);
  VShell* sized = e.Open(u"Sizes::Sized");
  ASSERT_NE(sized, nullptr);
  auto saved = [&] {
    e.session->Flush();
    VMemoryStream text(4096);
    VWriter writer(&text, nullptr);
    for (VEntity* m = VEntity::FindNext(sizes, 0, nullptr); m; m = VEntity::FindNext(sizes, 0, m)) writer.Write(m);
    text.SetPosition(0);
    return Text(text.ReadString());
  };
  const std::string stored = saved();
  EXPECT_LT(stored.find("var int32 OnGetDim"), stored.find("inherited method Init()"));
  // The accessor's new name is taken: the property keeps its name too.
  EXPECT_EQ(e.Rename(sized, u"Size", u"Dim"), 0);
  EXPECT_EQ(saved(), stored);
  // The property and, in a second step, its accessors.
  ASSERT_EQ(e.Rename(sized, u"Size", u"Width"), 1);
  sized->Undo();
  sized->Undo();
  EXPECT_EQ(saved(), stored);
}

TEST(RenameUndo, EachUndoneRenameLandsOnTheTextBeforeIt) {
  using Renames = std::vector<std::pair<const char16_t*, const char16_t*>>;
  const Renames sequences[] = {
      // The first takes the name of an inherited method.
      {{u"SetCaption", u"Invalidate"}, {u"Caption", u"Views"}},
      {{u"Caption", u"Visible"}, {u"Label", u"Views"}, {u"Panel", u"Delta"}},
  };
  for (const Renames& renames : sequences) {
    SCOPED_TRACE(Text(renames[0].second));
    Editors e;
    std::vector<std::string> texts = {e.Text()};
    for (const auto& [from, to] : renames) {
      ASSERT_EQ(e.Rename(e.cls, from, to), 1) << Text(from);
      texts.push_back(e.Text());
    }
    for (size_t step = renames.size(); step > 0; --step) {
      e.cls->Undo();
      EXPECT_EQ(e.Text(), texts[step - 1]) << "undo of " << Text(renames[step - 1].first);
    }
  }
}

TEST(RenameUndo, ARenamedMemberClaimsNoOriginItLacks) {
  Editors e;
  const std::string before = e.Text();
  // An override under a name no ancestor has is a member of its own.
  ASSERT_EQ(e.Rename(e.cls, u"Bounds", u"Alpha"), 1);
  const std::string after = e.Text();
  EXPECT_NE(after.find("  property rect Alpha = <0,0,320,240>;"), std::string::npos);
  EXPECT_EQ(after.find("inherited property Alpha"), std::string::npos);
  EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
  e.cls->Undo();
  EXPECT_EQ(e.Text(), before);
  e.cls->Redo();
  EXPECT_EQ(e.Text(), after);
  e.cls->Undo();
  EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});

  // An inherited member keeps its kind: Count is a variable of Core::Group.
  for (const auto& [from, kind] : {std::pair{u"Panel", u"object"}, {u"SetCaption", u"method"}}) {
    EXPECT_EQ(e.Rename(e.cls, from, u"Count"), 0);
    EXPECT_EQ(e.Logged(), std::vector<std::string>{"Error: " + Text(VClassShell::KindKeptMessage.Format(
                                                                          from, u"Count", u"var", kind))});
    EXPECT_EQ(e.Text(), before);
  }
}

}  // namespace



// A value set in one editor names a member another editor renames; after
// undo everywhere, the redo of the value writes the name its target has now,
// whichever editor redoes first.
TEST(RenameUndo, ARedoWritesTheNamesThatStandNow) {
  using A = VAttrsEnumIfc;
  struct Case {
    const char* what;
    const char* gallery;  // pasted into the unit
    const char16_t *renamed, *to;
    bool inClass;  // the value is the class's, else the profile's
  };
  const Case cases[] = {
      {"a property's type", "10.Enumeration", u"Enumeration", u"Mode", true},
      {"the profile's application class", "07.Class", u"Class", u"Screen", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editors e;
    ASSERT_EQ(e.Paste(e.unit, "01.Tulan", c.gallery), 1);
    VShell* valued = c.inClass ? e.cls : e.root;
    const VString target = u"Application::" + VString(c.renamed);
    if (c.inClass) {
      ASSERT_EQ(e.Paste(e.cls, "01.Tulan", "03.Property"), 1);
      ASSERT_EQ(valued->Cmd(new A::VChangeValue(u"Property", VAttrName(AttrType), target)), 1);
    } else {
      ASSERT_EQ(valued->Cmd(new A::VChangeValue(u"Linux", VAttrName(AttrApplicationClass), target)), 1);
    }
    ASSERT_EQ(e.Rename(e.unit, c.renamed, c.to), 1);
    const std::string after = e.Text();
    EXPECT_NE(after.find("Application::" + Text(c.to)), std::string::npos);
    e.Logged();
    UndoAll(valued);
    UndoAll(e.unit);
    RedoAll(e.unit);
    RedoAll(valued);
    EXPECT_EQ(e.Text(), after);
    // The pasted class is no application class: only a lost name would warn.
    EXPECT_EQ(e.Logged({"Warning"}), std::vector<std::string>{});
  }
}

// A class in error is renamed with its references all the same: one whose
// super class names no class or holds a literal.
TEST(RenameUndo, AClassInErrorTakesItsReferencesAlong) {
  for (const char16_t* super : {u"Application::Nowhere", u"<5,5>"}) {
    SCOPED_TRACE(Text(VString(super)));
    Editors e;
    ASSERT_EQ(e.unit->Cmd(new VAttrsEnumIfc::VChangeValue(u"Application", VAttrName(AttrSuperClass), super)), 1);
    const std::string before = e.Text();
    ASSERT_EQ(e.Rename(e.unit, u"Application", u"Main"), 1);
    EXPECT_NE(e.Text().find("ApplicationClass = Application::Main;"), std::string::npos);
    e.unit->Undo();
    EXPECT_EQ(e.Text(), before);
  }
}

// A member moved by cut and paste: a copy stands under the removed
// member's name, and a rename's undo in another editor finds the very
// member it adapted. The copy, made after the rename, names the bitmap by
// its new name: the undo adapts it too, also when it is removed again.
TEST(RenameUndo, AnUndoAdaptsReferencesMadeAfterTheRename) {
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "the copy removed again" : "the copy in the class");
    Editors e;
    const std::string before = e.Text();
    ASSERT_EQ(e.Rename(e.unit, u"Icon", u"Glyph"), 1);
    VCourier courier;
    VMembersEnumIfc* members = FindMembersEnumIfc(e.cls);
    ASSERT_EQ(members->CopyToCourier(u"Logo", &courier), 1);
    ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Logo")), 1);
    ASSERT_EQ(e.cls->Cmd(new M::VPasteCourier(courier, members->GetMembersCount(), M::dmCopy)), 1);
    if (removed) {
      ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Logo")), 1);
    }
    e.Logged();
    e.unit->Undo();
    EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
    EXPECT_EQ(e.Text().find("Glyph"), std::string::npos);
    EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
    if (removed) {
      e.cls->Undo();
      EXPECT_EQ(e.Text().find("Glyph"), std::string::npos);
      EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
    }
    UndoAll(e.cls);
    EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
    EXPECT_EQ(e.Text(), before);
    EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
  }
}

// Only what names the new name since the rename goes back: a text that
// named it before keeps it.
TEST(RenameUndo, AnUndoKeepsWhatNamedTheNewNameBefore) {
  Editors e;
  VShell* method = e.Open(u"Application::Application.SetCaption");
  VCodeSourceIfc* code = method ? FindCodeSourceIfc(method) : nullptr;
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(code->ChangeCodeDirect(u"{\n  Caption = aCaption;\n  trace Application::Glyph;\n}\n"), 1);
  const std::string before = e.Text();
  ASSERT_EQ(e.Rename(e.unit, u"Icon", u"Glyph"), 1);
  e.unit->Undo();
  EXPECT_EQ(e.Text(), before);
  e.unit->Redo();
  e.unit->Undo();
  EXPECT_EQ(e.Text(), before);
}

const char16_t* const kDrawn = uR"($version 10.00
$rect <10,10,150,50>
class Drawn : Core::Root
{
  // Marks the view for a redraw.
  $rect <10,10,150,50>
  inherited method Invalidate()
  {
    super();
  }
}
)";

// Hands out the block of a deleted body to a tag of its own, as any later
// allocation may: a shell still holding the deleted body then reads this.
class BodySlotTaker : public VNode::VRemoveHook {
public:
  BodySlotTaker(VTag* member, const VTag* body) : VRemoveHook(member), body_(body) {}
  // Told from the child's destructor: only its address is known here.
  void OnRemove(VNode* child) override {
    if (child == body_)
      bodyGone_ = true;
    else if (bodyGone_ && !spare_)
      spare_ = std::make_unique<VLogic>(u"Spare", u"spare();");
    VRemoveHook::OnRemove(child);
  }

private:
  const VTag* body_;
  bool bodyGone_ = false;
  std::unique_ptr<VLogic> spare_;
};

// An open method's editor goes on with the member's live body when a rename
// turns the override into a member of its own and back.
TEST(RenameUndo, AnOpenMethodKeepsALiveBodyAcrossOverrideAndOwn) {
  Editors e;
  ASSERT_NE(AddUnitText(e.storage, e.sink, kDrawn, u"Draws"), nullptr);
  VShell* drawn = e.Open(u"Draws::Drawn");
  VShell* method = e.Open(u"Draws::Drawn.Invalidate");
  ASSERT_NE(method, nullptr);
  VTag* stored = e.storage.FindTag(VPath(u"Draws::Drawn.Invalidate"));
  ASSERT_NE(stored, nullptr);
  BodySlotTaker taker(stored, stored->Find(AttrLogic));
  VCodeSourceIfc* code = FindCodeSourceIfc(method);
  ASSERT_NE(code, nullptr);
  const VString body = code->GetCode();
  ASSERT_EQ(e.Rename(drawn, u"Invalidate", u"Refresh"), 1);
  EXPECT_EQ(Text(code->GetCode()), Text(body));
  ASSERT_EQ(code->ChangeCodeDirect(u"{\n  trace 1;\n}\n"), 1);
  auto stored_body = [&] {
    VTag* member = e.storage.FindTag(VPath(u"Draws::Drawn.Refresh"));
    auto* logic = member ? dynamic_cast<VLogic*>(member->Find(AttrLogic)) : nullptr;
    return logic ? Text(logic->GetText()) : std::string("none");
  };
  EXPECT_EQ(stored_body(), "{\n  trace 1;\n}\n");
  drawn->Undo();
  EXPECT_EQ(Text(code->GetCode()), "{\n  trace 1;\n}\n");
  ASSERT_EQ(code->ChangeCodeDirect(body), 1);
  VTag* back = e.storage.FindTag(VPath(u"Draws::Drawn.Invalidate"));
  ASSERT_NE(back, nullptr);
  auto* logic = dynamic_cast<VLogic*>(back->Find(AttrLogic));
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(Text(logic->GetText()), Text(body));
}

// A member another editor removed before the rename comes back by its undo
// naming the new name, and the rename's own undo and redo take it along.
TEST(RenameUndo, AMemberRemovedBeforeTheRenameComesBackWithTheNewName) {
  Editors e;
  const std::string before = e.Text();
  ASSERT_EQ(e.cls->Cmd(new M::VRemoveMember(u"Logo")), 1);
  ASSERT_EQ(e.Rename(e.unit, u"Icon", u"Glyph"), 1);
  e.Logged();
  e.cls->Undo();
  EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
  EXPECT_NE(e.Text().find("preset Bitmap = Application::Glyph;"), std::string::npos);
  EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
  e.unit->Undo();
  EXPECT_EQ(e.Text(), before);
  e.unit->Redo();
  EXPECT_EQ(e.Text().find("Application::Icon"), std::string::npos);
  EXPECT_EQ(e.Reloaded(), std::vector<std::string>{});
  e.unit->Undo();
  EXPECT_EQ(e.Logged({"Error", "Fatal error", "Warning"}), std::vector<std::string>{});
  EXPECT_EQ(e.Text(), before);
}
