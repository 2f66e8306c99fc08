/*
 * Checks a bar chart that asks its subclass for data through virtual hooks and paints it into a
 * picture. XChart answers the hooks from a map, so a test sets up bars by index before it creates
 * the chart. The tests read single pixels of RenderPicture, compare bar rectangles with hit tests
 * and tips, and drive the slide that follows Advance. The pixel positions hold for 96 dpi, which
 * init sets before each test.
 */
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <map>
#include <vector>

#include "GuiTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VBarChart.h"

namespace {

// Answers the hooks from a table of bars (index 0 newest).
struct XChart : VBarChart {
  int GetMaxValue() const override { return max; }
  // A missing index answers false, which means that there is no bar at that place. The caller's
  // array must have room for the whole stored vector; the tests store two values for two series.
  bool GetBarValues(int index, int* values) const override {
    auto found = bars.find(index);
    if (found == bars.end()) return false;
    for (size_t i = 0; i < found->second.size(); ++i) values[i] = found->second[i];
    return true;
  }
  int GetLimitValue() const override { return limit; }
  QString GetTooltipText(int index) const override { return QString("bar %1").arg(index); }
  int max = 100;
  int limit = 0;
  std::map<int, std::vector<int>> bars;
};

const VColorRef Colors[] = {MakeColorRef(255, 0, 0), MakeColorRef(0, 0, 255)};

// Delivers a tooltip request directly and returns whether the chart accepted it. sendEvent returns
// after the handler has run, so the answer is ready at once.
bool SendTip(VBarChart& chart, QPoint at) {
  QHelpEvent tip(QEvent::ToolTip, at, chart.mapToGlobal(at));
  QApplication::sendEvent(&chart, &tip);
  return tip.isAccepted();
}

class BarChartTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() {
    VDpi::ClearOverride();
    // The tooltip is shared by the whole application, so a tip left open could show up in the next
    // test.
    QToolTip::hideText();
  }

