// Resampling on the drawing surface: the fixed-point stretch of a whole
// surface and a bitmap laid along a line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/VDib.h"
#include "imaging/VDibPixels.h"

namespace {
constexpr int64_t kOne = 65536;

// One channel of a source line read through a stride: value(i) for i in 0 to
// count - 1; reads past the end take the last value.
struct VChannel {
  const uint8_t* base;
  int step;
  int count;
  int64_t operator()(int64_t i) const { return base[std::min<int64_t>(i, count - 1) * step]; }
};

// The horizontal samples of one source line for every destination column.
void SampleLine(const VChannel& value, int64_t fx, int targetWidth, int64_t* out) {
  int64_t sx = 0, c = 0;
  for (int dx = 0; dx < targetWidth; ++dx) {
    if (fx <= kOne) {
      int64_t run = fx - c;
      int64_t sum = value(sx) * run;
      int64_t k = sx;
      while (run + fx <= kOne - 1) {
        sum += value(++k) * fx;
        run += fx;
      }
      sum += value(k + 1) * (kOne - run);
      out[dx] = (sum + 32768) >> 16;
    } else {
      const int64_t w = fx - c;
      out[dx] = w >= kOne ? value(sx) : (value(sx) * w + value(sx + 1) * (kOne - w) + 32768) >> 16;
    }
    if (fx - c <= kOne) {
      sx += fx <= kOne ? (c - fx + kOne) / fx + 1 : 1;
      c = (c - fx + kOne) % fx;
    } else {
      c += kOne;
    }
  }
}

// The vertical pass over the horizontal samples of all source lines (one
// value per line for this destination column).
template <class Sample, class Store>
void ResampleColumn(Sample sample, int sourceHeight, int64_t fy, int targetHeight, Store store) {
  auto line = [&](int64_t l) { return sample(std::min<int64_t>(l, sourceHeight - 1)); };
  if (fy < kOne) {
    int64_t current = 0, weight = fy;
    for (int dy = 0; dy < targetHeight; ++dy) {
      int64_t sum = line(current) * weight, run = weight, k = current;
      while (run + fy <= kOne - 1 && k + 1 < sourceHeight - 1) {
        sum += line(++k) * fy;
        run += fy;
      }
      const int64_t rest = kOne - run;
      sum += line(++k) * rest;
      store(dy, sum >> 16);
      if (rest == fy) {
        current = k + 1;
        weight = fy;
      } else {
        current = k;
        weight = fy - rest;
      }
    }
  } else {
    int64_t current = 0, left = fy;
    for (int dy = 0; dy < targetHeight; ++dy) {
      if (left == 0) {
        ++current;
        left = fy;
      }
      if (left > kOne - 1) {
        store(dy, line(current));
        left -= kOne;
      } else {
        store(dy, (line(current) * left + line(current + 1) * (kOne - left)) >> 16);
        ++current;
        left = fy - (kOne - left);
      }
    }
  }
}
}  // namespace

void VDib::StretchDib(const VDib& source) {
  if (!pixel_ || !source.pixel_ || &source == this) return;
  try {
    const int64_t fx = static_cast<int64_t>(width_) * kOne / source.width_;
    const int64_t fy = static_cast<int64_t>(height_) * kOne / source.height_;
    if (fx <= 0 || fy <= 0) return;
    // Horizontal samples of every source line: blue, green, red, opacity.
    std::vector<int64_t> samples(static_cast<size_t>(source.height_) * width_ * 4);
    for (int sy = 0; sy < source.height_; ++sy)
      for (int channel = 0; channel < 4; ++channel) {
        const VChannel value = channel < 3 ? VChannel{source.PixelAt(0, sy) + channel, 3, source.width_}
                                           : VChannel{source.AlphaAt(0, sy), 1, source.width_};
        int64_t* out = samples.data() + (static_cast<size_t>(sy) * 4 + channel) * width_;
        SampleLine(value, fx, width_, out);
      }
    for (int dx = 0; dx < width_; ++dx)
      for (int channel = 0; channel < 4; ++channel) {
        auto sample = [&](int64_t sy) { return samples[(static_cast<size_t>(sy) * 4 + channel) * width_ + dx]; };
        ResampleColumn(sample, source.height_, fy, height_, [&](int dy, int64_t v) {
          const uint8_t byte = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
          if (channel < 3)
            PixelAt(dx, dy)[channel] = byte;
          else
            *AlphaAt(dx, dy) = byte;
        });
      }
  } catch (...) {
    // Resampling is best effort: a surface that cannot be stretched keeps its content.
  }
}

