/*
 * Downloads the welcome tiles, checks them and swaps them into the cache the dialog reads from. A
 * download writes .tmp files next to the .png and .txt files in use, and PromoteWelcomeTiles later
 * validates the set and renames it, so a broken download leaves the current tiles alone.
 * WelcomeContentReady reports that the files have arrived, not that they are valid. The server
 * address and the request settings defined here also serve the update check.
 */
#include "welcome/VWelcomeContent.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "foundation/VException.h"
#include "foundation/VStream.h"
#include "foundation/VModule.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "imaging/VBitmapReader.h"

std::atomic<bool> WelcomeContentReady{false};

namespace {

// Kind, number and extension make the name: "TileImage", 1 and "png" give TileImage1.png.
QString CacheFile(const char* kind, int n, const char* extension) {
  return ToQString(GetWelcomeCacheFolder().GetPath()) + QString("/%1%2.%3").arg(kind).arg(n).arg(extension);
}

// The picture may already be filled when the size check fails, so callers must go by the result.
bool ReadPicture(const QString& path, VBitmap& picture) {
  try {
    VBitmapReaderGdiPlus reader(&picture, VFile(ToVString(path)));
    reader.Read();
  } catch (const VException&) {
    return false;
  }
  return picture.GetWidth() == WelcomeTileWidth && picture.GetHeight() == WelcomeTileHeight;
}

// ANSI text with CR LF and LF CR as single line feeds.
bool ReadText(const QString& path, VString& text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray raw = file.read(VWelcomeDownload::MaxBody);
  if (file.error() != QFileDevice::NoError) return false;
  QByteArray joined;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // Pairs are taken from the left, in either order: CR LF CR LF becomes two line feeds, and so
    // does LF CR LF. A lone CR stays as it is.
    if ((c == '\r' || c == '\n') && i + 1 < raw.size() && raw[i + 1] == (c == '\r' ? '\n' : '\r')) {
      joined += '\n';
      ++i;
    } else {
      joined += c;
    }
  }
  VBufferStream source(joined.data(), static_cast<int>(joined.size()), VStream::amRead);
  VMemoryStream stream(4096);
  VStream::Ansi2Unicode(stream, source);
  // The conversion leaves the stream behind the text it wrote; reading has to start at the
  // beginning.
  stream.SetPosition(0);
  text = stream.ReadString();
  return true;
}

bool IsValidTile(const QString& picturePath, const QString& textPath) {
  VBitmap picture;
  VString text;
  return ReadPicture(picturePath, picture) && ReadText(textPath, text) && IsValidTileText(text);
}

// Compares whole names only. QUrl::host gives an IPv6 address without its brackets, hence the bare
// form here.
bool IsLoopback(const QString& host) {
  return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

}  // namespace

VFile GetWelcomeCacheFolder() {
  const QString path = ToQString(VModule::GetUserPath().GetPath()) + "/WelcomeScreenCache/10.00/Free";
  QDir().mkpath(path);
  return VFile(ToVString(path));
}

bool ReadWelcomeTile(int n, VBitmap& picture, VString& text) {
  return ReadPicture(CacheFile("TileImage", n, "png"), picture) && ReadText(CacheFile("TileInfo", n, "txt"), text);
}

// Expects line ends already joined by ReadText, as CR LF pairs would hide the empty line. A split
// at 0 means an empty link and is refused like a missing one.
bool IsValidTileText(const VString& text) {
  const int split = text.Find(u"\n\n");
  if (split <= 0) return false;
  const QString link = ToQString(text.Left(split));
  if (link.contains(' ') || link.contains('\t') || link.contains('\n')) return false;
  const QUrl url(link, QUrl::StrictMode);
  // The prefix test is case-sensitive, so a link in capitals is refused although QUrl would lower
  // its scheme.
  return link.startsWith(QLatin1String("https://")) && url.isValid() && url.scheme() == QLatin1String("https") &&
         !url.host().isEmpty();
}

void PromoteWelcomeTiles() {
  const QDir folder(ToQString(GetWelcomeCacheFolder().GetPath()));
  const QStringList pictures = folder.entryList({"TileImage?.tmp"}, QDir::Files, QDir::Name);
  const QStringList texts = folder.entryList({"TileInfo?.tmp"}, QDir::Files, QDir::Name);
  // With any other count the files stay where they are, neither used nor removed.
  if (pictures.size() != 4 || texts.size() != 4) return;
  bool valid = true;
  // All four tiles are checked before the first file is moved; one bad tile condemns the whole
  // set.
  for (int n = 1; n <= 4 && valid; ++n)
    valid = IsValidTile(CacheFile("TileImage", n, "tmp"), CacheFile("TileInfo", n, "tmp"));
  for (const QStringList& list : {pictures, texts})
    for (const QString& name : list) {
      const QString from = folder.filePath(name);
      if (!valid) {
        // A bad set never replaces the tiles in use.
        QFile::remove(from);
        continue;
      }
      // Cuts "tmp" and keeps the dot: TileImage1.tmp becomes TileImage1.png, TileInfo1.tmp becomes
      // TileInfo1.txt.
      const QString to = from.left(from.size() - 3) + (list == pictures ? "png" : "txt");
      // QFile::rename does not overwrite, so the old tile has to go first.
      QFile::remove(to);
      QFile::rename(from, to);
    }
}

