#pragma once

#include <vector>

#include "controls/core/ShadeColor.h"

// The toolkit-free arithmetic of the bar chart: the row of bars that fits a
// width, the stacked series of one bar, the fade of older bars and the eased
// slide.
namespace BarChartGeometry {

constexpr int SlideSteps = 16;
constexpr int MinTipHeight = 16;

struct Row {
  int bars = 0;
  int pitch = 0;
  int barWidth = 0;
  int gap = 0;
  int margin = 0;
};

// The row for a client width w above 0 at the horizontal DPI, at most kept bars.
Row FitRow(int w, int dpiX, int kept);

// A maximum value below 1 is taken as 1, so nothing divides by 0.
inline int SafeMax(int max) { return max < 1 ? 1 : max; }

// The height of a bar's tooltip area: client height x sum / max, at least 16.
int BarHeight(int clientHeight, long long sum, int max);

// The stacked series of one bar in a picture H pixels high, from the bottom:
// the top and the bottom (exclusive) line of each series.
struct Span {
  int top;
  int bottom;
};
std::vector<Span> StackSeries(const std::vector<int>& values, int H, int max);

// The series colour of the bar t places back, f = fadeStep x t 256ths
// towards the background.
VColorRef FadeColor(VColorRef color, VColorRef background, int fadeStep, int t);

// The copy's source x for offset o pixels with s slide steps left: the cubic
// ease-out o x (4096 - s^3) / 4096.
int SlideSourceX(int o, int s);

// The y of the limit line, or -1 when the limit is below 1.
int LimitY(int limit, int H, int max);

}  // namespace BarChartGeometry
