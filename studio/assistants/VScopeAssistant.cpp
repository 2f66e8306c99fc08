#include "assistants/VScopeAssistant.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "controls/core/VHelpKeywords.h"
#include "frame/VQtText.h"
#include "panels/VTulanEditCtrl.h"

const VString VScopeAssistant::HelpKeyword = u"Scope Assistant Window";

namespace {
// Switches the editor's modified mark off around a focus change, so that the
// editor does not commit a half-typed word, and always on again afterwards.
template <typename Action>
void WithoutModified(VTulanEditCtrl* editor, Action&& action) {
  editor->SetModified(false);
  try {
    action();
  } catch (...) {
    editor->SetModified(true);
    throw;
  }
  editor->SetModified(true);
}

// What a name that completion offers is made of.
bool IsWordStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}

bool IsWordCharacter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'(' || c == u'*' || c == u'?';
}
}  // namespace

VScopeAssistant::VScopeAssistant(const VString& trigger, VScopeAssistantProvider provider)
    : VNamedItem(trigger), provider_(provider) {}

VScopeAssistant::~VScopeAssistant() = default;

int VScopeAssistant::Open(VTulanEditCtrl* editor, const VString& text, const VStringCursor& cursor,
                          const VPath& scope, VShell* shell) {
  entries_.reset();
  if (provider_) entries_.reset(provider_(text, cursor, scope, shell, nullptr));
  if (!entries_ || entries_->GetCount() == 0 || !editor) return 0;
  editor_ = editor;
  // Asked for without a trigger, the list starts filtered by the word the
  // caret ends: it leaves the editor here and comes back as the typed word.
  initialWord_ = VString();
  if (GetName() == VString(u"\u0007")) {
    const QPoint at = editor->GetCaretPos();
    const QString line = editor->GetLineText(at.y());
    int first = std::min(static_cast<int>(line.size()), at.x());
    while (first > 0 && IsWordStart(line.at(first - 1).unicode())) --first;
    if (first < at.x()) {
      initialWord_ = ToVString(line.mid(first, at.x() - first));
      editor->SetSelection(QPoint(first, at.y()), at, false);
      editor->removeSelectedText();
    }
  }
  const QRect caret = editor->GetCaretRect();
  const QRect anchor(editor->viewport()->mapToGlobal(caret.topLeft()), caret.size());
  bool shown = false;
  WithoutModified(editor, [&] { shown = ShowAt(anchor, editor); });
  if (!shown) {
    if (initialWord_.Length() > 0) editor->InsertText(ToQString(initialWord_), false);
    editor_.clear();
    return 0;
  }
  return RunModal();
}

bool VScopeAssistant::OnCreate(QWidget* window) {
  list_ = new VListBox(this, editor_.data(), entries_.get());
  if (!list_->Create(window)) return false;
  // The first focus puts the word back into the editor as typed.
  if (initialWord_.Length() > 0) list_->StartWith(initialWord_);
  return true;
}

void VScopeAssistant::OnSize(int width, int height) {
  if (list_) list_->setGeometry(1, 1, width - 2, height - 2);
}

void VScopeAssistant::OnDestroy() {
  // The list goes with the window, later.
  if (list_) list_->Detach();
  list_ = nullptr;
}

void VScopeAssistant::AddHelpKeywords(VHelpKeywords& keywords) { keywords.Add(HelpKeyword); }

QSize VScopeAssistant::GetPreferredSize(int maxWidth, int maxHeight) {
  return list_ ? list_->FitContent(maxWidth, maxHeight) : QSize(0, 0);
}

void VScopeAssistant::FocusContent() {
  if (list_ && !list_->hasFocus()) list_->setFocus(Qt::ActiveWindowFocusReason);
}

void VScopeAssistant::Close() { Cancel(); }

void VScopeAssistant::GiveFocusBack() {
  editor_->setFocus(Qt::PopupFocusReason);
  // With the focus back in the editor the popup has lost it and closes.
  Deactivate();
}

void VScopeAssistant::Insert(const VString& text) {
  VTulanEditCtrl* editor = editor_.data();
  if (!editor || !list_) return;
  editor->RollbackToRestorePoint();
  editor->InsertText(ToQString(text), true);
  editor_.clear();
  WithoutModified(editor, [&] {
    editor->setFocus(Qt::PopupFocusReason);
    Deactivate();
  });
}

