#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class VTag;

// The running objects of an environment by number. Every access to a member
// of a running object starts here, and objects come and go by the thousand,
// numbered one after the other. The numbers are cut into pages of 128 in a
// row: a page holds the objects of its numbers in place, and a small open
// addressing table finds the pages. Objects made together lie together, so
// that entering and removing them touches the same few lines; a page whose
// objects are all gone is given back.
class VObjectTable {
public:
  VObjectTable();
  ~VObjectTable();
  VObjectTable(const VObjectTable&) = delete;
  VObjectTable& operator=(const VObjectTable&) = delete;

  VTag* Find(uint32_t number) const {
    const Page* page = PageOf(number >> kPageBits);
    return page ? page->objects[number & kPageMask] : nullptr;
  }
  // Replaces the number's object; a null object takes the number out.
  void Insert(uint32_t number, VTag* object);
  void Erase(uint32_t number);
  size_t GetCount() const { return count_; }
  // The numbers that the pages held have room for.
  size_t GetCapacity() const { return pageCount_ << kPageBits; }

private:
  static constexpr int kPageBits = 7;
  static constexpr uint32_t kPageMask = (1u << kPageBits) - 1;
  struct Page {
    VTag* objects[1u << kPageBits];
    uint32_t key;
    uint32_t count;
  };
  // A free slot holds no page.
  struct Slot {
    uint32_t key;
    uint32_t hash;
    Page* page;
  };
  // Pages follow each other too: an odd factor spreads them.
  static uint32_t Hash(uint32_t key) { return key * 0x9E3779B1u; }
  const Page* PageOf(uint32_t key) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.page) return nullptr;
      if (slot.key == key) return slot.page;
    }
  }
  Page* AddPage(uint32_t key);
  void DropPage(Page* page);

  std::vector<Slot> slots_;
  size_t pageCount_ = 0;
  size_t count_ = 0;
  // An emptied page kept for the next one, so that a heap that is collected
  // and filled again does not give its pages back and take them again.
  std::unique_ptr<Page> spare_;
};
