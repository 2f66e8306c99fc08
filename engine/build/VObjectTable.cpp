/*
 * Enters and removes objects while keeping two counts in step: objects per page and pages in the
 * slot table. Insert makes a page on first use, and Erase drops it with its last object. The slot
 * table is kept at most half full, so a probe for an absent page meets a free slot and ends.
 */
#include "build/VObjectTable.h"

#include "foundation/VLinearProbe.h"

namespace {
template <class Slot>
bool IsFree(const Slot& slot) {
  return !slot.page;
}
}  // namespace

VObjectTable::VObjectTable() = default;

VObjectTable::~VObjectTable() {
  // Only the pages are deleted, not the objects they point to.
  for (const Slot& slot : slots_) delete slot.page;
}

void VObjectTable::Insert(uint32_t number, VTag* object) {
  if (!object) {
    Erase(number);
    return;
  }
  const uint32_t key = number >> kPageBits;
  Page* page = const_cast<Page*>(PageOf(key));
  if (!page) page = AddPage(key);
  VTag*& entry = page->objects[number & kPageMask];
  // Replacing an object leaves the counts alone.
  if (!entry) {
    ++page->count;
    ++count_;
  }
  entry = object;
}

void VObjectTable::Erase(uint32_t number) {
  Page* page = const_cast<Page*>(PageOf(number >> kPageBits));
  if (!page) return;
  VTag*& entry = page->objects[number & kPageMask];
  if (!entry) return;
  entry = nullptr;
  --count_;
  if (--page->count == 0) DropPage(page);
}

VObjectTable::Page* VObjectTable::AddPage(uint32_t key) {
  // Grows before the new page goes in: 8 slots hold 4 pages, and the fifth makes them 16.
  if ((pageCount_ + 1) * 2 > slots_.size())
    VLinearProbe::Rehash(slots_, slots_.empty() ? 8 : slots_.size() * 2, Slot{0, 0, nullptr}, IsFree<Slot>);
  std::unique_ptr<Page> page = std::move(spare_);
  if (!page) page = std::make_unique<Page>();
  *page = Page{};
  page->key = key;
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(key) & mask;
  while (slots_[i].page) i = (i + 1) & mask;
  slots_[i] = Slot{key, Hash(key), page.get()};
  ++pageCount_;
  return page.release();
}

void VObjectTable::DropPage(Page* page) {
  const size_t mask = slots_.size() - 1;
  size_t hole = Hash(page->key) & mask;
  while (slots_[hole].page != page) hole = (hole + 1) & mask;
  VLinearProbe::Erase(slots_, hole, Slot{0, 0, nullptr}, IsFree<Slot>);
  --pageCount_;
  if (spare_)
    delete page;
  else
    spare_.reset(page);
  // A heap that was big and has been collected gives most of its room back.
  if (slots_.size() > 64 && pageCount_ * 16 < slots_.size())
    VLinearProbe::Rehash(slots_, slots_.size() / 4, Slot{0, 0, nullptr}, IsFree<Slot>);
}
