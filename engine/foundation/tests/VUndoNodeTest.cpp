/*
 * Checks how undo steps behave alone, inside composites and on a stack. Each test step writes what
 * it does to a shared log and keeps a count of live steps, so the order of calls is read from the
 * log and ownership from the count. A composite runs its children as one step, while the stack
 * keeps a current position that the History fixture reads back through GetUndo. The log and the
 * counter must outlive the steps that refer to them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/Foundation.h"
#include "Thrown.h"

namespace {

// A step that logs what it does and reports whether it is still alive.
struct VTestStep : VUndoNode {
  VTestStep(std::vector<VString>& log, const char16_t* name, int* alive = nullptr)
      : log(log), name(name), alive(alive) {
    if (alive) ++*alive;
  }
  ~VTestStep() override {
    if (alive) --*alive;
  }
  std::vector<VString>& log;
  VString name;
  int* alive;
  int result = 1;
  bool fails = false;

  int Undo() override {
    // Throws before the log is written, so a throwing step leaves no entry.
    if (fails) throw VException(u"broken");
    log.push_back(u"undo " + name);
    return result;
  }
  int Redo() override {
    if (fails) throw VException(u"broken");
    log.push_back(u"redo " + name);
    return result;
  }
  const VString GetUndoHint() override { return name; }
  const VString GetRedoHint() override { return name; }
  void* Owner() { return GetStackOwner(); }
};

using Log = std::vector<VString>;

TEST(VUndoNode, CompositesUndoBackwardsAndRedoForwards) {
  Log log;
  int alive = 0;
  {
    VUndoNode composite;
    EXPECT_EQ(Thrown<VUndoNode::VNothingToDo>([&] { composite.Undo(); }), VString(u"Nothing to undo"));
    EXPECT_EQ(Thrown<VUndoNode::VNothingToDo>([&] { composite.Redo(); }), VString(u"Nothing to redo"));
    EXPECT_EQ(composite.GetUndoHint(), VString());
    composite.Add(new VTestStep(log, u"Move", &alive));
    composite.Add(new VTestStep(log, u"Resize", &alive));
    composite.Add(new VTestStep(log, u"", &alive));
    // An empty hint adds no separator at the start only.
    EXPECT_EQ(composite.GetUndoHint(), VString(u"Resize, Move"));
    // Undo hints are joined from the last step, redo hints from the first. The empty hint
    // therefore comes first for undo, where nothing precedes it, and last for redo, where it
    // leaves a trailing separator.
    EXPECT_EQ(composite.GetRedoHint(), VString(u"Move, Resize, "));
    EXPECT_EQ(composite.Undo(), 1);
    EXPECT_EQ(composite.Redo(), 1);
    EXPECT_EQ(log, (Log{u"undo ", u"undo Resize", u"undo Move", u"redo Move", u"redo Resize", u"redo "}));

    log.clear();
    // Result 0 ends the run: Undo stops after "undo Resize" and does not reach Move. The Redo that
    // follows still begins with Move, so a composite does not remember how far it got.
    static_cast<VTestStep*>(composite.At(1))->result = 0;
    EXPECT_EQ(composite.Undo(), 0);
    EXPECT_EQ(composite.Redo(), 0);
    EXPECT_EQ(log, (Log{u"undo ", u"undo Resize", u"redo Move", u"redo Resize"}));
    EXPECT_EQ(alive, 3);
  }
  EXPECT_EQ(alive, 0);
}

struct History : ::testing::Test {
  Log log;
  // Declared before the stack and so destroyed after it: a step deleted along with the stack can
  // still count itself down.
  int alive = 0;
  int owner = 0;
  // The redo prefix comes first, then the undo prefix.
  VUndoStack stack{u"Redo", u"Undo", &owner};
  VTestStep* Step(const char16_t* name) { return new VTestStep(log, name, &alive); }
  // Joins the names from the oldest step to the newest, undone ones included. The cast needs every
  // node on the stack to be a VTestStep, so it does not fit a stack that holds a composite.
  VString Steps() {
    VString names;
    for (VNode* n = stack.GetFirst(); n; n = n->GetNext()) names += static_cast<VTestStep*>(n)->name;
    return names;
  }
  // The step that the next Undo would take, or "-" when there is none.
  VString Current() { return stack.GetUndo() ? static_cast<VTestStep*>(stack.GetUndo())->name : VString(u"-"); }
};

TEST_F(History, AnEmptyStackHasNothingToDo) {
  EXPECT_EQ(stack.CanUndo(), 0);
  EXPECT_EQ(stack.CanRedo(), 0);
  EXPECT_EQ(stack.GetUndoHint(), VString());
  EXPECT_EQ(stack.GetRedoHint(), VString());
  EXPECT_EQ(Thrown<VUndoNode::VNothingToDo>([&] { stack.Undo(); }), VString(u"Nothing to undo"));
  EXPECT_EQ(Thrown<VUndoNode::VNothingToDo>([&] { stack.Redo(); }), VString(u"Nothing to redo"));
  stack.Cancel();
  EXPECT_EQ(stack.GetCount(), 0);
}

TEST_F(History, ANewStepDiscardsWhatWasUndone) {
  for (const char16_t* name : {u"A", u"B", u"C"}) stack.Add(Step(name));
  EXPECT_EQ(stack.Undo(), 1);
  EXPECT_EQ(Current(), VString(u"B"));
  stack.Undo();
  EXPECT_EQ(Current(), VString(u"A"));
  EXPECT_EQ(stack.Redo(), 1);
  EXPECT_EQ(log, (Log{u"undo C", u"undo B", u"redo B"}));
  // B is current and C undone here, so adding D deletes C: four steps were made, three live.
  stack.Add(Step(u"D"));
  EXPECT_EQ(Steps(), VString(u"ABD"));
  EXPECT_EQ(Current(), VString(u"D"));
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(stack.CanRedo(), 0);

  stack.Undo();
  stack.Undo();
  stack.Undo();
  EXPECT_EQ(stack.CanUndo(), 0);
  EXPECT_EQ(stack.CanRedo(), 1);
  EXPECT_THROW(stack.Undo(), VUndoNode::VNothingToDo);
  log.clear();
  stack.Redo();
  EXPECT_EQ(log, (Log{u"redo A"}));
  stack.Undo();
  stack.Add(Step(u"E"));
  EXPECT_EQ(Steps(), VString(u"E"));
  EXPECT_EQ(alive, 1);

  stack.Undo();
  // E is undone at this point, and Add discards undone steps. A node that is already linked must
  // be refused before that, or E would be deleted while being added.
  EXPECT_THROW(stack.Add(static_cast<VUndoNode*>(stack.GetFirst())), VNode::VInvalidNode);
  EXPECT_EQ(Steps(), VString(u"E"));
  EXPECT_EQ(stack.CanRedo(), 1);
}

TEST_F(History, HintsCarryTheirPrefixes) {
  auto* composite = new VUndoNode;
  composite->Add(Step(u"Move"));
  composite->Add(Step(u"Resize"));
  stack.Add(Step(u"Paste"));
  stack.Add(composite);
  EXPECT_EQ(stack.GetUndoHint(), VString(u"Undo - Resize, Move"));
  EXPECT_EQ(stack.GetRedoHint(), VString());
  stack.Undo();
  EXPECT_EQ(stack.GetRedoHint(), VString(u"Redo - Move, Resize"));
  EXPECT_EQ(stack.GetUndoHint(), VString(u"Undo - Paste"));

  // An empty prefix drops the " - " as well.
  VUndoStack bare(u"", u"", nullptr);
  bare.Add(Step(u"Paste"));
  EXPECT_EQ(bare.GetUndoHint(), VString(u"Paste"));
  bare.Undo();
  EXPECT_EQ(bare.GetRedoHint(), VString(u"Paste"));
}

TEST_F(History, CancelAndDeleteKeepTheCurrentStepValid) {
  stack.Add(Step(u"A"));
  stack.Add(Step(u"B"));
  stack.Add(Step(u"X"));
  // Cancel removes the current step without undoing it, hence the empty log.
  stack.Cancel();
  EXPECT_EQ(Steps(), VString(u"AB"));
  EXPECT_EQ(Current(), VString(u"B"));
  EXPECT_TRUE(log.empty());
  stack.Delete(stack.GetLast());
  EXPECT_EQ(Current(), VString(u"A"));
  stack.Undo();
  stack.Add(Step(u"C"));
  stack.Undo();
  stack.Delete(stack.GetFirst());
  EXPECT_EQ(Current(), VString(u"-"));
  EXPECT_EQ(alive, 0);
}

TEST_F(History, FailedStepsStillMoveButThrowingStepsDoNot) {
  VTestStep* a = Step(u"A");
  VTestStep* b = Step(u"B");
  stack.Add(a);
  stack.Add(b);
  b->result = 0;
  EXPECT_EQ(stack.Undo(), 0);
  EXPECT_EQ(Current(), VString(u"A"));
  EXPECT_EQ(stack.Redo(), 0);
  EXPECT_EQ(Current(), VString(u"B"));

  // A step that returns 0 still moves the position; one that throws leaves it, so the same step
  // can be tried again.
  b->fails = true;
  EXPECT_THROW(stack.Undo(), VException);
  EXPECT_EQ(Current(), VString(u"B"));
  b->fails = false;
  stack.Undo();
  b->fails = true;
  EXPECT_THROW(stack.Redo(), VException);
  EXPECT_EQ(Current(), VString(u"A"));
}

TEST_F(History, StepsFindTheOwnerOfTheirStack) {
  auto* composite = new VUndoNode;
  VTestStep* inner = Step(u"inner");
  composite->Add(inner);
  EXPECT_EQ(inner->Owner(), nullptr);
  stack.Add(composite);
  // The owner is found through the composite at the time of the call, although inner was added
  // before the composite joined the stack.
  EXPECT_EQ(inner->Owner(), &owner);
}

}  // namespace
