#pragma once

#include <QFont>
#include <QWidget>

#include "controls/VBarChart.h"
#include "foundation/VHandler.h"

class VProfilerIfc;
class VProfilerSummary;
class VShell;

// The history of the last 32 collections as stacked bars: Tulan objects,
// signals and observers, strings, graphical objects.
class VProfilerChart : public VBarChart, public VHandler {
public:
  static constexpr int Bars = 32, Series = 4, FadeStep = 5;
  static const VColorRef Colors[Series];

  VProfilerChart() = default;
  ~VProfilerChart() override;

  VProfilerIfc* GetProfiler() const { return ifc_; }
  // The four stacked values of one collection.
  static void SeriesValues(const VProfilerSummary& summary, int* values);
  static QString TooltipText(const VProfilerSummary& summary);

  int GetMaxValue() const override;
  bool GetBarValues(int index, int* values) const override;
  int GetLimitValue() const override;
  QString GetTooltipText(int index) const override;

  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  int OnEvent(VEvent* event) override;

private:
  VProfilerIfc* ifc_ = nullptr;
};

// Where the summary puts its parts for a size; a part that does not fit is
// left out: the legend first, then the subtitle, then the headline.
struct VSummaryLayout {
  QRect chart;
  int panelLeft = 0;
  QRect headline;
  bool headlineShown = false;
  QRect subtitle;
  bool subtitleShown = false;
  QRect legend;
  bool legendShown = false;
  int rowsTop = 0;
  int valuesLeft = 0;
  QRect counter;
  bool counterShown = false;
};

// The memory monitor's summary: the chart, the peak usage, the legend, the
// figures of the target's glyph cache and issue buffer and the GC counter.
class VProfilerSummaryCtrl : public QWidget, public VHandler {
  Q_OBJECT

public:
  static constexpr const char* HeadlineFormat = "%1 KB RAM usage";
  static constexpr const char* Subtitle = "roughly estimated value\nwithout any framebuffers";
  static const char* const LegendLabels[4];
  static const char* const RowLabels[3];

  explicit VProfilerSummaryCtrl(QWidget* parent = nullptr);
  ~VProfilerSummaryCtrl() override;

  VProfilerChart* GetChart() const { return chart_; }
  VProfilerIfc* GetProfiler() const { return ifc_; }
  // The peak in KB, rounded up.
  static int PeakKilobytes(int peakBytes) { return (peakBytes + 1023) / 1024; }
  QString GetHeadline() const;
  QString GetCounterText() const;
  VSummaryLayout Layout(const QSize& client) const;

  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  int OnEvent(VEvent* event) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QStringList Values() const;

  VShell* shell_ = nullptr;
  VProfilerIfc* ifc_ = nullptr;
  QFont smallFont_;
  QFont bigFont_;
  VProfilerChart* chart_;
};
