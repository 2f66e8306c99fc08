/*
 * Convert picks a method by the destination's format. Most of these only name a Plan of bits per
 * channel and share ConvertChannels, while ConvertToClut8 writes palette indices. Both loops run
 * on a Pass, which works out the common area, reads source pixels with palette and alpha source
 * applied, and holds the diffusion errors. StartRow must open each row, in order from row 0,
 * because a row's errors were collected while the row above was converted. Within a row, Spread
 * replaces the error a pixel has just used with that of the next pixel in walking order.
 */
#include "imaging/VBitmapConverter.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

constinit const VString VBitmapConverter::VBitmapError::Msg1{u"Bitmap conversion failed.Internal Error."};

namespace {

// T(x, y) = sum over the bits k of x and y of 4^(3 - k) x (2 x (xk ^ yk) + yk),
// stored at (x & 15) x 16 + (y & 15).
constexpr std::array<uint8_t, 256> MakeThresholds() {
  std::array<uint8_t, 256> table{};
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) {
      // The lowest bits of x and y weigh most, so neighbours differ widely: (0, 0), (1, 1), (1, 0)
      // and (0, 1) get 0, 64, 128 and 192. Each bit adds at most three times its weight, 255 in
      // total, so the value fits a byte.
      int t = 0;
      for (int k = 0; k < 4; ++k) {
        const int xk = (x >> k) & 1, yk = (y >> k) & 1;
        t += (1 << (2 * (3 - k))) * (2 * (xk ^ yk) + yk);
      }
      table[x * 16 + y] = static_cast<uint8_t>(t);
    }
  return table;
}
constexpr std::array<uint8_t, 256> Thresholds = MakeThresholds();

int Clamp(int v) { return std::clamp(v, 0, 255); }

// Keeps the top bits and repeats them below, so 0 and 255 stay as they are.
int Reduce(int bits, int c) {
  // At 4 bits 0xAB becomes 0xAA; at 5 bits 200 becomes 200 | 6 = 206. The result is a full byte,
  // not a short code.
  switch (bits) {
    case 4: return (c & 0xF0) | (c >> 4);
    case 5: return (c & 0xF8) | (c >> 5);
    case 6: return (c & 0xFC) | (c >> 6);
    default: return c;
  }
}

// The offsets span one step of the reduced channel around 0, at 4 bits -8 to 7. An input of 140
// then ends as 153 for the four offsets from 4 up and as 136 for the other twelve, about 140 on
// average.
int OrderedOffset(int bits, int t) {
  switch (bits) {
    case 4: return t / 16 - 8;
    case 5: return t / 32 - 4;
    case 6: return t / 64 - 2;
    default: return 0;
  }
}

int Channel(uint32_t word, int k) { return static_cast<int>((word >> (8 * k)) & 0xFF); }

}  // namespace

// Channel k of a result word is written at bit 8 x k. bits 0 leaves the byte
// 0; an alpha channel spreads its error unweighted and, dithered in order,
// keeps 0 and 255.
struct VBitmapConverter::Plan {
  struct Slot {
    int bits;
    bool dithered;
  };
  bool grey;
  Slot slots[4];
};

