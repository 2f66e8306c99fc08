#pragma once

#include <cstdint>

#include "imaging/VColorFormat.h"

// A palette of 256 colour entries with used flags. Colours stored through
// SetColor and searched with GetIndex are first masked by the palette's
// format. The colour-to-index table is calculated once, by the constructor
// from a colour array, and not kept up to date by SetColor.
class VPalette {
public:
  static constexpr int MaxColors = 256;
  static constexpr int IndexTableSize = 32768;

  explicit VPalette(VColorFormat format = Rgba8888);
  // Format Rgba8888; the first count colours (clamped to 0..256) are taken
  // unmasked and marked used, then the mapping's index table is calculated.
  VPalette(const uint32_t* colors, int count, VColorMappingFormat mapping);
  VPalette(const VPalette&) = default;
  VPalette& operator=(const VPalette&) = default;
  virtual ~VPalette();

  virtual void SetColor(uint8_t index, uint32_t color);
  // The nearest used entry by premultiplied distance, the lowest index among
  // equals; 0 when no entry is used.
  virtual int GetIndex(uint32_t color) const;

  uint32_t GetColor(uint8_t index) const { return colors_[index]; }
  uint32_t operator[](uint8_t index) const { return colors_[index]; }
  int GetValid(uint8_t index) const { return used_[index]; }
  VColorFormat GetFormat() const { return format_; }
  VColorMappingFormat GetMapping() const { return mapping_; }
  int GetNoOfColors() const { return noOfColors_; }
  const uint8_t* GetIndexTable() const { return indexTable_; }

  // Squared distance of two pixel words compared premultiplied by alpha.
  static int Distance(uint32_t wanted, uint32_t entry);

private:
  int FindNearest(uint32_t color) const;
  void CalcIndexTable();
  void Store(int index, uint32_t color);
  void ClearKeys();

  uint32_t colors_[MaxColors] = {};
  uint8_t used_[MaxColors] = {};
  VColorFormat format_;
  uint8_t indexTable_[IndexTableSize] = {};
  VColorMappingFormat mapping_ = Mapping4442;
  int32_t noOfColors_ = 0;
  // What the search compares, kept beside the entries: red, green and blue
  // times alpha, alpha, and 0 for a used entry or a distance that no used
  // entry reaches for an unused one.
  alignas(32) int32_t keys_[4][MaxColors];
  alignas(32) int32_t unused_[MaxColors];
};