  void TheBaseHooksPaintAnEmptyWindow() {
    QWidget parent;
    VBarChart chart;
    QVERIFY(chart.Create(QRect(0, 0, 300, 50), &parent, 7, 32, 2, Colors, 5));
    QCOMPARE(chart.GetRow().bars, 30);
    QCOMPARE(chart.GetRow().pitch, 10);
    QCOMPARE(chart.cursor().shape(), Qt::PointingHandCursor);
    const QImage picture = chart.RenderPicture();
    const QColor window = ToQColor(GetSysColor(&chart, ColorWindow));
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) QCOMPARE(picture.pixelColor(x, y), window);
  }

  void NothingBreaksBeforeTheFirstResize() {
    XChart chart;
    chart.max = 0;
    chart.bars[0] = {5, 5};
    // The null rectangle gives a pitch of 0, and the maximum is 0 as well. Hit testing, tips and
    // painting must all cope with that before a real size arrives.
    chart.Create(QRect(), nullptr, 1, 32, 2, Colors, 5);
    QCOMPARE(chart.GetRow().pitch, 0);
    QCOMPARE(chart.HitTest(QPoint(0, 0)), -1);
    QVERIFY(!SendTip(chart, QPoint(0, 0)));
    chart.resize(0, 0);
    chart.RenderPicture();
    chart.repaint();
    chart.resize(300, 40);
    chart.grab();
  }

  void StacksFadeAndTheLimitLine() {
    QWidget parent;
    XChart chart;
    chart.limit = 50;
    // With a maximum of 100 and a height of 100, one unit of value is one pixel.
    chart.bars[0] = {0, 50};
    chart.bars[10] = {20, 30};
    chart.Create(QRect(0, 0, 300, 100), &parent, 1, 32, 2, Colors, 5);
    const QImage picture = chart.RenderPicture();
    const VColorRef window = GetSysColor(&chart, ColorWindow);
    // Bar 0 spans x 292..298: its first series (0) is one pixel at y 98, the
    // second reaches up to the exact sum, 50.
    QCOMPARE(picture.pixelColor(292, 98), ToQColor(Colors[0]));
    QCOMPARE(picture.pixelColor(292, 97), ToQColor(Colors[1]));
    QCOMPARE(picture.pixelColor(292, 51), ToQColor(Colors[1]));
    QCOMPARE(picture.pixelColor(292, 40), ToQColor(window));
    // Bar 10, ten places back: 50/256 towards the window.
    const QRect bar10 = chart.GetBarRect(10);
    QCOMPARE(bar10.width(), 7);
    QCOMPARE(picture.pixelColor(bar10.left(), 90), ToQColor(BarChartGeometry::FadeColor(Colors[0], window, 5, 10)));
    // The dotted limit line at 100 - 50: dots and gaps.
    int dots = 0;
    // No bar reaches these 40 columns, so a pixel that differs from the window belongs to the
    // line. The bounds rule out both a missing line and a solid one.
    for (int x = 0; x < 40; ++x) dots += picture.pixelColor(x, 50) != ToQColor(window);
    QVERIFY(dots > 5 && dots < 35);
  }

  void TipsOnlyOverABar() {
    QWidget parent;
    XChart chart;
    chart.bars[0] = {2, 2};
    chart.Create(QRect(0, 0, 300, 100), &parent, 1, 32, 2, Colors, 5);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // A short bar: 4 pixels of data, but its tip area is 16 high.
    QCOMPARE(chart.GetBarRect(0), QRect(292, 84, 7, 16));
    QCOMPARE(chart.HitTest(QPoint(295, 90)), 0);
    QVERIFY(SendTip(chart, QPoint(295, 90)));
    QCOMPARE(QToolTip::text(), QString("bar 0"));
    // y = 80 lies above the tip area, which covers y 84 to 99.
    QCOMPARE(chart.HitTest(QPoint(295, 80)), -1);
    // The gap between bars 0 and 1.
    QCOMPARE(chart.HitTest(QPoint(290, 95)), -1);
    QVERIFY(!SendTip(chart, QPoint(290, 95)));
    QCOMPARE(chart.GetBarRect(-1), QRect());
    QCOMPARE(chart.GetBarRect(33), QRect());
  }

  void AdvanceSlidesAndRestarts() {
    QWidget parent;
    XChart chart;
    chart.Create(QRect(0, 0, 300, 100), &parent, 1, 32, 2, Colors, 5);
    chart.Advance(0);
    QVERIFY(!chart.IsSliding());
    QCOMPARE(chart.GetSourceX(), 0);

    chart.Advance(1);
    QVERIFY(chart.IsSliding());
    QCOMPARE(chart.GetSlideSteps(), 16);
    QCOMPARE(chart.GetSourceX(), 0);
    // No event loop runs between these calls, so the timer adds no steps and the counts are exact.
    for (int i = 0; i < 5; ++i) chart.SlideStep();
    // Advancing during a slide adds to the offset, 1 + 1 = 2, and starts the 16 steps again.
    chart.Advance(1);
    QCOMPARE(chart.GetScrollOffset(), 2);
    QCOMPARE(chart.GetSlideSteps(), 16);
    QCOMPARE(chart.RenderPicture().width(), 300 + 2 * 7);
    for (int i = 0; i < 8; ++i) chart.SlideStep();
    // Half of the steps cover 7/8 of the 14 pixels, 98 / 8 = 12 in whole pixels, so the slide
    // slows down towards its end.
    QCOMPARE(chart.GetSourceX(), 14 * 7 / 8);
    // Waiting runs the event loop, and the chart's own timer finishes the slide.
    QTRY_VERIFY_WITH_TIMEOUT(!chart.IsSliding(), 30000);
    QCOMPARE(chart.GetScrollOffset(), 0);
    QCOMPARE(chart.GetSourceX(), 0);
  }

  void WiderBarsAtHigherResolution() {
    VDpi::SetOverride(144, 144);
    QWidget parent;
    VBarChart chart;
    chart.Create(QRect(0, 0, 300, 50), &parent, 1, 32, 1, Colors, 0);
    // The scale is 144 / 96 = 1.5, which takes the pitch of 10 to at least 15.
    QVERIFY(chart.GetRow().pitch >= 15);
  }
};

}  // namespace

// The class is in an unnamed namespace, so the test runner gets its object through this function.
QObject* NewBarChartTest() { return new BarChartTest; }

#include "BarChartTest.moc"
