/*
 * Computes positions, heights, colours and slide offsets for a bar chart in integer arithmetic.
 * The functions keep no state, and those that divide by a maximum pass it through SafeMax first.
 */
#include "controls/core/BarChartGeometry.h"

#include <algorithm>

namespace BarChartGeometry {

Row FitRow(int w, int dpiX, int kept) {
  Row row;
  if (w <= 0) return row;
  // A bar needs at least 10 pixels at 96 DPI. With w 105 and 20 kept, that gives 10 bars, pitch
  // 10, gap 3, bar width 7 and margin 4; the margin ignores the gap after the last bar.
  const int s = std::max(1, MulDiv(10, dpiX, 96));
  row.bars = std::min(w / s, kept);
  row.pitch = row.bars > 0 ? w / row.bars : w;
  row.gap = row.pitch / 3;
  row.barWidth = row.pitch - row.gap;
  row.margin = (w + row.gap - row.bars * row.pitch) / 2;
  return row;
}

int BarHeight(int clientHeight, long long sum, int max) {
  const long long h = static_cast<long long>(clientHeight) * sum / SafeMax(max);
  return h <= MinTipHeight ? MinTipHeight : static_cast<int>(std::min<long long>(h, 1 << 30));
}

std::vector<Span> StackSeries(const std::vector<int>& values, int H, int max) {
  std::vector<Span> spans;
  if (values.empty()) return spans;
  max = SafeMax(max);
  long long sum = 0;
  for (int v : values) sum += v;
  int y = H - 1;
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    int h = static_cast<int>(static_cast<long long>(values[i]) * H / max);
    // Even a value of 0 keeps one line in the stack.
    if (h < 2) h = 1;
    spans.push_back({y - h, y});
    y -= h;
  }
  // The top follows the exact sum, whatever the rounding below.
  spans.push_back({static_cast<int>(H - sum * H / max), y});
  return spans;
}

VColorRef FadeColor(VColorRef color, VColorRef background, int fadeStep, int t) {
  // f must stay within 0 to 256, where 0 gives the colour itself and 256 the background.
  const int f = fadeStep * t;
  auto mix = [f](VColorRef c, VColorRef b, int shift) {
    const int channel = static_cast<int>((c >> shift) & 0xFF), back = static_cast<int>((b >> shift) & 0xFF);
    return (channel * (256 - f) + back * f) / 256;
  };
  return MakeColorRef(mix(color, background, 0), mix(color, background, 8), mix(color, background, 16));
}

int SlideSourceX(int o, int s) {
  // With 16 steps left the result is 0, with none left it is o; 80 pixels with 8 steps left give
  // 70.
  return static_cast<int>(static_cast<long long>(o) * (4096 - s * s * s) / 4096);
}

int LimitY(int limit, int H, int max) {
  if (limit < 1) return -1;
  return static_cast<int>(H - static_cast<long long>(limit) * H / SafeMax(max));
}

}  // namespace BarChartGeometry
