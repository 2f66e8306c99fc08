#include "prototyper/VPendingSignals.h"

namespace {
// The path itself or a path inside it.
int Names(const VString& text, const VString& object) {
  return text == object || (text.StartsWith(object) && text[object.Length()] == u'.');
}
}  // namespace

VPendingSignal& VPendingSignal::operator=(const VPendingSignal& other) {
  slot_ = other.slot_;
  sender_ = other.sender_;
  inProgress_ = other.inProgress_;
  return *this;
}

VPendingSignals::~VPendingSignals() { Clear(); }

void VPendingSignals::Drop(int index) {
  // The pass that processes a signal deletes it when the slot returns.
  if (At(index)->GetInProgress())
    Remove(index);
  else
    Delete(index);
}

void VPendingSignals::Clear() {
  for (int i = GetCount() - 1; i >= 0; --i) Drop(i);
}

int VPendingSignals::IndexOf(const VString& slot) const {
  for (int i = 0; i < GetCount(); ++i)
    if (At(i)->GetSlot() == slot) return i;
  return -1;
}

int VPendingSignals::Post(const VPath& slot, const VString& sender) {
  const int index = IndexOf(slot);
  if (index < 0) {
    Insert(new VPendingSignal(slot, sender), GetCount());
    return 1;
  }
  VPendingSignal* signal = At(index);
  if (signal->GetInProgress()) return 0;
  Remove(index);
  Insert(signal, GetCount());
  signal->SetSender(sender);
  return 1;
}

void VPendingSignals::DeleteObject(const VPath& object) {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (Names(At(i)->GetSlot(), object) || Names(At(i)->GetSender(), object)) Drop(i);
}
