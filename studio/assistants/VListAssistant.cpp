/*
 * Runs a popup list that borrows a line edit as its text box. Open asks the provider for the
 * entries, and OnCreate builds the list and the OK button around them. From then on the list reads
 * and writes the edit, and losing the focus without a choice reverts it. Popup and list point at
 * each other, so Detach cuts the list's side before the window takes the list down.
 */
#include "assistants/VListAssistant.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/VPngButton.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VQtText.h"

const VString VListAssistant::HelpKeyword = u"Inspector Assistant Window";

VListAssistant::VListAssistant(const VString& name, VAssistantProvider provider, int checkable)
    : VPopupAssistant(name), checkable_(checkable), provider_(provider) {}

VListAssistant::~VListAssistant() {
  // The frame's destructor takes the window; the list must not call back.
  if (list_) list_->Detach();
}

void VListAssistant::Open(QLineEdit* target, const VString& text, const VPath& scope, VShell* shell) {
  // OnCreate hands the list a bare pointer to the entries, so they have to be in place before the
  // base class opens the popup.
  entries_.reset();
  if (provider_) entries_.reset(provider_(text, scope, shell, nullptr));
  VPopupAssistant::Open(target, text, scope, shell);
}

bool VListAssistant::OnCreate(QWidget* window) {
  list_ = new VListBox(this, this, target_.data(), entries_.get(), checkable_ != 0);
  if (!list_->Create(window)) return false;
  ok_ = new VPngButton;
  const int s = VDpi::ScaleY(window, 28);
  ok_->Create(OkId, QRect(2, 0, s, s), window, OkId, 1);
  ok_->setObjectName(QStringLiteral("OkButton"));
  // A plain list has the button too, only hidden, so the layout methods test checkable_ and not
  // just ok_.
  ok_->setVisible(checkable_ != 0);
  // Posting leaves the event to Qt's queue, so the list acts on it after this click handler has
  // returned.
  QObject::connect(ok_, &VPngButton::Command, ok_, [this](int) {
    // The list accepts the ticked set as on Return.
    if (list_) QCoreApplication::postEvent(list_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
  });
  return true;
}

void VListAssistant::OnSize(int width, int height) {
  if (!list_) return;
  if (checkable_ && ok_) {
    // With a height of 300 and a 28 pixel button the list covers rows 1 to 267, PaintDecoration
    // draws its line on row 268, and the button starts at 270.
    list_->setGeometry(1, 1, width - 2, height - ok_->height() - 5);
    const int s = VDpi::ScaleY(GetWindow(), 28);
    ok_->setGeometry(2, height - s - 2, width - 4, s);
  } else {
    list_->setGeometry(1, 1, width - 2, height - 2);
  }
}

void VListAssistant::OnDestroy() {
  // The children go with the window, later.
  if (list_) list_->Detach();
  // Layout, focus and painting test list_ for null, so a call after the close does nothing.
  list_ = nullptr;
  ok_ = nullptr;
}

void VListAssistant::AddHelpKeywords(VHelpKeywords& keywords) { keywords.Add(HelpKeyword); }

QSize VListAssistant::GetPreferredSize(int maxWidth, int maxHeight) {
  if (!list_) return QSize(0, 0);
  const QSize size = list_->FitContent(maxWidth, maxHeight);
  // Must agree with OnSize, which takes 2 off the height for a plain list and the button's height
  // plus 5 for a checkable one: the difference is the button plus 3.
  const int extra = checkable_ && ok_ ? ok_->height() + 3 : 0;
  return QSize(size.width(), size.height() + extra);
}

void VListAssistant::FocusContent() {
  if (list_ && !list_->hasFocus()) list_->setFocus(Qt::ActiveWindowFocusReason);
}

void VListAssistant::PaintDecoration(QPainter& painter, const QRect&) {
  if (!checkable_ || !list_) return;
  const QRect list = list_->geometry();
  painter.fillRect(QRect(list.left(), list.top() + list.height(), list.width(), 1),
                   ToQColor(ShadeColor(GetSysColor(list_, ColorButtonFace), -10)));
}

// The list

VListAssistant::VListBox::VListBox(VAssistant* assistant, VAssistantFrame* frame, QLineEdit* target,
                                   VAssistantEntries* entries, bool checkable)
    : VAssistantListBox(entries, checkable), assistant_(assistant), frame_(frame), target_(target) {}

VString VListAssistant::VListBox::GetEditText() { return target_ ? ToVString(target_->text()) : VString(); }

void VListAssistant::VListBox::SetEditText(const VString& text) {
  if (!target_) return;
  target_->setText(ToQString(text));
  // QLineEdit::setText clears the modified flag, so the flag has to be set after it.
  target_->setModified(true);
}

void VListAssistant::VListBox::ForwardKey(QKeyEvent* event) {
  if (!target_) return;
  QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                 static_cast<quint16>(event->count()));
  QCoreApplication::sendEvent(target_.data(), &copy);
}

void VListAssistant::VListBox::OnFocusChange(bool gained) {
  if (!target_) return;
  if (gained) {
    // The edit keeps its caret and selection look while the list types into it.
    QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(target_.data(), &in);
    focus_ = 1;
    return;
  }
  const bool modified = target_->isModified();
  // A half-typed filter is no value: the edit must not commit it.
  if (focus_) target_->setModified(false);
  QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
  QCoreApplication::sendEvent(target_.data(), &out);
  // The focus handlers just run may have closed the popup or deleted the edit, so both pointers
  // are tested again before the revert.
  if (focus_ && target_) {
    target_->setModified(modified);
    if (assistant_ && assistant_->GetTarget() == target_.data()) VAssistant::RevertTarget(target_.data());
  }
}

void VListAssistant::VListBox::AcceptText(const VString& text) {
  // Cleared before Accept, so that a focus loss it brings about neither hides the modified flag
  // nor reverts the accepted text.
  focus_ = 0;
  if (assistant_) assistant_->Accept(text);
}

void VListAssistant::VListBox::Relayout() {
  if (frame_) frame_->Place();
}
