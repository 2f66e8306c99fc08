/*
 * Draws the memory summary beside and below a bar chart of recent figures. Both the chart and the
 * summary find the profiler from the shell they are attached to, and the summary hooks and unhooks
 * the chart along with itself. A refresh event advances the chart and schedules a repaint of the
 * summary. Layout() computes all positions from the client size, the fonts and the current texts,
 * and serves both resizing and painting, so the chart widget and the frame drawn around it agree.
 */
#include "monitors/VProfilerSummaryCtrl.h"

#include <algorithm>

#include <QPainter>
#include <QPixmap>

#include "controls/DrawingHelpers.h"
#include "monitors/VDebugMonitor.h"
#include "monitors/VProfilerCtrl.h"
#include "monitors/EngineProfiler.h"
#include "shells/VShell.h"

namespace {

// Figures after the collection (see VProfilerSummary).
enum Figure {
  // Indices into VProfilerSummary::figures, which must therefore hold at least 25 entries. The
  // numbers are positions in that array and must follow its layout, gaps included.
  StringBytes = 1, Objects = 3, ObjectBytes = 5, Signals = 7, Observers = 9, SignalBytes = 11, ObserverBytes = 13,
  BitmapBytes = 15, GlyphBytes = 17, OtherBytes = 19, DecompressStrings = 20, DecompressOther = 21,
  GlyphWidth = 22, GlyphHeight = 23, IssueTasks = 24
};

}  // namespace

// --- Chart --------------------------------------------------------------------------

const VColorRef VProfilerChart::Colors[Series] = {MakeColorRef(255, 184, 59), MakeColorRef(248, 138, 47),
                                                  MakeColorRef(216, 207, 171), MakeColorRef(41, 171, 226)};

VProfilerChart::~VProfilerChart() {
  Unhook(this);
}

// Folds seven byte figures into the four bar parts; values needs room for four. The order is that
// of Colors, and the legend lists it in reverse. With 500 bytes for signals and 300 for observers,
// values[1] becomes 800.
void VProfilerChart::SeriesValues(const VProfilerSummary& summary, int* values) {
  const int32_t* f = summary.figures;
  values[0] = f[ObjectBytes];
  values[1] = f[SignalBytes] + f[ObserverBytes];
  values[2] = f[StringBytes];
  values[3] = f[BitmapBytes] + f[GlyphBytes] + f[OtherBytes];
}

QString VProfilerChart::TooltipText(const VProfilerSummary& summary) {
  const int32_t* f = summary.figures;
  // The decompression buffers are mentioned when they are not zero. They appear as remarks within
  // the string and other lines and are not added to the total.
  const QString strings =
      f[DecompressStrings] ? QStringLiteral(" (incl. %1 bytes for the decompress. buffer)").arg(f[DecompressStrings])
                           : QString();
  const QString other =
      f[DecompressOther] ? QStringLiteral(" and %1 bytes for the decompress. buffer").arg(f[DecompressOther]) : QString();
  // Widening the first operand makes the whole sum run in 64 bits, so seven large 32-bit figures
  // cannot overflow it.
  const long long total = static_cast<long long>(f[ObjectBytes]) + f[SignalBytes] + f[ObserverBytes] +
                          f[StringBytes] + f[BitmapBytes] + f[GlyphBytes] + f[OtherBytes];
  QString text;
  text += QStringLiteral("Roughly estimated memory (RAM) usage (without any framebuffers):\n\n");
  text += QStringLiteral("%1 bytes for %2 tulan objects\n").arg(f[ObjectBytes]).arg(f[Objects]);
  text += QStringLiteral("%1 bytes for %2 pending signals\n").arg(f[SignalBytes]).arg(f[Signals]);
  text += QStringLiteral("%1 bytes for %2 attached observers\n").arg(f[ObserverBytes]).arg(f[Observers]);
  text += QStringLiteral("%1 bytes for strings%2\n").arg(f[StringBytes]).arg(strings);
  text += QStringLiteral("%1 bytes for bitmaps (surfaces)\n").arg(f[BitmapBytes]);
  text += QStringLiteral("%1 bytes for fonts and glyph cache (glyph surface)\n").arg(f[GlyphBytes]);
  // Each arg call fills the lowest numbered marker left, so the byte count must come first and the
  // optional remark second.
  text += QStringLiteral("%1 bytes for other graphical objects (paths, attributed text, BIDI data, issue buffers%2)\n\n")
              .arg(f[OtherBytes])
              .arg(other);
  text += QStringLiteral("Total %1 bytes\n\n").arg(total);
  text += QStringLiteral(
      "Please note: the values were estimated assuming that Graphics Engine and Runtime Environment\n"
      "are compiled with following configuration macros:\n\n");
  text += QStringLiteral("KV_MAX_GLYPH_SURFACE_WIDTH=%1\nKV_MAX_GLYPH_SURFACE_HEIGHT=%2\nKV_MAX_ISSUE_TASKS=%3\n")
              .arg(f[GlyphWidth])
              .arg(f[GlyphHeight])
              .arg(f[IssueTasks]);
  text += QStringLiteral(
      "KV_MAX_SURFACE_CACHE_SIZE=0\nKV_MAX_STRING_CACHE_SIZE=0\n\n"
      "The estimated values are not applicable to the WebGL Platform Package.");
  return text;
}

