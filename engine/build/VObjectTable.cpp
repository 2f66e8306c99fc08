#include "build/VObjectTable.h"

void VObjectTable::Insert(uint32_t number, VTag* object) {
  if (!object) {
    Erase(number);
    return;
  }
  if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
  for (size_t i = Home(number);; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (!slot.object) {
      slot = Slot{number, object};
      ++count_;
      return;
    }
    if (slot.number == number) {
      slot.object = object;
      return;
    }
  }
}

void VObjectTable::Erase(uint32_t number) {
  if (slots_.empty()) return;
  size_t hole = Home(number);
  for (;; hole = (hole + 1) & mask_) {
    if (!slots_[hole].object) return;
    if (slots_[hole].number == number) break;
  }
  // The entries after it in its run move up into the hole unless that would
  // put them before their home, so that every search still meets them.
  for (size_t j = (hole + 1) & mask_; slots_[j].object; j = (j + 1) & mask_) {
    const size_t home = Home(slots_[j].number);
    const bool stays = hole < j ? home > hole && home <= j : home > hole || home <= j;
    if (stays) continue;
    slots_[hole] = slots_[j];
    hole = j;
  }
  slots_[hole].object = nullptr;
  --count_;
  // A heap that was big and has been collected gives most of its room back.
  if (slots_.size() > 64 && count_ * 16 < slots_.size()) Rehash(slots_.size() / 4);
}

void VObjectTable::Rehash(size_t capacity) {
  std::vector<Slot> old(capacity, Slot{0, nullptr});
  old.swap(slots_);
  mask_ = capacity - 1;
  shift_ = 32;
  for (size_t n = capacity; n > 1; n >>= 1) --shift_;
  for (const Slot& slot : old) {
    if (!slot.object) continue;
    size_t i = Home(slot.number);
    while (slots_[i].object) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
}
