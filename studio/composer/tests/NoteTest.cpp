/*
 * Checks the note renderer by looking at the pixels and sizes it produces. Frame tests give each
 * of the nine pieces its own colour, so a pixel names the piece that painted it. Text tests scan
 * for dark pixels and compare their extent with font measures instead of stored pictures. The
 * renderer is one shared object, so glyphs made in one test are still there in the next.
 */
#include <QImage>
#include <QTest>

#include "FakeComposer.h"
#include "composer/VNoteRenderer.h"
#include "controls/DrawingHelpers.h"

namespace {

// Full green, which no piece contains, so untouched pixels can be told from painted ones.
constexpr uint32_t Marker = 0xFF00FF00;

// Pieces of one flat colour each (index + 1 in the red byte), so that a
// pixel tells which piece made it.
struct VPieces {
  VBitmap bitmaps[9];
  // Red runs from 20 for piece 0 to 180 for piece 8, wide enough steps for PieceAt to divide back.
  VPieces(int w, int h) {
    for (int i = 0; i < 9; ++i) {
      bitmaps[i] = VBitmap(w, h, Rgba8888);
      bitmaps[i].Clear(0xFF000000u | uint32_t(i + 1) * 20);
    }
  }
};

// Reverses the colouring of VPieces: red 20 gives 0, red 180 gives 8, and the marker's full green
// gives -1 for a pixel nobody painted.
int PieceAt(const VDib& dib, int x, int y) {
  const QRgb p = ToQImage(dib).pixel(x, y);
  return qGreen(p) == 0xFF ? -1 : qRed(p) / 20 - 1;
}

// The rows that hold dark text pixels inside the insets: first and last.
std::pair<int, int> InkRows(const VDib& dib) {
  const QImage image = ToQImage(dib);
  int first = -1, last = -1;
  for (int y = VNoteRenderer::Inset; y < image.height() - VNoteRenderer::Inset; ++y)
    for (int x = VNoteRenderer::Inset; x < image.width() - VNoteRenderer::Inset; ++x)
      if (qRed(image.pixel(x, y)) < 0x90) {
        if (first < 0) first = y;
        last = y;
        // One dark pixel is enough to count the row. If there is none at all, both results stay
        // -1.
        break;
      }
  return {first, last};
}

std::pair<int, int> InkColumns(const VDib& dib) {
  const QImage image = ToQImage(dib);
  int first = image.width(), last = -1;
  // Unlike the row scan this cannot stop at the first dark pixel, since the last column may lie
  // further right in any row.
  for (int y = VNoteRenderer::Inset; y < image.height() - VNoteRenderer::Inset; ++y)
    for (int x = VNoteRenderer::Inset; x < image.width() - VNoteRenderer::Inset; ++x)
      if (qRed(image.pixel(x, y)) < 0x90) first = std::min(first, x), last = std::max(last, x);
  return {first, last};
}

}  // namespace

class VNoteTest : public QObject {
  Q_OBJECT

private slots:
  void frameTilesPiecesAndCutsAtTheEdges() {
    VPieces pieces(20, 20);
    VDib dib(100, 90);
    dib.Clear(Marker);
    // The right and bottom edges are exclusive. With 20-pixel pieces the corner columns are 5 to
    // 24 and 75 to 94; the 50 pixels between take two whole tiles and one cut to 10. Hence (94,
    // 84) is still piece 8 and (95, 85) is untouched.
    VNoteRenderer::DrawFrame9(dib, 5, 5, 95, 85, pieces.bitmaps);
    struct {
      int x, y, piece;
    } cases[] = {{5, 5, 0},   {24, 24, 0}, {25, 5, 1},  {74, 5, 1},  {75, 5, 2},  {94, 24, 2}, {5, 25, 3},
                 {50, 50, 4}, {94, 50, 5}, {5, 84, 6},  {50, 84, 7}, {94, 84, 8}, {4, 4, -1},  {95, 85, -1}};
    for (const auto& c : cases) QCOMPARE(PieceAt(dib, c.x, c.y), c.piece);
  }

