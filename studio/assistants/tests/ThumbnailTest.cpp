/*
 * Checks the bitmap and font thumbnail caches: preview size, description text, pixels and handling
 * of bad keys. A cache is asked with one string whose lines are the parts of the key, such as
 * format, path and frame size for a bitmap. The tests paint small images into a temporary folder,
 * build such a key and examine the picture that comes back. Functions ending in _data supply the
 * rows for the test of the same name, which fetches the columns by name.
 */
#include <utime.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "AssistantTests.h"
#include "assistants/core/VThumbnails.h"
#include "frame/VQtText.h"

namespace {
// Reads a pixel counted from the top left. The rows are stored bottom up, so in a picture 16 high
// y = 8 is stored row 7. A pixel takes three bytes, blue first. There is no range check; x and y
// must lie inside the picture.
QRgb PixelAt(const VDib& dib, int x, int y) {
  const uint8_t* p = dib.GetPixel() + static_cast<ptrdiff_t>(dib.GetHeight() - 1 - y) * dib.GetStride() + x * 3;
  return qRgb(p[2], p[1], p[0]);
}

class ThumbnailTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // The file format follows the extension of the name. Saving under a name already used replaces
  // that file, which the file date test relies on. A failed write aborts the run, as the later
  // checks would mean nothing.
  VString Save(const QString& name, const QImage& image) {
    const QString path = dir_.filePath(name);
    if (!image.save(path)) qFatal("cannot write the test image");
    return ToVString(path);
  }
  // Joins the three lines of a bitmap key in the order the cache reads them; an empty frame still
  // leaves its line break.
  static VString Key(const VString& format, const VString& path, const VString& frame) {
    return format + u"\n" + path + u"\n" + frame;
  }
  // Four 32 x 32 frames side by side, each a different grey.
  VString Strip() {
    // The greys are 0, 60, 120 and 180, from left to right.
    QImage image(128, 32, QImage::Format_ARGB32);
    for (int k = 0; k < 4; ++k)
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) image.setPixel(k * 32 + x, y, qRgb(k * 60, k * 60, k * 60));
    return Save(QStringLiteral("strip.png"), image);
  }

