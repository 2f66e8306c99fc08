#pragma once

#include "foundation/VNode.h"

// An undoable step. Its children are sub-steps, which it owns: a composite
// undoes them from the last to the first and redoes them from the first to
// the last. Concrete steps override Undo, Redo and the hints.
class VUndoNode : public VNode {
public:
  V_EXCEPTION_BEGIN(VNothingToDo)
  static const VString Msg1, Msg2;
  V_EXCEPTION_END;

  VUndoNode() = default;
  VUndoNode(const VUndoNode&) = delete;
  VUndoNode& operator=(const VUndoNode&) = delete;
  // Deletes the sub-steps, the last first.
  ~VUndoNode() override;

  using VNode::Add;
  virtual void Add(VUndoNode* step);
  // 0 as soon as a sub-step fails; the ones already done stay done.
  virtual int Undo();
  virtual int Redo();
  // The sub-steps' hints in the order they are undone (redone), joined with ", ".
  virtual const VString GetUndoHint();
  virtual const VString GetRedoHint();

protected:
  virtual void* GetStackOwner();
};

// The history of one editing context: the done steps, oldest first, and the
// current step that Undo undoes next. The steps after it can be redone.
class VUndoStack : public VUndoNode {
public:
  VUndoStack(const VString& redoPrefix, const VString& undoPrefix, void* owner)
      : redoPrefix_(redoPrefix), undoPrefix_(undoPrefix), owner_(owner) {}
  ~VUndoStack() override;

  using VUndoNode::Add;
  // Records a step just done; the undone steps are discarded. Takes ownership.
  void Add(VUndoNode* step) override;
  // Records a step about to be tried after the current one. The undone steps
  // wait aside until Commit discards them; a Cancel gives them back, so that
  // a step that fails leaves the history as it was. Takes ownership.
  void Try(VUndoNode* step);
  void Commit();
  // Moves the current step as a successful undo (0) or redo (1) would,
  // without running it: for a caller that ran the step itself.
  void Move(int redo);
  int Undo() override;
  int Redo() override;
  int CanUndo() const { return current_ != nullptr; }
  int CanRedo() const { return GetRedo() != nullptr; }
  VUndoNode* GetUndo() const { return current_; }
  VUndoNode* GetRedo() const;
  const VString GetUndoHint() override;
  const VString GetRedoHint() override;
  // Drops the current step without undoing it; the steps a Try set aside
  // come back.
  virtual void Cancel();

protected:
  void* GetStackOwner() override { return owner_; }
  // Keeps the current step valid whatever step is removed or deleted.
  void Remove(VNode* node) override;

private:
  VUndoNode* current_ = nullptr;
  VUndoNode held_;
  VString redoPrefix_;
  VString undoPrefix_;
  void* owner_;
};