QUrl GetContentServer() {
  const QString setting = VStudioSettings::GetString(ContentServerKey).trimmed();
  if (setting.isEmpty()) return QUrl();
  const QUrl url(setting, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return QUrl();
  // Plain http only to this machine, where the tests run their server.
  if (url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && IsLoopback(url.host())))
    return url;
  return QUrl();
}

QNetworkRequest MakeContentRequest(const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));
  request.setRawHeader("Pragma", "no-cache");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  // This limit counts time without any transfer; a slow but steady reply passes it, which is why
  // VWelcomeDownload has a timer of its own.
  request.setTransferTimeout(VWelcomeDownload::TimeLimit);
  return request;
}

VWelcomeDownload::VWelcomeDownload(const QUrl& server, const VFile& folder, QObject* parent) : QObject(parent) {
  const QString base = ToQString(folder.GetPath());
  limit_.setSingleShot(true);
  limit_.setInterval(TimeLimit);
  connect(&limit_, &QTimer::timeout, this, [this] {
    // Each abort makes its reply emit finished, so the requests still open run through OnReply and
    // the last one leads to Finish.
    for (QNetworkReply* reply : findChildren<QNetworkReply*>()) reply->abort();
  });
  for (int n = 1; n <= 4; ++n)
    for (const char* kind : {"image", "info"}) {
      QUrl url = server;
      url.setPath(url.path() + "/get-welcome-screen-content");
      // For the first picture this gives Content=tileimage1&LocalVersion=10.00&Edition=free.
      url.setQuery(QString("Content=tile%1%2&LocalVersion=%3&Edition=%4").arg(kind).arg(n).arg("10.00", "free"));
      const QString file =
          QString("%1/%2%3.tmp").arg(base, kind == QLatin1String("image") ? "TileImage" : "TileInfo").arg(n);
      files_ << file;
      QNetworkReply* reply = manager_.get(MakeContentRequest(url));
      // The timeout handler finds the replies as children of this object; under the manager, a
      // member without a parent, they would be missed.
      reply->setParent(this);
      ++pending_;
      connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Stops an oversized body, above 4194304 bytes, while it is still arriving. The abort is
        // an error, so OnReply writes nothing.
        if (received > MaxBody) reply->abort();
      });
      connect(reply, &QNetworkReply::finished, this, [this, reply, file] { OnReply(reply, file); });
    }
  limit_.start();
}

void VWelcomeDownload::OnReply(QNetworkReply* reply, const QString& file) {
  const QByteArray body = reply->readAll();
  const bool ok = reply->error() == QNetworkReply::NoError &&
                  reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && body.size() <= MaxBody;
  reply->deleteLater();
  if (ok) {
    QFile out(file);
    // QFile buffers its writes, so a full count from write is not enough; the flush shows whether
    // the data could be handed on.
    if (out.open(QIODevice::WriteOnly) && out.write(body) == body.size() && out.flush()) {
      out.close();
      ++succeeded_;
    } else {
      out.close();
      QFile::remove(file);
    }
  }
  // Counted down for failures too, so Finish runs once every reply has ended, however it ended.
  if (--pending_ == 0) Finish();
}

void VWelcomeDownload::Finish() {
  if (done_) return;
  done_ = true;
  limit_.stop();
  const bool complete = succeeded_ == static_cast<int>(files_.size());
  // One missing file removes all eight names, including leftovers of an earlier download, so that
  // no mixed set can be promoted.
  if (!complete)
    for (const QString& file : files_) QFile::remove(file);
  // A failed download also clears the flag. The release order lets a thread that reads it with
  // acquire see the work done before.
  WelcomeContentReady.store(complete, std::memory_order_release);
  emit finished(complete);
  deleteLater();
}

VWelcomeDownload* StartWelcomeDownload() {
  const QUrl server = GetContentServer();
  if (!server.isValid()) return nullptr;
  return new VWelcomeDownload(server, GetWelcomeCacheFolder());
}