void VScopeAssistant::Cancel() {
  VTulanEditCtrl* editor = editor_.data();
  if (!editor) return;
  editor_.clear();
  WithoutModified(editor, [&] {
    editor->setFocus(Qt::PopupFocusReason);
    Deactivate();
  });
}

// The list

VScopeAssistant::VListBox::VListBox(VScopeAssistant* frame, VTulanEditCtrl* editor, VAssistantEntries* entries)
    : VAssistantListBox(entries, false), frame_(frame), editor_(editor) {}

void VScopeAssistant::VListBox::SetEditText(const VString& text) {
  if (!editor_) return;
  if (preview_) editor_->RollbackToRestorePoint();
  editor_->SetRestorePoint();
  editor_->InsertText(ToQString(text), false);
  preview_ = true;
  word_ = text;
  cursor_ = text.Length();
}

void VScopeAssistant::VListBox::StartWith(const VString& word) {
  initial_ = word;
  SetFilter(word, false);
}

void VScopeAssistant::VListBox::keyPressEvent(QKeyEvent* event) {
  // The word was there before the list: Escape takes back only what was
  // typed since, and then closes, leaving the word.
  if (event->key() == Qt::Key_Escape && initial_.Length() > 0) {
    event->accept();
    if (word_ != initial_) {
      SetEditText(initial_);
      SetFilter(initial_, true);
    } else if (frame_) {
      frame_->Cancel();
    }
    return;
  }
  VAssistantListBox::keyPressEvent(event);
}

void VScopeAssistant::VListBox::OnFocusChange(bool gained) {
  if (!editor_) return;
  // The editor's caret keeps blinking while the list has the focus.
  QFocusEvent event(gained ? QEvent::FocusIn : QEvent::FocusOut, Qt::PopupFocusReason);
  QCoreApplication::sendEvent(editor_.data(), &event);
}

void VScopeAssistant::VListBox::Post(QKeyEvent* event) {
  if (!editor_) return;
  QCoreApplication::postEvent(editor_.data(), new QKeyEvent(event->type(), event->key(), event->modifiers(),
                                                            event->text(), event->isAutoRepeat(),
                                                            static_cast<quint16>(event->count())));
}

void VScopeAssistant::VListBox::ForwardKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers keys =
      QApplication::keyboardModifiers() | (event->modifiers() & ~Qt::KeypadModifier);
  const bool plain = !(keys & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
  const auto cancel = [this] {
    if (frame_) frame_->Cancel();
  };
  if (event->type() != QEvent::KeyPress) {
    Post(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      if (plain && cursor_ > 0)
        --cursor_;
      else
        cancel();
      break;
    case Qt::Key_Right:
      if (plain && cursor_ < word_.Length())
        ++cursor_;
      else
        cancel();
      break;
    case Qt::Key_Backspace:
      if (plain && cursor_ > 0) {
        word_ = word_.Remove(cursor_ - 1, 1);
        --cursor_;
      } else {
        cancel();
      }
      break;
    case Qt::Key_Delete:
      if (plain && cursor_ < word_.Length())
        word_ = word_.Remove(cursor_, 1);
      else
        cancel();
      break;
    case Qt::Key_Insert:
      cancel();
      break;
    default: {
      const QString text = event->text();
      if (text.isEmpty()) break;
      const char16_t c = text.at(0).unicode();
      if (keys & (Qt::ControlModifier | Qt::AltModifier)) {
        cancel();
      } else if (IsWordCharacter(c) || (c == u'^' && word_.Length() == 0)) {
        word_ = word_.Insert(cursor_, VString(&c, &c + 1));
        ++cursor_;
      } else {
        // A blank, a dot, a semicolon: the word is done.
        cancel();
      }
      break;
    }
  }
  Post(event);
}

void VScopeAssistant::VListBox::AcceptText(const VString& text) {
  if (frame_) frame_->Insert(text);
}

void VScopeAssistant::VListBox::Relayout() {
  if (frame_) frame_->Place();
}

void VScopeAssistant::VListBox::SetFilter(const VString& text, bool relayout) {
  VAssistantListBox::SetFilter(text, relayout);
  // The completion list always has a selection while it has rows.
  if (GetCurSel() < 0 && GetCount() > 0) SetCurSel(std::max(GetTopIndex(), 0));
}
