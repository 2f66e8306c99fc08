#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "controls/core/BarChartGeometry.h"

// A history of stacked bars, newest at the right, older ones fading towards
// the window colour, with an optional dotted limit line, a tip per bar and a
// short eased slide when new bars arrive. A subclass answers the hooks.
class VBarChart : public QWidget {
public:
  static constexpr int SlideTimerId = 23;
  static constexpr int SlidePeriod = 10;

  VBarChart() = default;
  ~VBarChart() override;

  bool Create(const QRect& rect, QWidget* parent, int id, int barsKept, int seriesCount, const VColorRef* colors,
              int fadeStep);

  // n new bars: slide them in over 16 steps; 0 only repaints.
  void Advance(int n);
  QRect GetBarRect(int index) const;
  // The bar under the point, or -1 (also over a gap and before any resize).
  int HitTest(const QPoint& point) const;
  // One tick of the slide.
  void SlideStep();

  const BarChartGeometry::Row& GetRow() const { return row_; }
  int GetScrollOffset() const { return scrollOffset_; }
  int GetSlideSteps() const { return slideSteps_; }
  bool IsSliding() const { return slide_.isActive(); }
  int GetControlId() const { return id_; }
  // Where the copy of the picture starts.
  int GetSourceX() const;
  // The whole off-screen picture, the bars hidden to the right included.
  QImage RenderPicture() const;

  virtual int GetMaxValue() const { return 1; }
  virtual bool GetBarValues(int /*index*/, int* /*values*/) const { return false; }
  virtual int GetLimitValue() const { return 0; }
  virtual QString GetTooltipText(int /*index*/) const { return {}; }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  // The row of bars for the current width.
  void FitRow();
  // The bar's values; false when it has no data.
  bool Values(int index, std::vector<int>& values) const;

  int id_ = 0;
  int barsKept_ = 0;
  int seriesCount_ = 0;
  std::vector<VColorRef> colors_;
  int fadeStep_ = 0;
  BarChartGeometry::Row row_;
  int scrollOffset_ = 0;
  int slideSteps_ = 0;
  QTimer slide_;
};
