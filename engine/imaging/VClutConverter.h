#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/VFile.h"
#include "foundation/VString.h"

class VLogSink;

// Which pair of colours a conversion merges next: the least frequent colour
// with its nearest one, the globally nearest pair, or the nearest pair
// weighted by their combined counts. Stored with the studio's settings.
enum VClutStrategy : int32_t { Majority = 0, Diversity = 1, Popularity = 2 };

// One colour of the converter's list.
struct VClutEntry {
  static constexpr int32_t Reserved = INT32_MIN;
  static constexpr int64_t NoDistance = INT64_MAX;

  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
  // At least 1, or Reserved for a colour that is never merged away.
  int32_t count = 0;
  VClutEntry* previous = nullptr;
  VClutEntry* next = nullptr;
  // The entry this one would best merge with.
  VClutEntry* buddy = nullptr;
  int64_t buddyDistance = NoDistance;

  bool IsReserved() const { return count == Reserved; }
  uint32_t GetKey() const {
    return red | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16 |
           static_cast<uint32_t>(alpha) << 24;
  }
};

// Computes a colour lookup table of at most 256 colours from a colour
// statistic and writes it as a CLUT file. The list is kept in order of
// descending count, reserved colours at the end. Convert may run on a worker
// thread while another thread calls Cancel; nothing else is shared.
class VClutConverter {
public:
  static const VFile ClutFile;

  static const VString MsgStarted;
  static const VString MsgAborted;
  static const VString MsgStatisticNotFound;
  static const VString MsgCanNotReadStatistic;
  static const VString MsgNoColors;
  static const VString MsgWriteProtected;
  static const VString MsgCanNotSave;
  static const VString MsgGenerated;

  // The sink is not owned.
  explicit VClutConverter(VLogSink* sink);
  VClutConverter(const VClutConverter&) = delete;
  VClutConverter& operator=(const VClutConverter&) = delete;
  virtual ~VClutConverter();

  // An existing colour gains the count (at most 0x7FFFFFFF), a reserved one
  // stays as it is; a new colour is inserted in count order unless the count is 0.
  void AddColor(int red, int green, int blue, int alpha, int32_t count);
  // The colour's entry becomes reserved where it stands; a new colour is
  // appended as reserved.
  void ReserveColor(int red, int green, int blue, int alpha);
  // 1, or 0 after a logged failure.
  int ReadStatisticFile(const VFile& file);
  // Reduces the list to at most 256 - free entries; 1 on success, 0 on
  // failure or cancellation.
  int Convert(VClutStrategy strategy, int free);
  // From any thread; the running conversion stops after its current merge.
  void Cancel() { cancel_.store(1, std::memory_order_relaxed); }
  // 1, or 0 after a logged failure.
  int WriteClutFile(const VFile& file);
  void DestroyAll();

  int GetCount() const { return count_; }
  const VClutEntry* GetFirst() const { return first_; }
  const VClutEntry* GetLast() const { return last_; }

protected:
  // An entry of the converter's own, not yet in the list.
  VClutEntry* NewEntry(int red, int green, int blue, int alpha);
  // Takes an entry from NewEntry; one with count 0 is dropped.
  void Insert(VClutEntry* entry);
  void Remove(VClutEntry* entry);
  // The surviving or new entry, or null when nothing could be merged.
  VClutEntry* Merge(VClutEntry* a, VClutEntry* b);
  // One step of the Majority strategy; 0 when the last entry cannot merge.
  int Majority();
  VClutEntry* SearchBuddy(VClutEntry* entry);
  VClutEntry* CheckBuddy(VClutEntry* entry, VClutEntry* candidate);
  void ClearBuddy(VClutEntry* entry, VClutEntry* buddy);

  static int32_t ColorDistance(const VClutEntry* a, const VClutEntry* b);
  // Under Popularity weighted by the sum of both counts.
  int64_t BuddyDistance(const VClutEntry* a, const VClutEntry* b) const;

private:
  class VNearestSearch;
  class VListOrder;
  int ReduceByPairs(int target);
  VClutEntry* Find(uint32_t key);
  void Release(VClutEntry* entry);
  void Log(const VString& message, int kind) const;

  VLogSink* sink_;
  VClutEntry* first_ = nullptr;
  VClutEntry* last_ = nullptr;
  int32_t count_ = 0;
  std::atomic<int> cancel_{0};
  VClutStrategy strategy_ = VClutStrategy::Majority;
  // Colour to its first entry, for AddColor and ReserveColor; merges may
  // bring two entries of one colour, so it is rebuilt after them.
  std::unordered_map<uint32_t, VClutEntry*> index_;
  bool indexValid_ = true;
  // Once an entry goes into the middle of the list: the list order, so
  // that its place costs about log n however the counts lie.
  std::unique_ptr<VListOrder> order_;
  // The entries live in blocks of the converter's, so that a merge
  // allocates nothing and reuses an entry it has just removed; the removed
  // ones are chained by next.
  std::vector<std::unique_ptr<VClutEntry[]>> blocks_;
  size_t used_ = 0;
  VClutEntry* spare_ = nullptr;
};
