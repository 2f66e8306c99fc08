#pragma once

#include <deque>
#include <memory>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QEventLoop>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include "controls/VOleCourier.h"
#include "foundation/VLogSink.h"
#include "frame/VMainFrame.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "model/VStorage.h"
#include "model/VTag.h"

// Answers the studio's questions from a script and keeps what was asked.
class ScriptedPrompter : public VPrompter {
public:
  ScriptedPrompter() { Install(this); }
  ~ScriptedPrompter() override { Install(nullptr); }

  std::deque<QMessageBox::StandardButton> answers;
  QStringList asked;
  QList<QMessageBox::StandardButtons> buttons;
  std::deque<QString> files;
  int beeps = 0;

  QMessageBox::StandardButton Message(QWidget*, const QString& text, QMessageBox::Icon,
                                      QMessageBox::StandardButtons offered) override {
    asked << text;
    buttons << offered;
    if (answers.empty()) return QMessageBox::Cancel;
    const auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Beep() override { ++beeps; }
  QString ChooseFile(QWidget*, const QString&, const QString&, const QString&) override {
    if (files.empty()) return QString();
    QString file = files.front();
    files.pop_front();
    return file;
  }
};

// A copy of the variants sample with its own "Core" unit beside it, so that
// nothing a test does reaches the shared framework.
class TempProject {
public:
  explicit TempProject(const QString& name = "Variants") {
    const QString from = KORVANE_FIXTURES "/projects/Variants/";
    QFile::copy(from + "Application.kvu", dir.filePath("Application.kvu"));
    QFile::copy(from + "Resources.kvu", dir.filePath("Resources.kvu"));
    QFile::copy(KORVANE_FIXTURES "/framework/Core/Core.kvu", dir.filePath("Core.kvu"));
    QFile in(from + "Variants.kvp");
    in.open(QIODevice::ReadOnly);
    QByteArray text = in.readAll();
    text.replace("$Wevra\\Core", ".\\");
    QFile out(dir.filePath(name + ".kvp"));
    out.open(QIODevice::WriteOnly);
    out.write(text);
    path = out.fileName();
  }

  QByteArray Read(const QString& file) const {
    QFile f(dir.filePath(file));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  QTemporaryDir dir;
  QString path;
};

#ifdef KORVANE_EXAMPLES
// A copy of the shipped example, so that its session file and whatever a
// test changes stay out of the sources.
struct ExampleCopy {
  ExampleCopy() {
    const QDir from(KORVANE_EXAMPLES "/01.Hello views");
    for (const QString& name : from.entryList(QDir::Files)) QFile::copy(from.filePath(name), dir.filePath(name));
    path = dir.filePath("Hello.kvp");
  }

  QByteArray Read(const QString& file) const {
    QFile f(dir.filePath(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  QString path;
};

// The example opened in the frame, its application class left without views
// and the methods that use them: an empty screen. The Caption property's brick
// stays at <10,60,150,100>. False when the project or a member is missing.
inline bool OpenEmptyExample(VMainFrame* frame, const ExampleCopy& example) {
  if (!frame->OpenProject(ToVString(example.path))) return false;
  for (const char16_t* member : {u"Panel", u"Label", u"Logo", u"Init", u"SetCaption"}) {
    VTag* tag = frame->GetStorage()->FindTag(VPath(VString(u"Application::Application::") + member));
    if (!tag) return false;
    tag->GetOwner()->Remove(tag);
    delete tag;
  }
  return true;
}
#endif

// The log items of a list whose text begins with the text.
inline int CountLogged(const QString& text, int list = 0) {
  int count = 0;
  for (int i = 0; i < VLogSink::TheLog->GetCount(list); ++i)
    if (ToQString(VLogSink::TheLog->At(i, list)->GetMsg()).startsWith(text)) ++count;
  return count;
}

// The errors of the main log, as their texts.
inline QStringList LoggedErrors() {
  QStringList errors;
  VLogSink* sink = VLogSink::TheLog;
  for (int i = 0; sink && i < sink->GetCount(0); ++i) {
    VLogItem* item = sink->At(i, 0);
    if (dynamic_cast<VLogError*>(item) || dynamic_cast<VLogFatalError*>(item) || dynamic_cast<VLogInternal*>(item))
      errors << ToQString(item->GetMsg());
  }
  return errors;
}

// Runs the queued calls and the deferred deletions, then lets the loop wait
// as between two keystrokes of a user, so that idle processing runs.
inline void SettleIdle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QEventLoop loop;
  QTimer::singleShot(30, &loop, &QEventLoop::quit);
  loop.exec();
}

// A created frame, shown and active; null when it could not be made.
inline std::unique_ptr<VMainFrame2> ShownFrame() {
  auto frame = std::make_unique<VMainFrame2>();
  if (!frame->Create()) return nullptr;
  frame->show();
  frame->activateWindow();
  if (!QTest::qWaitForWindowActive(frame.get())) return nullptr;
  return frame;
}

// Drops a courier on a window as the system's drag would, released with the
// cursor there; 1 when the window took it.
inline int DropCourierOn(QWidget* target, QPoint at, VOleCourier& courier, int allowed) {
  std::unique_ptr<QMimeData> data(courier.NewMimeData(false));
  VOleCourier::CurrentDrag() = VOleCourier::Drag{true, allowed, 0};
  QCursor::setPos(target->mapToGlobal(at));
  int effect = 0;
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  if (enter.isAccepted()) {
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    if (drop.isAccepted()) effect = 1;
  } else {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
  }
  VOleCourier::EndDrag(effect);
  return effect;
}
