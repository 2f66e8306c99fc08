/*
 * Maps 32-bit ids to raw object pointers under one mutex; it neither owns nor deletes the objects,
 * so whoever adds one must keep it alive while its id can be found.
 */
#include "foundation/VHandleTable.h"

uint32_t VHandleTable::Add(void* object) {
  if (!object) return 0;
  std::lock_guard<std::mutex> guard(lock_);
  // After a wrap, skip 0 and ids still in use.
  while (next_ == 0 || objects_.count(next_)) ++next_;
  const uint32_t id = next_++;
  objects_.emplace(id, object);
  return id;
}

void* VHandleTable::Find(uint32_t id) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = objects_.find(id);
  return found == objects_.end() ? nullptr : found->second;
}

// Lookup and erase share one lock, so when two threads remove the same id only one gets the
// object.
void* VHandleTable::Remove(uint32_t id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = objects_.find(id);
  if (found == objects_.end()) return nullptr;
  void* object = found->second;
  objects_.erase(found);
  return object;
}

int VHandleTable::GetCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(objects_.size());
}

VHandleTable& VHandleTable::Registry() {
  static VHandleTable registry;
  return registry;
}

extern "C" void* KvResolveHandle(uint32_t id) { return VHandleTable::Registry().Find(id); }
