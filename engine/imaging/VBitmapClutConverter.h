#pragma once

#include <cstdint>
#include <vector>

#include "foundation/VFile.h"
#include "foundation/VString.h"

// The palette of one bitmap: collects the distinct colours of its pixels
// (premultiplied by alpha) with their counts, reduces them to at most 255
// colours behind a transparent entry 0, and keeps results in a per-user
// cache keyed by the histogram, so that the same image converts once.
class VBitmapClutConverter {
public:
  static constexpr int BucketCount = 4096;
  static constexpr int MaxColors = 256;

  VBitmapClutConverter();
  VBitmapClutConverter(const VBitmapClutConverter&) = delete;
  VBitmapClutConverter& operator=(const VBitmapClutConverter&) = delete;
  virtual ~VBitmapClutConverter();

  // Pixel words: red in bits 0 to 7, alpha in 24 to 31.
  void CollectColors(const uint32_t* pixels, int64_t count);
  int GetCount() const { return count_; }
  // Drops every colour that occurs only once.
  void EliminateColors();
  // Fills palette (256 words) and returns the number of entries, entry 0
  // (transparent) included: 1 to 256. The histogram stays as it is.
  int Convert(uint32_t* palette) const;

  // The number of entries of a cached palette of this histogram, copied to
  // palette; 0 when none matches. Never fails visibly.
  int LoadFromCache(uint32_t* palette) const;
  // Stores the palette under a new name in the cache; failures are ignored.
  void SaveInCache(const uint32_t* palette, int count) const;

  // The folder "ClutCache" of the per-user data folder.
  static VFile GetCacheFolder();

protected:
  // A colour during a reduction; buddies always lie behind their record, so
  // index 0 means none.
  struct VRecord {
    uint32_t color;
    int32_t weight;
    int64_t distance;
    int32_t buddy;
  };

  // Merges the pair of records with the smallest count-weighted distance
  // until target records remain; returns the new count.
  static int ReducePairs(VRecord* records, int count, int target);

  // Five groups of eight hex digits, each followed by "-".
  VString GetCacheHash() const;
  // N and the (colour, count) records in bucket order, as a cache file begins.
  std::vector<uint8_t> GetHistogram() const;

private:
  struct VNode {
    uint32_t color;
    int32_t count;
    int32_t next;
    int32_t previous;
  };

  template <class Visit>
  void ForEachNode(Visit visit) const;
  // The node of a colour, or -1.
  int32_t Lookup(uint32_t color) const;
  void Index(int32_t node);
  void Reindex();

  int32_t heads_[BucketCount];
  std::vector<VNode> nodes_;
  int32_t count_ = 0;
  // Open addressing from colour to node: a bucket's list keeps the order
  // the histogram needs, not the way to find a colour in it.
  std::vector<int32_t> slots_;
};
