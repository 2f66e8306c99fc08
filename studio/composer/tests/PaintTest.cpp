/*
 * Checks what the composer paints, pixel by pixel, over the fake model. Some tests call
 * RenderLayers and read the back buffer; others render the viewport widget, which also shows what
 * is drawn on the window only. Scrolling to (-7, -7) puts the canvas origin at pixel (7, 7), so
 * the area outside the canvas is visible too. Colours are compared with red in the lowest byte and
 * without alpha.
 */
#include <QImage>
#include <QSet>
#include <QPainter>
#include <QTest>

#include "FakeComposer.h"
#include "controls/DrawingHelpers.h"

namespace {

// A prototype picture of irregular colours, so that misplaced pixels show.
VDib NoisePicture(int w, int h) {
  // Neighbours differ in each direction, so a shift by one pixel shows. Pixel (5, 4), for example,
  // gets red 229, green 6 and blue 13.
  VDib dib(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      dib.FillSolidColor(0xFF000000u | uint32_t((x * 37 + y * 11) % 251) | uint32_t((x * 7 + y * 53) % 241) << 8 |
                             uint32_t((x ^ y) * 13 % 256) << 16,
                         x, y, 1, 1);
  return dib;
}

// The window's pixels after a repaint of the region only.
QImage Render(VComposer& composer, const QRect& region) {
  QImage image(composer.viewport()->size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  // The offset keeps the region at its own place in the image, so the same coordinates address the
  // same window pixel in full and partial renderings. Magenta remains wherever nothing was
  // painted.
  composer.viewport()->render(&image, region.topLeft(), QRegion(region), QWidget::DrawChildren);
  return image;
}

// A window pixel as a colour reference (red lowest).
uint32_t Rgb(const QImage& image, int x, int y) {
  // QRgb keeps red in the high byte, so the channels are swapped; pure blue comes out as 0xFF0000.
  const QRgb p = image.pixel(x, y);
  return uint32_t(qRed(p)) | uint32_t(qGreen(p)) << 8 | uint32_t(qBlue(p)) << 16;
}

// The back buffer's pixel as a colour reference (red lowest).
uint32_t Pixel(const VDib& dib, int x, int y) {
  // Alpha is dropped, which is why the tests mask the background colour with 0xFFFFFF before
  // comparing.
  const QImage image = ToQImage(dib);
  const QRgb p = image.pixel(x, y);
  return uint32_t(qRed(p)) | uint32_t(qGreen(p)) << 8 | uint32_t(qBlue(p)) << 16;
}

// Zigzags between x = 40 and x = 140, ten lower each time: (40, 40), (140, 50), (40, 60) and so
// on. The first point is where the grip test looks.
VShape Polygon(int count) {
  std::vector<VPoint> points;
  for (int i = 0; i < count; ++i) points.push_back({40 + (i % 2) * 100, 40 + i * 10});
  return VShape(points.data(), count, true);
}

}  // namespace

class VPaintTest : public QObject {
  Q_OBJECT

private slots:
  void partialRepaintMatchesAFullOne_data() {
    QTest::addColumn<float>("zoom");
    QTest::newRow("3") << 3.0f;
    QTest::newRow("1.25") << 1.25f;
    QTest::newRow("1") << 1.0f;
  }
  void partialRepaintMatchesAFullOne() {
    QFETCH(float, zoom);
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.canvasSize = {60, 50};
    composer.prototype = NoisePicture(60, 50);
    // Having a picture is not enough: the prototype layer is painted only once it is marked valid.
    composer.SetPrototypeValid(true);
    composer.SetZoom(zoom);
    composer.ScrollTo({-7, -7}, true);
    const QRect client = composer.viewport()->rect();
    const QImage full = Render(composer, client);
    // At zoom 3 the first part starts inside a magnified pixel, as row 23 is 16 = 3 * 5 + 1 rows
    // into the canvas. Scaling that began afresh at the region's corner would differ there. The
    // second part lies wholly left of the canvas.
    for (const QRect& part : {QRect(37, 23, 53, 48), QRect(1, 2, 5, 7), QRect(100, 61, 17, 3)}) {
      const QImage partial = Render(composer, part);
      for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
          if (partial.pixel(x, y) != full.pixel(x, y))
            QFAIL(qPrintable(QString("pixel %1,%2 differs").arg(x).arg(y)));
    }
    // The picture is magnified by whole source pixels.
    if (zoom == 3.0f) {
      // Source pixel (5, 4) covers window columns 22 to 24 and rows 19 to 21, so its first and
      // last pixels must match; column 25 already belongs to the next one.
      QCOMPARE(Rgb(full, 7 + 3 * 5, 7 + 3 * 4), Rgb(full, 7 + 3 * 5 + 2, 7 + 3 * 4 + 2));
      QVERIFY(Rgb(full, 7 + 3 * 5, 7 + 3 * 4) != Rgb(full, 7 + 3 * 6, 7 + 3 * 4));
    }
  }

  void pictureAtScaleOneIsCopiedPixelForPixel() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.canvasSize = {60, 50};
    composer.prototype = NoisePicture(60, 50);
    composer.SetPrototypeValid(true);
    composer.ScrollTo({-7, -7}, true);
    composer.RenderLayers(composer.GetClientRect());
    // The first and last picture pixels catch an offset or size that is wrong by one; the third is
    // an arbitrary inner point.
    for (const VPoint& p : {VPoint(0, 0), VPoint(59, 49), VPoint(13, 31)})
      QCOMPARE(Pixel(composer.GetBackBuffer(), p.x + 7, p.y + 7), Pixel(composer.prototype, p.x, p.y));
  }

  void withoutAPrototypeOnlyGridNotesAndFramesShow() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.canvasSize = {60, 50};
    composer.prototype = NoisePicture(60, 50);
    composer.SetGridShown(true);
    composer.SetGridSize(10);
    composer.ScrollTo({-7, -7}, true);
    const uint32_t bg = composer.GetBackgroundColor() & 0xFFFFFF;
    const uint32_t line = ShadeColor(bg, -128);
    composer.RenderLayers(composer.GetClientRect());
    // Stays bound through the later RenderLayers calls, and the checks after each call read the
    // newly drawn pixels through it.
    const VDib& back = composer.GetBackBuffer();
    // Content (x, y) lies at buffer (x + 7, y + 7).
    QCOMPARE(Pixel(back, 7 + 5, 7 + 5), bg);
    QCOMPARE(Pixel(back, 7 + 10, 7 + 10), line);
    // On a grid column but halfway between two grid rows: only the crossings are marked, not whole
    // lines.
    QCOMPARE(Pixel(back, 7 + 10, 7 + 5), bg);
    QCOMPARE(Pixel(back, 7 - 3, 7 + 5), bg);
    // The fake's note spans 100 to 110, beyond the 60 x 50 canvas, so notes are not clipped to it.
    QCOMPARE(Pixel(back, 7 + 105, 7 + 105), 0x00C000u);
    QCOMPARE(composer.prototypeDraws, 0);

    composer.SetPrototypeValid(true);
    composer.RenderLayers(composer.GetClientRect());
    QCOMPARE(Pixel(back, 7 + 5, 7 + 5), Pixel(composer.prototype, 5, 5));
    // The canvas strips alternate blue and the background pixel by pixel.
    QCOMPARE(Pixel(back, 7 - 3, 7 + 6), 0xFF0000u);
    QCOMPARE(Pixel(back, 7 - 3, 7 + 5), bg);
    QCOMPARE(Pixel(back, 7 + 62, 7 + 52), bg);
    QCOMPARE(Pixel(back, 7 + 63, 7 + 52), 0xFF0000u);
    QCOMPARE(Pixel(back, 7 + 105, 7 + 105), 0x00C000u);

    composer.SetOutlineMode(true);
    // The counter runs on from the earlier rendering, so it is compared with its value just before
    // this one.
    const int draws = composer.prototypeDraws;
    composer.RenderLayers(composer.GetClientRect());
    QCOMPARE(composer.prototypeDraws, draws);
    // The checkerboard stays under the canvas.
    const uint32_t check = Pixel(back, 7 + 2, 7 + 2);
    QVERIFY(check == 0xDDDDDDu || check == 0xBBBBBBu);
  }