int VProfilerChart::GetMaxValue() const {
  // Leaves a tenth of headroom above the peak: a peak of 1000 gives a scale up to 1100. The
  // product is formed in 64 bits because a peak above about 195 million times 11 would overflow an
  // int. Without a profiler the result is 1 and not 0.
  return ifc_ ? static_cast<int>(static_cast<long long>(ifc_->GetMemoryUsagePeak()) * 11 / 10) : 1;
}

bool VProfilerChart::GetBarValues(int index, int* values) const {
  // A missing profiler and an index without a summary are treated alike: the result is false and
  // values stays untouched.
  const VProfilerSummary* summary = ifc_ ? ifc_->GetProfilerSummary(index) : nullptr;
  if (!summary) return false;
  SeriesValues(*summary, values);
  return true;
}

// The peak itself, which lies at 10/11 of the scale that GetMaxValue gives.
int VProfilerChart::GetLimitValue() const { return ifc_ ? ifc_->GetMemoryUsagePeak() : 0; }

QString VProfilerChart::GetTooltipText(int index) const {
  const VProfilerSummary* summary = ifc_ ? ifc_->GetProfilerSummary(index) : nullptr;
  return summary ? TooltipText(*summary) : QString();
}

void VProfilerChart::OnAttach(VHandler* owner) {
  // An owner that is not a shell casts to null, for which FindProfiler returns null, and the chart
  // then has no bars. The pointer is set before Advance so that bars read from here on come from
  // the new profiler.
  ifc_ = FindProfiler(dynamic_cast<VShell*>(owner));
  Advance(0);
}

void VProfilerChart::OnDetach(VHandler*) {
  ifc_ = nullptr;
  Advance(0);
}

int VProfilerChart::OnEvent(VEvent* event) {
  // A refresh moves the chart on by one, whereas attaching and detaching pass 0.
  if (dynamic_cast<VProfilerIfc::VOnRefresh*>(event)) Advance(1);
  return VHandler::OnEvent(event);
}

// --- Summary ------------------------------------------------------------------------

const char* const VProfilerSummaryCtrl::LegendLabels[4] = {"Graphical objects", "Strings", "Signals & observers",
                                                           "Tulan objects"};
// Must stay in the order of Values(), since paintEvent pairs the two by index.
const char* const VProfilerSummaryCtrl::RowLabels[3] = {"Minimum glyph cache surface width:",
                                                        "Minimum glyph cache surface height:",
                                                        "Minimum size of issue buffer:"};

VProfilerSummaryCtrl::VProfilerSummaryCtrl(QWidget* parent)
    : QWidget(parent), smallFont_(MonitorFont(FaceText)), bigFont_(MonitorFont(FaceText, 11.7)), chart_(new VProfilerChart()) {
  setObjectName(QStringLiteral("VProfilerSummaryCtrl"));
  // Qt need not clear the background, because paintEvent covers the whole widget with its pixmap.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  // The size of one pixel is a placeholder; resizeEvent sets the real geometry. The series count
  // and Colors must match what SeriesValues fills in.
  chart_->Create(QRect(0, 1, 1, 1), this, 0, VProfilerChart::Bars, VProfilerChart::Series, VProfilerChart::Colors,
                 VProfilerChart::FadeStep);
  chart_->setObjectName(QStringLiteral("VProfilerChart"));
}

VProfilerSummaryCtrl::~VProfilerSummaryCtrl() {
  Unhook(this);
  Unhook(chart_);
}

QString VProfilerSummaryCtrl::GetHeadline() const {
  // Without a profiler the headline is built from a peak of 0, so the panel keeps its form between
  // prototypes.
  return QString::fromLatin1(HeadlineFormat).arg(PeakKilobytes(ifc_ ? ifc_->GetMemoryUsagePeak() : 0));
}