// What every conversion shares: the common area, reading source pixels, the
// serpentine walk and the error rows of the diffusion.
struct VBitmapConverter::Pass {
  Pass(const VBitmapConverter& c, int mode, bool diffuse) : c(c), mode(mode) {
    width = std::min(c.destination_->GetWidth(), c.source_->GetWidth());
    height = std::min(c.destination_->GetHeight(), c.source_->GetHeight());
    if (c.alphaSource_) {
      width = std::min(width, c.alphaSource_->GetWidth());
      height = std::min(height, c.alphaSource_->GetHeight());
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (diffuse && mode == 2) {
      try {
        // Two rows for each of four channels, with a spare cell at either end so that Spread needs
        // no test at the edges. The vector stays empty when nothing is diffused, which tells
        // StartRow to leave the errors alone.
        rows.assign(static_cast<size_t>(8) * (width + 2), 0);
      } catch (const std::bad_alloc&) {
        throw VOutOfMemory();
      }
    }
  }

  static uint32_t Lookup(const VBitmap& bitmap, int x, int y) {
    const uint32_t word = bitmap.GetPixel()[static_cast<size_t>(y) * bitmap.GetWidth() + x];
    return bitmap.GetPalette() ? bitmap.GetPalette()->GetColor(static_cast<uint8_t>(word)) : word;
  }

  uint32_t Read(int x, int y) const {
    uint32_t word = Lookup(*c.source_, x, y);
    if (c.alphaSource_)
      word = (word & 0x00FFFFFF) | static_cast<uint32_t>(VBitmap::Luminance(Lookup(*c.alphaSource_, x, y))) << 24;
    return word;
  }

  void Write(int x, int y, uint32_t word) const {
    c.destination_->GetPixel()[static_cast<size_t>(y) * c.destination_->GetWidth() + x] = word;
  }

  int32_t* Row(int k, int which) { return rows.data() + static_cast<size_t>(2 * k + which) * (width + 2); }

  // Even rows run left to right on the first buffer, odd rows back on the
  // second; the other buffer collects the errors for the next row.
  void StartRow(int y) {
    dir = (y & 1) ? -1 : 1;
    first = (y & 1) ? width - 1 : 0;
    if (rows.empty()) return;
    for (int k = 0; k < 4; ++k) {
      // The buffer that was next for the row above is cur here, so no row may be skipped. The new
      // next still holds errors already used and is cleared. The first pixel has no predecessor in
      // its row, so its error comes from above alone.
      cur[k] = Row(k, y & 1);
      next[k] = Row(k, (y & 1) ^ 1);
      std::fill_n(next[k], width + 2, 0);
      error[k] = cur[k][first + 1] / 16;
    }
  }

  // Shares e out in sixteenths: 7 to the next pixel, and 3, 5 and 1 to the row below. The cells
  // hold undivided sixteenths and are shifted by the spare cell. With e = 8 over an empty row the
  // next pixel gets 56 / 16 = 3, and 24, 40 and 8 are added below.
  void Spread(int k, int x, int e) {
    error[k] = (cur[k][x + dir + 1] + 7 * e) / 16;
    next[k][x - dir + 1] += 3 * e;
    next[k][x + 1] += 5 * e;
    next[k][x + dir + 1] += e;
  }

  const VBitmapConverter& c;
  int mode;
  int width, height;
  int dir = 1, first = 0;
  std::vector<int32_t> rows;
  int32_t* cur[4] = {};
  int32_t* next[4] = {};
  int error[4] = {};
};

VBitmapConverter::VBitmapConverter(VBitmap* destination, const VBitmap* source, const VBitmap* alphaSource,
                                   int dithering)
    : dithering_(dithering), destination_(destination), source_(source), alphaSource_(alphaSource) {}

VBitmapConverter::~VBitmapConverter() = default;

int VBitmapConverter::GetThreshold(int x, int y) { return Thresholds[(x & 15) * 16 + (y & 15)]; }

void VBitmapConverter::Convert() {
  if (!destination_ || !source_ || (!destination_->GetPixel() && !source_->GetPixel())) throw VBitmapError();
  switch (destination_->GetFormat()) {
    case Rgba8888: ConvertToRgba8888(); break;
    case Rgba4444: ConvertToRgba4444(); break;
    case Rgba5658: ConvertToRgba5658(); break;
    case Rgba5654: ConvertToRgba5654(); break;
    case Rgba5558: ConvertToRgba5558(); break;
    case Graya88: ConvertToGraya88(); break;
    case Graya44: ConvertToGraya44(); break;
    case Clut8: ConvertToClut8(); break;
    default: break;
  }
}

// Slots follow the bytes of the pixel word: red, green, blue, alpha. An 8-bit channel passes
// Reduce unchanged and so leaves no error to dither.
void VBitmapConverter::ConvertToRgba8888() { ConvertChannels({false, {{8, false}, {8, false}, {8, false}, {8, false}}}); }
void VBitmapConverter::ConvertToRgba4444() { ConvertChannels({false, {{4, true}, {4, true}, {4, true}, {4, true}}}); }
void VBitmapConverter::ConvertToRgba5658() { ConvertChannels({false, {{5, true}, {6, true}, {5, true}, {8, false}}}); }
void VBitmapConverter::ConvertToRgba5654() { ConvertChannels({false, {{5, true}, {6, true}, {5, true}, {4, true}}}); }
void VBitmapConverter::ConvertToRgba5558() { ConvertChannels({false, {{5, true}, {5, true}, {5, true}, {8, false}}}); }
void VBitmapConverter::ConvertToGraya88() { ConvertChannels({true, {{8, false}, {0, false}, {0, false}, {8, false}}}); }
void VBitmapConverter::ConvertToGraya44() { ConvertChannels({true, {{4, true}, {0, false}, {0, false}, {4, true}}}); }

void VBitmapConverter::ConvertChannels(const Plan& plan) {
  // Any other value means plain reduction.
  const int mode = dithering_ == 1 || dithering_ == 2 ? dithering_ : 0;
  bool anyDithered = false;
  for (const auto& slot : plan.slots) anyDithered |= slot.dithered;
  Pass pass(*this, mode, anyDithered);
  for (int y = 0; y < pass.height; ++y) {
    pass.StartRow(y);
    for (int i = 0, x = pass.first; i < pass.width; ++i, x += pass.dir) {
      const uint32_t word = pass.Read(x, y);
      int in[4] = {Channel(word, 0), Channel(word, 1), Channel(word, 2), Channel(word, 3)};
      if (plan.grey) {
        in[0] = VBitmap::Luminance(word);
        in[1] = in[2] = 0;
      }
      const int alpha = in[3];
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) {
        const auto& slot = plan.slots[k];
        int q;
        if (slot.bits == 0) {
          q = 0;
        } else if (!slot.dithered || mode == 0) {
          q = Reduce(slot.bits, in[k]);
        } else if (mode == 1) {
          const bool keep = k == 3 && (in[k] == 0 || in[k] == 255);
          q = keep ? in[k] : Reduce(slot.bits, Clamp(in[k] + OrderedOffset(slot.bits, GetThreshold(x, y))));
        } else {
          // With an input of 140, no error and 4 bits, q is 136 and the difference 4; at alpha 128
          // only 4 x 128 / 255 = 2 is spread. Spread has to follow this line because it replaces
          // error[k].
          q = Reduce(slot.bits, Clamp(in[k] + pass.error[k]));
          // Colour errors count as much as the pixel is opaque; c is the
          // input, not the dithered value.
          pass.Spread(k, x, k == 3 ? in[k] - q : (in[k] - q) * alpha / 255);
        }
        out |= static_cast<uint32_t>(q) << (8 * k);
      }
      pass.Write(x, y, out);
    }
  }
}