  void smallNotesAreStretchedWhole() {
    VFakeComposer composer;
    composer.SetZoom(2);
    VDib note(10, 10);
    note.Clear(0xFF0000FF);
    VDib dib(50, 50);
    dib.Clear(0xFF000000);
    // The small buffer stands for the window area starting at (190, 190). At zoom 2 the note
    // covers 200 to 220, which is 10 up to but not including 30 in the buffer; the checks sit on
    // either side of those edges.
    const VRect r(190, 190, 240, 240);
    composer.DrawNotePicture(dib, r, note, VRect(100, 100, 110, 110));
    QCOMPARE(Pixel(dib, 10, 10), 0x0000FFu);
    QCOMPARE(Pixel(dib, 29, 29), 0x0000FFu);
    QCOMPARE(Pixel(dib, 9, 20), 0u);
    QCOMPARE(Pixel(dib, 30, 20), 0u);
  }

  void gripsSitOnCornersAndLongEdges() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.ScrollTo({0, 0}, true);
    // A 100 x 10 rectangle: horizontal edges get a middle grip, the short
    // vertical ones do not.
    composer.selection = VShape(VRect(40, 40, 140, 50), false);
    composer.RenderLayers(composer.GetClientRect());
    const VDib& back = composer.GetBackBuffer();
    // A grip covers 8 pixels, from 4 before its point to 3 after: a light border around a black
    // core that runs from -3 to +2.
    QCOMPARE(Pixel(back, 40 - 4, 40 - 4), 0xF4F4F4u);
    QCOMPARE(Pixel(back, 40 + 3, 40 + 3), 0xF4F4F4u);
    QCOMPARE(Pixel(back, 40 - 3, 40 - 3), 0u);
    QCOMPARE(Pixel(back, 40 + 2, 40 + 2), 0u);
    QCOMPARE(Pixel(back, 140 + 2, 50 + 2), 0u);
    // The middle of the horizontal edges is x = (40 + 140) / 2 = 90.
    QCOMPARE(Pixel(back, 90 - 3, 40 - 3), 0u);
    QCOMPARE(Pixel(back, 90 + 3, 50 - 4), 0xF4F4F4u);
    const uint32_t bg = composer.GetBackgroundColor() & 0xFFFFFF;
    // Row 45 lies in the gap between the corner grips, which cover rows 36 to 43 and 46 to 53. A
    // middle grip here would reach over it.
    QCOMPARE(Pixel(back, 40 - 3, 45), bg);
    QCOMPARE(Pixel(back, 140 + 3, 45), bg);

