// Resampling on the drawing surface: the fixed-point stretch of a whole
// surface and a bitmap laid along a line.
#include <algorithm>
#include <cmath>
#include <cstring>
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

namespace {
// Two taps whose weights make 65536: the first source entry with weight w,
// the second with 65536 - w; an output of one tap has both entries equal.
struct VTaps {
  int first, second;
  int32_t weight;
};

// The terms as pairs of taps when every output has one or two whose weights
// make 65536 (always so when growing); empty otherwise.
std::vector<VTaps> Pairs(const VTerms& terms, size_t outputs) {
  std::vector<VTaps> out(outputs);
  for (size_t i = 0; i < outputs; ++i) {
    const size_t from = terms.starts[i], count = terms.starts[i + 1] - from;
    const VTerm& a = terms.terms[from];
    if (count == 1 && a.weight == kOne) {
      out[i] = {a.index, a.index, static_cast<int32_t>(kOne)};
    } else if (count == 2 && a.weight + terms.terms[from + 1].weight == kOne) {
      out[i] = {a.index, terms.terms[from + 1].index, a.weight};
    } else {
      return {};
    }
  }
  return out;
}

// (a x w + b x (65536 - w)) >> 16, written as b + ((a - b) x w) >> 16.
inline uint8_t Mix(uint32_t a, uint32_t b, int32_t w) {
  const int32_t d = static_cast<int32_t>(a) - static_cast<int32_t>(b);
  return static_cast<uint8_t>(static_cast<int32_t>(b) + ((d * w) >> 16));
}

// (a x w + b x (65536 - w) + 32768) >> 16.
inline uint8_t RoundedMix(uint32_t a, uint32_t b, int32_t w) {
  const int32_t d = static_cast<int32_t>(a) - static_cast<int32_t>(b);
  return static_cast<uint8_t>(static_cast<int32_t>(b) + ((d * w + 32768) >> 16));
}

void MixRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t w, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = Mix(a[i], b[i], w);
}

