/*
 * Draws a row of stacked bars with bar 0 at the right edge and slides the row when new bars
 * arrive. Advance widens the picture and starts the timer; SlideStep counts down and repaints;
 * painting renders the widened picture and copies the part that begins at GetSourceX. The row's
 * measures in row_ come from FitRow and are shared by painting, hit testing and tooltips, so a
 * change of width has to pass through it.
 */
#include "controls/VBarChart.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "controls/DrawingHelpers.h"

VBarChart::~VBarChart() { slide_.stop(); }

bool VBarChart::Create(const QRect& rect, QWidget* parent, int id, int barsKept, int seriesCount,
                       const VColorRef* colors, int fadeStep) {
  id_ = id;
  barsKept_ = std::max(0, barsKept);
  seriesCount_ = std::max(0, seriesCount);
  // Colours are copied, so the array may go away afterwards; it must hold seriesCount entries. A
  // null array gives each series colour 0, which is black.
  colors_.assign(colors, colors + (colors ? seriesCount_ : 0));
  colors_.resize(seriesCount_, 0);
  fadeStep_ = fadeStep;
  // Qt then does not clear the background, so painting has to cover the widget itself;
  // RenderPicture fills its image with the window colour first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
  slide_.setInterval(SlidePeriod);
  // A second Create must not connect again, or each tick would count two steps.
  connect(&slide_, &QTimer::timeout, this, &VBarChart::SlideStep, Qt::UniqueConnection);
  setParent(parent);
  setGeometry(rect);
  // A hidden window gets no resize event until it shows.
  FitRow();
  show();
  return true;
}

void VBarChart::Advance(int n) {
  if (n != 0) {
    // Bars that arrive during a slide add to the offset while the steps start over: two calls of
    // Advance(1) in quick succession leave an offset of 2. Zero only repaints, for changed values.
    scrollOffset_ += n;
    slideSteps_ = BarChartGeometry::SlideSteps;
    slide_.start(SlidePeriod);
  }
  update();
}

void VBarChart::SlideStep() {
  // The last step clears the offset too, so the picture shrinks back to the widget's width.
  if (--slideSteps_ <= 0) {
    slideSteps_ = 0;
    scrollOffset_ = 0;
    slide_.stop();
  }
  update();
}

// The values are zeroed before the call, so a series that is not filled in counts as 0. Without
// series nothing is asked and the result is false.
bool VBarChart::Values(int index, std::vector<int>& values) const {
  values.assign(seriesCount_, 0);
  return seriesCount_ > 0 && GetBarValues(index, values.data());
}

// Gives the bar's place at rest; the offset of a running slide is not included. The sum is 64 bits
// wide, so adding large int values does not overflow.
QRect VBarChart::GetBarRect(int index) const {
  if (index < 0 || index > barsKept_) return {};
  std::vector<int> values;
  long long sum = 0;
  if (Values(index, values))
    for (int v : values) sum += v;
  const int right = width() - index * row_.pitch - row_.margin;
  const int h = BarChartGeometry::BarHeight(height(), sum, GetMaxValue());
  return QRect(right - row_.barWidth, height() - h, row_.barWidth, h);
}

int VBarChart::HitTest(const QPoint& point) const {
  // No bars before the first resize.
  if (row_.pitch <= 0) return -1;
  // With width 100, margin 4, pitch 10 and bars of 8, x = 75 gives (96 - 75) / 10 = 2, and bar 2
  // covers 68 to 75. At x = 76 the index is also 2 but the point lies in the gap, which the
  // rectangle test below turns into -1.
  const int index = (width() - row_.margin - point.x()) / row_.pitch;
  if (index < 0 || !GetBarRect(index).contains(point)) return -1;
  return index;
}

int VBarChart::GetSourceX() const {
  return BarChartGeometry::SlideSourceX(scrollOffset_ * row_.barWidth, slideSteps_);
}

QImage VBarChart::RenderPicture() const {
  // The extra width at the right holds the new bars that have still to slide in.
  const int W = width() + scrollOffset_ * row_.barWidth, H = height();
  if (W <= 0 || H <= 0) return {};
  const VColorRef bg = GetSysColor(this, ColorWindow);
  QImage picture(W, H, QImage::Format_RGB32);
  picture.fill(ToQColor(bg));
  QPainter painter(&picture);
  const int max = BarChartGeometry::SafeMax(GetMaxValue());
  if (row_.pitch > 0) {
    const int count = std::min(W / row_.pitch, barsKept_);
    int x = W - row_.margin;
    std::vector<int> values;
    for (int t = 0; t < count; ++t) {
      x -= row_.barWidth;
      if (Values(t, values)) {
        const std::vector<BarChartGeometry::Span> spans = BarChartGeometry::StackSeries(values, H, max);
        for (size_t i = 0; i < spans.size(); ++i) {
          const QColor colour = ToQColor(BarChartGeometry::FadeColor(colors_[i], bg, fadeStep_, t));
          if (spans[i].bottom > spans[i].top)
            painter.fillRect(QRect(x, spans[i].top, row_.barWidth, spans[i].bottom - spans[i].top), colour);
        }
      }
      x -= row_.gap;
    }
  }
  const int y = BarChartGeometry::LimitY(GetLimitValue(), H, max);
  // A negative y means that there is no limit line to draw.
  if (y >= 0) {
    QPen pen(ToQColor(ShadeColor(GetSysColor(this, ColorWindowText), 160)), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBackgroundMode(Qt::TransparentMode);
    // Starts at the visible left edge, not at 0, so the dots stand still while the bars slide.
    painter.drawLine(GetSourceX(), y, W, y);
  }
  return picture;
}

void VBarChart::paintEvent(QPaintEvent*) {
  const QImage picture = RenderPicture();
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), picture, QRect(GetSourceX(), 0, width(), height()));
}

void VBarChart::FitRow() {
  // Without a width the previous measures stay. Until the first fit the pitch is 0, which drawing
  // and hit testing check before dividing by it.
  if (width() > 0) row_ = BarChartGeometry::FitRow(width(), VDpi::X(this), barsKept_);
}

void VBarChart::resizeEvent(QResizeEvent* event) {
  FitRow();
  QWidget::resizeEvent(event);
}

// Accepted so that the press does not travel on to the parent.
void VBarChart::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool VBarChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = HitTest(help->pos());
    const QString text = index >= 0 ? GetTooltipText(index) : QString();
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // The bar's rectangle makes Qt hide the tip once the mouse leaves that bar.
      QToolTip::showText(help->globalPos(), text, this, GetBarRect(index));
    }
    return true;
  }
  return QWidget::event(event);
}