QString VProfilerSummaryCtrl::GetCounterText() const {
  return QStringLiteral("Garbage Collector (GC) counter:  %1").arg(ifc_ ? ifc_->GetGCCounter() : 0);
}

// One text for each row label, with 0 standing in while no profiler is attached.
QStringList VProfilerSummaryCtrl::Values() const {
  return {QStringLiteral("%1 pixel").arg(ifc_ ? ifc_->GetGlyphSurfaceWidth() : 0),
          QStringLiteral("%1 pixel").arg(ifc_ ? ifc_->GetGlyphSurfaceHeight() : 0),
          QStringLiteral("%1 tasks").arg(ifc_ ? ifc_->GetMaxIssueTasks() : 0)};
}

VSummaryLayout VProfilerSummaryCtrl::Layout(const QSize& client) const {
  const int px = VDpi::ScaleX(this, 4), py = VDpi::ScaleY(this, 4);
  const QFontMetrics small(smallFont_), big(bigFont_);
  const int line = small.height();
  // The panel is as wide as the widest text it may show plus padding. The samples are fixed texts,
  // so the chart beside it does not change width as the figures change.
  const int panel = std::max({big.horizontalAdvance(QStringLiteral("XXXX KB RAM usage")) + 4 * px,
                              small.horizontalAdvance(QStringLiteral("roughly estimated value")) + 4 * px,
                              small.horizontalAdvance(QStringLiteral("without any framebuffers")) + 4 * px,
                              small.horizontalAdvance(QStringLiteral("Signals & observers")) + line + 6 * px});
  VSummaryLayout layout;
  // The chart gets what the panel and three text rows leave, never less than zero. With a client
  // height of 200, a line of 15 and py of 4, its height is 200 - 57 - 2 = 141. The pixels taken
  // off besides make room for the frame lines.
  layout.chart = QRect(0, 1, std::max(0, client.width() - panel - 1),
                       std::max(0, client.height() - 3 * (line + py) - 2));
  // Computed by hand because QRect::bottom() gives the last row inside, one less than this edge.
  const int chartBottom = layout.chart.top() + layout.chart.height();
  layout.panelLeft = layout.chart.left() + layout.chart.width() + 2 * px;
  const int panelWidth = std::max(0, client.width() - layout.panelLeft);

  const int headlineHeight = big.height();
  // The headline is centred a tenth of the way down the chart, but not above the top of the
  // window.
  const int centre = layout.chart.top() + layout.chart.height() / 10;
  layout.headline = QRect(layout.panelLeft, std::max(0, centre - headlineHeight / 2), panelWidth, headlineHeight);
  layout.headlineShown = layout.headline.top() + headlineHeight < chartBottom;

  // Moved up by a sixth of the headline's height, so the subtitle sits closer to the headline than
  // its box would allow.
  const int subtitleTop = layout.headline.top() + headlineHeight - headlineHeight / 6;
  layout.subtitle = QRect(layout.panelLeft, subtitleTop, panelWidth, 2 * line);
  layout.subtitleShown = subtitleTop + 2 * line < chartBottom;

  const int legendHeight = 4 * (line + py);
  layout.legend = QRect(layout.panelLeft, chartBottom - legendHeight, panelWidth, legendHeight);
  // The legend stands on the chart's lower edge and is dropped when it would reach the subtitle.
  // With a line of 15, py of 4 and a headline 20 high, it needs 76: a client height of 200 leaves
  // 142 - 52 = 90 and shows it, a height of 180 leaves 122 - 50 = 72 and hides it.
  layout.legendShown = legendHeight < chartBottom - (subtitleTop + 2 * line);

  layout.rowsTop = chartBottom + 1 + py;
  int labels = 0, values = 0;
  for (const char* label : RowLabels) labels = std::max(labels, small.horizontalAdvance(QString::fromLatin1(label)));
  for (const QString& value : Values()) values = std::max(values, small.horizontalAdvance(value));
  // The values start behind the widest label, so all three line up in one column.
  layout.valuesLeft = px + labels + 3 * px;
  const int counterLeft = layout.valuesLeft + values + 3 * px;
  const int counterRight = client.width() - px;
  const int counterWidth = small.horizontalAdvance(GetCounterText());
  // The counter shares the third row, aligned right. It is dropped unless it fits between the
  // widest value and the right margin, so the two cannot overlap.
  layout.counter = QRect(counterRight - counterWidth, layout.rowsTop + 2 * line, counterWidth, line);
  layout.counterShown = counterRight - counterLeft >= counterWidth;
  return layout;
}