void VDib::DrawBitmapLine(const VBitmap& bitmap, double x1, double y1, double x2, double y2, int startCap, int endCap,
                          double scaleX, double scaleY) {
  const int W = bitmap.GetWidth(), H = bitmap.GetHeight();
  if (!pixel_ || !bitmap.GetPixel() || W <= 0 || H <= 0 || scaleX == 0 || scaleY == 0) return;
  const double dx = (x2 - x1) / scaleX, dy = (y2 - y1) / scaleY;
  const double L = std::sqrt(dx * dx + dy * dy);
  if (!(L > 0)) return;
  const double ux = dx / L, uy = dy / L;
  const double ax = ux * scaleX, ay = uy * scaleY;    // along
  const double qx = -uy * scaleX, qy = ux * scaleY;   // across
  const double det = ax * qy - ay * qx;
  if (det == 0) return;

  const double half = H / 2.0;
  const double cx[4] = {x1 - half * qx, x1 + L * ax - half * qx, x1 + L * ax + half * qx, x1 + half * qx};
  const double cy[4] = {y1 - half * qy, y1 + L * ay - half * qy, y1 + L * ay + half * qy, y1 + half * qy};
  const double top = *std::min_element(cy, cy + 4), bottom = *std::max_element(cy, cy + 4);
  const int yFrom = std::max(0, static_cast<int>(std::floor(top)));
  const int yTo = std::min(height_, static_cast<int>(std::ceil(bottom)));
  const VPalette* palette = bitmap.GetPalette();
  auto color = [&](int c, int r) {
    const uint32_t word = bitmap.GetPixel()[static_cast<size_t>(r) * W + c];
    return palette ? palette->GetColor(static_cast<uint8_t>(word)) : word;
  };

  for (int Y = yFrom; Y < yTo; ++Y) {
    const double centre = Y + 0.5;
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      if (centre < std::min(cy[i], cy[j]) || centre > std::max(cy[i], cy[j])) continue;
      if (cy[i] == cy[j]) {
        lo = std::min({lo, cx[i], cx[j]});
        hi = std::max({hi, cx[i], cx[j]});
      } else {
        const double x = cx[i] == cx[j] ? cx[i] : cx[i] + (cx[j] - cx[i]) * (centre - cy[i]) / (cy[j] - cy[i]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    if (lo > hi) continue;
    const int xFrom = std::max(0, static_cast<int>(std::floor(lo)));
    const int xTo = std::min(width_, static_cast<int>(std::ceil(hi)));
    for (int X = xFrom; X < xTo; ++X) {
      const double px = X + 0.5 - x1, py = centre - y1;
      const double s = (px * qy - py * qx) / det;
      const double q = (ax * py - ay * px) / det;
      double t = s - 0.5;
      const double r = q + half - 0.5;
      if (t >= L - endCap)
        t -= L - W;
      else if (t > startCap)
        t = startCap + (t - startCap) * (W - startCap - endCap) / (L - startCap - endCap);
      if (t < 0 || t >= W || r < 0 || r >= H) continue;
      const int c0 = static_cast<int>(std::floor(t)), r0 = static_cast<int>(std::floor(r));
      const double fx = t - c0, fy = r - r0;
      double sum[4] = {0, 0, 0, 0};
      auto add = [&](int c, int row, double weight) {
        const uint32_t v = color(c, row);
        sum[0] += weight * dib::Red(v);
        sum[1] += weight * dib::Green(v);
        sum[2] += weight * dib::Blue(v);
        sum[3] += weight * dib::Alpha(v);
      };
      add(c0, r0, (1 - fx) * (1 - fy));
      if (c0 + 1 < W) add(c0 + 1, r0, fx * (1 - fy));
      if (c0 + 1 < W && r0 + 1 < H) add(c0 + 1, r0 + 1, fx * fy);
      if (r0 + 1 < H) add(c0, r0 + 1, (1 - fx) * fy);
      const double A = sum[3];
      if (A <= 0) continue;
      uint8_t* p = PixelAt(X, Y);
      uint8_t* d = AlphaAt(X, Y);
      const int channel[3] = {2, 1, 0};  // red, green, blue into the pixel's byte order
      if (A >= 255) {
        for (int i = 0; i < 3; ++i) p[channel[i]] = static_cast<uint8_t>(std::clamp(sum[i], 0.0, 255.0));
        *d = 255;
        continue;
      }
      const int k = static_cast<int>(255 - A);
      for (int i = 0; i < 3; ++i) {
        const int value = ((p[channel[i]] * k) >> 8) + (static_cast<int>(A * sum[i]) >> 8);
        p[channel[i]] = static_cast<uint8_t>(std::clamp(value, 0, 255));
      }
      *d = static_cast<uint8_t>(255 - (((255 - *d) * k) >> 8));
    }
  }
}
