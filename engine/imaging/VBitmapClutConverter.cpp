#include "imaging/VBitmapClutConverter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "foundation/VFileStream.h"
#include "foundation/VModule.h"

namespace {

constexpr int kWindow = 4096;
constexpr int kWindowTarget = 2048;
constexpr int kDirectLimit = 8192;

int Channel(uint32_t color, int i) { return color >> (8 * i) & 0xFF; }

int64_t PairDistance(uint32_t p, int32_t wp, uint32_t q, int32_t wq) {
  int d0 = static_cast<int>(p & 0xFF) - static_cast<int>(q & 0xFF);
  int d1 = static_cast<int>(p >> 8 & 0xFF) - static_cast<int>(q >> 8 & 0xFF);
  int d2 = static_cast<int>(p >> 16 & 0xFF) - static_cast<int>(q >> 16 & 0xFF);
  int d3 = static_cast<int>(p >> 24) - static_cast<int>(q >> 24);
  int64_t sum = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
  return sum * (static_cast<uint32_t>(wp) + static_cast<uint32_t>(wq));
}

template <class Record>
void SearchBuddy(Record* records, int count, int i) {
  const uint32_t color = records[i].color;
  const int32_t weight = records[i].weight;
  int32_t buddy = 0;
  int64_t best = INT64_MAX;
  for (int j = i + 1; j < count; ++j) {
    int64_t distance = PairDistance(color, weight, records[j].color, records[j].weight);
    if (buddy == 0 || distance < best) {
      buddy = j;
      best = distance;
    }
  }
  records[i].buddy = buddy;
  records[i].distance = best;
}

}  // namespace

int VBitmapClutConverter::ReducePairs(VRecord* records, int count, int target) {
  if (target >= count) return count;
  for (int i = 0; i < count; ++i) SearchBuddy(records, count, i);
  int next = -1;
  for (int i = 0; i < count; ++i) {
    if (records[i].buddy && (next < 0 || records[i].distance < records[next].distance)) next = i;
  }
  while (count > target && next >= 0) {
    VRecord& r = records[next];
    int b = r.buddy;
    const VRecord& partner = records[b];
    // 64 bits: a colour of millions of pixels overflows 32-bit products.
    int64_t wr = r.weight, wb = partner.weight, total = wr + wb;
    uint32_t color = 0;
    for (int i = 0; i < 4; ++i) {
      int64_t mean = (Channel(r.color, i) * wr + Channel(partner.color, i) * wb) / total;
      color |= static_cast<uint32_t>(mean) << (8 * i);
    }
    r.color = color;
    r.weight = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    int merged = next;
    std::copy(records + b + 1, records + count, records + b);
    --count;
    // Ties go to the first record behind the removed one, else to the
    // nearest in front of it; each record is chosen from once it is final.
    next = -1;
    for (int j = b; j < count; ++j) {
      if (records[j].buddy > b) --records[j].buddy;
      if (records[j].buddy && (next < 0 || records[j].distance < records[next].distance)) next = j;
    }
    for (int j = b - 1; j >= 0; --j) {
      if (records[j].buddy > b)
        --records[j].buddy;
      else if (j == merged || records[j].buddy == merged || records[j].buddy == b)
        SearchBuddy(records, count, j);
      if (records[j].buddy && (next < 0 || records[j].distance < records[next].distance)) next = j;
    }
  }
  return count;
}

namespace {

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
    if (alpha < 255) {
      uint32_t premultiplied = w & 0xFF000000u;
      for (int i = 0; i < 3; ++i) premultiplied |= ((Channel(w, i) * (alpha + 1)) >> 8) << (8 * i);
      w = premultiplied;
    }
    if (w == 0) continue;
    int bucket = static_cast<int>(((w ^ (w >> 12)) & 0xFFF) ^ ((w >> 20) & 0xFF0));
    int32_t head = heads_[bucket];
    if (head >= 0 && nodes_[head].color == w) {
      if (nodes_[head].count < INT32_MAX) ++nodes_[head].count;
      continue;
    }
    int32_t previous = head;
    int32_t i = head >= 0 ? nodes_[head].next : -1;
    while (i >= 0 && nodes_[i].color != w) {
      previous = i;
      i = nodes_[i].next;
    }
    if (i >= 0) {
      nodes_[previous].next = nodes_[i].next;
      nodes_[i].next = head;
      heads_[bucket] = i;
      if (nodes_[i].count < INT32_MAX) ++nodes_[i].count;
    } else {
      nodes_.push_back({w, 1, head});
      heads_[bucket] = static_cast<int32_t>(nodes_.size() - 1);
      ++count_;
    }
  }
}

void VBitmapClutConverter::EliminateColors() {
  std::vector<VNode> kept;
  kept.reserve(nodes_.size());
  count_ = 0;
  for (int bucket = 0; bucket < BucketCount; ++bucket) {
    int32_t last = -1;
    for (int32_t i = heads_[bucket]; i >= 0; i = nodes_[i].next) {
      if (nodes_[i].count == 1) continue;
      kept.push_back({nodes_[i].color, nodes_[i].count, -1});
      int32_t index = static_cast<int32_t>(kept.size() - 1);
      (last >= 0 ? kept[last].next : heads_[bucket]) = index;
      last = index;
      ++count_;
    }
    if (last < 0) heads_[bucket] = -1;
  }
  nodes_ = std::move(kept);
}

int VBitmapClutConverter::Convert(uint32_t* palette) const {
  std::vector<VRecord> records;
  records.reserve(nodes_.size());
  ForEachNode([&](const VNode& node) { records.push_back({node.color, node.count, 0, 0}); });

  // Quadratic in its length, so long lists are first cut down in windows.
  while (records.size() > kDirectLimit) {
    size_t start = 0;
    do {
      int kept = ReducePairs(records.data() + start, kWindow, kWindowTarget);
      records.erase(records.begin() + static_cast<ptrdiff_t>(start + kept),
                    records.begin() + static_cast<ptrdiff_t>(start + kWindow));
      start += kWindowTarget;
    } while (records.size() - start > kDirectLimit);
  }
  int count = ReducePairs(records.data(), static_cast<int>(records.size()), MaxColors - 1);

  palette[0] = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t color = records[i].color;
    uint32_t alpha = color >> 24;
    uint32_t word = alpha << 24;
    for (int c = 0; c < 3; ++c) {
      uint32_t value = static_cast<uint32_t>(Channel(color, c));
      if (alpha > 0 && alpha < 255) value = std::min<uint32_t>(value * 255 / alpha, 255);
      word |= value << (8 * c);
    }
    palette[i + 1] = word;
  }
  return count + 1;
}

// --- Cache ----------------------------------------------------------------------

VFile VBitmapClutConverter::GetCacheFolder() { return VFile(VModule::GetUserPath().GetPath(), u"ClutCache", VString()); }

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
