/*
 * Checks that references follow a member when it is renamed, moved or pasted. The fixture tests
 * build a small model in a VStorage and go through Rename, which binds a temporary shell to a
 * scope path and returns how many references RefactorOnRename adapted. They then read texts and
 * attributes back, and some also read the messages gathered in the shared log sink. The last test
 * calls static VRefactoring helpers on entities of its own, without storage or shell.
 */
#include <gtest/gtest.h>

#include <string>

#include "ShellTesting.h"

namespace {

// The returned pointer lets a test read the method's text again after the refactoring has changed
// it in place.
VLogic* Body(VEntity* method, const char16_t* text) {
  auto* body = new VLogic(AttrLogic, text);
  method->Add(body, nullptr);
  return body;
}

VValue* Value(VEntity* owner, const char16_t* name, const char16_t* text) {
  auto* value = new VValue(name, text, 0);
  owner->Add(value, nullptr);
  return value;
}

std::string AttrText(VTag* tag, const VString& name) { return Text(VAttribute::Attribute(tag, name, u"")); }

// The shell a refactoring is bound to: its path names the renamed member's scope.
class Bound : public VShell, public VRefactoring {
public:
  // VShell stands first in the base list, so it is already constructed when VRefactoring receives
  // this. The three members are set only after both bases, so the getters give usable values only
  // once this constructor has finished.
  Bound(VStorage* storage, const char16_t* path, VLogSink* sink)
      : VRefactoring(this), storage_(storage), path_(path), sink_(sink) {}
  VPath GetPath() const override { return path_; }
  VStorage* GetStorage() const override { return storage_; }
  VString GetProfile() override { return u"Prof"; }
  VLogSink* GetLogSink() const override { return sink_; }

private:
  VStorage* storage_;
  VPath path_;
  VLogSink* sink_;
};

struct Refactoring : ::testing::Test {
  VStorage storage{nullptr};
  VLogSink sink;
  // Initializers run in declaration order: storage has to stand above root, and root above
  // profile, because each one uses the one before.
  VTag* root = storage.GetTree();
  VEntity* profile = AddEntity(root, u"Prof", IdPROF, {{AttrApplicationClass, u"Lib::Widget"}});
  VUnitEntity* lib = nullptr;
  VUnitEntity* app = nullptr;

  void SetUp() override {
    lib = new VUnitEntity(u"Lib");
    root->Add(lib, nullptr);
    AddEntity(lib, u"Widget", IdCLAS);
    app = new VUnitEntity(u"App");
    root->Add(app, nullptr);
  }

