#include "frame/VPrompter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QUrl>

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

void VPrompter::PrepareFileDialog(QFileDialog& dialog) {
  dialog.setObjectName("QFileDialog");
  // A name or heading cut by its column ends in an ellipsis, so that it never
  // looks whole; the name column takes what the others leave.
  for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) view->setTextElideMode(Qt::ElideRight);
  for (QHeaderView* header : dialog.findChildren<QHeaderView*>()) {
    header->setTextElideMode(Qt::ElideRight);
    if (header->orientation() == Qt::Horizontal && header->count() > 1) {
      header->setStretchLastSection(false);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
      for (int i = 1; i < header->count(); ++i) header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
  }
}

QString VPrompter::ChooseFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  PrepareFileDialog(dialog);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString VPrompter::ChooseFolder(QWidget* parent, const QString& title, const QString& folder) {
  QFileDialog dialog(parent, title, folder);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  PrepareFileDialog(dialog);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void VPrompter::RevealFile(const QString& path) {
  const QString service = "org.freedesktop.FileManager1";
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
  const bool present =
      names && (names->isServiceRegistered(service) || names->activatableServiceNames().value().contains(service));
  if (present) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/org/freedesktop/FileManager1", service, "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    if (bus.send(call)) return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

VPrompter& VPrompter::Current() { return installed ? *installed : standard; }

void VPrompter::Install(VPrompter* prompter) { installed = prompter; }
