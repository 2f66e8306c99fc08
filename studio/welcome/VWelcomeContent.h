#pragma once

#include <atomic>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include "foundation/VFile.h"
#include "foundation/VString.h"
#include "imaging/VBitmap.h"

class QNetworkReply;

// The four tiles of the welcome dialog, downloaded from the content server
// named by the setting "ContentServer" (empty: nothing is ever requested)
// into a per-user cache. A set is taken over only when all eight files
// arrived and every tile is valid; otherwise the previous set stays.

// True once all eight files of the last download arrived; the welcome dialog
// reads and clears it.
extern std::atomic<bool> WelcomeContentReady;

inline constexpr int WelcomeTileWidth = 714;
inline constexpr int WelcomeTileHeight = 176;
inline constexpr const char* ContentServerKey = "ContentServer";

// "WelcomeScreenCache/10.00/Free" in the user folder, made when missing.
VFile GetWelcomeCacheFolder();
// Tile n (1 to 4) in use: its 714 x 176 picture and its text with LF line
// ends; false when either cannot be read or the picture has another size.
bool ReadWelcomeTile(int n, VBitmap& picture, VString& text);
// A text of a link, "\n\n" and the title; the link must be a valid https
// address with no blank or tab before the line feed.
bool IsValidTileText(const VString& text);
// Takes a complete downloaded set into use; an incomplete or invalid set is
// not taken.
void PromoteWelcomeTiles();
// The content server's base address; invalid when none is configured or it
// is neither https nor a loopback host.
QUrl GetContentServer();

// One download of the eight tile files. Replies must answer 200 within 60
// seconds in all and stay below a size cap; anything else deletes the set.
class VWelcomeDownload : public QObject {
  Q_OBJECT

public:
  static constexpr int TimeLimit = 60000;
  static constexpr qint64 MaxBody = 4 << 20;

  VWelcomeDownload(const QUrl& server, const VFile& folder, QObject* parent = nullptr);
  int GetSucceeded() const { return succeeded_; }

signals:
  void finished(bool complete);

private:
  void OnReply(QNetworkReply* reply, const QString& file);
  void Finish();

  QNetworkAccessManager manager_;
  QTimer limit_;
  QStringList files_;
  int pending_ = 0;
  int succeeded_ = 0;
  bool done_ = false;
};

// Starts the download when a server is configured; the download deletes
// itself when done. Null when nothing is requested.
VWelcomeDownload* StartWelcomeDownload();

// Shared by the content and the update requests: a fresh copy from the
// server, no cookies, "Mozilla/5.0".
QNetworkRequest MakeContentRequest(const QUrl& url);
