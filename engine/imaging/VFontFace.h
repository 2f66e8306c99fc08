#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/VString.h"

// The description of a system font as the studio stores it: lfHeight < 0 is
// the pixel size of the em, > 0 the height of the character cell (ascent plus
// descent), 0 a default size; lfWidth 0 keeps the natural proportions, else it
// is the average character width; lfWeight 100 to 900 (400 normal, 700 bold).
struct VLogFont {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfWeight = 400;
  uint8_t lfItalic = 0;
  char16_t lfFaceName[32] = {};

  VString GetFaceName() const;
  // Copies at most 31 code units and ends the name with 0.
  void SetFaceName(const VString& name);
};

// One kerning pair of a font in pixels; a list of them ends with an all-zero entry.
struct XKerningPair {
  uint16_t wFirst;
  uint16_t wSecond;
  int32_t iKernAmount;
};

// The text metrics of a created font, in pixels.
struct XTextMetrics {
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
};

// A rendered glyph: box, origin of its top-left corner relative to the pen
// (y upward, as the rasteriser gives it), advance and the coverage rows: one
// byte per pixel (0 to 64) or, for mono bitmaps, one bit per pixel from bit 7.
struct XGlyphImage {
  int width = 0;
  int height = 0;
  int originX = 0;
  int originY = 0;
  int advanceX = 0;
  int advanceY = 0;
  int pitch = 0;
  std::vector<uint8_t> rows;
};

// A system font created from a VLogFont: fontconfig chooses the file by
// family, weight and slant, FreeType sizes and renders it.
class VFontFace {
public:
  enum VStatus { Ok, Missing, NotScalable };

  explicit VFontFace(const VLogFont& font);
  ~VFontFace();
  VFontFace(const VFontFace&) = delete;
  VFontFace& operator=(const VFontFace&) = delete;

  VStatus GetStatus() const { return status_; }
  const XTextMetrics& GetMetrics() const { return metrics_; }
  // Renders the character (code 1: the font's shape for missing characters;
  // a character the font lacks gets that shape too). False on a rasteriser error.
  bool Render(uint16_t code, bool mono, XGlyphImage* out);
  // The pairs of the font's 'kern' table between characters of the basic
  // plane, in pixels, without the closing entry.
  std::vector<XKerningPair> GetKerningPairs();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  VStatus status_ = Missing;
  XTextMetrics metrics_;
};