  void emptyPiecesNeitherLoopNorDrawOutside_data() {
    QTest::addColumn<QList<int>>("empty");
    QTest::addColumn<QRect>("frame");
    QTest::newRow("centre tiles") << QList<int>{1, 4, 7} << QRect(5, 5, 60, 50);
    QTest::newRow("middle row") << QList<int>{3, 4, 5} << QRect(5, 5, 60, 50);
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << QRect(5, 5, 60, 50);
    QTest::newRow("corners") << QList<int>{0, 2, 6, 8} << QRect(5, 5, 60, 50);
    // Smaller than a single corner piece, so even the corners must be cut.
    QTest::newRow("tiny") << QList<int>{} << QRect(5, 5, 3, 2);
    // Covers the whole 80 x 70 picture, so no pixel is left to compare; this row shows that the
    // call copes with edges far outside.
    QTest::newRow("beyond the picture") << QList<int>{4} << QRect(-30, -30, 200, 200);
  }
  void emptyPiecesNeitherLoopNorDrawOutside() {
    QFETCH(QList<int>, empty);
    QFETCH(QRect, frame);
    VPieces pieces(20, 20);
    // A default bitmap has no size. Tiling that advances by the piece's size would then never
    // reach the far edge.
    for (int i : empty) pieces.bitmaps[i] = VBitmap();
    VDib dib(80, 70);
    dib.Clear(Marker);
    // QRect's right and bottom are the last pixels inside, while DrawFrame9 wants the edges after
    // them: a left of 5 and width of 60 gives right() 64, passed as 65.
    VNoteRenderer::DrawFrame9(dib, frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1,
                              pieces.bitmaps);
    const QRect inside = frame & QRect(0, 0, 80, 70);
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 80; ++x)
        if (!inside.contains(x, y)) QCOMPARE(PieceAt(dib, x, y), -1);
  }

  void groupsAndLegendsNeedASize() {
    VNoteRenderer& renderer = VNoteRenderer::Get();
    QVERIFY(!renderer.RenderGroup(0, 40, u"Text", false));
    QVERIFY(!renderer.RenderLegend(40, -1, u"Text", false));
    auto group = renderer.RenderGroup(60, 40, VString(), true);
    QVERIFY(group);
    QCOMPARE(group->GetWidth(), 60);
    QCOMPARE(renderer.GetArrow().GetWidth(), 60);
    QCOMPARE(renderer.GetArrow().GetHeight(), 31);
    for (int i = 0; i < 36; ++i) QCOMPARE(renderer.GetPiece(i).GetWidth(), 20);
  }

  void glyphsAreMadeWhenFirstUsed() {
    VNoteRenderer& renderer = VNoteRenderer::Get();
    // Holds only while no earlier test draws a Q in a group, because the renderer and its fonts
    // outlive each test. The other texts here avoid that letter.
    QVERIFY(!renderer.GetGroupFont().GetGlyph(u'Q'));
    renderer.RenderGroup(100, 60, u"Q", false);
    QVERIFY(renderer.GetGroupFont().GetGlyph(u'Q'));
    QVERIFY(!renderer.GetLegendFont().GetGlyph(u'Q'));
  }

  void lineFeedsAndWrappingSetTheHeight() {
    VNoteRenderer& renderer = VNoteRenderer::Get();
    // Rendered first because glyphs are made on use: this text contains every character measured
    // below.
    renderer.RenderLegend(200, 100, u"abc def\n", false);
    const VFont& font = renderer.GetLegendFont();
    const int pitch = VNoteRenderer::GetLinePitch(font);
    QVERIFY(pitch > 0);
    const int oneLine = renderer.MeasureWrappedText(500, u"abc");
    // The leading separates lines, so a single line is shorter than the pitch; each further line
    // then adds a full pitch.
    QCOMPARE(oneLine, pitch - font.GetIntLeading() - font.GetExtLeading());
    QCOMPARE(renderer.MeasureWrappedText(500, u"abc\ndef"), oneLine + pitch);
    // An empty line adds half a line.
    QCOMPARE(renderer.MeasureWrappedText(500, u"abc\n\ndef"), oneLine + pitch + pitch / 2);
    QCOMPARE(renderer.MeasureWrappedText(500, VString()), 0);
    // A narrow note breaks at the blank; a single long word is not broken.
    QCOMPARE(renderer.MeasureWrappedText(30, u"abc def"), oneLine + pitch);
    // The width of 5 is too small for the word, yet the height stays that of one line.
    QCOMPARE(renderer.MeasureWrappedText(5, u"abcdef"), oneLine);
  }

  void legendTextIsCentredVerticallyUnlessItIsTaller() {
    VNoteRenderer& renderer = VNoteRenderer::Get();
    auto tall = renderer.RenderLegend(200, 200, u"Hello", false);
    QVERIFY(tall);
    const auto [first, last] = InkRows(*tall);
    QVERIFY(first > 0);
    // The middle of the ink should be near row 100 of 200. The tolerance is needed because "Hello"
    // has no descenders, so its ink is not centred within the line's own height.
    QVERIFY2(std::abs((first + last) / 2 - 100) <= 6, qPrintable(QString("%1..%2").arg(first).arg(last)));
    // Left-aligned at the inset.
    QVERIFY(InkColumns(*tall).first <= VNoteRenderer::Inset + 3);

    // Eight lines are too tall for the 60 rows used next, so the text must start at the top inset
    // instead of being centred.
    const VString lines = u"Hello\nHello\nHello\nHello\nHello\nHello\nHello\nHello";
    auto low = renderer.RenderLegend(200, 60, lines, false);
    const auto [top, bottom] = InkRows(*low);
    const VFont& font = renderer.GetLegendFont();
    // The tallest letter of "Hello" is the l.
    const int glyphTop = font.GetAscent() + std::min(font.GetGlyph(u'H')->GetOriginY(), font.GetGlyph(u'l')->GetOriginY());
    // The first row of a glyph may be too faint to count.
    QVERIFY2(top >= VNoteRenderer::Inset + glyphTop && top <= VNoteRenderer::Inset + glyphTop + 1, qPrintable(QString::number(top)));
    QVERIFY(bottom < 60 - VNoteRenderer::Inset);
  }

  void groupLinesAreCentred() {
    VNoteRenderer& renderer = VNoteRenderer::Get();
    auto group = renderer.RenderGroup(200, 80, u"Hi", false);
    const auto [left, right] = InkColumns(*group);
    QVERIFY(left > 10);
    // The tolerance covers the differing side bearings of the two letters.
    QVERIFY2(std::abs((left + right) / 2 - 100) <= 3, qPrintable(QString("%1..%2").arg(left).arg(right)));
  }
};

QObject* NewNoteTest() { return new VNoteTest; }

#include "NoteTest.moc"
