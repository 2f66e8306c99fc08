#include "frame/VPrompter.h"

#include <QApplication>
#include <QFileDialog>

namespace {
VPrompter standard;
VPrompter* installed = nullptr;
}  // namespace

QMessageBox::StandardButton VPrompter::Message(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, Caption, text, buttons, parent);
  box.setObjectName("QMessageBox");
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void VPrompter::Beep() { QApplication::beep(); }

QString VPrompter::ChooseFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString VPrompter::ChooseFolder(QWidget* parent, const QString& title, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent, title, folder,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

VPrompter& VPrompter::Current() { return installed ? *installed : standard; }

void VPrompter::Install(VPrompter* prompter) { installed = prompter; }
