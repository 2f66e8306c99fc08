#include "prototyper/VPendingSignals.h"

#include <memory>

namespace {
// The entry of a signal that left the queue: probes pass over it.
VPendingSignal* const kGone = reinterpret_cast<VPendingSignal*>(alignof(VPendingSignal));

size_t HashOf(std::u16string_view slot) { return std::hash<std::u16string_view>()(slot); }

// The path itself or a path inside it.
int Names(const VString& text, const VString& object) {
  return text == object || (text.StartsWith(object) && text[object.Length()] == u'.');
}
}  // namespace

VPendingSignal& VPendingSignal::operator=(const VPendingSignal& other) {
  // The queue finds a signal by its slot: a new slot takes the old one's place.
  auto* queue = static_cast<VPendingSignals*>(GetList());
  if (queue) queue->Unindex(this);
  slot_ = other.slot_;
  sender_ = other.sender_;
  inProgress_ = other.inProgress_;
  if (queue) queue->Index(this, HashOf(slot_.View()));
  return *this;
}

VPendingSignal::~VPendingSignal() {
  // Only a queue holds pending signals.
  if (auto* queue = static_cast<VPendingSignals*>(GetList())) queue->Unindex(this);
}

VPendingSignals::~VPendingSignals() { Clear(); }

VPendingSignal* VPendingSignals::Find(std::u16string_view slot, size_t hash) const {
  if (table_.empty()) return nullptr;
  const size_t mask = table_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    VPendingSignal* signal = table_[i];
    if (!signal) return nullptr;
    if (signal != kGone && signal->hash_ == hash && signal->slot_.View() == slot) return signal;
  }
}

void VPendingSignals::Place(VPendingSignal* signal) {
  const size_t mask = table_.size() - 1;
  size_t i = signal->hash_ & mask;
  while (table_[i] && table_[i] != kGone) i = (i + 1) & mask;
  if (!table_[i]) ++used_;
  table_[i] = signal;
}

// The signal is in the list already.
void VPendingSignals::Index(VPendingSignal* signal, size_t hash) {
  signal->hash_ = hash;
  if (2 * (used_ + 1) <= table_.size()) {
    Place(signal);
    return;
  }
  // Full of signals or of entries of signals gone: anew, with room to spare.
  size_t size = 16;
  while (size < 4 * static_cast<size_t>(GetCount())) size *= 2;
  table_.assign(size, nullptr);
  used_ = 0;
  for (int i = 0; i < GetCount(); ++i) Place(At(i));
}

void VPendingSignals::Unindex(const VPendingSignal* signal) {
  if (table_.empty()) return;
  const size_t mask = table_.size() - 1;
  for (size_t i = signal->hash_ & mask; table_[i]; i = (i + 1) & mask)
    if (table_[i] == signal) {
      table_[i] = kGone;
      return;
    }
}

void VPendingSignals::Drop(int index) {
  VPendingSignal* signal = At(index);
  // The pass that processes a signal deletes it when the slot returns.
  if (signal->GetInProgress()) {
    Unindex(signal);
    Remove(index);
  } else {
    Delete(index);
  }
}

void VPendingSignals::Clear() {
  for (int i = GetCount() - 1; i >= 0; --i) Drop(i);
}

int VPendingSignals::Post(const VPath& slot, const VString& sender) {
  const size_t hash = HashOf(slot.View());
  VPendingSignal* signal = Find(slot.View(), hash);
  if (!signal) {
    auto added = std::make_unique<VPendingSignal>(slot, sender);
    Insert(added.get(), GetCount());
    Index(added.release(), hash);
    return 1;
  }
  if (signal->GetInProgress()) return 0;
  // Already last: nothing moves.
  if (At(GetCount() - 1) != signal) {
    Remove(VList::IndexOf(signal));
    Insert(signal, GetCount());
  }
  signal->SetSender(sender);
  return 1;
}

void VPendingSignals::DeleteObject(const VPath& object) {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (Names(At(i)->GetSlot(), object) || Names(At(i)->GetSender(), object)) Drop(i);
}
