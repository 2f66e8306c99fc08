/*
 * Tracks the locals of a method body: their values, array elements and whether they were
 * initialised, read, or read too early. Flow analysis works on three flags per symbol and a stack
 * of packed copies. For a construct of n paths the stack gets n entries by PushUsage, ShiftUsage
 * runs between paths, and PopUsage merges the outcomes. The table forwards these calls to its
 * symbols, so their stacks move in step.
 */
#include "frontend/VSymbols.h"

#include <algorithm>
#include <cstdint>

constinit const VString VSymbol::VInvalidIndex::Msg1{
    u"Invalid index '%1' in access to the local array '%0'. The size of the array is '%2'."};
constinit const VString VSymbol::VInvalidIndex::Msg2{
    u"Index '%1' out of range in access to the local array '%0'. The size of the array is '%2'."};

namespace {

// Spare entries left after growing, so that the push and pop around every
// branch of a body do not allocate each time.
constexpr int kUsageSpare = 16;

VString Joined(const VIndexVector& vector) {
  VString text;
  for (int i = 0; i < vector.GetSize(); ++i) {
    if (i > 0) text += VString(u", ");
    text += VString::Int(vector.Get(i));
  }
  return text;
}

}  // namespace

VSymbol::VSymbol(VToken token, const VString& name, const VString& type, const VString& value)
    : VNamedItem(name), token_(token), type_(type), initialized_(1), value_(value) {}

VSymbol::VSymbol(VToken token, const VString& name, const VString& type)
    : VNamedItem(name), token_(token), type_(type), initialized_(0) {}

// Filling the elements does not count as initialisation: the flag stays 0 until Initialize is
// called.
VSymbol::VSymbol(VToken token, const VString& name, const VString& type, const VIndexVector& dimensions,
                 const VString& value)
    : VNamedItem(name), token_(token), type_(type), dimensions_(dimensions), initialized_(0) {
  values_.SetSize(CalculateSize(dimensions_));
  values_.SetAll(value);
}

VSymbol::VSymbol(VToken token, const VString& name, const VString& type, const VIndexVector& dimensions)
    : VNamedItem(name), token_(token), type_(type), dimensions_(dimensions), initialized_(0) {
  values_.SetSize(CalculateSize(dimensions_));
}

VSymbol::~VSymbol() = default;

// Gives 1 for no dimensions. Checking after each factor keeps the 64-bit product itself from
// overflowing: 65536 by 65536 gives 4294967296, which is over INT32_MAX and throws.
int VSymbol::CalculateSize(const VIndexVector& dimensions) const {
  int64_t size = 1;
  for (int i = 0; i < dimensions.GetSize(); ++i) {
    size *= dimensions.Get(i);
    // No value vector of more elements could be held anyway.
    if (size > INT32_MAX || size < INT32_MIN) throw VOutOfMemory();
  }
  return static_cast<int>(size);
}

// For dimensions 2, 3 and index 1, 2 the loop adds 2 * 1, then 1 * 3, giving 5. The stride cannot
// overflow, since the constructor has already bounded the product of the dimensions.
int VSymbol::CalculateIndex(const VIndexVector& index) const {
  const int count = dimensions_.GetSize();
  if (index.GetSize() != count)
    throw VInvalidIndex(VInvalidIndex::Msg1.Format(GetName(), Joined(index), Joined(dimensions_)));
  int result = 0;
  int stride = 1;
  for (int i = count - 1; i >= 0; --i) {
    const int entry = index.Get(i);
    const int dimension = dimensions_.Get(i);
    if (entry < 0 || entry >= dimension)
      throw VInvalidIndex(VInvalidIndex::Msg2.Format(GetName(), Joined(index), Joined(dimensions_)));
    result += entry * stride;
    stride *= dimension;
  }
  return result;
}

const VString& VSymbol::GetValue(const VIndexVector& index) const { return values_.Get(CalculateIndex(index)); }

void VSymbol::SetValue(const VIndexVector& index, const VString& value) { values_.Set(CalculateIndex(index), value); }

// Once set, zero_ survives a later Initialize, because the early read still needs its zero.
void VSymbol::Use() {
  used_ = 1;
  zero_ = zero_ || !initialized_;
}

