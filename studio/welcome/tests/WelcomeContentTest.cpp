/*
 * Tests the tile cache from download to display: fetching eight files under temporary names,
 * promoting them as a set, and reading them back into the dialog. The cache folder and the
 * WelcomeContentReady flag are shared by the whole process, so both are reset before each test.
 * The recurring rule is all or nothing: a set that is incomplete or has one bad tile must not
 * change the tiles in use.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "WelcomeTests.h"
#include "controls/HelpDocumentation.h"
#include "foundation/VModule.h"
#include "frame/VQtText.h"
#include "welcome/VWelcomeContent.h"
#include "welcome/VWelcomeDialog.h"

namespace {

QString Cache() { return ToQString(GetWelcomeCacheFolder().GetPath()); }

void ClearCache() {
  QDir(Cache()).removeRecursively();
  // A flag left set by an earlier test would make the next dialog's timer promote files at once.
  WelcomeContentReady = false;
}

// The default extensions are those of tiles in use; "tmp" imitates a finished download that has
// not been promoted. Tile numbers start at 1.
void WriteCached(int n, const QByteArray& picture, const QByteArray& text, const char* pictureExt = "png",
                 const char* textExt = "txt") {
  QFile image(Cache() + QString("/TileImage%1.%2").arg(n).arg(pictureExt));
  image.open(QIODevice::WriteOnly);
  image.write(picture);
  QFile info(Cache() + QString("/TileInfo%1.%2").arg(n).arg(textExt));
  info.open(QIODevice::WriteOnly);
  info.write(text);
}

// False covers a download that did not start, one that failed and one that took over 20 seconds.
bool RunDownload() {
  VWelcomeDownload* download = StartWelcomeDownload();
  if (!download) return false;
  QSignalSpy done(download, &VWelcomeDownload::finished);
  return done.wait(20000) && done.first().first().toBool();
}

QStringList CacheFiles() { return QDir(Cache()).entryList(QDir::Files, QDir::Name); }

}  // namespace

class WelcomeContentTest : public QObject {
  Q_OBJECT

private slots:
  void init() { ClearCache(); }
  void cleanup() { TestServer::SetServer(QString()); }

  void withoutAServerNothingIsRequested_data() {
    QTest::addColumn<QString>("setting");
    QTest::newRow("empty") << "";
    QTest::newRow("plain http elsewhere") << "http://example.com";
    QTest::newRow("not an address") << "::::";
  }
  void withoutAServerNothingIsRequested() {
    QFETCH(QString, setting);
    // Removed first, so that its absence at the end shows that a refused start did not create it.
    QDir(ToQString(VModule::GetUserPath().GetPath()) + "/WelcomeScreenCache").removeRecursively();
    TestServer::SetServer(setting);
    QVERIFY(!GetContentServer().isValid());
    QVERIFY(StartWelcomeDownload() == nullptr);
    QVERIFY(!QDir(ToQString(VModule::GetUserPath().GetPath()) + "/WelcomeScreenCache").exists());
  }

  void aCompleteDownloadIsTakenOverByTheScreen() {
    TestServer server;
    server.Configure();
    ServeValidTiles(server);
    QVERIFY(RunDownload());
    // Four pictures and four texts, each asked for once.
    QCOMPARE(server.asked.size(), 8);
    QVERIFY(server.asked.contains(TilePath("image", 1)));
    QVERIFY(WelcomeContentReady);
    // The download itself leaves everything under temporary names; the move to the final ones is
    // made by the dialog's timer.
    QCOMPARE(CacheFiles().filter(".tmp").size(), 8);

    // Made without a frame and not through Show, so closing and deletion stay with this scope.
    VWelcomeDialog dialog(nullptr, {});
    dialog.show();
    // Tile ids start at 1012, so 1013 is the second tile and shows "Title 2".
    auto* tile = static_cast<VWelcomeButton2*>(dialog.GetButton(1013));
    QTRY_COMPARE(tile->GetTitle(), QString("Title 2"));
    QCOMPARE(tile->GetLink(), QString("https://example.com/page2"));
    QCOMPARE(tile->GetLines(), QString("more text"));
    // OnTimer sets the tiles, stops and clears the flag in one call, so no further waiting is
    // needed once the title has changed.
    QVERIFY(!WelcomeContentReady);
    QVERIFY(!dialog.GetTimer().isActive());
    QCOMPARE(CacheFiles().filter(".png").size(), 4);
    QCOMPARE(CacheFiles().filter(".tmp").size(), 0);

    // A tile opens its link and the screen stays.
    QUrl opened;
    const VUrlOpener previous = SetHelpUrlOpener([&](const QUrl& url) { opened = url; });
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    // The button's command is queued, so the link opens only after the event loop has run.
    QTRY_COMPARE(opened, QUrl("https://example.com/page2"));
    QVERIFY(dialog.isVisible());
    SetHelpUrlOpener(previous);
  }

  void anIncompleteDownloadLeavesNothing() {
    TestServer server;
    server.Configure();
    ServeValidTiles(server);
    // One text without an answer is enough to fail the download, and the files already fetched
    // must go as well.
    server.answers.erase(TilePath("info", 3));
    QVERIFY(!RunDownload());
    QVERIFY(!WelcomeContentReady);
    QVERIFY(CacheFiles().isEmpty());
  }

  void aBadSetNeverReplacesTheTilesInUse() {
    // A good set in use.
    TestServer server;
    server.Configure();
    ServeValidTiles(server, "Old");
    QVERIFY(RunDownload());
    PromoteWelcomeTiles();
    // Then a complete set with one plain-http link.
    ServeValidTiles(server, "New");
    // The download still succeeds, as all eight files arrive; the plain http link is refused at
    // promotion, which drops the whole new set and its temporary files.
    server.answers[TilePath("info", 4)].body = "http://example.com/x\r\n\r\nNew 4";
    QVERIFY(RunDownload());
    PromoteWelcomeTiles();
    VBitmap picture;
    VString text;
    QVERIFY(ReadWelcomeTile(4, picture, text));
    QVERIFY(ToQString(text).contains("Old 4"));
    QVERIFY(CacheFiles().filter(".tmp").isEmpty());
  }

  void promotionNeedsFourOfEach() {
    // The fourth picture gets another extension, leaving three pictures and four texts: 3 + 4 = 7
    // temporary files. Promotion must leave them as they are, neither renaming nor deleting them.
    for (int n = 1; n <= 4; ++n)
      WriteCached(n, PngBytes(714, 176, Qt::red), "https://example.com\n\nT", n < 4 ? "tmp" : "skip", "tmp");
    PromoteWelcomeTiles();
    QCOMPARE(CacheFiles().filter(".tmp").size(), 7);
    QVERIFY(CacheFiles().filter(".png").isEmpty());
  }

  void tileTextsNeedASafeLink_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("good") << "https://example.com/a\n\nTitle\nmore" << true;
    QTest::newRow("title only") << "https://example.com/a\n\nTitle" << true;
    // A single line break does not end the link; a blank line is needed before the title.
    QTest::newRow("no separator") << "https://example.com/a\nTitle" << false;
    QTest::newRow("no link") << "\n\nTitle" << false;
    QTest::newRow("http") << "http://example.com/a\n\nTitle" << false;
    QTest::newRow("file") << "file:///bin/sh\n\nTitle" << false;
    QTest::newRow("blank in link") << "https://example.com/a b\n\nTitle" << false;
    // Leading white space is refused, not trimmed.
    QTest::newRow("tab before") << "\thttps://example.com\n\nTitle" << false;
  }
  void tileTextsNeedASafeLink() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidTileText(ToVString(text)), valid);
  }

  void cachedTilesShowOnlyAsACompleteValidSet() {
    // Only the fourth picture is 712 wide instead of 714, and that alone must make the whole set
    // unusable.
    for (int n = 1; n <= 4; ++n)
      WriteCached(n, PngBytes(n == 4 ? 712 : 714, 176, Qt::red), "https://example.com\r\n\r\nCached\r\nline");
    VBitmap pictures[4];
    VString texts[4];
    QVERIFY(!VWelcomeDialog::ReadCachedTiles(pictures, texts));
    // Now the picture fits, but "\n\r" counts as one line break, so the text has no blank line
    // after the link. The next write doubles it and the set becomes valid.
    WriteCached(4, PngBytes(714, 176, Qt::red), "https://example.com\n\rCached");
    QVERIFY(!VWelcomeDialog::ReadCachedTiles(pictures, texts));
    WriteCached(4, PngBytes(714, 176, Qt::red), "https://example.com\n\r\n\rCached");
    QVERIFY(VWelcomeDialog::ReadCachedTiles(pictures, texts));
    // Line ends are normalised on reading: the "\r\n" pairs written for tile 1 come back as single
    // "\n", the form SetTile splits on.
    QCOMPARE(ToQString(texts[0]), QString("https://example.com\n\nCached\nline"));
  }
};

QObject* NewWelcomeContentTest() { return new WelcomeContentTest; }

#include "WelcomeContentTest.moc"
