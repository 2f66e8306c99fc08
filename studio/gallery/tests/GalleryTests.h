#pragma once

#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>

#include "../../windows/tests/WindowTests.h"

// The GUI test classes, run one after another by main.
QObject* NewBrowserCtrlTest();
QObject* NewTemplatesBarTest();
QObject* NewGalleryTest();

// The per-user folder of the run; the user side of the gallery lies below it.
QString UserFolder();

// A gallery template: a description and one variable.
inline QByteArray TemplateText(const char* description, const char* type = "var int32", const char* name = "Value") {
  return QByteArray("\xEF\xBB\xBF$version 10.00\r\n// ") + description + "\r\n$scope App\r\n\r\n" + type + " " + name +
         " = 0;\r\n";
}

// Writes a file below the root, making its folders.
inline void PutFile(const QString& root, const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(root + "/" + path).path());
  QFile file(root + "/" + path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
}
