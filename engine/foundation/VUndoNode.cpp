/*
 * Runs composite steps and keeps the linear history of done and undone ones. Both classes store
 * their steps in the child list of the node base; the stack adds a pointer into that list,
 * current_, which splits it: the steps up to it are done, those after it can be redone. A null
 * current_ means that nothing is left to undo, so the first child is then the next redo.
 */
#include "foundation/VUndoNode.h"

constinit const VString VUndoNode::VNothingToDo::Msg1{u"Nothing to undo"};
constinit const VString VUndoNode::VNothingToDo::Msg2{u"Nothing to redo"};

namespace {

// The cast is unchecked, so children must be VUndoNode objects; null stays null.
VUndoNode* Step(VNode* node) { return static_cast<VUndoNode*>(node); }

void Join(VString& text, const VString& hint) {
  if (text.Length() > 0) text += u", ";
  text += hint;
}

}  // namespace

// --- VUndoNode ---------------------------------------------------------------

VUndoNode::~VUndoNode() { DeleteAll(); }

void VUndoNode::Add(VUndoNode* step) { VNode::Add(step, nullptr); }

int VUndoNode::Undo() {
  if (!GetLast()) throw VNothingToDo(VNothingToDo::Msg1);
  for (VNode* step = GetLast(); step; step = step->GetPrev()) {
    if (!Step(step)->Undo()) return 0;
  }
  return 1;
}

int VUndoNode::Redo() {
  if (!GetFirst()) throw VNothingToDo(VNothingToDo::Msg2);
  for (VNode* step = GetFirst(); step; step = step->GetNext()) {
    if (!Step(step)->Redo()) return 0;
  }
  return 1;
}

const VString VUndoNode::GetUndoHint() {
  VString text;
  for (VNode* step = GetLast(); step; step = step->GetPrev()) Join(text, Step(step)->GetUndoHint());
  return text;
}

const VString VUndoNode::GetRedoHint() {
  VString text;
  for (VNode* step = GetFirst(); step; step = step->GetNext()) Join(text, Step(step)->GetRedoHint());
  return text;
}

// Climbs the owner chain until a stack answers with its own owner pointer; an owner that is no
// VUndoNode, or none, gives null.
void* VUndoNode::GetStackOwner() {
  auto* owner = dynamic_cast<VUndoNode*>(GetOwner());
  return owner ? owner->GetStackOwner() : nullptr;
}

// --- VUndoStack --------------------------------------------------------------

VUndoStack::~VUndoStack() { DeleteAll(); }

void VUndoStack::Add(VUndoNode* step) {
  // Appended first, so that a step that cannot be taken leaves the history as it was.
  VNode::Add(step, nullptr);
  while (step->GetPrev() != current_) delete step->GetPrev();
  current_ = step;
}

// With A, B, C and A current, trying D moves B and C to held_ in order and leaves A, D. Steps held
// by an earlier Try are deleted first.
void VUndoStack::Try(VUndoNode* step) {
  Commit();
  while (VNode* undone = current_ ? current_->GetNext() : GetFirst()) {
    VUndoNode::Remove(undone);
    held_.VNode::Add(undone, nullptr);
  }
  VNode::Add(step, nullptr);
  current_ = step;
}

void VUndoStack::Commit() { held_.DeleteAll(); }

void VUndoStack::Move(int redo) {
  if (redo) {
    if (VUndoNode* step = GetRedo()) current_ = step;
  } else if (current_) {
    current_ = Step(current_->GetPrev());
  }
}

int VUndoStack::Undo() {
  if (!current_) throw VNothingToDo(VNothingToDo::Msg1);
  VUndoNode* step = current_;
  int result = step->Undo();
  // Moves back even when the result is 0; an exception from the step skips this and leaves the
  // position unchanged.
  current_ = Step(step->GetPrev());
  return result;
}

VUndoNode* VUndoStack::GetRedo() const { return Step(current_ ? current_->GetNext() : GetFirst()); }

int VUndoStack::Redo() {
  VUndoNode* step = GetRedo();
  if (!step) throw VNothingToDo(VNothingToDo::Msg2);
  int result = step->Redo();
  current_ = step;
  return result;
}

const VString VUndoStack::GetUndoHint() {
  if (!current_) return VString();
  const VString hint = current_->GetUndoHint();
  return undoPrefix_.Length() > 0 ? undoPrefix_ + u" - " + hint : hint;
}

const VString VUndoStack::GetRedoHint() {
  VUndoNode* step = GetRedo();
  if (!step) return VString();
  const VString hint = step->GetRedoHint();
  return redoPrefix_.Length() > 0 ? redoPrefix_ + u" - " + hint : hint;
}

// Deleting the tried step moves current_ back through Remove; the held steps are then appended in
// their old order, so A, D becomes A, B, C again.
void VUndoStack::Cancel() {
  if (current_) delete current_;
  while (VNode* undone = held_.GetFirst()) {
    held_.Remove(undone);
    VNode::Add(undone, nullptr);
  }
}

void VUndoStack::Remove(VNode* node) {
  // Must precede the unlinking, while the previous step can still be reached.
  if (node == current_) current_ = Step(current_->GetPrev());
  VUndoNode::Remove(node);
}
