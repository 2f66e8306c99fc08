/*
 * Builds a palette of at most 256 entries from a histogram of pixel colours. CollectColors keeps
 * one node per colour in nodes_; heads_ threads the nodes into bucket lists, whose order becomes
 * that of the records and of the cache file, while slots_ finds a node by its colour. Convert
 * merges a copy of the histogram, so the nodes stay as they were. LoadFromCache and SaveInCache
 * name and compare files by the histogram, so both must run on the same side of any
 * EliminateColors call, or a stored palette is not found again.
 */
#include "imaging/VBitmapClutConverter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "foundation/VFileStream.h"
#include "foundation/VModule.h"
#include "imaging/VClutPairReduction.h"

namespace {

constexpr int kWindow = 4096;
constexpr int kWindowTarget = 2048;
constexpr int kDirectLimit = 8192;

int Channel(uint32_t color, int i) { return color >> (8 * i) & 0xFF; }

}  // namespace

// Works in place: the survivors overwrite the first records and the caller drops the rest. Only
// colour and weight go into the reduction; distance and buddy are results, so their earlier values
// do not matter.
int VBitmapClutConverter::ReducePairs(VRecord* records, int count, int target) {
  if (target >= count) return count;
  std::vector<uint32_t> colors(static_cast<size_t>(count));
  std::vector<int32_t> weights(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) colors[i] = records[i].color, weights[i] = records[i].weight;
  VClutPairReduction reduction(colors.data(), weights.data(), count, target);
  reduction.Run();
  count = reduction.Count();
  std::vector<int64_t> distances(static_cast<size_t>(count));
  std::vector<int32_t> buddies(static_cast<size_t>(count));
  reduction.Output(colors.data(), weights.data(), distances.data(), buddies.data());
  for (int i = 0; i < count; ++i) records[i] = {colors[i], weights[i], distances[i], buddies[i]};
  return count;
}

