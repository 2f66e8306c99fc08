#include "frame/VPrompter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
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

QString VPrompter::ChooseFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, folder, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString VPrompter::ChooseFolder(QWidget* parent, const QString& title, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent, title, folder,
                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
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
