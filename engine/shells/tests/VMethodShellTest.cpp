/*
 * Checks the shells through which a method or a piece of inline code is edited. The fixture builds
 * a small project tree in a storage and a top shell that answers for storage, profile and log;
 * each test attaches an editing shell below it, gives it focus where needed, and sends it
 * commands. A panel attached to that shell writes the events it hears into a journal, so tests can
 * compare both the changed tree and the announcements with their order. Further tests cover the
 * saved edit history, which depends on whether the code has changed since.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ShellTesting.h"

namespace {

// The top of a project's shell tree: storage, profile and log.
class ProjectShell : public VShell {
public:
  ProjectShell(VStorage* storage, VLogSink* sink) : storage_(storage), sink_(sink) {}
  VStorage* GetStorage() const override { return storage_; }
  VLogSink* GetLogSink() const override { return sink_; }
  // Matches the profile entity that SetUp adds to the tree.
  VString GetProfile() override { return u"Prof"; }

private:
  VStorage* storage_;
  VLogSink* sink_;
};

// Writes the argument, declaration and code events it hears.
class ArgsPanel : public VHandler {
public:
  explicit ArgsPanel(Journal& journal) : journal_(journal) {}
  // Each known event becomes one journal line, and others leave no trace. For a rename, name is
  // the old name and descr.name the new one, as in "rename aLeft to aX".
  int OnEvent(VEvent* event) override {
    if (auto* e = dynamic_cast<VArgsEnumIfc::VOnChangeArgType*>(event))
      journal_.push_back("type " + Text(e->argument) + " " + Text(e->type) + " was " + Text(e->previous));
    else if (auto* e = dynamic_cast<VArgsEnumIfc::VOnMarkArg*>(event))
      journal_.push_back("mark arg " + Text(e->argument));
    else if (auto* e = dynamic_cast<VDeclSourceIfc::VOnMarkDeclType*>(event))
      journal_.push_back("mark type " + std::to_string(e->cursor.GetLine()));
    else if (auto* e = dynamic_cast<VCodeSourceIfc::VOnMarkCode*>(event))
      journal_.push_back("mark code " + std::to_string(e->cursor.GetLine()));
    else if (auto* e = dynamic_cast<VCodeSourceIfc::VOnChangeCode*>(event))
      journal_.push_back("code " + Text(e->code) + " was " + Text(e->previous));
    else if (auto* e = dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event))
      journal_.push_back("rename " + Text(e->name) + " to " + Text(e->descr.name));
    return 0;
  }

private:
  Journal& journal_;
};

VEntity* Argument(VEntity* method, const char16_t* name, const char16_t* type) {
  return AddEntity(method, name, IdARGU, {{AttrType, type}});
}

// App::Base declares Calc( aX int32, aY string ) and the property Caption's
// onget; App::Derived overrides Calc.
struct MethodShell : ::testing::Test {
  // Storage and log sink come before project, which keeps raw pointers to both, and so outlive it.
  // The entity pointers below are borrowed from the tree.
  VStorage storage{nullptr};
  VLogSink sink;
  VTag* root = storage.GetTree();
  ProjectShell project{&storage, &sink};
  VUnitEntity* app = nullptr;
  VEntity* base = nullptr;
  VEntity* calc = nullptr;
  VLogic* body = nullptr;
  Journal journal;
  ArgsPanel panel{journal};

  // Builds only Base with Calc; the derived class and the property's onget are added by the tests
  // that need them.
  void SetUp() override {
    AddEntity(root, u"Prof", IdPROF);
    app = new VUnitEntity(u"App");
    root->Add(app, nullptr);
    base = AddEntity(app, u"Base", IdCLAS);
    calc = AddEntity(base, u"Calc", IdMETH, {{AttrReturnType, u"int32"}});
    Argument(calc, u"aX", u"int32");
    Argument(calc, u"aY", u"string");
    // Kept in a field so that tests can read the counters of the code directly.
    body = new VLogic(AttrLogic, u"return aX;");
    calc->Add(body, nullptr);
  }

  // Attaches before focusing, so that the shell already stands below the project when it resolves
  // the method's class. Tests never delete the shell.
  VMethodShell* Open(VEntity* method) {
    auto* shell = new VMethodShell(method);
    project.Attach(shell);
    shell->Focus(1);
    return shell;
  }
};

TEST_F(MethodShell, DeclarationsReadAsTheLanguageWritesThem) {
  auto* caption = AddEntity(base, u"OnGetCaption", IdONGE);
  auto* slot = AddEntity(base, u"Clicked", IdSLOT, {{AttrNative, u"true"}});
  auto* empty = AddEntity(base, u"Reset", IdMETH, {{AttrReturnType, u"void"}});
  // The onget entity OnGetCaption is shown by its property's name, Caption. An empty argument list
  // is written as (), without the inner spaces.
  EXPECT_EQ(Text(Open(calc)->GetDeclaration()), "method int32 App::Base.Calc( arg int32 aX, arg string aY )");
  EXPECT_EQ(Text(Open(caption)->GetDeclaration()), "onget App::Base.Caption");
  EXPECT_EQ(Text(Open(slot)->GetDeclaration()), "slot native App::Base.Clicked");
  EXPECT_EQ(Text(Open(empty)->GetDeclaration()), "method void App::Base.Reset()");
}

TEST_F(MethodShell, AnOverriddenMethodIsDeclaredThroughTheResolvedClass) {
  auto* derived = AddEntity(app, u"Derived", IdCLAS, {{AttrSuperClass, u"App::Base"}});
  // Stores neither return type nor arguments, so the int32 and both arguments in the declaration
  // can only come from Base.
  auto* over = AddEntity(derived, u"Calc", IdMETH, {}, VEntity::Inherited);
  over->Add(new VLogic(AttrLogic, u"return 0;"), nullptr);
  VMethodShell* shell = Open(over);
  EXPECT_EQ(Text(shell->GetDeclaration()), "inherited method int32 App::Derived.Calc( arg int32 aX, arg string aY )");
  EXPECT_EQ(Text(shell->GetArgType(u"aY")), "string");
  EXPECT_EQ(shell->GetMembersCount(), 2);
  EXPECT_NE(shell->IsProtected(), 0);
  // With a default VString the ancestor queries concern the method itself; with aX they concern
  // that argument, which has no ancestor of its own.
  EXPECT_NE(shell->HasAncestor(VString()), 0);
  EXPECT_EQ(shell->HasAncestor(u"aX"), 0);
  EXPECT_EQ(Text(shell->GetAncestor(VString())), "App::Base.Calc");
  EXPECT_EQ(Text(shell->GetFirstAncestor(VString())), "App::Base.Calc");
  // Leaving the focus drops the resolved class and its arguments.
  shell->Focus(0);
  // Without focus the shell falls back to the overriding entity, whose own argument list is empty.
  EXPECT_EQ(shell->GetDeclEntity(), over);
  EXPECT_EQ(shell->GetMembersCount(), 0);
}

TEST_F(MethodShell, ArgumentListsAreEditableOnlyForOwnMethods) {
  // Having arguments and being protected are separate answers: an inherited method has an argument
  // list but may not change it, while slots, onget and onset have none.
  struct Case {
    int kind;
    uint32_t flags;
    int hasArgs;
    int isProtected;
  } cases[] = {
      {IdMETH, 0, 1, 0}, {IdMETH, VEntity::Inherited, 1, 1}, {IdSLOT, 0, 0, 1},
      {IdONGE, 0, 0, 1}, {IdONSE, 0, 0, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Gives each case its own name, OnSetM0 to OnSetM4, since all of them are added to the same
    // class.
    const VString name = VString(u"OnSetM") + VString::Int(n++);
    VMethodShell* shell = Open(AddEntity(base, name.Get(), c.kind, {}, c.flags));
    EXPECT_EQ(shell->HasArgs() != 0, c.hasArgs != 0) << c.kind;
    EXPECT_EQ(shell->IsProtected() != 0, c.isProtected != 0) << c.kind;
  }
}

TEST_F(MethodShell, InsertedArgumentsGetUniqueNamesAndTheTypeString) {
  VMethodShell* shell = Open(calc);
  shell->Attach(&panel);
  // Calc has two arguments, so position 2 appends, and after that position 3 does. The second one
  // finds aNewArgument taken and gets the number 1.
  ASSERT_EQ(shell->Cmd(new VArgsEnumIfc::VInsertNewArg(2)), 1);
  ASSERT_EQ(shell->Cmd(new VArgsEnumIfc::VInsertNewArg(3)), 1);
  EXPECT_EQ(Text(shell->GetArgType(u"aNewArgument")), "string");
  EXPECT_EQ(Text(shell->GetArgType(u"aNewArgument1")), "string");
  EXPECT_EQ(Text(shell->GetDeclaration()),
            "method int32 App::Base.Calc( arg int32 aX, arg string aY, arg string aNewArgument, arg string "
            "aNewArgument1 )");
  // Each command is a step of its own, so this takes back the second insertion.
  shell->Undo();
  EXPECT_EQ(shell->FindMember(u"aNewArgument1"), -1);
  // The panel is declared after project in the fixture and is destroyed first, so it must leave
  // the shell before the fixture ends.
  shell->Detach(&panel);
}

TEST_F(MethodShell, RenameAndRetypeIsUndoneInOneStepTypeFirst) {
  VMethodShell* shell = Open(calc);
  shell->Attach(&panel);
  auto* compound = new VCmd;
  compound->Add(new VMembersEnumIfc::VRenameMember(u"aX", u"aLeft", 0));
  // Uses the new name because the rename before it has already run. Undo goes the other way round:
  // the type is restored while the argument is still aLeft, and then the name.
  compound->Add(new VArgsEnumIfc::VChangeArgType(u"aLeft", u"float"));
  ASSERT_EQ(shell->Cmd(compound), 1);
  EXPECT_EQ(Text(shell->GetArgType(u"aLeft")), "float");
  EXPECT_GT(calc->Find(u"aLeft")->Find(AttrType)->GetModified(), 0);
  // Drops the events of the command itself, so that the front and back of the journal belong to
  // the undo.
  journal.clear();
  shell->Undo();
  EXPECT_EQ(Text(shell->GetArgType(u"aX")), "int32");
  // Other events may stand between the two; only the first and the last are fixed.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal.front(), "type aLeft int32 was float");
  EXPECT_EQ(journal.back(), "rename aLeft to aX");
  EXPECT_EQ(shell->CanUndo(), 0);
  shell->Detach(&panel);
}

TEST_F(MethodShell, ChangingAnArgumentTypeAnswersWhatWasStored) {
  VMethodShell* shell = Open(calc);
  // Has no type attribute at all, unlike the arguments from SetUp.
  AddEntity(calc, u"aBare", IdARGU);
  // The type in force: success without a modification.
  ASSERT_EQ(shell->Cmd(new VArgsEnumIfc::VChangeArgType(u"aX", u"int32")), 1);
  EXPECT_EQ(calc->Find(u"aX")->Find(AttrType)->GetModified(), 0);
  // No type stored: nothing is announced as changed.
  shell->Attach(&panel);
  EXPECT_EQ(shell->Cmd(new VArgsEnumIfc::VChangeArgType(u"aBare", u"int32")), 0);
  EXPECT_EQ(shell->Cmd(new VArgsEnumIfc::VChangeArgType(u"aMissing", u"int32")), 0);
  EXPECT_TRUE(journal.empty());
  // The one step left is the first command, which succeeded without changing anything. The two
  // that answered 0 left none.
  EXPECT_EQ(shell->CanUndo(), 1);
  shell->Detach(&panel);
}

TEST_F(MethodShell, ReturnTypeChangesOnlyWhenStoredAndDifferent) {
  VMethodShell* shell = Open(calc);
  // Setting the return type already in force answers 0, whereas the same request for an argument
  // type answers 1.
  EXPECT_EQ(shell->Cmd(new VDeclSourceIfc::VChangeDeclType(u"int32")), 0);
  ASSERT_EQ(shell->Cmd(new VDeclSourceIfc::VChangeDeclType(u"bool")), 1);
  EXPECT_EQ(Text(shell->GetDeclType()), "bool");
  EXPECT_EQ(calc->Find(AttrReturnType)->GetModified(), 1);
  VMethodShell* slot = Open(AddEntity(base, u"Clicked", IdSLOT));
  // A slot made without a return type has nothing to change, so the command fails.
  EXPECT_EQ(slot->Cmd(new VDeclSourceIfc::VChangeDeclType(u"bool")), 0);
}

TEST_F(MethodShell, CodeChangesCountAndRestoringNeverGoesBelowZero) {
  VMethodShell* shell = Open(calc);
  // The same text is no change, so the restore that follows finds a count of zero and must leave
  // it there.
  EXPECT_EQ(shell->ChangeCodeDirect(u"return aX;"), 0);
  shell->RestoreModified();
  EXPECT_EQ(body->GetModified(), 0);
  EXPECT_EQ(shell->ChangeCodeDirect(u"return aY;"), 1);
  EXPECT_EQ(body->GetModified(), 1);
  EXPECT_EQ(body->GetNumber(), 1);
  shell->RestoreModified();
  // One change was counted, so this second restore has nothing left to take back.
  shell->RestoreModified();
  EXPECT_EQ(body->GetModified(), 0);
  EXPECT_EQ(shell->GetStyle(), VCodeSourceIfc::csMethod);
}

TEST_F(MethodShell, HistoryIsHandedBackOnlyWhileTheCodeIsUnchanged) {
  VMethodShell* shell = Open(calc);
  VMemoryStream editor;
  editor.WriteUInt32(0x12345678);
  // Writing has left the position behind the four bytes; it goes back to the start before the
  // stream is handed over.
  editor.SetPosition(0);
  shell->SaveEditHistory(editor);
  VMemoryStream first;
  shell->LoadEditHistory(first);
  EXPECT_EQ(first.GetSize(), 4);
  // A refactoring changes the text behind the editor's back.
  calc->Find(u"aX")->SetName(u"aLeft");
  EXPECT_EQ(shell->RefactorOnRename(u"aLeft", u"aX", IdARGU), 1);
  VMemoryStream second;
  shell->LoadEditHistory(second);
  EXPECT_EQ(second.GetSize(), 0);
}

TEST_F(MethodShell, AShellWhoseHistoryFitsOutlivesItsEditor) {
  VMethodShell* shell = Open(calc);
  VMemoryStream editor;
  editor.WriteUInt32(7);
  editor.SetPosition(0);
  shell->SaveEditHistory(editor);
  // While the saved history still fits the code, the shell is kept. Once the code has changed, the
  // next call reclaims it, and the shell pointer must not be used after that.
  EXPECT_EQ(project.Reclaim(), 0);
  ASSERT_EQ(project.GetFirst(), shell);
  ASSERT_EQ(shell->ChangeCodeDirect(u"return 1;"), 1);
  EXPECT_EQ(project.Reclaim(), 1);
  EXPECT_EQ(project.GetFirst(), nullptr);
}

TEST_F(MethodShell, InlineCodeKeepsItsHistoryWhateverChanged) {
  auto* code = AddEntity(app, u"Helpers", IdINLI);
  auto* text = new VLogic(AttrLogic, u"int x;");
  code->Add(text, nullptr);
  auto* shell = new VInlineShell(code);
  project.Attach(shell);
  VMemoryStream editor;
  editor.WriteUInt32(9);
  editor.SetPosition(0);
  shell->SaveEditHistory(editor);
  ASSERT_EQ(shell->ChangeCodeDirect(u"int y;"), 1);
  EXPECT_EQ(text->GetModified(), 1);
  // Differs from a method's code, where the same change also raises this number to 1.
  EXPECT_EQ(text->GetNumber(), 0);
  VMemoryStream back;
  shell->LoadEditHistory(back);
  EXPECT_EQ(back.GetSize(), 4);
  EXPECT_EQ(shell->GetDeclaration(), GetEntityIdText(IdINLI) + u" App::Helpers");
  EXPECT_EQ(shell->GetStyle(), VCodeSourceIfc::csInline);
}

// The code editor hands its history back when it is detached, also when
// its shell is the one going away.
class HistoryEditor : public VHandler {
public:
  void OnDetach(VHandler* owner) override {
    // The cast works only while the owner's derived part is alive. If the editor were detached
    // from a base class destructor, it would give nullptr and code would stay empty.
    if (auto* source = dynamic_cast<VCodeSourceIfc*>(owner)) {
      code = source->GetCode();
      VMemoryStream state;
      state.WriteUInt32(5);
      state.SetPosition(0);
      source->SaveEditHistory(state);
    }
    VHandler::OnDetach(owner);
  }
  VString code;
};

TEST_F(MethodShell, AGoingShellIsWholeForTheEditorsLastSave) {
  auto* code = AddEntity(app, u"Helpers", IdINLI);
  code->Add(new VLogic(AttrLogic, u"int x;"), nullptr);
  auto* inline_ = new VInlineShell(code);
  project.Attach(inline_);
  const struct {
    VShell* shell;
    const char16_t* code;
  } cases[] = {{Open(calc), u"return aX;"}, {inline_, u"int x;"}};
  for (const auto& c : cases) {
    // One editor for each shell. It outlives the detaching of that shell, so the code it fetched
    // on the way out can still be read.
    HistoryEditor editor;
    c.shell->Attach(&editor);
    project.Detach(c.shell);
    EXPECT_EQ(Text(editor.code), Text(c.code));
  }
}

TEST_F(MethodShell, LocatingMarksTheArgumentTheReturnTypeOrTheCode) {
  VMethodShell* shell = Open(calc);
  shell->Attach(&panel);
  // The end of the path chooses the mark: an argument's Type, the ReturnType or the Body. The
  // cursor's line is passed on for the last two, as in "mark type 2", but an argument mark shows
  // only the name.
  const struct {
    VString path;
    int line;
    std::string expected;
  } cases[] = {
      {u"App::Base.Calc.aY.Type", 0, "mark arg aY"},
      {u"App::Base.Calc.ReturnType", 2, "mark type 2"},
      {u"App::Base.Calc.Body", 3, "mark code 3"},
  };
  for (const auto& c : cases) {
    journal.clear();
    VCursorLocator where(c.path, VStringCursor(c.line, 1, 0));
    VShellLocator place(&where, &storage);
    EXPECT_EQ(shell->Locate(&place), 1);
    EXPECT_EQ(journal, (Journal{c.expected})) << Text(c.path);
  }
  // A plain path locator is not answered, even though its path names this very method.
  VPathLocator other(u"App::Base.Calc");
  EXPECT_EQ(shell->Locate(&other), 0);
  shell->Detach(&panel);
}

TEST_F(MethodShell, ArgumentsPasteOnlyAloneAndInCopyMode) {
  VMethodShell* shell = Open(calc);
  VCourier args;
  args.Add(static_cast<VEntity*>(calc->Find(u"aX")));
  EXPECT_EQ(shell->CanPaste(&args, VMembersEnumIfc::dmCopy), 1);
  EXPECT_EQ(shell->CanPaste(&args, VMembersEnumIfc::dmDerive), 0);
  // One entity that is no argument makes the whole courier unfit, even in copy mode.
  VCourier mixed;
  mixed.Add(static_cast<VEntity*>(calc->Find(u"aX")));
  mixed.Add(base);
  EXPECT_EQ(shell->CanPaste(&mixed, VMembersEnumIfc::dmCopy), 0);
}

TEST_F(MethodShell, AValueChangeAfterwardsReloadsTheEditor) {
  VMethodShell* shell = Open(calc);
  shell->Attach(&panel);
  // The last number tells the announcement before a change, 0, from the one after it, 1. Only the
  // second may reload the editor, as the value is not yet in place at the first.
  VAttrsEnumIfc::VOnChangeValue before(u"aX", VAttrName(u"Type"), 1, 0);
  shell->Event(&before);
  EXPECT_TRUE(journal.empty());
  VAttrsEnumIfc::VOnChangeValue after(u"aX", VAttrName(u"Type"), 1, 1);
  shell->Event(&after);
  // The reload sends the whole current code with an empty previous text, so the line ends after
  // "was ".
  EXPECT_EQ(journal, (Journal{"code return aX; was "}));
  shell->Detach(&panel);
}

}  // namespace