namespace {

// Lowest byte first on every host, so a cache file does not depend on byte order; GetInt32
// reverses it.
void PutInt32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetInt32(const uint8_t* bytes) {
  return bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

VBitmapClutConverter::VBitmapClutConverter() { std::fill(std::begin(heads_), std::end(heads_), -1); }

VBitmapClutConverter::~VBitmapClutConverter() = default;

template <class Visit>
void VBitmapClutConverter::ForEachNode(Visit visit) const {
  for (int bucket = 0; bucket < BucketCount; ++bucket) {
    for (int32_t i = heads_[bucket]; i >= 0; i = nodes_[i].next) visit(nodes_[i]);
  }
}

void VBitmapClutConverter::CollectColors(const uint32_t* pixels, int64_t count) {
  for (int64_t p = 0; p < count; ++p) {
    uint32_t w = pixels[p];
    uint32_t alpha = w >> 24;
    // A channel of 200 at alpha 127 becomes 200 x 128 >> 8 = 100. At alpha 0 each channel becomes
    // 0, so invisible pixels of different colours all end as the word 0.
    if (alpha < 255) {
      uint32_t premultiplied = w & 0xFF000000u;
      for (int i = 0; i < 3; ++i) premultiplied |= ((Channel(w, i) * (alpha + 1)) >> 8) << (8 * i);
      w = premultiplied;
    }
    // Entry 0 of the palette already stands for this word. Opaque black is 0xFF000000 and is
    // counted.
    if (w == 0) continue;
    // Folds the word into 0 to 4095. The bucket depends on the colour alone, so a colour stays in
    // one list for good.
    int bucket = static_cast<int>(((w ^ (w >> 12)) & 0xFFF) ^ ((w >> 20) & 0xFF0));
    int32_t head = heads_[bucket];
    if (head >= 0 && nodes_[head].color == w) {
      if (nodes_[head].count < INT32_MAX) ++nodes_[head].count;
      continue;
    }
    // A known colour moves to the front of its bucket's list.
    int32_t i = Lookup(w);
    if (i >= 0) {
      VNode& node = nodes_[i];
      // The node is not the head, which was compared above, so it has a predecessor and previous
      // is a valid index.
      nodes_[node.previous].next = node.next;
      if (node.next >= 0) nodes_[node.next].previous = node.previous;
      node.next = head;
      node.previous = -1;
      nodes_[head].previous = i;
      heads_[bucket] = i;
      if (node.count < INT32_MAX) ++node.count;
    } else {
      nodes_.push_back({w, 1, head, -1});
      i = static_cast<int32_t>(nodes_.size() - 1);
      if (head >= 0) nodes_[head].previous = i;
      heads_[bucket] = i;
      ++count_;
      Index(i);
    }
  }
}

namespace {

size_t Slot(uint32_t color, size_t mask) { return (color * 0x9E3779B1u >> 7) & mask; }

}  // namespace

// Probes from the colour's slot until the colour or a free slot turns up; the -1 of a free slot is
// the answer for an unknown colour. The loop ends because Index keeps at least half of the slots
// free.
int32_t VBitmapClutConverter::Lookup(uint32_t color) const {
  if (slots_.empty()) return -1;
  const size_t mask = slots_.size() - 1;
  for (size_t at = Slot(color, mask);; at = (at + 1) & mask) {
    const int32_t node = slots_[at];
    if (node < 0 || nodes_[node].color == color) return node;
  }
}

void VBitmapClutConverter::Index(int32_t node) {
  // At most half full.
  if (2 * nodes_.size() > slots_.size()) {
    // Reindex enters every node, the new one too, so nothing is left to insert.
    Reindex();
    return;
  }
  const size_t mask = slots_.size() - 1;
  size_t at = Slot(nodes_[node].color, mask);
  while (slots_[at] >= 0) at = (at + 1) & mask;
  slots_[at] = node;
}

void VBitmapClutConverter::Reindex() {
  // The mask needs a power of two. The 513th colour outgrows 1024 slots, and 4 x 513 = 2052 then
  // leads to 4096.
  size_t size = 1024;
  while (size < 4 * nodes_.size()) size *= 2;
  slots_.assign(size, -1);
  const size_t mask = size - 1;
  for (int32_t node = 0; node < static_cast<int32_t>(nodes_.size()); ++node) {
    size_t at = Slot(nodes_[node].color, mask);
    while (slots_[at] >= 0) at = (at + 1) & mask;
    slots_[at] = node;
  }
}

// Rebuilds nodes_ bucket by bucket in the old list order. Node indices change with it, so the
// links, heads_ and slots_ are all written anew.
void VBitmapClutConverter::EliminateColors() {
  std::vector<VNode> kept;
  kept.reserve(nodes_.size());
  count_ = 0;
  for (int bucket = 0; bucket < BucketCount; ++bucket) {
    int32_t last = -1;
    for (int32_t i = heads_[bucket]; i >= 0; i = nodes_[i].next) {
      if (nodes_[i].count == 1) continue;
      kept.push_back({nodes_[i].color, nodes_[i].count, -1, last});
      int32_t index = static_cast<int32_t>(kept.size() - 1);
      (last >= 0 ? kept[last].next : heads_[bucket]) = index;
      last = index;
      ++count_;
    }
    if (last < 0) heads_[bucket] = -1;
  }
  nodes_ = std::move(kept);
  Reindex();
}

int VBitmapClutConverter::Convert(uint32_t* palette) const {
  std::vector<VRecord> records;
  records.reserve(nodes_.size());
  ForEachNode([&](const VNode& node) { records.push_back({node.color, node.count, 0, 0}); });

  // Quadratic in its length, so long lists are first cut down in windows.
  // A pass reduces one window of 4096 records after the other to 2048 and
  // closes each gap; with a read and a write position every record moves
  // once per pass. A window always keeps exactly its target.
  while (records.size() > kDirectLimit) {
    // With 10000 records one window leaves 2048 and 5904 stay unread, below the limit, so the pass
    // ends with 7952 records and no second one is needed.
    const size_t size = records.size();
    size_t write = 0, read = 0;
    do {
      std::copy(records.begin() + static_cast<ptrdiff_t>(read), records.begin() + static_cast<ptrdiff_t>(read + kWindow),
                records.begin() + static_cast<ptrdiff_t>(write));
      write += static_cast<size_t>(ReducePairs(records.data() + write, kWindow, kWindowTarget));
      read += kWindow;
    } while (size - read > kDirectLimit);
    std::copy(records.begin() + static_cast<ptrdiff_t>(read), records.end(), records.begin() + static_cast<ptrdiff_t>(write));
    records.resize(write + size - read);
  }
  // One place less than MaxColors, as entry 0 is taken. An empty histogram comes through with
  // count 0 and gives a palette of one entry.
  int count = ReducePairs(records.data(), static_cast<int>(records.size()), MaxColors - 1);

  palette[0] = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t color = records[i].color;
    uint32_t alpha = color >> 24;
    uint32_t word = alpha << 24;
    for (int c = 0; c < 3; ++c) {
      uint32_t value = static_cast<uint32_t>(Channel(color, c));
      // Undoes the premultiplication: 100 at alpha 127 becomes 100 x 255 / 127 = 200. The cap
      // keeps a channel above its alpha from running into the next byte.
      if (alpha > 0 && alpha < 255) value = std::min<uint32_t>(value * 255 / alpha, 255);
      word |= value << (8 * c);
    }
    palette[i + 1] = word;
  }
  return count + 1;
}

// --- Cache ----------------------------------------------------------------------

VFile VBitmapClutConverter::GetCacheFolder() { return VFile(VModule::GetUserPath().GetPath(), u"ClutCache", VString()); }

// Sums and XORs ignore the order of the nodes, and different histograms may share a name, so
// LoadFromCache still compares the whole histogram. The text takes 5 x 9 = 45 characters and a
// terminator, within the 48.
VString VBitmapClutConverter::GetCacheHash() const {
  uint32_t colorXor = 0, countXor = 0, countSum = 0;
  uint64_t colorSum = 0;
  ForEachNode([&](const VNode& node) {
    colorXor ^= node.color;
    countXor ^= static_cast<uint32_t>(node.count);
    colorSum += node.color;
    countSum += static_cast<uint32_t>(node.count);
  });
  auto folded = static_cast<uint32_t>(colorSum) + static_cast<uint32_t>(colorSum >> 32);
  char text[48];
  std::snprintf(text, sizeof text, "%08X-%08X-%08X-%08X-%08X-", static_cast<uint32_t>(count_), colorXor, countXor,
                folded, countSum);
  return VString(text);
}

std::vector<uint8_t> VBitmapClutConverter::GetHistogram() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(4 + 8 * nodes_.size());
  PutInt32(bytes, static_cast<uint32_t>(count_));
  ForEachNode([&](const VNode& node) {
    PutInt32(bytes, node.color);
    PutInt32(bytes, static_cast<uint32_t>(node.count));
  });
  return bytes;
}

