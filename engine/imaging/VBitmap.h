#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/VGeometry.h"
#include "imaging/VColorFormat.h"
#include "imaging/VPalette.h"

// A bitmap of one 32-bit pixel word per pixel, rows top to bottom without
// padding. A bitmap of a palette format owns a palette. New and resized
// buffers are zero (transparent black); an empty bitmap has no buffer.
class VBitmap {
public:
  explicit VBitmap(VColorFormat format = Rgba8888);
  VBitmap(int width, int height, VColorFormat format);
  // A Clut8 bitmap owning a copy of the palette.
  explicit VBitmap(const VPalette& palette);
  VBitmap(int width, int height, const VPalette& palette);
  // An Rgba8888 bitmap of width x height words copied from pixels.
  VBitmap(int width, int height, const uint32_t* pixels);
  VBitmap(const VBitmap& other);
  VBitmap& operator=(const VBitmap& other);
  virtual ~VBitmap();

  // A new zero-filled buffer; the old content is lost. A negative size or a
  // buffer that cannot be had throws VOutOfMemory and leaves an empty bitmap.
  void SetSize(int width, int height);
  // Replaces the palette: a new empty Rgba8888 one for the palette formats,
  // none otherwise. Pixels stay.
  void SetFormat(VColorFormat format);
  void Clear(uint32_t color);

  // The pixel at row x width + column; 0 outside the buffer.
  uint32_t operator[](std::ptrdiff_t index) const;

  // Raw words of the common top-left area, without any conversion.
  void Copy(const VBitmap& source) const;
  // Alpha bytes of the common top-left area from the source (through its
  // palette); nothing for a palette bitmap.
  void CopyAlpha(const VBitmap& source) const;
  // White pixels whose opacity is the luminance times the old opacity.
  void ConvertRGB2Alpha();
  int AreaBitmapsEqual(const VBitmap& other) const;
  // Hash of the pixels of an area that lies inside the bitmap.
  uint64_t CalcHash(const VRect& area) const;
  // The same hash over rows stride words apart, going on from h.
  static uint64_t HashRows(const uint32_t* pixels, size_t stride, int width, int height, uint64_t h = 0);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  size_t GetPixelCount() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
  VColorFormat GetFormat() const { return format_; }
  uint32_t* GetPixel() const { return pixels_.get(); }
  VPalette* GetPalette() const { return palette_.get(); }

  static int Luminance(uint32_t pixel) {
    return static_cast<int>((77 * (pixel & 0xFF) + 151 * ((pixel >> 8) & 0xFF) + 28 * ((pixel >> 16) & 0xFF)) >> 8);
  }
  // A white pixel whose opacity is the luminance times the old opacity.
  static uint32_t RGB2Alpha(uint32_t pixel) {
    const uint32_t alpha = (static_cast<uint32_t>(Luminance(pixel)) * ((pixel >> 24) + 1)) >> 8;
    return alpha << 24 | 0x00FFFFFF;
  }

protected:
  void Realloc();
  // A new buffer whose words are left as they come, for a caller that
  // writes every one of them.
  void SetSizeUnfilled(int width, int height);
  // Trades size and pixel buffer with another bitmap of the same format.
  void ExchangePixels(VBitmap& other);

private:
  void Realloc(bool zero);

  struct FreeDeleter {
    void operator()(uint32_t* p) const { std::free(p); }
  };

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::unique_ptr<uint32_t[], FreeDeleter> pixels_;
  VColorFormat format_;
  std::unique_ptr<VPalette> palette_;
};