private slots:
  void previewSizeKeepsLongStripsPannable_data() {
    QTest::addColumn<QSize>("content");
    QTest::addColumn<QSize>("preview");
    QTest::newRow("square shrinks") << QSize(64, 64) << QSize(32, 32);
    QTest::newRow("small stays") << QSize(20, 10) << QSize(20, 10);
    // A long strip is measured by a part twice as long as it is high. For 100 x 10 that is 20 x
    // 10, which fits the 32 x 32 box, so the strip keeps its size.
    QTest::newRow("wide strip stays") << QSize(100, 10) << QSize(100, 10);
    QTest::newRow("tall strip stays") << QSize(10, 100) << QSize(10, 100);
    // The measured part is 64 x 32, which has to be halved to fit, so the whole strip becomes 64 x
    // 16.
    QTest::newRow("strip of four frames") << QSize(128, 32) << QSize(64, 16);
    QTest::newRow("a fraction above one half rounds up") << QSize(99, 66) << QSize(32, 21);
  }
  void previewSizeKeepsLongStripsPannable() {
    QFETCH(QSize, content);
    QFETCH(QSize, preview);
    int w = 0, h = 0;
    VThumbnail::GetPreviewSize(content.width(), content.height(), 32, 32, w, h);
    QCOMPARE(QSize(w, h), preview);
  }

  void framesAndDescriptions_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QSize>("preview");
    // The description gives the size of one frame, not of the image, and the count is 128 / 32 =
    // 4.
    QTest::newRow("native strip") << "Native" << "<32,32>" << "(32x32 pixel, 4 frames)" << QSize(64, 16);
    QTest::newRow("blanks around the frame") << "Native" << "  <32,32> " << "(32x32 pixel, 4 frames)" << QSize(64, 16);
    // A format other than Native is named at the end of the description.
    QTest::newRow("other format") << "RGB565" << "<32,32>" << "(32x32 pixel, 4 frames, RGB565)" << QSize(64, 16);
    QTest::newRow("no frame size") << "Native" << "" << "(128x32 pixel)" << QSize(64, 16);
    QTest::newRow("one frame of a format") << "Alpha8" << "" << "(128x32 pixel, Alpha8)" << QSize(64, 16);
    // From here on the frame size cannot be used: too wide, without area, or not readable as a
    // point. The image then counts as one piece, described by its full size and without a frame
    // count.
    QTest::newRow("frame larger than the image") << "Native" << "<200,32>" << "(128x32 pixel)" << QSize(64, 16);
    QTest::newRow("empty frame") << "Native" << "<0,0>" << "(128x32 pixel)" << QSize(64, 16);
    QTest::newRow("frame that is no point") << "Native" << "<x>" << "(128x32 pixel)" << QSize(64, 16);
    QTest::newRow("frame that is no literal") << "Native" << "abc" << "(128x32 pixel)" << QSize(64, 16);
  }
  void framesAndDescriptions() {
    QFETCH(QString, format);
    QFETCH(QString, frame);
    QFETCH(QString, description);
    QFETCH(QSize, preview);
    VBitmapThumbnails cache;
    const VString key = Key(ToVString(format), Strip(), ToVString(frame));
    QCOMPARE(ToQString(cache.GetDescription(key)), description);
    // The picture stays with the cache; it is read here and not deleted.
    const VDib* picture = cache.GetPreview(key);
    QVERIFY(picture);
    QCOMPARE(QSize(picture->GetWidth(), picture->GetHeight()), preview);
  }

  void framesAreLaidOutRowByRow() {
    // A 2 x 2 grid of 16-pixel frames: black, grey / white, red.
    QImage image(32, 32, QImage::Format_ARGB32);
    const QRgb colours[4] = {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255), qRgb(255, 0, 0)};
    // Integer division picks the quarter: x = 20, y = 3 gives 1, grey, and x = 5, y = 20 gives 2,
    // white.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) image.setPixel(x, y, colours[(y / 16) * 2 + x / 16]);
    VBitmapThumbnails cache;
    const VString key = Key(u"Native", Save(QStringLiteral("grid.png"), image), u"<16,16>");
    QCOMPARE(ToQString(cache.GetDescription(key)), QStringLiteral("(16x16 pixel, 4 frames)"));
    const VDib* picture = cache.GetPreview(key);
    QVERIFY(picture);
    // The 64 x 16 strip is 4 : 1; its 2 : 1 crop fits the box, so it stays.
    QCOMPARE(QSize(picture->GetWidth(), picture->GetHeight()), QSize(64, 16));
    // The columns 8, 24, 40 and 56 are the frame centres, well away from the edges between frames.
    for (int k = 0; k < 4; ++k) QCOMPARE(PixelAt(*picture, k * 16 + 8, 8), colours[k]);
  }

  void alphaFormatShowsBrightAreasBlackOnWhite() {
    QImage image(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) image.setPixel(x, y, x < 16 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    VBitmapThumbnails cache;
    // The image is exactly as large as the box, so it is not scaled and the border between the
    // halves stays at x = 16. The two samples below lie well to either side of it.
    const VDib* picture = cache.GetPreview(Key(u"Alpha8", Save(QStringLiteral("mask.png"), image), u""));
    QVERIFY(picture);
    QCOMPARE(PixelAt(*picture, 4, 16), qRgb(0, 0, 0));
    QCOMPARE(PixelAt(*picture, 28, 16), qRgb(255, 255, 255));
  }

  void aNewFileDateRebuildsAndAMissingFileGivesNothing() {
    VBitmapThumbnails cache;
    // The pixels are left unset, since this test compares sizes and not colours.
    const VString path = Save(QStringLiteral("dated.png"), QImage(64, 64, QImage::Format_ARGB32));
    const VString key = Key(u"Native", path, u"");
    VThumbnail* first = cache.GetThumbnail(key);
    // The same pointer shows that the second request was answered from the cache instead of
    // building a new thumbnail.
    QCOMPARE(cache.GetThumbnail(key), first);
    QCOMPARE(cache.GetCount(), 1);

    // The same file saved again, larger, with another date.
    Save(QStringLiteral("dated.png"), QImage(16, 8, QImage::Format_ARGB32));
    const std::string host = VFile(path).ToHost();
    // Sets a fixed date in the past, because two saves in quick succession could carry the same
    // one. It has to follow the save, which would set the date anew.
    struct utimbuf times{1000000000, 1000000000};
    QCOMPARE(utime(host.c_str(), &times), 0);
    QCOMPARE(ToQString(cache.GetDescription(key)), QStringLiteral("(16x8 pixel)"));
    // The entry is rebuilt under its key; a second one is not added.
    QCOMPARE(cache.GetCount(), 1);

    // The cache still holds a picture for this key, but a file that is gone must give neither
    // picture nor description.
    QVERIFY(QFile::rename(ToQString(path), dir_.filePath(QStringLiteral("moved.png"))));
    QVERIFY(!cache.GetPreview(key));
    QVERIFY(cache.GetDescription(key).Length() == 0);
  }

  void keysWithoutAReadableFileGiveNoPicture_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("format only") << "Native";
    QTest::newRow("no file") << "Native\n\n<32,32>";
    QTest::newRow("missing file") << "Native\n/no/such/file.png\n";
    QTest::newRow("a folder") << "Native\n/tmp\n";
    // This file exists and can be read, but is no image. KORVANE_FIXTURES has to be a string
    // literal for the pieces to join.
    QTest::newRow("unknown extension") << "Native\n" KORVANE_FIXTURES "/CMakeLists.txt\n";
  }
  void keysWithoutAReadableFileGiveNoPicture() {
    QFETCH(QString, key);
    VBitmapThumbnails cache;
    QVERIFY(!cache.GetPreview(ToVString(key)));
    QVERIFY(cache.GetDescription(ToVString(key)).Length() == 0);
  }

  void aCorruptImageGivesNoPicture() {
    const QString path = dir_.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Starts with the genuine eight-byte PNG signature, so the file looks like a PNG and fails in
    // the data after it.
    file.write("\x89PNG\r\n\x1a\nnot really");
    // Writes out the buffered bytes before the cache opens the file.
    file.close();
    VBitmapThumbnails cache;
    QVERIFY(!cache.GetPreview(Key(u"Native", ToVString(path), u"")));
  }

  void fontKeysAreLimitedAndDefaulted_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<float>("aspect");
    // The lines are name, height, bold, a further flag that is not compared here, and aspect.
    QTest::newRow("all parts") << " Sans \n20\ntrue\nfalse\n1.5" << "Sans" << 20 << true << 1.5f;
    // Blanks are dropped even inside a number or a flag, so "2 0" reads as 20 and "tr ue" as true.
    QTest::newRow("blanks inside parts") << "Sans\n 2 0 \n tr ue\nfalse\n1.0" << "Sans" << 20 << true << 1.0f;
    // The aspect is held between 0.25 and 4, and the height is cut to the limit passed to ReadKey,
    // so 50 becomes 32.
    QTest::newRow("wide aspect") << "Sans\n20\nfalse\nfalse\n10" << "Sans" << 20 << false << 4.0f;
    QTest::newRow("narrow aspect") << "Sans\n20\nfalse\nfalse\n0.1" << "Sans" << 20 << false << 0.25f;
    QTest::newRow("too high") << "Sans\n50\nfalse\nfalse\n1.0" << "Sans" << 32 << false << 1.0f;
    // A part that cannot be read, or is absent as in the next row, takes its default: height 20,
    // not bold, aspect 1.
    QTest::newRow("unreadable parts") << "Sans\nbig\nmaybe\nno\nwide" << "Sans" << 20 << false << 1.0f;
    QTest::newRow("name only") << "Sans" << "Sans" << 20 << false << 1.0f;
  }
  void fontKeysAreLimitedAndDefaulted() {
    QFETCH(QString, key);
    const VFontThumbnail::VSettings s = VFontThumbnail::ReadKey(ToVString(key), 32);
    QTEST(ToQString(s.name), "name");
    QTEST(s.height, "height");
    QTEST(s.bold, "bold");
    QTEST(s.aspect, "aspect");
  }

  void fontPreviewShowsTheSampleInBlackOnWhite() {
    VFontThumbnails cache;
    const VDib* picture = cache.GetPreview(u"DejaVu Sans\n20\nfalse\nfalse\n1.0");
    QVERIFY(picture);
    // The sample is a line of text, so the picture is far wider than high.
    QVERIFY(picture->GetWidth() > picture->GetHeight() * 4);
    QVERIFY(picture->GetHeight() <= 32);
    bool black = false, white = false;
    // Looks for at least one fully black and one fully white pixel; greys from smoothed edges are
    // allowed in between.
    for (int x = 0; x < picture->GetWidth(); ++x)
      for (int y = 0; y < picture->GetHeight(); ++y) {
        black = black || PixelAt(*picture, x, y) == qRgb(0, 0, 0);
        white = white || PixelAt(*picture, x, y) == qRgb(255, 255, 255);
      }
    QVERIFY(black && white);
    // Wider with a wider aspect ratio.
    const VDib* wide = cache.GetPreview(u"DejaVu Sans\n20\nfalse\nfalse\n2.0");
    QVERIFY(wide && wide->GetWidth() > picture->GetWidth());
    // No name, no picture.
    QVERIFY(!cache.GetPreview(u"  \n20"));
  }

  void cachesScaleTheirBoxOnce() {
    VBitmapThumbnails bitmaps;
    bitmaps.ScaleOnce(192);
    // The second call must change nothing. At 192 dpi the scale is 192 / 96 = 2, so 32 becomes 64;
    // scaling twice would give 128.
    bitmaps.ScaleOnce(192);
    QCOMPARE(QSize(bitmaps.GetMaxWidth(), bitmaps.GetMaxHeight()), QSize(64, 64));
    VFontThumbnails fonts;
    // This cache was not scaled and has its own, wider box, as a line of text needs more width.
    QCOMPARE(QSize(fonts.GetMaxWidth(), fonts.GetMaxHeight()), QSize(64, 32));
  }
};
}  // namespace

// Creates the test for code outside this source file, which cannot name the class itself.
QObject* NewThumbnailTest() { return new ThumbnailTest; }

#include "ThumbnailTest.moc"
