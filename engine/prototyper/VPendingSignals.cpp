#include "prototyper/VPendingSignals.h"

#include <algorithm>
#include <memory>

#include "foundation/VList.h"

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
  if (queue_) queue_->Unindex(this);
  slot_ = other.slot_;
  sender_ = other.sender_;
  inProgress_ = other.inProgress_;
  if (queue_) queue_->Index(this, HashOf(slot_.View()));
  return *this;
}

VPendingSignal::~VPendingSignal() {
  if (queue_) queue_->TakeOut(this);
}

VPendingSignals::~VPendingSignals() { Clear(); }

VPendingSignal* VPendingSignals::At(int index) const {
  if (index < 0 || index >= GetCount()) throw VList::VInvalidIndex();
  return order_[head_ + static_cast<size_t>(index)];
}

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

// The signal is in the order already.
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
  for (size_t i = head_; i < order_.size(); ++i) Place(order_[i]);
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

void VPendingSignals::Unorder(const VPendingSignal* signal) {
  if (order_[head_] == signal) {
    ++head_;
  } else if (order_.back() == signal) {
    order_.pop_back();
  } else {
    // From the back, where collections and deleted objects take theirs.
    auto at = std::find(order_.rbegin(), order_.rend() - static_cast<std::ptrdiff_t>(head_), signal);
    order_.erase(std::next(at).base());
  }
  if (head_ == order_.size()) {
    order_.clear();
    head_ = 0;
  } else if (head_ >= 16 && 2 * head_ >= order_.size()) {
    order_.erase(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

void VPendingSignals::TakeOut(VPendingSignal* signal) {
  Unindex(signal);
  Unorder(signal);
  signal->queue_ = nullptr;
}

void VPendingSignals::Drop(VPendingSignal* signal) {
  // The pass that processes a signal deletes it when the slot returns.
  if (signal->GetInProgress())
    signal->queue_->TakeOut(signal);
  else
    delete signal;
}

void VPendingSignals::Clear() {
  while (GetCount()) Drop(order_.back());
}

const VPath& VPendingSignals::SharedText(const VPath& slot, size_t hash) {
  VPath& kept = texts_[hash % TextCount];
  if (kept.View() != slot.View())
    kept = slot.Capacity() ? slot : VPath(VString(slot.Get(), slot.Get() + slot.Length()));
  return kept;
}

int VPendingSignals::Post(const VPath& slot, const VString& sender) {
  const size_t hash = HashOf(slot.View());
  VPendingSignal* signal = Find(slot.View(), hash);
  if (!signal) {
    auto added = std::make_unique<VPendingSignal>(SharedText(slot, hash), sender);
    added->queue_ = this;
    order_.push_back(added.get());
    Index(added.release(), hash);
    return 1;
  }
  if (signal->GetInProgress()) return 0;
  // Already last: nothing moves.
  if (order_.back() != signal) {
    Unorder(signal);
    order_.push_back(signal);
  }
  signal->SetSender(sender);
  return 1;
}

void VPendingSignals::DeleteObject(const VPath& object) {
  // One pass: those that stay close up in order, the others leave.
  std::vector<VPendingSignal*> leaving;
  size_t kept = head_;
  for (size_t i = head_; i < order_.size(); ++i) {
    VPendingSignal* signal = order_[i];
    if (Names(signal->GetSlot(), object) || Names(signal->GetSender(), object))
      leaving.push_back(signal);
    else
      order_[kept++] = signal;
  }
  if (leaving.empty()) return;
  order_.resize(kept);
  if (head_ == order_.size()) {
    order_.clear();
    head_ = 0;
  }
  for (VPendingSignal* signal : leaving) {
    Unindex(signal);
    signal->queue_ = nullptr;
    if (!signal->GetInProgress()) delete signal;
  }
}
