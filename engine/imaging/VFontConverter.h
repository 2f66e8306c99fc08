#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "imaging/VFont.h"

class VFontFace;

// Rasterises a range of characters of a system TrueType font into a glyph
// font. Ranges of more than 1025 codes are kept in a per-process cache on disk.
class VFontConverter {
public:
  V_EXCEPTION_BEGIN(VFontError)
  static const VString Msg1, Msg2, Msg3;
  V_EXCEPTION_END;

  static const VString MsgLargeFont;

  explicit VFontConverter(VFont* font) : font_(font) {}
  virtual ~VFontConverter() {}

  // Converts the codes first to last; with target not 0 the glyphs lie at
  // target, target + 1, ... The font's lfWidth is set when widthFactor is not 1.
  void Convert(VLogFont& font, uint16_t first, uint16_t last, uint16_t target, float widthFactor, int kerning,
               int rowDistance);

  // The font's ascent and descent for a cell height lfHeight > 0 that
  // differs from ascent + descent; others are kept.
  static void ScaleMetrics(int lfHeight, int* ascent, int* descent);
  // tmAveCharWidth x widthFactor + 0.5, truncated.
  static int ScaleWidth(int aveCharWidth, float widthFactor);
  // The process's cache folder: <user folder>/FontCache/<process id>.
  static VFile GetCacheFolder();

protected:
  void ConvertIndex8(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last, int offset);
  void ConvertIndex4(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last, int offset);
  void ConvertIndex2(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last, int offset);
  void ConvertIndex1(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last, int offset);
  // The cache file of the font and range; creates the cache folder when missing.
  VFile GetCacheFile(const VLogFont& font, uint16_t first, uint16_t last, uint16_t target, VColorFormat format);

private:
  void ConvertRange(VFontFace& face, VKerningSource* source, uint16_t first, uint16_t last, int offset);

  VFont* font_;
};