  // Adapts references only; it does not rename the member itself. A test that needs the model to
  // carry the new name sets it before calling. The shell lives for one call, while the sink keeps
  // its messages across calls.
  int Rename(const char16_t* scope, const char16_t* newName, const char16_t* oldName, int kind) {
    Bound shell(&storage, scope, &sink);
    return shell.RefactorOnRename(newName, oldName, kind);
  }
};

TEST_F(Refactoring, RenamingAUnitRewritesEveryQualifierAndTypeAttribute) {
  VEntity* view = AddEntity(app, u"View", IdCLAS, {{AttrSuperClass, u"Lib::Widget"}});
  VEntity* child = AddEntity(view, u"child", IdOBJE, {{AttrClass, u"Lib :: Widget"}});
  VEntity* size = AddEntity(view, u"size", IdVARI, {{AttrType, u"^Lib::Widget"}});
  // Only the first of the three look-alikes counts: Libs is a longer identifier and the last one
  // stands in a comment.
  VLogic* body = Body(AddEntity(view, u"Run", IdMETH), u"x = Lib::Widget; y = Libs::Widget; // Lib::Widget");
  lib->SetName(u"Core");  // the model rename comes first
  // Five is the superclass, the object's class, the variable's type, the profile's application
  // class and one place in the method text. The spaces around "::" and the leading "^" survive the
  // change.
  EXPECT_EQ(Rename(u"", u"Core", u"Lib", IdUNIT), 5);
  EXPECT_EQ(AttrText(view, AttrSuperClass), "Core::Widget");
  EXPECT_EQ(AttrText(child, AttrClass), "Core :: Widget");
  EXPECT_EQ(AttrText(size, AttrType), "^Core::Widget");
  EXPECT_EQ(AttrText(profile, AttrApplicationClass), "Core::Widget");
  EXPECT_EQ(Text(body->GetText()), "x = Core::Widget; y = Libs::Widget; // Lib::Widget");
  EXPECT_EQ(body->GetNumber(), 1);
  EXPECT_EQ(Messages(sink),
            (Journal{"Information: 5 references to the unit 'Lib' have been adapted to its new name 'Core'."}));
}

TEST_F(Refactoring, RenamingALanguageRenamesEveryPerLanguageValue) {
  VEntity* title = AddEntity(app, u"Title", IdCONS);
  Value(title, u"English", u"\"Hello\"");
  VEntity* logo = AddEntity(app, u"Logo", IdRESO);
  VEntity* item = AddEntity(logo, u"Small", IdRESI);
  Value(item, u"English", u"a.png");
  Value(item, u"German", u"b.png");
  // Two values are named English, one directly below a constant and one below a resource item, so
  // the search has to reach both depths. German stays.
  EXPECT_EQ(Rename(u"", u"British", u"English", IdLANG), 2);
  EXPECT_NE(title->Find(u"British"), nullptr);
  EXPECT_EQ(title->Find(u"English"), nullptr);
  EXPECT_NE(item->Find(u"British"), nullptr);
  EXPECT_NE(item->Find(u"German"), nullptr);
  EXPECT_GT(item->Find(u"British")->GetModified(), 0);
}

TEST_F(Refactoring, RenamingAnArgumentFollowsOverridesInDerivedClassesOnly) {
  VEntity* base = AddEntity(app, u"Base", IdCLAS);
  VEntity* run = AddEntity(base, u"Run", IdMETH);
  AddEntity(run, u"size", IdARGU, {{AttrType, u"int32"}});
  VLogic* own = Body(run, u"return size + 1;");
  VEntity* derived = AddEntity(app, u"Derived", IdCLAS, {{AttrSuperClass, u"App::Base"}});
  // The override declares no argument of its own; its link to the base method is the Inherited
  // flag together with Derived's superclass.
  VEntity* override = AddEntity(derived, u"Run", IdMETH, {}, VEntity::Inherited);
  VLogic* overridden = Body(override, u"return size;");
  VEntity* other = AddEntity(app, u"Other", IdCLAS);
  VEntity* unrelated = AddEntity(other, u"Run", IdMETH);
  AddEntity(unrelated, u"size", IdARGU, {{AttrType, u"int32"}});
  VLogic* untouched = Body(unrelated, u"return size;");
  // The argument already carries its new name when the refactoring runs, so the old name has to be
  // passed in.
  run->Find(u"size")->SetName(u"width");
  // One place in the base method and one in the override make two. Other::Run has the same method
  // and argument names but no superclass, so its text stays.
  EXPECT_EQ(Rename(u"App::Base::Run", u"width", u"size", IdARGU), 2);
  EXPECT_EQ(Text(own->GetText()), "return width + 1;");
  EXPECT_EQ(Text(overridden->GetText()), "return width;");
  EXPECT_EQ(Text(untouched->GetText()), "return size;");
}

TEST_F(Refactoring, RenamingAnEnumerationItemChangesOnlyThatEnumerationsReferences) {
  AddEntity(app, u"Colors", IdENUM);
  AddEntity(app, u"Shades", IdENUM);
  VEntity* cls = AddEntity(app, u"View", IdCLAS);
  // Three uses of Red, of which only the one qualified by App::Colors matches the scope. Neither
  // enumeration is given any items here, so the match rests on the names in the text.
  VLogic* body = Body(AddEntity(cls, u"Run", IdMETH), u"c = App::Colors.Red; d = App::Shades.Red; Red = 1;");
  EXPECT_EQ(Rename(u"App::Colors", u"Crimson", u"Red", IdENUI), 1);
  EXPECT_EQ(Text(body->GetText()), "c = App::Colors.Crimson; d = App::Shades.Red; Red = 1;");
  EXPECT_EQ(Messages(sink),
            (Journal{"Information: 1 reference to the item 'Red' has been adapted to its new name 'Crimson'."}));
  // Nothing left to adapt: no message.
  EXPECT_EQ(Rename(u"App::Colors", u"Blue", u"Green", IdENUI), 0);
  // The sink still holds the message of the first rename, so a size of one means the second added
  // none.
  EXPECT_EQ(Messages(sink).size(), 1u);
  // A kind that has no references is not refactored.
  EXPECT_EQ(Rename(u"App", u"X", u"Red", IdNOGR), 0);
}

TEST(RefactoringHelpers, PasteHelpersAdaptTextsAndCollectUnits) {
  VEntity cls(u"View", IdCLAS);
  // Near misses surround the real matches: Older begins with Old, AB ends with other letters than
  // A, and KK begins with K.
  auto* body = new VLogic(AttrLogic, u"a = ${Old}; b = ${Older}; c = A :: K + AB::K + A::KK + A::K;");
  AddEntity(&cls, u"Run", IdMETH)->Add(body, nullptr);
  VRefactoring::ReplaceNamePlaceholders(u"Old", u"New", &cls);
  EXPECT_EQ(Text(body->GetText()), "a = New; b = ${Older}; c = A :: K + AB::K + A::KK + A::K;");
  EXPECT_EQ(body->GetModified(), 0);
  // "A :: K" and "A::K" are the two matches; unit and member name change together and the spacing
  // is kept.
  EXPECT_EQ(VRefactoring::AdaptMovedReferences(u"A", u"B", u"K", u"K2", &cls), 2);
  EXPECT_EQ(Text(body->GetText()), "a = New; b = ${Older}; c = B :: K2 + AB::K + A::KK + B::K2;");
  // An empty old unit name matches nothing, so unqualified names are left alone.
  EXPECT_EQ(VRefactoring::AdaptMovedReferences(u"", u"B", u"K", u"K2", &cls), 0);

  VEntity unit(u"Units", IdUNIT);
  VEntity* view = AddEntity(&unit, u"View", IdCLAS);
  AddEntity(view, u"p", IdPROP, {{AttrType, u"^Core::View"}});
  AddEntity(view, u"q", IdPROP, {{AttrType, u"int32"}});
  AddEntity(view, u"o", IdOBJE, {{AttrClass, u" Views::Text "}});
  AddEntity(view, u"r", IdVARI, {{AttrType, u"Core::Other"}});
  AddEntity(&unit, u"Max", IdCONS, {{AttrConstantType, u"Lib::Size"}});
  // A tag that is no entity ends its branch: Max's attribute stops the walk below it.
  AddEntity(unit.Find(u"Max"), u"Hidden", IdCONS, {{AttrConstantType, u"Gone::Size"}});
  VStringList units;
  VRefactoring::CollectTypeUnits(view, units);
  // The walk starts at view but also reaches its sibling Max, which supplies Lib. Core is listed
  // once although two members use it, int32 has no unit part, and the "^" and the blanks are
  // stripped from the names.
  EXPECT_EQ(Text(units.SpaceList()), "Core Lib Views");
}

}  // namespace