// One byte per flag: initialised and read too early, but not marked used, would be 0x010001.
// Unpack must mirror this layout.
uint32_t VSymbol::Pack() const {
  return static_cast<uint32_t>(initialized_) << 16 | static_cast<uint32_t>(used_) << 8 | zero_;
}

void VSymbol::Unpack(uint32_t entry) {
  initialized_ = (entry >> 16) & 0xFF;
  used_ = (entry >> 8) & 0xFF;
  zero_ = entry & 0xFF;
}

void VSymbol::CheckUsage(int count, const char16_t* where) const {
  if (count > usageEnd_) throw VAssertion(where);
}

void VSymbol::PushUsage(int count) {
  if (count <= 0) return;
  if (usageCapacity_ - usageEnd_ < count) {
    // A first push of 3 allocates 0 + 3 + 16 = 19 entries.
    const int capacity = usageEnd_ + count + kUsageSpare;
    auto grown = std::make_unique<uint32_t[]>(capacity);
    std::copy_n(usage_.get(), usageEnd_, grown.get());
    usage_ = std::move(grown);
    usageCapacity_ = capacity;
  }
  std::fill_n(usage_.get() + usageEnd_, count, Pack());
  usageEnd_ += count;
}

// With depth 3 and entry state E, the stack E, E, E becomes E, P1, E after the first path and E,
// P2, P1 after the second, top last. The flags return to E each time. The bottom entry is never
// touched, so PopUsage can restore it.
void VSymbol::ShiftUsage(int depth) {
  if (depth < 2) return;
  CheckUsage(depth - 1, u"VSymbol::ShiftUsage()");
  uint32_t* top = usage_.get() + usageEnd_ - 1;
  const uint32_t entry = *top;
  // Depth d lies at top - (d - 1); each entry at depths 2 to depth-1 moves up one place.
  for (int d = 1; d <= depth - 2; ++d) top[-(d - 1)] = top[-d];
  top[-(depth - 2)] = Pack();
  Unpack(entry);
}

void VSymbol::PopUsage(int count, int excludeInitialization, int discard) {
  if (count <= 0) return;
  CheckUsage(count, u"VSymbol::PopUsage()");
  // The current flags are the outcome of the last path, which was not shifted onto the stack. They
  // must be saved before Unpack overwrites them.
  int initialized = initialized_;
  int used = used_;
  int zero = zero_;
  for (int i = 0; i < count - 1; ++i) {
    const uint32_t entry = usage_[--usageEnd_];
    initialized = initialized && ((entry >> 16) & 0xFF);
    used = used || ((entry >> 8) & 0xFF);
    zero = zero || (entry & 0xFF);
  }
  Unpack(usage_[--usageEnd_]);
  if (discard) return;
  // A local initialised before the construct stays so, whatever the paths did.
  // excludeInitialization drops only what the paths initialised; their reads still count.
  initialized_ = initialized_ || (initialized && !excludeInitialization);
  used_ = used_ || used;
  zero_ = zero_ || zero;
}

VSymbols::~VSymbols() { DeleteAll(); }

// Add takes only symbols, so every item is one.
VSymbol* VSymbols::At(int index) const { return static_cast<VSymbol*>(VList::At(index)); }

VSymbol* VSymbols::Find(const VString& name) const {
  const int count = GetCount();
  // A method's locals are few: a short scan beats the bisection.
  if (count <= 7) {
    VItem* const* items = Items();
    for (int i = 0; i < count; ++i) {
      auto* symbol = static_cast<VSymbol*>(items[i]);
      if (symbol && symbol->GetName() == name) return symbol;
    }
    return nullptr;
  }
  // Names are unique in the table, so this finds the same symbol as the scan would.
  const int index = IndexOf(name);
  return index < 0 ? nullptr : At(index);
}

// A symbol added after this call has no saved entries. It must leave the table before the matching
// shift or pop, or CheckUsage throws.
void VSymbols::PushUsage(int count) {
  for (int i = 0; i < GetCount(); ++i) At(i)->PushUsage(count);
}

void VSymbols::ShiftUsage(int depth) {
  for (int i = 0; i < GetCount(); ++i) At(i)->ShiftUsage(depth);
}

void VSymbols::PopUsage(int count, int excludeInitialization, int discard) {
  for (int i = 0; i < GetCount(); ++i) At(i)->PopUsage(count, excludeInitialization, discard);
}
