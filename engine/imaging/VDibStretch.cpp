// Resampling on the drawing surface: the fixed-point stretch of a whole
// surface and a bitmap laid along a line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/VDib.h"
#include "imaging/VDibPixels.h"

namespace {
constexpr int64_t kOne = 65536;

// One output value of a resampling pass: the weighted source entries.
struct VTerm {
  int index;
  int32_t weight;
};
struct VTerms {
  std::vector<VTerm> terms;
  std::vector<size_t> starts{0};  // terms of output i: starts[i] to starts[i + 1]
  void Add(int64_t index, int64_t weight, int last) {
    terms.push_back({static_cast<int>(std::min<int64_t>(index, last)), static_cast<int32_t>(weight)});
  }
  void Next() { starts.push_back(terms.size()); }
};

// The horizontal weights of every destination column (the sum is rounded);
// reads past the last source column take the last one.
VTerms Columns(int64_t fx, int sourceWidth, int targetWidth) {
  VTerms out;
  const int last = sourceWidth - 1;
  int64_t sx = 0, c = 0;
  for (int dx = 0; dx < targetWidth; ++dx) {
    if (fx <= kOne) {
      int64_t run = fx - c, k = sx;
      out.Add(sx, run, last);
      while (run + fx <= kOne - 1) {
        out.Add(++k, fx, last);
        run += fx;
      }
      out.Add(k + 1, kOne - run, last);
    } else {
      const int64_t w = fx - c;
      if (w >= kOne) {
        out.Add(sx, kOne, last);
      } else {
        out.Add(sx, w, last);
        out.Add(sx + 1, kOne - w, last);
      }
    }
    out.Next();
    if (fx - c <= kOne) {
      sx += fx <= kOne ? (c - fx + kOne) / fx + 1 : 1;
      c = (c - fx + kOne) % fx;
    } else {
      c += kOne;
    }
  }
  return out;
}

// The vertical weights of every destination line (the sum is truncated);
// after the last source line its own sample stands for the next.
VTerms Lines(int64_t fy, int sourceHeight, int targetHeight) {
  VTerms out;
  const int last = sourceHeight - 1;
  if (fy < kOne) {
    int64_t current = 0, weight = fy;
    for (int dy = 0; dy < targetHeight; ++dy) {
      int64_t run = weight, k = current;
      out.Add(current, weight, last);
      while (run + fy <= kOne - 1 && k + 1 < sourceHeight - 1) {
        out.Add(++k, fy, last);
        run += fy;
      }
      const int64_t rest = kOne - run;
      out.Add(++k, rest, last);
      out.Next();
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
        out.Add(current, kOne, last);
        left -= kOne;
      } else {
        out.Add(current, left, last);
        out.Add(current + 1, kOne - left, last);
        ++current;
        left = fy - (kOne - left);
      }
      out.Next();
    }
  }
  return out;
}
}  // namespace

void VDib::StretchDib(const VDib& source) {
  if (!pixel_ || !source.pixel_ || &source == this) return;
  try {
    const int64_t fx = static_cast<int64_t>(width_) * kOne / source.width_;
    const int64_t fy = static_cast<int64_t>(height_) * kOne / source.height_;
    if (fx <= 0 || fy <= 0) return;
    const VTerms columns = Columns(fx, source.width_, width_);
    const VTerms lines = Lines(fy, source.height_, height_);
    // Horizontal samples of every source line: blue, green, red, opacity per column.
    std::vector<uint8_t> samples(static_cast<size_t>(source.height_) * width_ * 4);
    for (int sy = 0; sy < source.height_; ++sy) {
      const uint8_t* pixels = source.PixelAt(0, sy);
      const uint8_t* alpha = source.AlphaAt(0, sy);
      uint8_t* out = samples.data() + static_cast<size_t>(sy) * width_ * 4;
      for (int dx = 0; dx < width_; ++dx, out += 4) {
        const size_t first = columns.starts[dx];
        if (columns.starts[dx + 1] == first + 1 && columns.terms[first].weight == kOne) {
          // One whole source column: (32768 + v x 65536) >> 16 is v.
          const int index = columns.terms[first].index;
          const uint8_t* p = pixels + index * 3;
          out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = alpha[index];
          continue;
        }
        int32_t sum[4] = {32768, 32768, 32768, 32768};
        for (size_t t = columns.starts[dx]; t < columns.starts[dx + 1]; ++t) {
          const VTerm& term = columns.terms[t];
          const uint8_t* p = pixels + term.index * 3;
          sum[0] += p[0] * term.weight;
          sum[1] += p[1] * term.weight;
          sum[2] += p[2] * term.weight;
          sum[3] += alpha[term.index] * term.weight;
        }
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(std::min(sum[i] >> 16, 255));
      }
    }
    std::vector<int32_t> sums(static_cast<size_t>(width_) * 4);
    for (int dy = 0; dy < height_; ++dy) {
      uint8_t* p = PixelAt(0, dy);
      uint8_t* d = AlphaAt(0, dy);
      const size_t first = lines.starts[dy];
      if (lines.starts[dy + 1] == first + 1 && lines.terms[first].weight == kOne) {
        // One whole source line: (v x 65536) >> 16 is v.
        const uint8_t* in = samples.data() + static_cast<size_t>(lines.terms[first].index) * width_ * 4;
        for (int dx = 0; dx < width_; ++dx, p += 3, in += 4) {
          p[0] = in[0], p[1] = in[1], p[2] = in[2];
          d[dx] = in[3];
        }
        continue;
      }
      std::fill(sums.begin(), sums.end(), 0);
      for (size_t t = lines.starts[dy]; t < lines.starts[dy + 1]; ++t) {
        const VTerm& term = lines.terms[t];
        const uint8_t* in = samples.data() + static_cast<size_t>(term.index) * width_ * 4;
        for (size_t i = 0; i < sums.size(); ++i) sums[i] += in[i] * term.weight;
      }
      for (int dx = 0; dx < width_; ++dx, p += 3) {
        const int32_t* v = sums.data() + static_cast<size_t>(dx) * 4;
        p[0] = static_cast<uint8_t>(std::min(v[0] >> 16, 255));
        p[1] = static_cast<uint8_t>(std::min(v[1] >> 16, 255));
        p[2] = static_cast<uint8_t>(std::min(v[2] >> 16, 255));
        d[dx] = static_cast<uint8_t>(std::min(v[3] >> 16, 255));
      }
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
