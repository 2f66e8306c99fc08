#pragma once

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QTimer>

QObject* NewTemplatesTest();
QObject* NewNewProjectTest();
QObject* NewExamplesTest();
QObject* NewSearchTest();

// Answers the next modal dialog once it shows; until accept says yes to the
// active one, it waits for the next.
inline void WhenModal(std::function<void(QWidget*)> answer, std::function<bool(QWidget*)> accept = {}) {
  QTimer::singleShot(0, [answer, accept] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && (!accept || accept(modal)))
      answer(modal);
    else
      WhenModal(answer, accept);
  });
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
}

// A square icon of one colour.
inline void WriteIcon(const QString& path, int size, QColor color) {
  QDir().mkpath(QFileInfo(path).path());
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  image.save(path, "PNG");
}