// A file that throws or does not fit is passed over and the next one is tried. palette is written
// only after a file has passed every check, so a result of 0 leaves it alone.
int VBitmapClutConverter::LoadFromCache(uint32_t* palette) const {
  VFiles files;
  try {
    if (files.AddDirectory(GetCacheFolder(), VFile(GetCacheHash() + u"*", u"kvc")) == 0) return 0;
  } catch (const VException&) {
    return 0;
  }
  std::vector<uint8_t> histogram = GetHistogram();
  const int64_t length = static_cast<int64_t>(histogram.size());
  for (int f = 0; f < files.GetCount(); ++f) {
    try {
      VFile file = files.At(f);
      // Only a file that can hold this histogram and a palette is worth reading.
      int64_t size = file.GetSize();
      if (size < length + 4 || size > length + 4 + 4 * MaxColors) continue;
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      VFileStream stream(file, VStream::amRead);
      if (stream.ReadData(bytes.data(), static_cast<int>(size)) != size) continue;
      stream.Close();
      if (!std::equal(histogram.begin(), histogram.end(), bytes.begin())) continue;
      int stored = static_cast<int32_t>(GetInt32(bytes.data() + length));
      // The count must agree exactly with the file size: 3 colours and 4 entries take 4 + 24 + 4 +
      // 16 = 48 bytes. The clamp keeps the copy within the 256 words of palette.
      int n = std::clamp(stored, 0, MaxColors);
      // A palette holds at least the transparent entry.
      if (n == 0 || size != length + 4 + 4 * n) continue;
      for (int i = 0; i < n; ++i) palette[i] = GetInt32(bytes.data() + length + 4 + 4 * i);
      return n;
    } catch (const VException&) {
    }
  }
  return 0;
}

void VBitmapClutConverter::SaveInCache(const uint32_t* palette, int count) const {
  if (!palette || count < 0 || count > MaxColors) return;
  VFile folder = GetCacheFolder();
  try {
    folder.CreateDirectory();
  } catch (const VException&) {
    return;
  }
  VString hash = GetCacheHash();
  // A random start makes it likely that the first name is free; without a random source the search
  // starts at 0. The counter wraps at 16 bits, so 0x10000 tries reach each four-digit suffix once.
  uint16_t counter = 0;
  try {
    counter = static_cast<uint16_t>(std::random_device()());
  } catch (const std::exception&) {
  }
  VFile file;
  for (int tries = 0;; ++tries, ++counter) {
    if (tries == 0x10000) return;
    file = VFile(folder.GetPath(), hash + VString::Hex(static_cast<unsigned>(counter), 4), u"kvc");
    if (!file.Exists()) break;
  }
  std::vector<uint8_t> bytes = GetHistogram();
  PutInt32(bytes, static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) PutInt32(bytes, palette[i]);
  try {
    VFileStream stream(file, VStream::amWrite);
    stream.WriteData(bytes.data(), static_cast<int>(bytes.size()));
    stream.Close();
  } catch (const VException&) {
    // A half-written file would only fail the length check; take it away all the same.
    unlink(file.ToHost().c_str());
  }
}