void VProfilerSummaryCtrl::OnAttach(VHandler* owner) {
  shell_ = dynamic_cast<VShell*>(owner);
  ifc_ = FindProfiler(shell_);
  // The chart is hooked to the same shell and looks up the profiler itself.
  Rehook(chart_, shell_);
  repaint();
}

void VProfilerSummaryCtrl::OnDetach(VHandler* owner) {
  Unhook(chart_, owner);
  shell_ = nullptr;
  ifc_ = nullptr;
  repaint();
}

int VProfilerSummaryCtrl::OnEvent(VEvent* event) {
  // The texts are read from the profiler when painting, so scheduling a paint is enough; update()
  // also lets Qt merge several refreshes into one.
  if (dynamic_cast<VProfilerIfc::VOnRefresh*>(event)) update();
  return VHandler::OnEvent(event);
}

void VProfilerSummaryCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Resizing is the place where the chart moves, since its rectangle does not depend on the
  // profiler's figures.
  chart_->setGeometry(Layout(size()).chart);
}

void VProfilerSummaryCtrl::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  const VSummaryLayout layout = Layout(size());
  // Everything is drawn into a pixmap first and copied in one step, which avoids flicker.
  QPixmap surface(size());
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const QColor text = ToQColor(GetSysColor(this, ColorButtonText));
  const QColor shaded = ToQColor(ShadeColor(GetSysColor(this, ColorButtonText), 128));
  surface.fill(ToQColor(face));
  QPainter painter(&surface);
  const QRect& chart = layout.chart;
  if (chart.width() > 0 && chart.height() > 0) {
    const QColor frame = ToQColor(ShadeColor(face, -10));
    // The lines above, right of and below the chart lie just outside its rectangle, where the
    // chart widget does not cover them. The left side has none, as the chart starts at the
    // window's edge.
    painter.fillRect(QRect(chart.left(), chart.top() - 1, chart.width() + 1, 1), frame);
    painter.fillRect(QRect(chart.left() + chart.width(), chart.top() - 1, 1, chart.height() + 2), frame);
    painter.fillRect(QRect(chart.left(), chart.top() + chart.height(), chart.width() + 1, 1), frame);
  }
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  const QFontMetrics small(smallFont_);
  const int line = small.height();
  if (layout.headlineShown) {
    painter.setFont(bigFont_);
    painter.setPen(text);
    painter.drawText(layout.headline, flags, GetHeadline());
  }
  painter.setFont(smallFont_);
  if (layout.subtitleShown) {
    painter.setPen(shaded);
    painter.drawText(layout.subtitle, Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(Subtitle));
  }
  if (layout.legendShown) {
    // Exact, since Layout makes the legend four rows high. With a line of 15 and a row of 19, each
    // colour box is 13 by 14 and starts 2 below the top of its row.
    const int rowHeight = layout.legend.height() / 4;
    for (int i = 0; i < 4; ++i) {
      const int top = layout.legend.top() + i * rowHeight;
      const QRect box(layout.panelLeft + 1, top + (rowHeight - (line - 1)) / 2, line - 2, line - 1);
      // Top to bottom: graphical objects, strings, signals, objects.
      painter.fillRect(box, ToQColor(VProfilerChart::Colors[3 - i]));
      painter.setPen(text);
      const int left = layout.panelLeft + line + 2 * VDpi::ScaleX(this, 4);
      painter.drawText(QRect(left, top, std::max(0, width() - left), rowHeight), flags,
                       QString::fromLatin1(LegendLabels[i]));
    }
  }
  painter.setPen(text);
  const QStringList values = Values();
  const int px = VDpi::ScaleX(this, 4);
  for (int i = 0; i < 3; ++i) {
    const int top = layout.rowsTop + i * line;
    painter.drawText(QRect(px, top, std::max(0, layout.valuesLeft - px), line), flags,
                     QString::fromLatin1(RowLabels[i]));
    painter.drawText(QRect(layout.valuesLeft, top, std::max(0, width() - layout.valuesLeft), line), flags, values[i]);
  }
  if (layout.counterShown) painter.drawText(layout.counter, flags, GetCounterText());
  // Painting on the pixmap has to end before the pixmap is drawn into the window.
  painter.end();
  QPainter window(this);
  window.drawPixmap(0, 0, surface);
}