    // Fifteen points get grips, sixteen none.
    composer.selection = Polygon(15);
    composer.RenderLayers(composer.GetClientRect());
    QCOMPARE(Pixel(back, 40 - 3, 40 - 3), 0u);
    composer.selection = Polygon(16);
    composer.RenderLayers(composer.GetClientRect());
    QCOMPARE(Pixel(back, 40 - 3, 40 - 3), bg);
  }

  void draggedOutlineReplacesTheGrips() {
    VFakeComposer composer;
    composer.Create(nullptr, VRect(0, 0, 320, 240));
    composer.ScrollTo({0, 0}, true);
    composer.selection = VShape(VRect(40, 40, 140, 90), false);
    composer.SetTrackShape(VShape(VRect(60, 60, 160, 110), false));
    composer.RenderLayers(composer.GetClientRect());
    const VDib& back = composer.GetBackBuffer();
    const uint32_t bg = composer.GetBackgroundColor() & 0xFFFFFF;
    QCOMPARE(Pixel(back, 40 - 3, 40 - 3), bg);
    // Two pixels across the line, fully inverted in both phases.
    const uint32_t inverse = ~bg & 0xFFFFFF;
    for (int x : {100, 101}) {
      int inverted = 0;
      // Adds one for each inverted row around the edge at y = 60. Counting leaves open which two
      // rows the line takes.
      for (int y = 57; y <= 63; ++y) inverted += Pixel(back, x, y) == inverse;
      QCOMPARE(inverted, 2);
    }
    // The rubber band is no part of the back buffer.
    composer.SetState(new VComposer::VSelecting(VPoint(60, 60)));
    composer.SetTrackShape(VShape(VRect(60, 60, 160, 110), false));
    composer.RenderLayers(composer.GetClientRect());
    for (int y = 57; y <= 63; ++y) QCOMPARE(Pixel(back, 100, y), bg);
    // It is drawn on the window as black and white dots.
    const QImage window = Render(composer, composer.viewport()->rect());
    // Collecting the colours of four neighbouring pixels makes the check independent of where the
    // dot pattern starts.
    QSet<uint32_t> dots;
    for (int x = 100; x < 104; ++x) dots << Rgb(window, x, 60);
    QCOMPARE(dots, (QSet<uint32_t>{0u, 0xFFFFFFu}));
    QCOMPARE(Rgb(window, 100, 62), bg);
  }
};

QObject* NewPaintTest() { return new VPaintTest; }

#include "PaintTest.moc"
