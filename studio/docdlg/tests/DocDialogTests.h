#pragma once

#include <functional>

#include <QApplication>
#include <QObject>
#include <QTest>
#include <QTimer>

#include "controls/VButton.h"

// The GUI test classes, run one after another by main.
QObject* NewExtractDocDialogTest();
QObject* NewColorDialogsTest();
QObject* NewClutProgressTest();
QObject* NewDocClutCommandsTest();

// Answers the modal dialog of that object name once it is the active one;
// gives up after about five seconds by closing whatever modal is open.
inline void WhenDialog(const QString& name, std::function<void(QWidget*)> answer, int tries = 500) {
  QTimer::singleShot(10, [=] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == name && modal->isVisible())
      answer(modal);
    else if (tries > 0)
      WhenDialog(name, answer, tries - 1);
    else if (modal)
      modal->close();
  });
}

// A real mouse click on the child button of that object name.
inline bool ClickButton(QWidget* dialog, int id) {
  auto* button = dialog->findChild<VButton*>(QStringLiteral("VButton%1").arg(id));
  if (!button) return false;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  return true;
}
