/*
 * Checks an inspector for the attributes of the selected members, from the adapters that turn one
 * member's attributes into rows to the shell that merges the rows of several. The Editor holds the
 * members, a VSelectShell below it the selected names, a VAttrShell below that the rows, and an
 * AttrPanel writes what it hears to the journal. Commands given to the VAttrShell change the
 * members and are undone in the Editor. After a change of selection the rows are rebuilt by a
 * timer, so tests call Pump before reading them, except where they check a call that rebuilds at
 * once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ShellTesting.h"
#include "model/Model.h"

namespace {

// Note rows whose typed attributes keep their type, and enumerator values
// typed int32, as the class member adapters give them.
class TypedNoteAdapter : public VNoteAdapter {
public:
  using VNoteAdapter::VNoteAdapter;

protected:
  VAttrItem* GetAttrItem(VAttribute* attribute) override {
    VAttrItem* row = VNoteAdapter::GetAttrItem(attribute);
    // Only a typed attribute brings its own type; the row of any other keeps what the base class
    // gave it.
    if (auto* typed = dynamic_cast<VTypedAttribute*>(attribute)) row->type = typed->GetType();
    return row;
  }
};

class TypedEnumeratorAdapter : public VEnumeratorAdapter {
public:
  using VEnumeratorAdapter::VEnumeratorAdapter;

protected:
  VAttrItem* GetAttrItem() override {
    VAttrItem* row = VEnumeratorAdapter::GetAttrItem();
    if (row) row->type = u"int32";
    return row;
  }
};

// The editor of a unit's members: enumerates them and adapts their
// attributes by kind.
class Editor : public VCore, public VMembersEnum, public VAttrsEnum {
public:
  explicit Editor(VTag* tag) : VMembersEnum(tag) {}
  using VAttrsEnum::GetAdapter;
  // Lets the base class choose the adapter and, in typed mode, replaces it by a typed one for the
  // same entity. Every kind but IdENUI then gets the note adapter, so the mode suits only notes
  // and enumeration items. A null adapter is passed on as it is. The using declaration above is
  // needed because this override would otherwise hide the overload that takes a prefix.
  VAttrAdapter* GetAdapter(const VString& member) override {
    VAttrAdapter* adapter = VAttrsEnum::GetAdapter(member);
    if (!typed || !adapter) return adapter;
    auto* base = static_cast<VMemberAdapter*>(adapter);
    VEntity* entity = VMembersEnum::GetEntity(member);
    // The caller owns what is returned, so the adapter being replaced has to be deleted here.
    delete base;
    if (entity->GetEntityID() == IdENUI) return new TypedEnumeratorAdapter(this, entity);
    return new TypedNoteAdapter(this, entity);
  }
  // Must be set before the rows are built, since it acts when an adapter is requested.
  bool typed = false;
};

// Writes what the inspector tells its panel.
class AttrPanel : public VHandler {
public:
  explicit AttrPanel(Journal& journal) : journal_(journal) {}
  // A value change is written as member, row name, isAttribute and phase. The other entries hold
  // just what their event carries: the number of rows, a row name, or a row name with the cursor
  // position.
  int OnEvent(VEvent* event) override {
    if (auto* e = dynamic_cast<VAttrShell::VOnReloadAttrs*>(event))
      journal_.push_back("reload " + std::to_string(e->list.GetCount()));
    else if (auto* e = dynamic_cast<VAttrShell::VOnSelectAttr*>(event))
      journal_.push_back("select " + Text(e->name));
    else if (auto* e = dynamic_cast<VAttrShell::VOnMarkAttr*>(event))
      journal_.push_back("mark " + Text(e->name) + " " + std::to_string(e->cursor.GetPosition()));
    else if (auto* e = dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event))
      journal_.push_back("value " + Text(e->member) + " " + Text(e->name) + " " + std::to_string(e->isAttribute) +
                         " " + std::to_string(e->phase));
    return 0;
  }

private:
  Journal& journal_;
};

// A unit with notes, a legend, a language, a macro, an enumeration item and
// a profile; its editor with a selection, the inspector below it and a panel.
struct Inspector : ::testing::Test {
  // Declared first and so destroyed last: the editor and the tests point into its tree.
  VStorage storage{nullptr};
  VTag* unit = nullptr;
  std::unique_ptr<Editor> editor;
  VSelectShell select;
  VAttrShell attrs;
  Journal journal;
  AttrPanel panel{journal};

  void SetUp() override {
    unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    // The Bounds of g1 and g2 are chosen to agree in left and right edge, 10 and 100, and in
    // height, 40 - 20 and 70 - 50, but not in their vertical position. Their captions are equal,
    // and only g2 has Extra.
    AddEntity(unit, u"g1", IdNOGR, {{u"Bounds", u"<10,20,100,40>"}, {u"Caption", u"A"}});
    AddEntity(unit, u"g2", IdNOGR, {{u"Bounds", u"<10,50,100,70>"}, {u"Caption", u"A"}, {u"Extra", u"x"}});
    AddEntity(unit, u"g3", IdNOGR, {{u"Bounds", u"<0,0,5,5>"}, {u"Caption", u"C"}});
    AddEntity(unit, u"legend", IdNOLE, {{u"Bounds", u"<0,0,50,50>"}, {u"Text", u"T"}});
    AddEntity(unit, u"lang", IdLANG, {{u"Description", u"German"}});
    VEntity* macro = AddEntity(unit, u"macro", IdMACR, {{u"Description", u""}});
    macro->Add(new VValue(u"Default", u"42", 0), nullptr);
    VEntity* item = AddEntity(unit, u"item", IdENUI, {{u"Description", u""}});
    item->Add(new VValue(u"Default", u"", 0), nullptr);
    VEntity* profile = AddEntity(unit, u"prof", IdPROF, {{u"PlatformPackage", u"Test.Linux.RGBA8888"}});
    profile->Add(new VTypedAttribute(u"ScreenSize", u"<480,272>", u"point"), nullptr);
    profile->Add(new VTypedAttribute(u"Verbose", u"true", u"bool"), nullptr);
    // The type is empty; the adapter test expects the profile's rows without this one.
    profile->Add(new VTypedAttribute(u"Hidden", u"1", u""), nullptr);
    editor = std::make_unique<Editor>(unit);
    editor->Attach(&select);
    select.Attach(&attrs);
    attrs.Attach(&panel);
    // Runs whatever the attaching has scheduled, so that no late reload gets into the journal of a
    // test.
    Pump();
    journal.clear();
  }
  // The shells are members of the fixture and are destroyed before the editor. They are detached
  // first, from the bottom up, so that no host keeps a pointer to one that is gone.
  void TearDown() override {
    attrs.Detach(&panel);
    select.Detach(&attrs);
    editor->Detach(&select);
  }

  VEntity* Member(const char16_t* name) { return static_cast<VEntity*>(unit->Find(name)); }
  // The member and the attribute must exist: neither lookup is checked.
  VAttribute* Attr(const char16_t* member, const char16_t* name) {
    return static_cast<VAttribute*>(Member(member)->Find(name));
  }
  // With a prefix such as Bounds the adapter gives the components of that row, without one the
  // member's own rows. The editor hands over ownership, hence the unique_ptr.
  std::unique_ptr<VAttrAdapter> Adapter(const char16_t* member, const char16_t* prefix = u"") {
    return std::unique_ptr<VAttrAdapter>(editor->GetAdapter(member, VAttrName(prefix)));
  }
  // The rows of an adapter as "label type value isAttribute".
  std::vector<std::string> Rows(const char16_t* member, const char16_t* prefix = u"") {
    auto adapter = Adapter(member, prefix);
    VAttrList list;
    // Without an adapter the list stays empty instead of failing.
    if (adapter) adapter->LoadAttrList(&list);
    return Listed(list);
  }
  static std::vector<std::string> Listed(const VAttrList& list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); ++i) {
      VAttrItem* row = list.At(i);
      rows.push_back(Text(row->label) + " " + Text(row->type) + " " + Text(row->value) + " " +
                     std::to_string(row->isAttribute));
    }
    return rows;
  }
  // Keeps a missing row apart from a row with an empty value; merged rows can be either.
  std::string Value(const char16_t* name) {
    VAttrItem* row = attrs.GetAttrItem(VAttrName(name));
    return row ? Text(row->value) : "<none>";
  }
  // Sleeps 5 ms longer than the rebuild delay, so the timer is due, and then runs it on this
  // thread. The sleep alone would rebuild nothing.
  static void Pump() {
    std::this_thread::sleep_for(std::chrono::milliseconds(VAttrShell::RebuildDelay + 5));
    VTimer::ProcessTimers();
  }
  // Replaces the selection; the calls of Select add up. The rows are not rebuilt on return: that
  // takes a Pump or a call that needs them at once.
  void Choose(std::initializer_list<const char16_t*> names) {
    select.DeselectAll();
    for (const char16_t* name : names) select.Select(name, 0);
  }
};

// --- Adapters --------------------------------------------------------------------

TEST_F(Inspector, RestoringASetDescriptionKeepsTheMemberModified) {
  auto adapter = Adapter(u"lang");
  VString old;
  ASSERT_EQ(adapter->RestoreValue(u"Description", &old), 1);
  EXPECT_EQ(old, VString(u"German"));
  VAttribute* description = Attr(u"lang", u"Description");
  EXPECT_EQ(description->GetValue().Length(), 0);
  // The attribute counts as unmodified again, but the restore is itself a change to the member,
  // whose state therefore stays modified.
  EXPECT_EQ(description->GetModified(), 0);
  EXPECT_EQ(adapter->IsValueModified(u"Description"), 0);
  EXPECT_NE(Member(u"lang")->GetModifiedState(), 0);
}

TEST_F(Inspector, ChangingTwiceAndRestoringAddsThreeToTheMember) {
  auto adapter = Adapter(u"lang");
  const int before = Member(u"lang")->GetModified();
  adapter->ChangeValue(u"Description", u"a", nullptr);
  adapter->ChangeValue(u"Description", u"b", nullptr);
  adapter->RestoreValue(u"Description", nullptr);
  // Each of the three calls adds one; the restore does not take back what the changes added.
  // Passing null for the old value is allowed.
  EXPECT_EQ(Member(u"lang")->GetModified() - before, 3);
}

TEST_F(Inspector, UnknownNamesChangeNothing) {
  auto adapter = Adapter(u"lang");
  EXPECT_EQ(adapter->GetAttrItem(u"Nothing"), nullptr);
  EXPECT_EQ(adapter->ChangeValue(u"Nothing", u"x", nullptr), 0);
  EXPECT_EQ(adapter->RestoreValue(u"Nothing", nullptr), 0);
  EXPECT_EQ(adapter->IsValueModified(u"Nothing"), 0);
  EXPECT_EQ(Member(u"lang")->GetModifiedState(), 0);
}

TEST_F(Inspector, AdaptersAreChosenByKind) {
  // Two spaces in a row stand for an empty field: Description has an empty value, Default an empty
  // type. The same Default value is labelled Content for a macro and Default for an enumeration
  // item, and is not an attribute in either.
  EXPECT_EQ(Rows(u"macro"), (std::vector<std::string>{"Description Description  1", "Content  42 0"}));
  EXPECT_EQ(Rows(u"item"), (std::vector<std::string>{"Description Description  1", "Default   0"}));
  EXPECT_EQ(Rows(u"prof"), (std::vector<std::string>{"PlatformPackage PlatformPackage Test.Linux.RGBA8888 1",
                                                      "ScreenSize point <480,272> 0", "Verbose bool true 0"}));
  // The prefix splits the value <480,272> of type point into x and y, both int32.
  EXPECT_EQ(Rows(u"prof", u"ScreenSize"), (std::vector<std::string>{"x int32 480 0", "y int32 272 0"}));
  // The eight components are x, y, w, h, x1, y1, x2 and y2.
  EXPECT_EQ(Rows(u"g1", u"Bounds").size(), 8u);
  EXPECT_EQ(Adapter(u"Missing"), nullptr);
  // Null answers both for a missing member and for an existing one whose kind has no adapter.
  AddEntity(unit, u"cls", IdCLAS);
  EXPECT_EQ(Adapter(u"cls"), nullptr);
}

TEST_F(Inspector, CompoundRowsOfEachAdapterAreExpandable) {
  struct Case {
    const char16_t* member;
    const char16_t* row;
    int expandable;
  } cases[] = {{u"g1", u"Bounds", 1}, {u"g1", u"Caption", 0}, {u"prof", u"ScreenSize", 1},
               {u"prof", u"Verbose", 0}, {u"lang", u"Description", 0}};
  for (const Case& c : cases) {
    // The caller owns the row, which outlives the adapter: that is a temporary and gone after this
    // line.
    std::unique_ptr<VAttrItem> row(Adapter(c.member)->GetAttrItem(c.row));
    ASSERT_TRUE(row) << Text(c.row);
    EXPECT_EQ(row->expandable, c.expandable) << Text(c.row);
  }
}

TEST_F(Inspector, HelpTextsFollowTheNoteKind) {
  EXPECT_EQ(Adapter(u"g1")->GetComment(u"Caption"),
            VString(u"The text caption of the group annotation.\nThis attribute can be any text."));
  EXPECT_EQ(Adapter(u"legend")->GetComment(u"Caption").Length(), 0);
  EXPECT_EQ(Adapter(u"legend")->GetComment(u"Description"), Adapter(u"lang")->GetComment(u"Description"));
  // Help depends on the kind of the member and not only on the name of the row.
  EXPECT_NE(Adapter(u"macro")->GetComment(u"Default"), Adapter(u"item")->GetComment(u"Default"));
  // A component's text outlives the adapters that answered it.
  VString text = Adapter(u"g1", u"Bounds")->GetComment(u"Unknown");
  // Asked for a component it does not know, the Bounds adapter falls back to the text of Bounds
  // itself.
  EXPECT_EQ(text, Adapter(u"g1")->GetComment(u"Bounds"));
}

TEST_F(Inspector, ValueChangesNameTheMemberAndWhetherTheRowIsAnAttribute) {
  Choose({u"item"});
  ASSERT_EQ(attrs.Cmd(new VAttrsEnumIfc::VChangeValue(VAttrName(u"Default"), u"5")), 1);
  ASSERT_EQ(attrs.Cmd(new VAttrsEnumIfc::VChangeValue(VAttrName(u"Description"), u"d")), 1);
  // Each command is heard in phase 0 and then in phase 1. Default is a value and gives 0,
  // Description an attribute and gives 1. There is no reload entry, as the timer is not processed
  // here.
  EXPECT_EQ(journal, (Journal{"value item Default 0 0", "value item Default 0 1", "value item Description 1 0",
                              "value item Description 1 1"}));
}

// --- Inspector shell -------------------------------------------------------------

TEST(AttrShellList, IntersectKeepsSharedRowsOfTheSameType) {
  VAttrShellList list;
  list.Add(new VAttrItem(VAttrName(u"A"), u"A", u"int32", u"1", 0, 1, 1, 0, 0, 0));
  list.Add(new VAttrItem(VAttrName(u"B"), u"B", u"int32", u"1", 0, 0, 1, 0, 0, 0));
  list.Add(new VAttrItem(VAttrName(u"C"), u"C", u"int32", u"1", 0, 0, 1, 0, 0, 0));
  VAttrList other;
  other.Add(new VAttrItem(VAttrName(u"A"), u"A", u"int32", u"2", 1, 0, 1, 1, 0, 0));
  other.Add(new VAttrItem(VAttrName(u"B"), u"B", u"bool", u"1", 0, 0, 1, 0, 0, 0));
  // B goes because its types differ, int32 against bool, and C because the other list lacks it. A
  // stays, but with an empty value since 1 and 2 disagree. The two A rows differ in three flags as
  // well; the merged one ends up modified and read only, and not expandable.
  list.Intersect(&other);
  ASSERT_EQ(list.GetCount(), 1);
  VAttrItem* row = list.At(0);
  EXPECT_EQ(Text(row->name), "A");
  EXPECT_EQ(row->value.Length(), 0);
  EXPECT_EQ(row->expandable, 0);
  EXPECT_EQ(row->modified, 1);
  EXPECT_EQ(row->readOnly, 1);
}

TEST_F(Inspector, TwoNoteGroupsShareOnlyTheirCommonRows) {
  Choose({u"g1", u"g2"});
  Pump();
  EXPECT_EQ(Value(u"Bounds"), "");
  EXPECT_EQ(Value(u"Caption"), "A");
  EXPECT_EQ(Value(u"Extra"), "<none>");
  ASSERT_EQ(attrs.Expand(VAttrName(u"Bounds"), 1), 1);
  // The row is already marked as expanded, so asking again changes nothing and answers 0.
  EXPECT_EQ(attrs.Expand(VAttrName(u"Bounds"), 1), 0);
  Pump();
  EXPECT_EQ(attrs.GetAttrItem(VAttrName(u"Bounds"))->expanded, 1);
  // From <10,20,100,40> and <10,50,100,70> both members give x 10, w 100 - 10 = 90 and h 20, which
  // are shown. The vertical positions 20 and 50 differ, so y, y1 and y2 are there but empty.
  struct Case {
    const char16_t* row;
    const char* value;
  } cases[] = {{u"Bounds.x", "10"}, {u"Bounds.w", "90"}, {u"Bounds.h", "20"}, {u"Bounds.x1", "10"},
               {u"Bounds.x2", "100"}, {u"Bounds.y", ""}, {u"Bounds.y1", ""}, {u"Bounds.y2", ""}};
  for (const Case& c : cases) EXPECT_EQ(Value(c.row), c.value) << Text(c.row);
}

TEST_F(Inspector, AnInvalidCompoundExpandsToNothing) {
  // Set directly on the attribute before the selection, so the first rows are already built from a
  // text that is no rectangle.
  Attr(u"g1", u"Bounds")->SetValue(u"oops");
  Choose({u"g1"});
  attrs.Expand(VAttrName(u"Bounds"), 1);
  Pump();
  VAttrItem* bounds = attrs.GetAttrItem(VAttrName(u"Bounds"));
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->expandable, 0);
  EXPECT_EQ(attrs.Expand(VAttrName(u"Bounds"), 1), 0);  // the name is still kept
}

TEST_F(Inspector, ABurstOfSelectionChangesRebuildsOnce) {
  select.Select(u"g1", 0);
  Pump();
  ASSERT_NE(attrs.GetAttrItem(VAttrName(u"Caption")), nullptr);
  journal.clear();
  select.Select(u"g2", 0);
  // The old rows are dropped as soon as the selection changes, not when the new ones are built.
  EXPECT_EQ(attrs.GetAttrItem(VAttrName(u"Caption")), nullptr);
  select.Select(u"g3", 0);
  select.Deselect(u"g3");
  Pump();
  // Three changes lead to one reload. Only g1 and g2 are left selected, and the two rows they
  // share are Bounds and Caption.
  EXPECT_EQ(journal, (Journal{"reload 2"}));
}

TEST_F(Inspector, ASelectedRowThatDisappearsIsUnselectedAfterTheReload) {
  Choose({u"g1"});
  Pump();
  attrs.SelectAttr(VAttrName(u"Caption"));
  Choose({u"legend"});
  // Cleared after the choice, so only what the rebuild sends is compared.
  journal.clear();
  Pump();
  // The legend has Bounds and Text. Caption is not among them, so an empty name is selected, and
  // only after the panel has the new rows.
  EXPECT_EQ(journal, (Journal{"reload 2", "select "}));
  EXPECT_EQ(attrs.GetSelectedAttr().GetText().Length(), 0);
}

TEST_F(Inspector, ARowNameIsAcceptedBeforeItsRowExists) {
  Choose({u"g1"});
  attrs.SelectAttr(VAttrName(u"Caption"));
  EXPECT_EQ(journal.back(), "select Caption");
  // The style needs the row: the rebuild runs at once.
  EXPECT_EQ(attrs.GetStyle(), VCodeSourceIfc::csPlain);
  EXPECT_EQ(attrs.GetCode(), VString(u"A"));
  EXPECT_EQ(attrs.IsCodeProtected(), 0);
  attrs.SelectAttr(VAttrName(u"Bounds"));
  EXPECT_EQ(attrs.GetStyle(), VCodeSourceIfc::csExpression);
  // An empty name selects no row, which leaves nothing to edit: the style and the protection both
  // say so.
  attrs.SelectAttr(VAttrName());
  EXPECT_EQ(attrs.GetStyle(), VCodeSourceIfc::csProtected);
  EXPECT_EQ(attrs.IsCodeProtected(), 1);
}

TEST_F(Inspector, AnEditOverThreeMembersIsOneUndoStep) {
  // g3 differs from the others in its value and its modified count, so the undo has to remember
  // the old state of each member separately.
  Attr(u"g3", u"Caption")->SetModified(4);
  Choose({u"g1", u"g2", u"g3"});
  ASSERT_EQ(attrs.Cmd(new VAttrsEnumIfc::VChangeValue(VAttrName(u"Caption"), u"Z")), 1);
  for (const char16_t* name : {u"g1", u"g2", u"g3"}) EXPECT_EQ(Attr(name, u"Caption")->GetValue(), VString(u"Z"));
  editor->Undo();
  // Nothing is left to undo after one step, although three members were changed.
  EXPECT_EQ(editor->CanUndo(), 0);
  EXPECT_EQ(Attr(u"g1", u"Caption")->GetValue(), VString(u"A"));
  EXPECT_EQ(Attr(u"g2", u"Caption")->GetValue(), VString(u"A"));
  EXPECT_EQ(Attr(u"g3", u"Caption")->GetValue(), VString(u"C"));
}

TEST_F(Inspector, ValueCommandsWithoutSelectionAreDropped) {
  EXPECT_EQ(attrs.Cmd(new VAttrsEnumIfc::VChangeValue(VAttrName(u"Caption"), u"Z")), 0);
  EXPECT_EQ(attrs.Cmd(new VAttrsEnumIfc::VRestoreValue(VAttrName(u"Caption"))), 0);
  EXPECT_EQ(editor->CanUndo(), 0);
  EXPECT_EQ(attrs.ChangeCodeDirect(u"Z"), 0);
}

TEST_F(Inspector, TheCodeEditorChangesTheSelectedRowOfEveryMember) {
  Choose({u"g1", u"g2"});
  Pump();
  attrs.SelectAttr(VAttrName(u"Caption"));
  ASSERT_EQ(attrs.ChangeCodeDirect(u"New"), 1);
  EXPECT_EQ(Attr(u"g1", u"Caption")->GetValue(), VString(u"New"));
  EXPECT_EQ(Attr(u"g2", u"Caption")->GetValue(), VString(u"New"));
  ASSERT_EQ(attrs.Cmd(new VAttrsEnumIfc::VRestoreValue(VAttrName(u"Caption"))), 1);
  // Restoring leads to the empty default and not to the A from before the edit; going back there
  // is the task of undo.
  EXPECT_EQ(Attr(u"g1", u"Caption")->GetValue().Length(), 0);
}

TEST_F(Inspector, TheCodeEditorsStoreRightAfterAnAttachStillChangesTheValue) {
  Choose({u"g1"});
  attrs.SelectAttr(VAttrName(u"Caption"));
  Pump();
  // An editor attaching below asks for fresh rows; its first store comes
  // before they are built.
  AttrPanel editorPanel{journal};
  attrs.Attach(&editorPanel);
  EXPECT_EQ(attrs.ChangeCodeDirect(u"New"), 1);
  EXPECT_EQ(Attr(u"g1", u"Caption")->GetValue(), VString(u"New"));
  // The panel is a local of this test and must be off the shell before it goes out of scope.
  attrs.Detach(&editorPanel);
}

TEST_F(Inspector, DeclarationsOfAttributeAndValueRows) {
  // Switches to the adapter that types enumerator values int32; the type shows up in the second
  // declaration.
  editor->typed = true;
  Choose({u"item"});
  Pump();
  attrs.SelectAttr(VAttrName(u"Description"));
  EXPECT_EQ(attrs.GetDeclaration(), VString(u"attribute Description"));
  attrs.SelectAttr(VAttrName(u"Default"));
  EXPECT_EQ(attrs.GetDeclaration(), VString(u"property int32 Default"));
}

TEST_F(Inspector, CommentsComeFromTheFirstSelectedMember) {
  Choose({u"legend"});
  EXPECT_EQ(attrs.GetComment(VAttrName(u"Text")), Adapter(u"legend")->GetComment(u"Text"));
  // The selection lists names in order: g1 comes first.
  Choose({u"legend", u"g1"});
  // The legend would have a text for this row, but only g1 is asked, and it has none.
  EXPECT_EQ(attrs.GetComment(VAttrName(u"Text")).Length(), 0);
  EXPECT_EQ(attrs.GetComment(VAttrName(u"Caption")), Adapter(u"g1")->GetComment(u"Caption"));
  // The row of a component need not exist: Bounds is not expanded here.
  EXPECT_NE(attrs.GetComment(VAttrName(u"Bounds.x")).Length(), 0);
  Choose({});
  EXPECT_EQ(attrs.GetComment(VAttrName(u"Text")).Length(), 0);
}

TEST_F(Inspector, HelpContextOfAComponentRow) {
  Member(u"g1")->Add(new VTypedAttribute(u"Shape", u"<1,2,3,4>", u"rect"), nullptr);
  editor->typed = true;
  Choose({u"g1"});
  // Expanded before the rows exist: the name is kept, and the rebuild then adds the components.
  attrs.Expand(VAttrName(u"Shape"), 1);
  Pump();
  attrs.SelectAttr(VAttrName(u"Shape.x"));
  VString s[6];
  attrs.GetHelpContext(s[0], s[1], s[2], s[3], s[4], s[5]);
  // Shape.x is split up: the row gives the attribute, its type gives rect type, and the type with
  // the component gives rect.x. The strings that do not apply come back empty.
  EXPECT_EQ(s[2], VString(u"rect type"));
  EXPECT_EQ(s[5], VString(u"rect.x"));
  EXPECT_EQ(s[1], VString(u"Shape attribute"));
  EXPECT_EQ(s[3], GetEntityIdText(IdNOGR) + u" member");
  EXPECT_EQ(s[0].Length() + s[4].Length(), 0);
}

TEST_F(Inspector, LocatingAnAttributeRebuildsAndMarksItsRow) {
  Choose({u"g1"});
  // The cursor's position 1 is what the mark entry below ends with.
  VCursorLocator place(Attr(u"g1", u"Caption")->GetPath(), VStringCursor(0, 1, 1));
  VShellLocator locator(&place, &storage);
  journal.clear();
  attrs.Locate(&locator);
  // The rows are still pending from the choice. Locating builds them at once, without a Pump,
  // because the reload has to come before the mark of a row in it.
  EXPECT_EQ(journal, (Journal{"reload 2", "mark Caption 1"}));
  EXPECT_NE(attrs.GetAttrItem(VAttrName(u"Caption")), nullptr);
}

}  // namespace
