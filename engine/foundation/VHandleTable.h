#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

// Hands out 32-bit ids for objects where an interface carries a 32-bit
// handle: an address would not fit on a 64-bit host. Ids start at 1 and are
// not reused while the table lives; an unknown id resolves to null.
class VHandleTable {
public:
  VHandleTable() = default;
  VHandleTable(const VHandleTable&) = delete;
  VHandleTable& operator=(const VHandleTable&) = delete;

  // 0 for a null object.
  uint32_t Add(void* object);
  void* Find(uint32_t id) const;
  // The object of the id, no longer in the table; null for an unknown id.
  void* Remove(uint32_t id);
  int GetCount() const;

  // The engine-wide table: converter modules hand out the handles of the
  // resources they make from it, and the graphics engine resolves them.
  static VHandleTable& Registry();

private:
  mutable std::mutex lock_;
  std::unordered_map<uint32_t, void*> objects_;
  uint32_t next_ = 1;
};

// The object of an id of the engine-wide table, for modules written in C
// that look it up at run time; null for 0 and unknown ids.
extern "C" void* KvResolveHandle(uint32_t id);
