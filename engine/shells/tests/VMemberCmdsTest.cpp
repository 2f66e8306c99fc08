/*
 * Checks the commands that insert, remove, restack and rename the members of an entity: the events
 * they send, the messages they log and how undo puts things back. A test opens an Editor on a tag
 * of a small project, gives it commands and compares the tree, the method bodies, the log sink and
 * the journal. Renaming can also rewrite references in the project's code, so the bodies written
 * by SetUp mix real references with lookalikes that must stay. Refused commands must leave neither
 * a change nor an undo step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../model/tests/FormatFixture.h"
#include "ShellTesting.h"
#include "model/Model.h"

namespace {

// Returns the new body so that the fixture can keep it and compare its text after a rename.
VLogic* Body(VEntity* method, const char16_t* text) {
  auto* body = new VLogic(AttrLogic, text);
  method->Add(body, nullptr);
  return body;
}

// The editor of one entity: a core that enumerates its members and adapts
// references when one is renamed.
class Editor : public VCore, public VMembersEnum, public VRefactoring {
public:
  // The bases are built before storage_ and sink_ are set. VRefactoring may therefore keep the
  // pointer it gets here but must not call back through it yet.
  Editor(VStorage* storage, VTag* tag, VLogSink* sink)
      : VMembersEnum(tag), VRefactoring(this), storage_(storage), sink_(sink) {}
  // An editor opened on the storage's own tree stands at the root, whose path is empty.
  VPath GetPath() const override {
    return GetMembersEnumTag() == storage_->GetTree() ? VPath() : GetMembersEnumTag()->GetPath();
  }
  VStorage* GetStorage() const override { return storage_; }
  // The name of the profile that SetUp adds, whose application class is App::View.
  VString GetProfile() override { return u"Prof"; }
  VLogSink* GetLogSink() const override { return sink_; }

  // The cover flags the next rename reports, as a class with inherited
  // members of both names would.
  int renameCover = 0;

protected:
  // The rename is real; only the cover flags it found are replaced by renameCover. With the
  // default of 0 no rename reports a cover, whatever the classes contain.
  VEntity* RenameMember(const VString& oldName, const VString& newName, int* cover) override {
    VEntity* renamed = VMembersEnum::RenameMember(oldName, newName, cover);
    *cover = renameCover;
    return renamed;
  }

private:
  VStorage* storage_;
  VLogSink* sink_;
};

// Writes the member events it hears.
class MemberPanel : public VHandler {
public:
  explicit MemberPanel(Journal& journal) : journal_(journal) {}
  // A rename is written with the old name and then the new one, an insertion with its cover flags.
  // A removal is called gone when the event carries the entity and announced when it does not.
  int OnEvent(VEvent* event) override {
    if (auto* e = dynamic_cast<VMembersEnumIfc::VOnInsertMember*>(event))
      journal_.push_back("insert " + Text(e->descr.name) + " " + std::to_string(e->cover));
    else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event))
      journal_.push_back("remove " + Text(e->descr.name) + (e->entity ? " gone" : " announced"));
    else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event))
      journal_.push_back("rename " + Text(e->name) + " " + Text(e->descr.name));
    else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRestackMember*>(event))
      journal_.push_back("restack " + Text(e->descr.name));
    return 0;
  }

private:
  Journal& journal_;
};

// Inserts a property with the given name at a position. A null name makes NewMember return null,
// which stands for a command that finds nothing to insert.
class InsertNamed : public VMembersEnumIfc::VInsertMember {
public:
  InsertNamed(int position, const char16_t* name) : VInsertMember(position), name_(name) {}

protected:
  VEntity* NewMember(VMembersEnumIfc*) override {
    return name_ ? new VEntity(name_, IdPROP) : nullptr;
  }

private:
  const char16_t* name_;
};

// A unit with a base class, a class derived from it and an unrelated class.
struct Project : ::testing::Test {
  VStorage storage{nullptr};
  VLogSink sink;
  Journal journal;
  VUnitEntity* unit = nullptr;
  VEntity* base = nullptr;
  VEntity* view = nullptr;
  VEntity* other = nullptr;
  VLogic* useBody = nullptr;
  VLogic* runBody = nullptr;
  // Kept by the fixture because the editors are locals of the tests: a panel outlives the editor
  // it is attached to.
  std::vector<std::unique_ptr<MemberPanel>> panels;

  void SetUp() override {
    VTag* root = storage.GetTree();
    AddEntity(root, u"Prof", IdPROF, {{AttrApplicationClass, u"App::View"}});
    AddEntity(root, u"English", IdLANG);
    unit = new VUnitEntity(u"App");
    root->Add(unit, nullptr);
    base = AddEntity(unit, u"Base", IdCLAS, {{AttrDescription, u"a base"}});
    AddEntity(base, u"Foo", IdPROP, {{AttrType, u"int32"}});
    AddEntity(base, u"Bar", IdVARI, {{AttrType, u"int32"}});
    VEntity* run = AddEntity(base, u"Run", IdMETH);
    // Of the four places with Foo only the first is a reference. The others are a comment, a
    // string and the beginning of the longer name FooBar.
    runBody = Body(run, u"Foo = Bar; // Foo\ns = \"Foo\"; FooBar = 1;");
    AddEntity(base, u"Third", IdVARI, {{AttrType, u"int32"}});
    // Through this base class a.Foo in Use means the Foo of Base, while Other below has an
    // unrelated property of the same name.
    view = AddEntity(unit, u"View", IdCLAS, {{AttrSuperClass, u"App::Base"}});
    other = AddEntity(unit, u"Other", IdCLAS);
    AddEntity(other, u"Foo", IdPROP, {{AttrType, u"int32"}});
    VEntity* use = AddEntity(view, u"Use", IdMETH);
    AddEntity(use, u"a", IdARGU, {{AttrType, u"App::View"}});
    AddEntity(use, u"b", IdARGU, {{AttrType, u"App::Other"}});
    // Here a.Foo is the member to be renamed, b.Foo belongs to Other, and the plain Foo of the
    // last line is the local declared above it.
    useBody = Body(use, u"a.Foo = b.Foo;\nvar int32 Foo;\nFoo = a.Foo;");
  }

  // Gives each editor a panel of its own, but all panels write to the one journal.
  std::unique_ptr<Editor> Open(VTag* tag) {
    auto editor = std::make_unique<Editor>(&storage, tag, &sink);
    panels.push_back(std::make_unique<MemberPanel>(journal));
    editor->Attach(panels.back().get());
    return editor;
  }

  // Lists the entities below a tag in tree order, so it shows positions as well as names.
  // Attributes such as the description of Base are left out.
  std::vector<std::string> Names(VTag* tag) {
    std::vector<std::string> names;
    for (VEntity* e = VEntity::FindNext(tag, 0, nullptr); e; e = VEntity::FindNext(tag, 0, e))
      names.push_back(Text(e->GetName()));
    return names;
  }
};

TEST_F(Project, RenameAdaptsOnlyReferencesToTheMemberAndUndoRestoresExactly) {
  VEntity* redefined = AddEntity(view, u"Foo", IdPROP, {}, VEntity::Inherited);
  // An order tag is named after its member with a # in front, so it has to follow the rename too.
  auto* order = new VOrderTag(u"Foo", 2);
  view->Add(order, nullptr);
  auto editor = Open(base);
  ASSERT_TRUE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"Foo", u"Bar2", 1)));
  EXPECT_EQ(Text(runBody->GetText()), "Bar2 = Bar; // Foo\ns = \"Foo\"; FooBar = 1;");
  // a is a View, b an unrelated class; the local Foo keeps its references.
  EXPECT_EQ(Text(useBody->GetText()), "a.Bar2 = b.Foo;\nvar int32 Foo;\nFoo = a.Bar2;");
  EXPECT_EQ(runBody->GetNumber(), 1);
  EXPECT_GT(useBody->GetModified(), 0);
  // Three in code, one the redefinition in the derived class.
  EXPECT_EQ(Messages(sink),
            (Journal{"Information: 4 references to the property 'Foo' have been adapted to its new name 'Bar2'."}));
  EXPECT_EQ(journal, (Journal{"rename Foo Bar2"}));
  EXPECT_EQ(Text(redefined->GetName()), "Bar2");
  // Renamed along with the member, yet not among the four references counted in the message.
  EXPECT_EQ(Text(order->GetName()), "#Bar2");

  editor->Undo();
  EXPECT_EQ(Text(runBody->GetText()), "Foo = Bar; // Foo\ns = \"Foo\"; FooBar = 1;");
  EXPECT_EQ(Text(useBody->GetText()), "a.Foo = b.Foo;\nvar int32 Foo;\nFoo = a.Foo;");
  EXPECT_EQ(Text(redefined->GetName()), "Foo");
  EXPECT_EQ(Text(order->GetName()), "#Foo");
  editor->Redo();
  EXPECT_EQ(Text(useBody->GetText()), "a.Bar2 = b.Foo;\nvar int32 Foo;\nFoo = a.Bar2;");
}

TEST_F(Project, UndoLeavesANameThatExistedBeforeTheRename) {
  // Bar is another member: renaming Foo to Baz and back must not touch it,
  // and neither must undoing a rename whose new name was already in use.
  runBody->SetText(u"Foo = Baz;");
  // From here on the body of Run refers to two members, Foo and Baz.
  base->Find(u"Bar")->SetName(u"Baz");
  auto editor = Open(base);
  ASSERT_TRUE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"Foo", u"Qux", 1)));
  EXPECT_EQ(Text(runBody->GetText()), "Qux = Baz;");
  // A later edit in another text: the remembered one is still put back.
  useBody->SetText(u"x = a.Qux; y = a.Qux;");
  editor->Undo();
  EXPECT_EQ(Text(runBody->GetText()), "Foo = Baz;");
  // Changed since: rewritten back by the rules.
  EXPECT_EQ(Text(useBody->GetText()), "x = a.Foo; y = a.Foo;");

  // A local of the new name: the adapted reference now reads as the local,
  // which a rerun with the names exchanged could never tell apart.
  runBody->SetText(u"var int32 Qux;\nQux = Foo;");
  ASSERT_TRUE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"Foo", u"Qux", 1)));
  EXPECT_EQ(Text(runBody->GetText()), "var int32 Qux;\nQux = Qux;");
  editor->Undo();
  // The two sides of the assignment looked alike after the rename, yet only the right one changes
  // back. This works because the remembered text is put back whole.
  EXPECT_EQ(Text(runBody->GetText()), "var int32 Qux;\nQux = Foo;");
}

TEST_F(Project, CoverFlagsOfARenameShapeItsEvents) {
  struct Case {
    int cover;
    Journal events;
  };
  // Covered adds a removal before the rename, uncovered an insertion after it. With both flags the
  // events become three renames that exchange Third and Fourth, with Fourth! as a temporary name
  // so that no step meets a name still in use. The double spaces come from events whose
  // description has no name.
  const Case cases[] = {
      {0, {"rename Third Fourth"}},
      {VMembersEnumIfc::coCovered, {"remove  gone", "rename Third Fourth"}},
      {VMembersEnumIfc::coUncovered, {"rename Third Fourth", "insert  0"}},
      {VMembersEnumIfc::coCovered | VMembersEnumIfc::coUncovered,
       {"rename Fourth Fourth!", "rename Third Fourth", "rename Fourth! Third"}},
  };
  for (const Case& c : cases) {
    // Also drops the events that the undo of the case before has sent.
    journal.clear();
    auto editor = Open(base);
    editor->renameCover = c.cover;
    ASSERT_TRUE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"Third", u"Fourth", 0)));
    EXPECT_EQ(journal, c.events) << c.cover;
    // Set back so that no rename made by the undo reports a cover. The undo has to bring Third
    // back, since the next case renames it again.
    editor->renameCover = 0;
    editor->Undo();
    EXPECT_NE(base->Find(u"Third"), nullptr);
  }
}

TEST_F(Project, RefusedRenamesLogWhyAndChangeNothing) {
  struct Case {
    // Null stands for the class Base.
    VTag* tag;
    const char16_t* from;
    const char16_t* to;
    std::string message;
  };
  // The refusals are a text that is no identifier, a reserved attribute name, a name in use within
  // a class and one in use at the root, where the message has no enclosing definition to mention.
  const Case cases[] = {
      {nullptr, u"Foo", u"2nd",
       "Error: Can not rename 'Foo' in '2nd'. '2nd' is not a valid identifier. Ruvavede expects that an "
       "identifier must start with a character 'a'..'z' or 'A'..'Z' followed by any number of characters, digits "
       "and the '_' underscore signs."},
      {nullptr, u"Foo", u"Description",
       "Error: Can not rename 'Foo' in 'Description'. The identifier 'Description' is a reserved attribute "
       "name of the 'class' definition.\nThe value of the 'Description' attribute can be evaluated and modified "
       "directly in the Inspector window when the affected 'class' brick is selected."},
      {nullptr, u"Foo", u"Bar",
       "Error: Can not rename 'Foo' in 'Bar'. The member 'Bar' already exists within this 'class' "
       "definition. Try another identifier."},
      {storage.GetTree(), u"English", u"Prof",
       "Error: Can not rename 'English' in 'Prof'. The member 'Prof' already exists. Try another "
       "identifier."},
  };
  for (const Case& c : cases) {
    // Each case must log exactly one message, so those of the case before have to go.
    sink.Clear(0);
    auto editor = Open(c.tag ? c.tag : base);
    const auto before = Names(c.tag ? c.tag : base);
    EXPECT_FALSE(editor->Cmd(new VMembersEnumIfc::VRenameMember(c.from, c.to, 1)));
    EXPECT_EQ(Messages(sink), (Journal{c.message}));
    EXPECT_EQ(Names(c.tag ? c.tag : base), before);
    EXPECT_FALSE(editor->CanUndo());
  }
  // The journal is not cleared between the cases, so this holds for all of them.
  EXPECT_TRUE(journal.empty());
}

// A name is refused when the reader could not read it back: a saved unit
// must open again.
TEST_F(Project, RenamedNamesAreNoLongerThanTheReaderReads) {
  // The limit itself, 255, must pass; 300 is beyond it.
  const VString longer(u'x', 300), longest(u'x', 255);
  auto editor = Open(base);
  EXPECT_FALSE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"Foo", longer, 1)));
  EXPECT_EQ(Messages(sink), (Journal{"Error: Can not rename 'Foo' in '" + longer.ToUtf8() + "'. '" +
                                     longer.ToUtf8() +
                                     "' is too long. Korvane expects that an identifier has at most 255 "
                                     "characters."}));
  ASSERT_TRUE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"Foo", longest, 1)));

  // Saved and loaded again, the unit holds the name.
  const format_test::Read<VUnitEntity> read = format_test::ReadUnit(format_test::WrittenUnit(unit).View());
  // Stops here with the reader's own error, as the next line needs the model.
  ASSERT_TRUE(read.model) << read.error.ToUtf8();
  EXPECT_NE(read.model->Find(u"Base")->Find(longest), nullptr);
}

// A unit's name makes its file and its backup: a name that would not fit
// the file system is refused before anything is written.
TEST_F(Project, AUnitIsNotRenamedToANameItsFilesCannotHave) {
  const int longest = storage.GetLongestName(u"App");
  ASSERT_EQ(longest, 255 - 8);
  // The limit is 255 - 8 = 247, so the refused name has 248 characters and the accepted one 247:
  // both sides of the limit are tried.
  const VString longer(u'U', longest + 1), fits(u'U', longest);
  // A unit is a member of the storage's tree, so the editor that renames it is opened there.
  auto editor = Open(storage.GetTree());
  EXPECT_FALSE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"App", longer, 1)));
  EXPECT_EQ(Messages(sink), (Journal{"Error: Can not rename 'App' in '" + longer.ToUtf8() + "'. '" +
                                     longer.ToUtf8() +
                                     "' is too long for a unit: the unit file and its backup copy would have "
                                     "names longer than the file system allows. Try a shorter identifier."}));
  EXPECT_EQ(unit->GetName(), VString(u"App"));
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_TRUE(editor->Cmd(new VMembersEnumIfc::VRenameMember(u"App", fits, 1)));
  EXPECT_EQ(unit->GetName(), fits);
}

TEST_F(Project, RemoveRestackAndInsertUndoToTheOldState) {
  auto editor = Open(base);
  // No member comes from NewMember, so the command fails and must leave no undo step.
  EXPECT_FALSE(editor->Cmd(new InsertNamed(0, nullptr)));
  EXPECT_FALSE(editor->CanUndo());
  ASSERT_TRUE(editor->Cmd(new VMembersEnumIfc::VRemoveMember(u"Bar")));
  EXPECT_EQ(Names(base), (std::vector<std::string>{"Foo", "Run", "Third"}));
  editor->Undo();
  // Bar has to return to its old place between Foo and Run, not to the end.
  EXPECT_EQ(Names(base), (std::vector<std::string>{"Foo", "Bar", "Run", "Third"}));
  // Looked up again by name; its attributes must have come back with it.
  EXPECT_EQ(Text(VAttribute::Attribute(base->Find(u"Bar"), AttrType, u"")), "int32");
  // A removal is heard twice, before the entity leaves and with the entity; its undo is an
  // ordinary insertion.
  EXPECT_EQ(journal, (Journal{"remove Bar announced", "remove Bar gone", "insert Bar 0"}));

  journal.clear();
  ASSERT_TRUE(editor->Cmd(new VMembersEnumIfc::VRestackMember(u"Run", VMembersEnumIfc::roBackMost)));
  // The back-most member is the first in the list, so Run moves from index 2 to 0.
  EXPECT_EQ(Names(base), (std::vector<std::string>{"Run", "Foo", "Bar", "Third"}));
  editor->Undo();
  EXPECT_EQ(Names(base), (std::vector<std::string>{"Foo", "Bar", "Run", "Third"}));
  EXPECT_EQ(journal, (Journal{"restack Run", "restack Run"}));

  journal.clear();
  // Position 1 puts the new member behind Foo, which has index 0, and before Bar.
  ASSERT_TRUE(editor->Cmd(new InsertNamed(1, u"New")));
  EXPECT_EQ(Names(base), (std::vector<std::string>{"Foo", "New", "Bar", "Run", "Third"}));
  editor->Undo();
  EXPECT_EQ(Names(base), (std::vector<std::string>{"Foo", "Bar", "Run", "Third"}));
  // Undoing an insertion sends the same two events as a removal command.
  EXPECT_EQ(journal, (Journal{"insert New 0", "remove New announced", "remove New gone"}));
}

}  // namespace
