/*
 * Runs commands through a core and compares the exact order of what happens. Commands, observers,
 * the core's hooks and a panel write into one shared journal, so comparing it whole also catches a
 * call too many or a deletion too early; log messages are read apart, from the sink. Commands are
 * made with new and given to the shell below the core. The core keeps those that succeed for undo
 * and deletes the ones that fail.
 */
#include <gtest/gtest.h>

#include "ShellTesting.h"

namespace {

// A command that journals what it does; it fails or throws when told to.
class StepCmd : public VCmd {
public:
  StepCmd(Journal& journal, std::string name, int redo = 1) : journal_(journal), name_(std::move(name)), redo_(redo) {}
  // Makes ownership visible: the entry shows when the core lets the command go. The journal must
  // therefore outlive the command.
  ~StepCmd() override { journal_.push_back("delete " + name_); }

  int Redo() override {
    journal_.push_back("redo " + name_);
    if (throws) throw VException(u"Broken");
    return redo_;
  }
  int Undo() override {
    journal_.push_back("undo " + name_);
    return 1;
  }
  const VString GetRedoHint() override { return VString::FromUtf8("do " + name_); }
  const VString GetUndoHint() override { return VString::FromUtf8("undo " + name_); }

  bool throws = false;

private:
  Journal& journal_;
  std::string name_;
  int redo_;
};

class Watcher : public VCore::VObserver {
public:
  Watcher(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  void OnRedoCommand(VShell*, VCmd* cmd) override { Note("before redo", cmd); }
  void OnUndoCommand(VShell*, VCmd* cmd) override { Note("before undo", cmd); }
  void OnDoneCommand(VShell*, VCmd* cmd) override { Note("done", cmd); }
  void OnShellEvent(VShell*, VEvent*) override { journal_.push_back(name_ + " event"); }

private:
  // Takes the redo hint for undo as well, so a notice about undoing B reads "do B". The command is
  // null when there was nothing to undo or redo.
  void Note(const std::string& what, VCmd* cmd) {
    journal_.push_back(name_ + " " + what + (cmd ? " " + Text(cmd->GetRedoHint()) : " none"));
  }
  Journal& journal_;
  std::string name_;
};

class Core : public NamedCore {
public:
  Core(Journal& journal, VLogSink* sink) : NamedCore(u"Core", sink), journal_(journal) {}
  int OnEvent(VEvent*) override {
    journal_.push_back("core event");
    return 0;
  }

protected:
  void OnCmdDone() override { journal_.push_back("core done"); }

private:
  Journal& journal_;
};

// The observer table is process-wide: every test starts and ends with it empty.
struct Cores : ::testing::Test {
  // Members are destroyed only after the destructor body, so commands deleted along with the core
  // can still write here.
  Journal journal;
  VLogSink sink;
  VShell below;
  VShell* shell = &below;
  Core* core = new Core(journal, &sink);

