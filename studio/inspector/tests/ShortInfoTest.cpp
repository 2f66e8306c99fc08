/*
 * Checks VShortInfo in three ways: its text preparation as a plain function, its painted result,
 * and its scrolling and focus. The painting tests show the pane, wait until it is exposed, grab
 * its viewport and let InkBands turn the picture into rows that differ from the background. The
 * scrolling tests compare the scroll bar with the content height and drive the pane with simulated
 * keys, a click and a wheel event, while NoticeCatcher stands in for the parent that hears about
 * the focus.
 */
#include <QScrollBar>
#include <QTest>

#include "InspectorTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSplitter.h"
#include "frame/VQtText.h"
#include "inspector/VShortInfo.h"

namespace {
// The first and last rows of each band of rows that hold ink.
QList<QPair<int, int>> InkBands(const QImage& image, QRgb background) {
  QList<QPair<int, int>> bands;
  int start = -1;
  // Runs one row past the image, where ink stays false, so that a band touching the bottom edge is
  // closed too: ink in rows 8 and 9 of a 10 row image is added as (8, 9) when y is 10.
  for (int y = 0; y <= image.height(); ++y) {
    bool ink = false;
    for (int x = 0; y < image.height() && x < image.width() && !ink; ++x) ink = image.pixel(x, y) != background;
    if (ink && start < 0) start = y;
    if (!ink && start >= 0) {
      bands << qMakePair(start, y - 1);
      start = -1;
    }
  }
  return bands;
}

// Keeps the focus notices its children send.
class NoticeCatcher : public QWidget {
public:
  QList<QWidget*> notices;

protected:
  bool event(QEvent* event) override {
    // Only records the notice; handling then goes on as in a plain widget.
    if (event->type() == VPaneFocusedEvent::Type) notices << static_cast<VPaneFocusedEvent*>(event)->GetWindow();
    return QWidget::event(event);
  }
};
}  // namespace

class ShortInfoTest : public QObject {
  Q_OBJECT

private slots:
  void preparingRemovesAtsAndDoublesSingleLineFeeds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prepared");
    QTest::newRow("at joins") << "Fo@o @bar" << "Foo bar";
    QTest::newRow("single doubled") << "a\nb" << "a\n\nb";
    QTest::newRow("runs stay") << "a\n\n\nb\n\nc" << "a\n\n\nb\n\nc";
    // Feeds at the ends go entirely, and only the one between a and b is doubled.
    QTest::newRow("ends trimmed") << "\n\na\nb\n" << "a\n\nb";
    QTest::newRow("only feeds") << "\n\n" << "";
    // The carriage return does not count as a feed, so the feed after it is still a single one.
    QTest::newRow("carriage return kept") << "a\r\nb" << "a\r\n\nb";
  }
  void preparingRemovesAtsAndDoublesSingleLineFeeds() {
    QFETCH(QString, text);
    QFETCH(QString, prepared);
    QCOMPARE(ToQString(VShortInfo::PrepareText(ToVString(text))), prepared);
  }

  void threeParagraphsAreEvenlySpaced() {
    VShortInfo info;
    info.resize(400, 300);
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    // One single feed, one double and one trailing: after preparation both gaps must look alike.
    // Each line starts with the same capital, so the tops of the bands can be compared.
    info.SetText(VString(), u"Hxb\nHxd\n\nHxf\n");
    // Must equal the pane's own fill; with another colour every row would count as ink and merge
    // into one band.
    const QRgb back = ToQColor(ShadeColor(GetSysColor(&info, ColorButtonFace), 4)).rgb();
    const QList<QPair<int, int>> bands = InkBands(info.viewport()->grab().toImage(), back);
    QCOMPARE(bands.size(), 3);
    QCOMPARE(bands[1].first - bands[0].first, bands[2].first - bands[1].first);
    // More than one text height from top to top means that the paragraphs are set apart, not just
    // wrapped.
    QVERIFY(bands[1].first - bands[0].first > QFontMetrics(CreateControlFont(FaceText)).height());
  }

  void emptyPaneShowsOnlyTheBackgroundAndHasNoRange() {
    VShortInfo info;
    // So low that any height left over without text would show up as a scroll range.
    info.resize(200, 10);
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    info.SetText(VString(), VString());
    QCOMPARE(info.verticalScrollBar()->maximum(), 0);
    const QRgb back = ToQColor(ShadeColor(GetSysColor(&info, ColorButtonFace), 4)).rgb();
    QVERIFY(InkBands(info.viewport()->grab().toImage(), back).isEmpty());
  }

  void narrowingWrapsAndTheRangeFollows() {
    VShortInfo info;
    info.resize(400, 60);
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    info.SetText(u"Title", u"many words that will wrap onto more lines once the pane is narrow enough to need it");
    const int wide = info.GetContentHeight();
    const int wideRange = info.verticalScrollBar()->maximum();
    info.resize(120, 60);
    QVERIFY(info.GetContentHeight() > wide);
    // The range is the part of the content that does not fit, recomputed by the resize alone
    // without a new SetText.
    QCOMPARE(info.verticalScrollBar()->maximum(), info.GetContentHeight() - info.viewport()->height());
    QVERIFY(info.verticalScrollBar()->maximum() > wideRange);
  }

  void keysAndWheelScrollAndAClickTakesTheFocus() {
    NoticeCatcher parent;
    parent.resize(150, 60);
    VShortInfo* info = new VShortInfo(&parent);
    info->setGeometry(0, 0, 150, 60);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    info->SetText(u"Title", u"a long description\nwith several paragraphs\nthat need\nscrolling in a small pane");
    QTest::mouseClick(info->viewport(), Qt::LeftButton);
    QVERIFY(info->hasFocus());
    QVERIFY(parent.notices.contains(info));
    const int line = info->verticalScrollBar()->singleStep();
    QVERIFY(line > 0);
    QTest::keyClick(info, Qt::Key_Down);
    QCOMPARE(info->GetScrollPos(), line);
    QTest::keyClick(info, Qt::Key_End);
    QCOMPARE(info->GetScrollPos(), info->verticalScrollBar()->maximum());
    QTest::keyClick(info, Qt::Key_Home);
    QCOMPARE(info->GetScrollPos(), 0);
    QTest::keyClick(info, Qt::Key_PageDown);
    // A page is one viewport height, cut at the end of the range when less than that is left.
    QCOMPARE(info->GetScrollPos(), std::min(info->viewport()->height(), info->verticalScrollBar()->maximum()));
    QTest::keyClick(info, Qt::Key_Home);
    // An angle of 120 is one notch of a common wheel, and the negative sign turns it towards the
    // user; one notch is expected to move one line.
    QWheelEvent wheel(QPointF(5, 5), info->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(info->viewport(), &wheel);
    QCOMPARE(info->GetScrollPos(), line);
  }
};

QObject* NewShortInfoTest() { return new ShortInfoTest; }

#include "ShortInfoTest.moc"
