/*
 * Two modal dialogs for renaming a template or a folder, and the line edit both use for the name.
 * The caller fills a dialog's public fields before running it. OnInitDialog copies them into the
 * edits, and accept copies the edits back, so the fields change only when the dialog is accepted.
 * Both dialogs share the helpers for the button row, the help keyword and the preparation of the
 * name edit.
 */
#include "gallery/VRenameDialogs.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"

namespace {

// QDialog::accept is virtual, so the OK button lands in the dialog's own accept, which reads the
// edits before closing.
QDialogButtonBox* AddButtons(VDialog* dialog, QVBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return buttons;
}

// The type test must come first, because the cast is valid only for a help keywords event. True
// tells the caller that the event is used up.
bool AddHelpKeyword(QEvent* event, const char16_t* keyword) {
  if (event->type() != static_cast<QEvent::Type>(HelpKeywordsEvent)) return false;
  static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(VString(keyword));
  return true;
}

// The text is selected after it is set, since setText drops a selection; the first key typed then
// replaces the old name.
void PrepareNameEdit(QLineEdit* edit, const VString& name) {
  edit->setText(ToQString(name));
  edit->selectAll();
  edit->setFocus();
}

}  // namespace

VGalleryNameEdit::VGalleryNameEdit(QWidget* parent) : QLineEdit(parent) {
  // Pasted text is held to the same rule as typed text.
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^.<>:\"/\\\\|?*]*")), this));
}

// The scan ends at the terminating zero of Refused.
bool VGalleryNameEdit::IsRefused(QChar ch) {
  for (const char16_t* c = Refused; *c; ++c)
    if (ch.unicode() == *c) return true;
  return false;
}

// The validator alone would drop a refused character silently. Catching it here first adds the
// beep, and accepting the event ends its handling.
void VGalleryNameEdit::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  if (text.size() == 1 && IsRefused(text.at(0))) {
    VPrompter::Current().Beep();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

VRenameTemplate::VRenameTemplate(QWidget* parent) : VDialog(parent) {
  setObjectName(QStringLiteral("VRenameTemplate"));
  setWindowTitle(QStringLiteral("Rename template"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("New template name:"), this));
  nameEdit_ = new VGalleryNameEdit(this);
  nameEdit_->setObjectName(QString::number(NameId));
  layout->addWidget(nameEdit_);
  layout->addWidget(new QLabel(QStringLiteral("Optional template description:"), this));
  descriptionEdit_ = new QPlainTextEdit(this);
  descriptionEdit_->setObjectName(QString::number(DescriptionId));
  layout->addWidget(descriptionEdit_);
  AddButtons(this, layout);
}

// The name edit is prepared last and so ends up with the focus.
bool VRenameTemplate::OnInitDialog() {
  descriptionEdit_->setPlainText(ToQString(description));
  PrepareNameEdit(nameEdit_, name);
  return VDialog::OnInitDialog();
}

// The fields are taken over before the base class closes the dialog.
void VRenameTemplate::accept() {
  name = ToVString(nameEdit_->text());
  description = ToVString(descriptionEdit_->toPlainText());
  VDialog::accept();
}

bool VRenameTemplate::event(QEvent* event) {
  if (AddHelpKeyword(event, u"Rename Template Dialog")) return true;
  return VDialog::event(event);
}

VRenameFolder::VRenameFolder(QWidget* parent) : VDialog(parent) {
  setObjectName(QStringLiteral("VRenameFolder"));
  setWindowTitle(QStringLiteral("Rename folder"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("New folder name:"), this));
  nameEdit_ = new VGalleryNameEdit(this);
  nameEdit_->setObjectName(QString::number(NameId));
  layout->addWidget(nameEdit_);
  AddButtons(this, layout);
}

bool VRenameFolder::OnInitDialog() {
  PrepareNameEdit(nameEdit_, name);
  return VDialog::OnInitDialog();
}

void VRenameFolder::accept() {
  name = ToVString(nameEdit_->text());
  VDialog::accept();
}

bool VRenameFolder::event(QEvent* event) {
  if (AddHelpKeyword(event, u"Rename Folder Dialog")) return true;
  return VDialog::event(event);
}