  Cores() { core->Attach(shell); }
  ~Cores() override {
    delete core;
    // The watchers are locals of the tests and already gone; a slot left filled would point at a
    // dead object in the next test.
    for (VCore::VObserver*& slot : VCore::observer) slot = nullptr;
  }
  StepCmd* Step(const std::string& name, int redo = 1) { return new StepCmd(journal, name, redo); }
};

TEST_F(Cores, OneCommandIsToldRunAndReportedInOrder) {
  Watcher a(journal, "a"), b(journal, "b");
  ASSERT_EQ(VCore::AttachObserver(&a), 1);
  ASSERT_EQ(VCore::AttachObserver(&b), 1);
  EXPECT_EQ(shell->Cmd(Step("A")), 1);
  EXPECT_EQ(journal, (Journal{"a before redo do A", "b before redo do A", "redo A", "core done", "a done do A",
                              "b done do A"}));
  EXPECT_EQ(shell->GetUndoHint(), VString(u"undo A"));

  journal.clear();
  EXPECT_EQ(shell->Cmd(Step("B", 0)), 0);
  // A result of 0 still gets the full round of notices. The command is deleted after the last of
  // them, since the observers read its hint, and A stays on top for undo.
  EXPECT_EQ(journal, (Journal{"a before redo do B", "b before redo do B", "redo B", "core done", "a done do B",
                              "b done do B", "delete B"}));
  EXPECT_EQ(shell->GetUndoHint(), VString(u"undo A"));
  EXPECT_EQ(shell->CanRedo(), 0);
}

// A command that fails changes nothing: the undone ones stay to be redone;
// one that succeeds discards them.
TEST_F(Cores, NewCommandDiscardsTheUndoneOnesOnlyWhenItSucceeds) {
  ASSERT_EQ(shell->Cmd(Step("A")), 1);
  shell->Undo();
  EXPECT_EQ(shell->CanRedo(), 1);
  EXPECT_EQ(shell->GetRedoHint(), VString(u"do A"));
  journal.clear();
  EXPECT_EQ(shell->Cmd(Step("B", 0)), 0);
  EXPECT_EQ(journal, (Journal{"redo B", "core done", "delete B"}));
  EXPECT_EQ(shell->CanUndo(), 0);
  EXPECT_EQ(shell->GetRedoHint(), VString(u"do A"));
  journal.clear();
  EXPECT_EQ(shell->Cmd(Step("C")), 1);
  // A was kept while C ran and goes only once C's result is known.
  EXPECT_EQ(journal, (Journal{"redo C", "core done", "delete A"}));
  EXPECT_EQ(shell->CanRedo(), 0);
}

TEST_F(Cores, UndoAndRedoMoveAlongTheStackWithoutDeleting) {
  Watcher w(journal, "w");
  shell->Cmd(Step("A"));
  shell->Cmd(Step("B"));
  VCore::AttachObserver(&w);
  journal.clear();
  shell->Undo();
  shell->Undo();
  shell->Redo();
  EXPECT_EQ(journal, (Journal{"w before undo do B", "undo B", "core done", "w done do B", "w before undo do A",
                              "undo A", "core done", "w done do A", "w before redo do A", "redo A", "core done",
                              "w done do A"}));
  // The position is now between A and B: one step back is A, one step ahead is B.
  EXPECT_EQ(shell->GetUndoHint(), VString(u"undo A"));
  EXPECT_EQ(shell->GetRedoHint(), VString(u"do B"));
}

TEST_F(Cores, NothingToUndoOrRedoIsAFatalErrorAndObserversHearOfNoCommand) {
  Watcher w(journal, "w");
  VCore::AttachObserver(&w);
  shell->Undo();
  shell->Redo();
  EXPECT_EQ(Messages(sink), (Journal{"Fatal error: Nothing to undo", "Fatal error: Nothing to redo"}));
  // Both notices and the core's hook still come, with a null command, so an observer must check
  // its pointer.
  EXPECT_EQ(journal, (Journal{"w before undo none", "core done", "w done none", "w before redo none", "core done",
                              "w done none"}));
}

TEST_F(Cores, ThrowingCommandIsLoggedAndDeleted) {
  StepCmd* cmd = Step("A");
  cmd->throws = true;
  EXPECT_EQ(shell->Cmd(cmd), 0);
  EXPECT_EQ(Messages(sink), (Journal{"Fatal error: Broken"}));
  // The reason goes where the user looks, as a refusal does.
  EXPECT_EQ(Journal(journal.end() - 2, journal.end()), (Journal{"delete A", "core event"}));
  EXPECT_EQ(shell->CanUndo(), 0);
}

TEST_F(Cores, EmptyCompoundHasNothingToRedo) {
  EXPECT_EQ(shell->Cmd(new VCmd()), 0);
  EXPECT_EQ(Messages(sink), (Journal{"Fatal error: Nothing to redo"}));
}

TEST_F(Cores, CompoundIsOneStepWithJoinedHints) {
  auto* compound = new VCmd();
  compound->Add(Step("A"));
  compound->Add(static_cast<VCmd*>(nullptr));
  compound->Add(Step("B"));
  ASSERT_EQ(shell->Cmd(compound), 1);
  // Undo runs from the last sub-command to the first, and its hint follows that order. The null
  // added between them leaves no trace in either.
  EXPECT_EQ(shell->GetUndoHint(), VString(u"undo B, undo A"));
  journal.clear();
  shell->Undo();
  EXPECT_EQ(journal, (Journal{"undo B", "undo A", "core done"}));
  EXPECT_EQ(shell->CanUndo(), 0);
  EXPECT_EQ(shell->GetRedoHint(), VString(u"do A, do B"));
}

// A compound that fails part way must not leave half its change behind.
TEST_F(Cores, FailingCompoundTakesBackTheSubCommandsAlreadyDone) {
  for (bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "throws" : "returns 0");
    journal.clear();
    auto* compound = new VCmd();
    compound->Add(Step("A"));
    compound->Add(Step("B"));
    StepCmd* third = Step("C", 0);
    third->throws = throws;
    compound->Add(third);
    compound->Add(Step("D"));
    EXPECT_EQ(shell->Cmd(compound), 0);
    // C did not finish and is not undone, D never runs, and B and A are undone backwards. All four
    // are then deleted from last to first. Only the exception adds a core event; a plain 0 does
    // not.
    Journal expected{"redo A", "redo B", "redo C", "undo B", "undo A", "core done", "delete D", "delete C",
                     "delete B", "delete A"};
    if (throws) expected.push_back("core event");
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(shell->CanUndo(), 0);
  }
  // The sink is not cleared between the rounds, so one message for both means that returning 0
  // logs nothing.
  EXPECT_EQ(Messages(sink), (Journal{"Fatal error: Broken"}));
}

class EventCmd : public VCmd {
public:
  int Redo() override {
    VEvent event;
    Event(&event);
    LogInformation(u"Sent", new VLocator());
    return 1;
  }
};

TEST_F(Cores, CommandEventsReachHandlersThenTheCoreThenTheObservers) {
  Panel panel(journal, "panel");
  Watcher w(journal, "w");
  core->Attach(&panel);
  VCore::AttachObserver(&w);
  journal.clear();
  // Off the stack a command reaches nobody.
  EventCmd loose;
  loose.Redo();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(sink.GetCount(0), 0);

  shell->Cmd(new EventCmd());
  // EventCmd has no hints of its own, so the watcher's entries end in a blank.
  EXPECT_EQ(journal, (Journal{"w before redo ", "panel: event", "core event", "w event", "core done", "w done "}));
  EXPECT_EQ(Messages(sink), (Journal{"Information: Sent"}));
  // The panel dies with this test body, before the fixture's core does.
  core->Detach(&panel);
}

TEST_F(Cores, FourObserverSlotsAndAFreedOneIsReused) {
  Watcher w[5] = {{journal, "0"}, {journal, "1"}, {journal, "2"}, {journal, "3"}, {journal, "4"}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(VCore::AttachObserver(&w[i]), 1);
  EXPECT_EQ(VCore::AttachObserver(&w[4]), 0);
  VCore::DetachObserver(&w[1]);
  EXPECT_EQ(VCore::AttachObserver(&w[4]), 1);
  // Notices follow slot order, not the time of attaching: the newcomer takes slot 1 and hears
  // second, ahead of 2 and 3.
  EXPECT_EQ(VCore::observer[1], &w[4]);
  shell->Cmd(Step("A"));
  EXPECT_EQ(journal[0], "0 before redo do A");
  EXPECT_EQ(journal[1], "4 before redo do A");
}

}  // namespace