// Every byte twice, sixteen at a time (the shuffle both gcc and clang know).
void DoubleBytes(uint8_t* out, const uint8_t* in, int n) {
  using V16 = uint8_t __attribute__((vector_size(16)));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    V16 v;
    std::memcpy(&v, in + i, 16);
    const V16 low = __builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const V16 high = __builtin_shufflevector(v, v, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    std::memcpy(out + 2 * i, &low, 16);
    std::memcpy(out + 2 * i + 16, &high, 16);
  }
  for (; i < n; ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

// Every pixel of a row (three bytes) twice: four pixels at a time as three
// words in and six out; the bytes past the row are neither read nor written.
void ReplicateTwice(uint8_t* out, const uint8_t* in, int pixels) {
  int x = 0;
  for (; x + 4 <= pixels; x += 4, in += 12, out += 24) {
    uint32_t w[3];
    std::memcpy(w, in, 12);
    // Little-endian: pixel 0 is b0 g0 r0 in the low bytes of w[0].
    const uint32_t p0 = w[0] & 0xFFFFFF, p1 = w[0] >> 24 | (w[1] & 0xFFFF) << 8;
    const uint32_t p2 = w[1] >> 16 | (w[2] & 0xFF) << 16, p3 = w[2] >> 8;
    // Six bytes per pixel: p0 p0 p1 p1 p2 p2 p3 p3 as three 8-byte stores.
    const uint64_t o0 = uint64_t{p0} | uint64_t{p0} << 24 | uint64_t{p1} << 48;
    const uint64_t o1 = uint64_t{p1} >> 16 | uint64_t{p1} << 8 | uint64_t{p2} << 32 | uint64_t{p2} << 56;
    const uint64_t o2 = uint64_t{p2} >> 8 | uint64_t{p3} << 16 | uint64_t{p3} << 40;
    std::memcpy(out, &o0, 8);
    std::memcpy(out + 8, &o1, 8);
    std::memcpy(out + 16, &o2, 8);
  }
  for (; x < pixels; ++x, in += 3, out += 6) {
    out[0] = out[3] = in[0];
    out[1] = out[4] = in[1];
    out[2] = out[5] = in[2];
  }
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
    const std::vector<VTaps> columnPairs = Pairs(columns, static_cast<size_t>(width_));
    const bool copyColumns =
        !columnPairs.empty() &&
        std::all_of(columnPairs.begin(), columnPairs.end(), [](const VTaps& t) { return t.weight == kOne; });
    const std::vector<VTaps> linePairs = Pairs(lines, static_cast<size_t>(height_));
    const size_t colourBytes = static_cast<size_t>(width_) * 3, rowBytes = colourBytes + static_cast<size_t>(width_);

    // A whole-number enlargement copies source pixels only: straight into
    // the destination lines, and a repeated line from the one above it.
    if (copyColumns && !linePairs.empty() &&
        std::all_of(linePairs.begin(), linePairs.end(), [](const VTaps& t) { return t.weight == kOne; })) {
      const int factor = fx % kOne == 0 && width_ == source.width_ * (fx / kOne) ? static_cast<int>(fx / kOne) : 0;
      int previous = -1;
      for (int dy = 0; dy < height_; ++dy) {
        uint8_t* p = PixelAt(0, dy);
        uint8_t* d = AlphaAt(0, dy);
        const int sy = linePairs[dy].first;
        if (sy == previous) {
          std::memcpy(p, PixelAt(0, dy - 1), colourBytes);
          std::memcpy(d, AlphaAt(0, dy - 1), static_cast<size_t>(width_));
          continue;
        }
        previous = sy;
        const uint8_t* pixels = source.PixelAt(0, sy);
        const uint8_t* alpha = source.AlphaAt(0, sy);
        if (factor == 2) {
          ReplicateTwice(p, pixels, source.width_);
          DoubleBytes(d, alpha, source.width_);
          continue;
        }
        for (int dx = 0; dx < width_; ++dx) {
          const uint8_t* s = pixels + columnPairs[dx].first * 3;
          p[dx * 3] = s[0], p[dx * 3 + 1] = s[1], p[dx * 3 + 2] = s[2];
          d[dx] = alpha[columnPairs[dx].first];
        }
      }
      return;
    }

    // Horizontal samples of the source lines, each laid out as a surface
    // row (blue, green, red per column) followed by its opacity bytes. Lines
    // are sampled as the destination reaches them, into a ring that holds
    // the most lines one destination line needs.
    int span = 1;
    for (int dy = 0; dy < height_; ++dy)
      span = std::max(span, lines.terms[lines.starts[dy + 1] - 1].index - lines.terms[lines.starts[dy]].index + 1);
    std::vector<uint8_t> ring(rowBytes * static_cast<size_t>(span));
    auto row = [&](int sy) { return ring.data() + static_cast<size_t>(sy % span) * rowBytes; };
    auto sample = [&](int sy) {
      const uint8_t* pixels = source.PixelAt(0, sy);
      const uint8_t* alpha = source.AlphaAt(0, sy);
      uint8_t* colour = row(sy);
      uint8_t* opacity = colour + colourBytes;
      if (copyColumns) {
        for (int dx = 0; dx < width_; ++dx) {
          const uint8_t* p = pixels + columnPairs[dx].first * 3;
          colour[dx * 3] = p[0], colour[dx * 3 + 1] = p[1], colour[dx * 3 + 2] = p[2];
          opacity[dx] = alpha[columnPairs[dx].first];
        }
        return;
      }
      if (!columnPairs.empty()) {
        for (int dx = 0; dx < width_; ++dx) {
          const VTaps& t = columnPairs[dx];
          const uint8_t* a = pixels + t.first * 3;
          uint8_t* out = colour + static_cast<size_t>(dx) * 3;
          if (t.weight == kOne) {
            out[0] = a[0], out[1] = a[1], out[2] = a[2];
            opacity[dx] = alpha[t.first];
            continue;
          }
          const uint8_t* b = pixels + t.second * 3;
          for (int i = 0; i < 3; ++i) out[i] = RoundedMix(a[i], b[i], t.weight);
          opacity[dx] = RoundedMix(alpha[t.first], alpha[t.second], t.weight);
        }
        return;
      }
      for (int dx = 0; dx < width_; ++dx) {
        int32_t sum[4] = {32768, 32768, 32768, 32768};
        for (size_t t = columns.starts[dx]; t < columns.starts[dx + 1]; ++t) {
          const VTerm& term = columns.terms[t];
          const uint8_t* p = pixels + term.index * 3;
          sum[0] += p[0] * term.weight;
          sum[1] += p[1] * term.weight;
          sum[2] += p[2] * term.weight;
          sum[3] += alpha[term.index] * term.weight;
        }
        for (int i = 0; i < 3; ++i) colour[dx * 3 + i] = static_cast<uint8_t>(std::min(sum[i] >> 16, 255));
        opacity[dx] = static_cast<uint8_t>(std::min(sum[3] >> 16, 255));
      }
    };

    std::vector<int32_t> sums;
    int sampled = 0;
    for (int dy = 0; dy < height_; ++dy) {
      const size_t from = lines.starts[dy], to = lines.starts[dy + 1];
      while (sampled <= lines.terms[to - 1].index) sample(sampled++);
      uint8_t* p = PixelAt(0, dy);
      uint8_t* d = AlphaAt(0, dy);
      if (!linePairs.empty()) {
        const VTaps& t = linePairs[dy];
        const uint8_t *a = row(t.first), *b = row(t.second);
        if (t.weight == kOne) {
          std::memcpy(p, a, colourBytes);
          std::memcpy(d, a + colourBytes, static_cast<size_t>(width_));
        } else {
          MixRows(p, a, b, t.weight, colourBytes);
          MixRows(d, a + colourBytes, b + colourBytes, t.weight, static_cast<size_t>(width_));
        }
        continue;
      }
      sums.assign(rowBytes, 0);
      for (size_t t = from; t < to; ++t) {
        const VTerm& term = lines.terms[t];
        const uint8_t* in = row(term.index);
        for (size_t i = 0; i < rowBytes; ++i) sums[i] += in[i] * term.weight;
      }
      for (size_t i = 0; i < colourBytes; ++i) p[i] = static_cast<uint8_t>(std::min(sums[i] >> 16, 255));
      for (int dx = 0; dx < width_; ++dx) d[dx] = static_cast<uint8_t>(std::min(sums[colourBytes + dx] >> 16, 255));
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
