/*
 * Gives the welcome tests their shared tools: a small local HTTP server, sample tile data and a
 * way to answer modal dialogs. A test fills the table of answers, names the server in the settings
 * and later looks at the recorded requests. Everything runs on the event loop of the test's
 * thread, so requests are only served while that loop runs.
 */
#pragma once

#include <functional>
#include <map>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QObject>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "frame/VStudioSettings.h"
#include "welcome/VWelcomeContent.h"

QObject* NewWelcomeContentTest();
QObject* NewUpdateCheckTest();
QObject* NewWelcomeDialogTest();

// A stand-in content server on 127.0.0.1: answers each path (with its query)
// from a table, 404 for the rest, and keeps what was asked.
class TestServer : public QObject {
public:
  struct Answer {
    int status = 200;
    QByteArray body;
  };

  TestServer() {
    // No port is named, so the system picks a free one; Url() reads it back.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  QString Url() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
  // Names this server as the content server.
  void Configure() const { SetServer(Url()); }
  static void SetServer(const QString& url) {
    QSettings settings(VStudioSettings::Organisation, VStudioSettings::Application);
    settings.setValue(QString(VStudioSettings::ProfileGroup) + "/" + ContentServerKey, url);
  }

  std::map<QByteArray, Answer> answers;
  QList<QByteArray> asked;

private:
  void Serve(QTcpSocket* socket) {
    // A request may arrive in pieces, so the bytes are gathered for each socket until the empty
    // line that ends the header.
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    // From "GET /a?b HTTP/1.1" this takes "/a?b", copied before the buffer is erased.
    const QByteArray path = buffer.split(' ').value(1);
    pending_.erase(socket);
    asked << path;
    const auto it = answers.find(path);
    const Answer answer = it == answers.end() ? Answer{404, "missing"} : it->second;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + (answer.status == 200 ? " OK" : " Not Found") +
                       "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                       "\r\nConnection: close\r\n\r\n" + answer.body;
    socket->write(reply);
    // Closes only after the reply has been written out.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> pending_;
};

inline QByteArray PngBytes(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// For "info" and 2 the path starts with "/get-welcome-screen-content?Content=tileinfo2".
inline QByteArray TilePath(const char* kind, int n) {
  return QByteArray("/get-welcome-screen-content?Content=tile") + kind + QByteArray::number(n) +
         "&LocalVersion=10.00&Edition=free";
}

// Serves a complete valid set; each tile a colour of its own.
inline void ServeValidTiles(TestServer& server, const QByteArray& titlePrefix = "Title") {
  const QColor colors[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  for (int n = 1; n <= 4; ++n) {
    server.answers[TilePath("image", n)] = {200, PngBytes(714, 176, colors[n - 1])};
    server.answers[TilePath("info", n)] = {
        200, "https://example.com/page" + QByteArray::number(n) + "\r\n\r\n" + titlePrefix + " " + QByteArray::number(n) +
                 "\r\nmore text"};
  }
}

// Answers the next modal dialog once it shows, however long that takes.
inline void WhenModalDialog(std::function<void(QWidget*)> answer) {
  // Call this before opening the dialog: the timer fires inside the dialog's own event loop and
  // tries again every 5 ms until one is up.
  QTimer::singleShot(5, [answer] {
    if (QWidget* modal = QApplication::activeModalWidget())
      answer(modal);
    else
      WhenModalDialog(answer);
  });
}
