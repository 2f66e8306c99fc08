/*
 * Checks the conversions between Qt's and the library's rectangles, points and colours, the
 * loading and scaling of pictures, wrapped text, and the URLs opened for help. Results are
 * compared by value, except that drawn text is found by looking for ink in an off-screen image.
 * The resolution override, the help setting and the URL opener outlive a test, so the tests that
 * change them put them back.
 */
#include <QPainter>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/HelpDocumentation.h"
#include "controls/core/StaticImages.h"
#include "controls/core/VHelpKeywords.h"

namespace {

class DrawingHelpersTest : public QObject {
  Q_OBJECT

private slots:
  void RectanglesKeepTheirPixels() {
    // A QRect's right() is its last pixel; a VRect's right lies beyond it.
    const QRect q(1, 2, 3, 4);
    // The QRect is given by width and height: 1+3 = 4 and 2+4 = 6 are the far edges, while
    // q.right() would be 3.
    QCOMPARE(ToVRect(q), VRect(1, 2, 4, 6));
    VRect copy;
    // The copy functions return their destination, so a call can be used inside an expression.
    QCOMPARE(&CopyVRect(copy, q), &copy);
    QCOMPARE(copy, VRect(1, 2, 4, 6));
    QCOMPARE(ToQRect(ToVRect(q)), q);
    VPoint p;
    QCOMPARE(CopyVPoint(p, QPoint(-3, 7)), VPoint(-3, 7));
    QCOMPARE(ToVPoint(QPoint(5, 6)), VPoint(5, 6));
  }

  void ColoursKeepRedInTheLowByte() {
    QCOMPARE(ToQColor(0x0000FFu), QColor(255, 0, 0));
    QCOMPARE(ToColorRef(QColor(1, 2, 3)), MakeColorRef(1, 2, 3));
    QWidget w;
    QPalette palette;
    // The colour is set in the widget's own palette, so the result does not depend on the
    // desktop's theme.
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    w.setPalette(palette);
    QCOMPARE(GetSysColor(&w, ColorButtonFace), MakeColorRef(10, 20, 30));
  }

  void LoadsThePicturesAtTheirSizes() {
    const struct {
      int id, width, height;
    } pictures[] = {{PictureSpinArrows, 42, 14}, {PictureButtonMarks, 52, 26}};
    for (const auto& p : pictures) {
      VBitmap bitmap;
      LoadPngResource(bitmap, p.id);
      QCOMPARE(bitmap.GetWidth(), p.width);
      QCOMPARE(bitmap.GetHeight(), p.height);
    }
    // No such picture: the bitmap stays as it was.
    VBitmap untouched(3, 2, Rgba8888);
    LoadPngResource(untouched, 9999);
    QCOMPARE(untouched.GetWidth(), 3);
    QCOMPARE(untouched.GetHeight(), 2);
  }

  void CellsScaleWithTheResolution() {
    QWidget w;
    VBitmap sheet;
    LoadPngResource(sheet, PictureButtonMarks);
    QImage canvas(40, 40, QImage::Format_RGB32);
    for (int dpi : {96, 120}) {
      VDpi::SetOverride(dpi, dpi);
      QPainter painter(&canvas);
      // The cell's size scales and its origin does not: at 120 dpi 13 * 120 / 96 = 16.25 gives 16
      // pixels, still placed at 1,2.
      const QRect drawn = DrawPictureCell(painter, &w, sheet, 2, 1, 13, 13, 0, QPoint(1, 2));
      QCOMPARE(drawn, QRect(1, 2, dpi == 96 ? 13 : 16, dpi == 96 ? 13 : 16));
    }
    VDpi::ClearOverride();
    // With the override gone, the widget's own resolution counts again.
    QCOMPARE(VDpi::X(&w), w.logicalDpiX());
  }

  void WrappedTextStartsANewLineAtEachLineBreak() {
    // A log message of several lines, such as the welcome banner.
    const QFont font = CreateControlFont("DejaVu Sans");
    // A width of 1000 leaves ample room for the short words, so only the line breaks add height.
    const int one = GetWrappedTextHeight(font, QStringLiteral("Korvane"), 1000);
    QVERIFY(one > 0);
    QCOMPARE(GetWrappedTextHeight(font, QStringLiteral("Korvane\nTulan"), 1000), 2 * one);
    // A carriage return with a line feed is one break, not two.
    QCOMPARE(GetWrappedTextHeight(font, QStringLiteral("Korvane\r\nTulan"), 1000), 2 * one);
    // An empty line takes up a full line's height.
    QCOMPARE(GetWrappedTextHeight(font, QStringLiteral("Korvane\n\nTulan"), 1000), 3 * one);
    // The second line is drawn below the first, not beside it.
    QImage canvas(200, 3 * one, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; without the fill the search for ink could find
    // leftovers.
    canvas.fill(Qt::white);
    {
      QPainter painter(&canvas);
      painter.setFont(font);
      // The text starts with a break, so ink can only come from the second line. The painter ends
      // with this block, before the pixels are read.
      DrawWrappedText(painter, canvas.rect(), QStringLiteral("\nTulan"));
    }
    bool inked = false;
    // Searches the rows of the second line only, from one to 2 * one - 1, and stops at the first
    // pixel that is not white.
    for (int y = one; y < 2 * one && !inked; ++y)
      for (int x = 0; x < canvas.width() && !inked; ++x) inked = canvas.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(inked);
  }

  void DocumentationOpensTheHomeOrItsSearch() {
    QSettings(QStringLiteral("Ombrel Systems"), QStringLiteral("Korvane"))
        .setValue(QLatin1String(HelpHomeKey), QStringLiteral("https://help.test"));
    QList<QUrl> opened;
    const VUrlOpener old = SetHelpUrlOpener([&](const QUrl& url) { opened.append(url); });
    VHelpKeywords keywords;
    // Without keywords the home address itself is opened, with no search part.
    keywords.OpenDocumentation();
    keywords.Add(u"class");
    keywords.Add(u"Views::Text");
    keywords.Add(u"a b+c");
    keywords.OpenDocumentation();
    // The opener refers to a local list, so it is replaced before the comparisons, which may leave
    // the function early.
    SetHelpUrlOpener(old);
    QSettings(QStringLiteral("Ombrel Systems"), QStringLiteral("Korvane")).remove(QLatin1String(HelpHomeKey));
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[0].toEncoded(), QByteArray("https://help.test"));
    // Keywords are escaped for a query: the colons become %3A, the space a plus sign, and the plus
    // sign itself %2B.
    QCOMPARE(opened[1].toEncoded(),
             QByteArray("https://help.test/search?v=A0000&q1=class&q2=Views%3A%3AText&q3=a+b%2Bc"));
  }
};

}  // namespace

QObject* NewDrawingHelpersTest() { return new DrawingHelpersTest; }

#include "DrawingHelpersTest.moc"
