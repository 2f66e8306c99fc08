#pragma once

#include <cstddef>
#include <vector>

// The two steps that open-addressing tables with linear probing share: a
// table is a power-of-two vector of slots that keep their key's hash in
// `hash`, and isFree tells a free slot; empty is what a free slot holds.
// Removal shifts the slots after it back, so no slot marks a removed entry.
namespace VLinearProbe {

// Moves the entries into a table of size slots.
template <class Slot, class IsFree>
void Rehash(std::vector<Slot>& slots, size_t size, const Slot& empty, IsFree isFree) {
  std::vector<Slot> old(size, empty);
  old.swap(slots);
  const size_t mask = slots.size() - 1;
  for (const Slot& slot : old) {
    if (isFree(slot)) continue;
    size_t i = slot.hash & mask;
    while (!isFree(slots[i])) i = (i + 1) & mask;
    slots[i] = slot;
  }
}

// Frees the slot at hole; the entries behind it that would not be found past
// the hole move into it.
template <class Slot, class IsFree>
void Erase(std::vector<Slot>& slots, size_t hole, const Slot& empty, IsFree isFree) {
  const size_t mask = slots.size() - 1;
  slots[hole] = empty;
  for (size_t i = (hole + 1) & mask; !isFree(slots[i]); i = (i + 1) & mask) {
    const size_t home = slots[i].hash & mask;
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      slots[hole] = slots[i];
      slots[i] = empty;
      hole = i;
    }
  }
}

}  // namespace VLinearProbe
