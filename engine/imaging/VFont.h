#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VList.h"
#include "foundation/VStream.h"
#include "imaging/VColorFormat.h"
#include "imaging/VFontFace.h"

class VKerningSource;

// One glyph of a glyph font: a box of pixel values (one byte each, rows from
// the top) of the format's range, its origin relative to the pen and its advance.
class VGlyph {
public:
  // Marks a glyph record and each entry of a font stream.
  static constexpr uint32_t Magic = 0x853283B6u;
  static constexpr int RecordHeaderSize = 44;

  VGlyph(uint16_t code, int kernOffset, uint16_t width, uint16_t height, VKerningSource* source, VColorFormat format);
  // Reads one glyph record; a wrong magic or a pixel count that does not fit
  // the box (or the stream) gives an empty glyph without pixels.
  VGlyph(VStream* stream, VKerningSource* source);
  VGlyph(const VGlyph&) = delete;
  VGlyph& operator=(const VGlyph&) = delete;
  virtual ~VGlyph();

  void Store(VStream* stream) const;

  int GetOriginX() const { return originX_; }
  int GetOriginY() const { return originY_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetAdvanceX() const { return advanceX_; }
  int GetAdvanceY() const { return advanceY_; }
  void SetOrigin(int x, int y);
  void SetAdvance(int x, int y);
  uint16_t GetCharCode() const { return code_; }
  uint16_t GetKerningCode() const { return kerningCode_; }
  VColorFormat GetFormat() const { return format_; }
  VKerningSource* GetKerningSource() const { return source_; }
  uint8_t* GetPixel() const { return pixels_.get(); }
  unsigned long GetDataSize() const { return static_cast<unsigned long>(width_) * height_; }

  // The pixel at row x width + column; 0 outside the box.
  uint8_t operator[](unsigned index) const;
  // Pixels packed with the first pixel in the highest bits; out takes
  // (width x height x bits + 7) / 8 bytes.
  void GetData(uint8_t* out) const;
  // Pixels packed with the first pixel in the lowest bits, made once and
  // kept; null without pixels or for a format that is no glyph format.
  const void* GetPackedData();
  // The size of the packed pixels in bits.
  int GetPackedSize() const;

  bool IsEqual(const VGlyph* other) const;
  int IsKerningSource(const VKerningSource* source) const;

private:
  int16_t originX_ = 0;
  int16_t originY_ = 0;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  int16_t advanceX_ = 0;
  int16_t advanceY_ = 0;
  std::unique_ptr<uint8_t[]> pixels_;
  uint16_t code_ = 0;
  VColorFormat format_ = Index8;
  std::unique_ptr<uint8_t[]> packed_;
  VKerningSource* source_ = nullptr;
  uint16_t kerningCode_ = 0;
};

class VKerningPair : public VItem {
public:
  VKerningPair(uint16_t first, uint16_t second, int amount) : first_(first), second_(second), amount_(amount) {}

  uint16_t GetFirst() const { return first_; }
  uint16_t GetSecond() const { return second_; }
  int GetAmount() const { return amount_; }
  uint32_t GetKey() const { return static_cast<uint32_t>(second_) << 16 | first_; }

private:
  uint16_t first_;
  uint16_t second_;
  int32_t amount_;
};

// Pairs without duplicates, the larger key (second x 65536 + first) first.
class VKerningPairs : public VList {
public:
  VKerningPairs() : VList(0) {}
  ~VKerningPairs() override { DeleteAll(); }

  VKerningPair* At(int index) const { return static_cast<VKerningPair*>(VList::At(index)); }

protected:
  int Compare(const VItem* a, const VItem* b) const override;
};

// The kerning pairs of one system font, named by the font's key.
class VKerningSource : public VNamedItem {
public:
  explicit VKerningSource(const VString& key) : VNamedItem(key) {}

  // Replaces the pairs by those of the font; none when it has none or
  // cannot be created.
  void LoadKerningPairs(const VLogFont& font);
  // The pairs, ended by an all-zero entry.
  const XKerningPair* GetKerningPairs() const;

private:
  std::unique_ptr<XKerningPair[]> pairs_;
};

class VKerningSources : public VNamedList {
public:
  VKerningSources() : VNamedList(0) {}
  ~VKerningSources() override { DeleteAll(); }

  // The source of the font's key, created with its pairs when there is none yet.
  VKerningSource* Add(const VLogFont& font);
  VKerningSource* At(int index) const { return static_cast<VKerningSource*>(VList::At(index)); }

  // "height-width-weight-italic-face", lower case.
  static VString GetItemName(const VLogFont& font);
};

// A glyph font: one glyph per UTF-16 code unit of one glyph format, the
// font's metrics and the kerning sources its glyphs were made from.
class VFont {
public:
  explicit VFont(VColorFormat format = Index8);
  VFont(const VFont&) = delete;
  VFont& operator=(const VFont&) = delete;
  virtual ~VFont();

  VGlyph* GetGlyph(uint16_t code) const { return glyphs_[code].get(); }
  VGlyph* operator[](uint16_t code) const { return glyphs_[code].get(); }
  VGlyph* CreateGlyph(uint16_t code, int kernOffset, uint16_t width, uint16_t height, VKerningSource* source);
  int GetNoOfCharacter() const;
  // Deletes the glyphs that look exactly like the default character's,
  // except the space and the no-break space.
  void DisposeDefaultGlyphs();

  int GetAscent() const { return ascent_; }
  int GetDescent() const { return descent_; }
  int GetIntLeading() const { return intLeading_; }
  int GetExtLeading() const;
  int GetRowDistance() const { return rowDistance_; }
  int IsRowDistanceGiven() const { return rowDistanceGiven_; }
  uint16_t GetDefaultChar() const { return defaultChar_; }
  VColorFormat GetFormat() const { return format_; }

  // The converter raises the metrics, each to at least the given value.
  void RaiseMetrics(int ascent, int descent, int intLeading, int extLeading);
  void RaiseRowDistance(int rowDistance, int given);
  void SetDefaultChar(uint16_t code) { defaultChar_ = code; }

  VKerningSource* AddKerningSource(const VLogFont& font) { return sources_.Add(font); }
  const VKerningSources& GetKerningSources() const { return sources_; }
  int GetKerningPairs(VKerningPairs* out) const;

  // Writes the glyphs of the codes first to last, each behind a prefix of
  // the magic and its code.
  void Store(VStream* stream, uint16_t first, uint16_t last) const;
  // Reads prefixed glyph records until the stream ends or a prefix is not
  // one; glyphs read so far stay.
  void Load(VStream* stream, VKerningSource* source);

private:
  int16_t ascent_ = 0;
  int16_t descent_ = 0;
  int16_t intLeading_ = 0;
  int16_t extLeading_ = 0;
  int32_t rowDistance_ = 0;
  int32_t rowDistanceGiven_ = 0;
  VColorFormat format_;
  uint16_t defaultChar_ = 32;
  std::unique_ptr<std::unique_ptr<VGlyph>[]> glyphs_;
  VKerningSources sources_;
};
