/*
 * Lets the user pick a colour: the caller sets the color field, runs the dialog and reads the
 * field back after OK. The constructor lays out only the buttons; the picker is made when the
 * dialog opens, and the dialog is then resized around it.
 */
#include "docdlg/VColorSelectDialog.h"

#include <QCoreApplication>

#include "controls/VButton.h"
#include "controls/VColorCtrl.h"
#include "docdlg/DialogHelpers.h"

namespace {
// Posted to itself once open: the picker takes the focus.
constexpr int FocusPickerEvent = QEvent::User + 12;
}  // namespace

VColorSelectDialog::VColorSelectDialog(QWidget* parent) : VDialog(parent) {
  setObjectName(QStringLiteral("VColorSelectDialog"));
  setWindowTitle(QString::fromLatin1(Caption));
  resize(DialogUnits(0, 0, 246, 189).size());
  ok_ = new VButton(VButton::DefaultPushButton, QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("VButton1"));
  ok_->setGeometry(DialogUnits(125, 169, 54, 13));
  ok_->setDefault(true);
  cancel_ = new VButton(VButton::PushButton, QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("VButton2"));
  cancel_->setGeometry(DialogUnits(185, 169, 54, 13));
  connect(ok_, &QPushButton::clicked, this, Protect([this] { OnOk(); }));
  connect(cancel_, &QPushButton::clicked, this, [this] { done(IdCancel); });
}

bool VColorSelectDialog::OnInitDialog() {
  VDialog::OnInitDialog();
  picker_ = new VColorCtrl(this);
  const QSize wanted = VColorCtrl::GetDefaultSize(picker_);
  // The template's margins around the buttons frame the picker too.
  const QRect buttons = cancel_->geometry();
  // a and c are the margins right of and below Cancel, 11 and 12 pixels here, and b is the button
  // height, 21. A picker of 300 by 200 gives a dialog of 322 by 257, with c above, between and
  // below.
  const int a = width() - (buttons.x() + buttons.width());
  const int c = height() - (buttons.y() + buttons.height());
  const int b = buttons.height();
  // Taken before the resize, so that the loop below can keep each button's distance from the right
  // and bottom edges.
  const QSize old = size();
  setFixedSize(wanted.width() + 2 * a, wanted.height() + b + 3 * c);
  picker_->setGeometry(a, c, wanted.width(), wanted.height());
  for (VButton* button : {ok_, cancel_})
    button->move(width() - (old.width() - button->x()), height() - (old.height() - button->y()));
  picker_->SetColor(color);
  picker_->show();
  // Delivered only when events are processed again, after this method has finished.
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(FocusPickerEvent)));
  return true;
}

bool VColorSelectDialog::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(FocusPickerEvent)) {
    if (picker_) picker_->setFocus(Qt::OtherFocusReason);
    return true;
  }
  if (AnswerHelpKeywords(event, HelpKeyword)) return true;
  return VDialog::event(event);
}

// The field is written before done, so it is ready when DoModal returns; Cancel leaves it
// unchanged.
void VColorSelectDialog::OnOk() {
  if (picker_) color = picker_->GetColor();
  done(IdOk);
}
