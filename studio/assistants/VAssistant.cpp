/*
 * Carries a chosen value back into a line edit: Open remembers the edit, Accept writes and commits
 * the choice, Cancel reverts. The popup variant shows a window beside the edit and blocks in a
 * modal loop. Its Accept and Cancel both finish with Deactivate, and hiding the popup reverts a
 * target that is still set, so a dismissal without a choice restores the edit too.
 */
#include "assistants/VAssistant.h"

#include <QLineEdit>

#include "frame/VQtText.h"

VAssistant::VAssistant(const VString& name) : VNamedItem(name) {}

VAssistant::~VAssistant() = default;

void VAssistant::Open(QLineEdit* target, const VString&, const VPath&, VShell*) { target_ = target; }

void VAssistant::Accept(const VString& value) {
  QLineEdit* target = target_.data();
  // Cleared before the edit is touched: if the focus change hides the popup, OnDeactivate then
  // finds no target and cannot revert the new value.
  target_.clear();
  if (!target) return;
  target->setText(ToQString(value));
  target->setModified(true);
  target->setFocus();
  CommitTarget(target);
}

void VAssistant::Cancel() {
  QLineEdit* target = target_.data();
  if (!target) return;
  RevertTarget(target);
  target_.clear();
}

VString VAssistant::GetTargetText() const { return target_ ? ToVString(target_->text()) : VString(); }

void VAssistant::CommitTarget(QLineEdit* target) {
  if (auto* edit = dynamic_cast<VAssistantTarget*>(target)) edit->Commit();
}

void VAssistant::RevertTarget(QLineEdit* target) {
  if (auto* edit = dynamic_cast<VAssistantTarget*>(target)) edit->Revert();
}

// Popup assistants

VPopupAssistant::VPopupAssistant(const VString& name) : VAssistant(name) {}

QRect VPopupAssistant::AnchorFor(const QRect& edit) {
  // Edges just outside, as window rectangles count them.
  const int left = edit.left(), top = edit.top();
  const int right = edit.left() + edit.width(), bottom = edit.top() + edit.height();
  const int height = bottom - top;
  // An edit at (10, 20) of 100 by 18 gives corners (9, 17) and (133, 40); the button counts as
  // wide as the edit is high.
  return QRect(QPoint(left - 1, top - 3), QPoint(right + height + 6 - 1, bottom + 3 - 1));
}

void VPopupAssistant::Open(QLineEdit* target, const VString&, const VPath&, VShell*) {
  target_ = target;
  if (!target) return;
  const QRect edit(target->mapToGlobal(QPoint(0, 0)), target->size());
  if (!ShowAt(AnchorFor(edit), target)) return;
  RunModal();
}

void VPopupAssistant::Accept(const VString& value) {
  VAssistant::Accept(value);
  // The edit has the focus back: the popup loses it and closes.
  Deactivate();
}

void VPopupAssistant::Cancel() {
  // Kept aside because the base Cancel clears target_.
  QLineEdit* target = target_.data();
  VAssistant::Cancel();
  if (target) target->setFocus();
  Deactivate();
}

void VPopupAssistant::Close() { Cancel(); }

void VPopupAssistant::OnDeactivate() {
  if (target_) RevertTarget(target_.data());
}
