#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VTag;

// The running objects of an environment by number. Every access to a member
// of a running object starts here, and objects come and go by the thousand:
// open addressing with linear probing, so that neither a look-up nor an
// entry takes a node of its own. A null object marks a free slot.
class VObjectTable {
public:
  VTag* Find(uint32_t number) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(number);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.object) return nullptr;
      if (slot.number == number) return slot.object;
    }
  }
  // Replaces the number's object; a null object takes the number out.
  void Insert(uint32_t number, VTag* object);
  void Erase(uint32_t number);
  size_t GetCount() const { return count_; }
  size_t GetCapacity() const { return slots_.size(); }

private:
  struct Slot {
    uint32_t number;
    VTag* object;
  };
  // Numbers mostly follow each other: a multiplicative hash spreads them.
  size_t Home(uint32_t number) const { return static_cast<size_t>((number * 0x9E3779B1u) >> shift_); }
  void Rehash(size_t capacity);

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  int shift_ = 32;
  size_t count_ = 0;
};
