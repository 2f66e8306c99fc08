/*
 * Keeps a bitmap as one 32-bit word per pixel whatever its format, in a zero-filled buffer, with a
 * palette beside it for palette formats. Constructors, assignment and SetSize set the dimensions
 * and then call Realloc, which discards the old pixels. An empty bitmap has no buffer at all,
 * which is why the copying and filling methods test the pointer first.
 */
#include "imaging/VBitmap.h"

#include <algorithm>
#include <cstring>

VBitmap::VBitmap(VColorFormat format) : format_(format) {
  if (IsPaletteFormat(format)) palette_ = std::make_unique<VPalette>();
}

VBitmap::VBitmap(int width, int height, VColorFormat format) : VBitmap(format) {
  width_ = width;
  height_ = height;
  Realloc();
}

VBitmap::VBitmap(const VPalette& palette) : format_(Clut8), palette_(std::make_unique<VPalette>(palette)) {}

VBitmap::VBitmap(int width, int height, const VPalette& palette) : VBitmap(palette) {
  width_ = width;
  height_ = height;
  Realloc();
}

// The source must hold width x height words without gaps between rows.
VBitmap::VBitmap(int width, int height, const uint32_t* pixels) : width_(width), height_(height), format_(Rgba8888) {
  Realloc();
  if (pixels_) std::memcpy(pixels_.get(), pixels, GetPixelCount() * sizeof(uint32_t));
}

VBitmap::VBitmap(const VBitmap& other) : width_(other.width_), height_(other.height_), format_(other.format_) {
  Realloc();
  if (pixels_) std::memcpy(pixels_.get(), other.pixels_.get(), GetPixelCount() * sizeof(uint32_t));
  if (other.palette_) palette_ = std::make_unique<VPalette>(*other.palette_);
}

VBitmap& VBitmap::operator=(const VBitmap& other) {
  // Needed because the pixels are released before the source is read. If Realloc throws, the old
  // contents are gone and the bitmap is left empty.
  if (this == &other) return *this;
  pixels_.reset();
  palette_.reset();
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
  Realloc();
  if (pixels_) std::memcpy(pixels_.get(), other.pixels_.get(), GetPixelCount() * sizeof(uint32_t));
  if (other.palette_) palette_ = std::make_unique<VPalette>(*other.palette_);
  return *this;
}

VBitmap::~VBitmap() = default;

void VBitmap::Realloc() {
  pixels_.reset();
  // The size is zeroed before throwing so that it always agrees with the missing buffer; the same
  // holds when the allocation fails.
  if (width_ < 0 || height_ < 0) {
    width_ = height_ = 0;
    throw VOutOfMemory();
  }
  const size_t count = GetPixelCount();
  if (count == 0) return;
  // calloc checks the byte count for overflow and leaves big buffers to
  // zero pages instead of writing them.
  pixels_.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
  if (!pixels_) {
    width_ = height_ = 0;
    throw VOutOfMemory();
  }
}

// Old pixels are not kept, not even for an unchanged size.
void VBitmap::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  Realloc();
}

// Changes only the label and the palette; the pixel words stay as they are and are not converted.
void VBitmap::SetFormat(VColorFormat format) {
  palette_.reset();
  format_ = format;
  if (IsPaletteFormat(format)) palette_ = std::make_unique<VPalette>(Rgba8888);
}

void VBitmap::Clear(uint32_t color) {
  if (pixels_) std::fill_n(pixels_.get(), GetPixelCount(), color);
}

uint32_t VBitmap::operator[](std::ptrdiff_t index) const {
  if (!pixels_ || index < 0 || static_cast<size_t>(index) >= GetPixelCount()) return 0;
  return pixels_[index];
}

// Copies the shared top-left part: from 10 x 4 into 6 x 8 that is 6 x 4. Each side advances by its
// own width. Words are copied raw, without regard to format or palette.
void VBitmap::Copy(const VBitmap& source) const {
  if (!pixels_ || !source.pixels_) return;
  const size_t width = std::min(width_, source.width_);
  const int height = std::min(height_, source.height_);
  for (int y = 0; y < height; ++y)
    std::memcpy(&pixels_[static_cast<size_t>(y) * width_], &source.pixels_[static_cast<size_t>(y) * source.width_],
                width * sizeof(uint32_t));
}

void VBitmap::CopyAlpha(const VBitmap& source) const {
  // A target with a palette holds indices, which have no alpha bits to replace.
  if (!pixels_ || !source.pixels_ || palette_) return;
  const int width = std::min(width_, source.width_);
  const int height = std::min(height_, source.height_);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = &pixels_[static_cast<size_t>(y) * width_];
    const uint32_t* from = &source.pixels_[static_cast<size_t>(y) * source.width_];
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = from[x];
      // A source word with a palette is an index in its low byte, so the alpha comes from the
      // palette entry.
      if (source.palette_) pixel = source.palette_->GetColor(static_cast<uint8_t>(pixel));
      row[x] = (row[x] & 0x00FFFFFF) | (pixel & 0xFF000000);
    }
  }
}

void VBitmap::ConvertRGB2Alpha() {
  const size_t count = GetPixelCount();
  for (size_t i = 0; i < count && pixels_; ++i) {
    const uint32_t pixel = pixels_[i];
    // Adding 1 makes full alpha exact: luminance 200 with alpha 255 gives 200 * 256 >> 8 = 200,
    // with alpha 127 it gives 100, and alpha 0 gives 0.
    const uint32_t alpha = (static_cast<uint32_t>(Luminance(pixel)) * ((pixel >> 24) + 1)) >> 8;
    pixels_[i] = alpha << 24 | 0x00FFFFFF;
  }
}

int VBitmap::AreaBitmapsEqual(const VBitmap& other) const {
  if (width_ != other.width_ || height_ != other.height_ || format_ != other.format_) return 0;
  const size_t count = GetPixelCount();
  // Empty bitmaps have no buffer to compare, and equal dimensions and format already make them
  // equal. Palettes are not compared.
  if (count == 0) return 1;
  return std::memcmp(pixels_.get(), other.pixels_.get(), count * sizeof(uint32_t)) == 0;
}

// The area is not clipped, so it must lie inside the bitmap.
uint64_t VBitmap::CalcHash(const VRect& area) const {
  // Within a row the hash is a polynomial in 37 (modulo 2^64), so four
  // interleaved sums in powers of 37^4 give it without the chain of one
  // multiplication per pixel.
  constexpr uint64_t p1 = 37, p2 = p1 * 37, p3 = p2 * 37, p4 = p3 * 37;
  uint64_t h = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    const uint32_t* row = pixels_.get() + static_cast<ptrdiff_t>(y) * width_ + area.left;
    const int n = area.right - area.left;
    uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, scale = 1;
    int x = 0;
    for (; x + 4 <= n; x += 4) {
      s0 = s0 * p4 + row[x];
      s1 = s1 * p4 + row[x + 1];
      s2 = s2 * p4 + row[x + 2];
      s3 = s3 * p4 + row[x + 3];
      scale *= p4;
    }
    // Joins the four sums into what a pixel-by-pixel loop would give. For a row a b c d e this is
    // h * 37^4 + a * 37^3 + b * 37^2 + c * 37 + d, and the loop below then multiplies by 37 and
    // adds e.
    h = h * scale + s0 * p3 + s1 * p2 + s2 * p1 + s3;
    for (; x < n; ++x) h = h * 37 + row[x];
    // Done once per row after its last pixel, so the result depends on where rows end and not only
    // on the sequence of words.
    h += h >> 5;
  }
  return h;
}