void VBitmapConverter::ConvertToClut8() {
  const VPalette* palette = destination_->GetPalette();
  if (!palette) throw VBitmapError();
  const int mode = dithering_ == 1 || dithering_ == 2 ? dithering_ : 0;
  const int count = palette->GetNoOfColors();
  // The palette's colours with their highest index, found by hashing.
  constexpr uint32_t kSlots = 1024;
  // With at most 256 entries three quarters of the slots stay free, so both probe loops come to an
  // end. The shift by 22 leaves the top ten bits of the product, 0 to 1023.
  int32_t slots[kSlots];
  std::fill(std::begin(slots), std::end(slots), -1);
  auto slotOf = [](uint32_t color) { return (color * 0x9E3779B1u) >> 22; };
  auto exactIndex = [&](uint32_t color) {
    for (uint32_t at = slotOf(color);; at = (at + 1) & (kSlots - 1))
      if (slots[at] < 0 || palette->GetColor(static_cast<uint8_t>(slots[at])) == color) return slots[at];
  };
  // Going upwards lets the last of equal colours win: if entries 3 and 9 are alike, their one slot
  // ends up holding 9.
  for (int j = 0; j < count; ++j) {
    const uint32_t color = palette->GetColor(static_cast<uint8_t>(j));
    uint32_t at = slotOf(color);
    while (slots[at] >= 0 && palette->GetColor(static_cast<uint8_t>(slots[at])) != color) at = (at + 1) & (kSlots - 1);
    slots[at] = j;
  }
  Pass pass(*this, mode, true);
  for (int y = 0; y < pass.height; ++y) {
    pass.StartRow(y);
    for (int i = 0, x = pass.first; i < pass.width; ++i, x += pass.dir) {
      const uint32_t word = pass.Read(x, y);
      // A colour of the palette itself is taken as it is, highest index
      // first; its incoming error passes on untouched.
      const int exact = exactIndex(word);
      if (exact >= 0) {
        pass.Write(x, y, static_cast<uint32_t>(exact));
        continue;
      }
      int in[4] = {Channel(word, 0), Channel(word, 1), Channel(word, 2), Channel(word, 3)};
      int v[4] = {in[0], in[1], in[2], in[3]};
      if (mode == 2) {
        for (int k = 0; k < 4; ++k) v[k] = Clamp(in[k] + pass.error[k]);
      } else if (mode == 1) {
        // Runs from -16 to 15 and is the same for each channel. Alphas of 0 and 255 are left out
        // below, so fully transparent and solid areas get no speckle in their opacity.
        const int offset = GetThreshold(x, y) / 8 - 16;
        for (int k = 0; k < 4; ++k)
          if (k < 3 || (in[3] != 0 && in[3] != 255)) v[k] = Clamp(in[k] + offset);
      }
      const uint32_t wanted = static_cast<uint32_t>(v[0] | v[1] << 8 | v[2] << 16) | static_cast<uint32_t>(v[3]) << 24;
      const int index = palette->GetIndex(wanted);
      if (mode == 2) {
        const uint32_t chosen = palette->GetColor(static_cast<uint8_t>(index));
        // The error is what the chosen entry misses of the pixel as read. Its colour parts are
        // weighted by opacity, so a fully transparent pixel hands on no colour error.
        for (int k = 0; k < 4; ++k) {
          const int q = Channel(chosen, k);
          pass.Spread(k, x, k == 3 ? in[3] - q : (in[k] - q) * in[3] / 255);
        }
      }
      pass.Write(x, y, static_cast<uint32_t>(index));
    }
  }
}
