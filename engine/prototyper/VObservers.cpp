/*
 * Keeps the attached observers. Attach and Detach search the list for the whole triple, so a
 * duplicate is refused and a detach removes one entry.
 */
#include "prototyper/VObservers.h"

VObserver& VObserver::operator=(const VObserver& other) {
  // Copies the triple only; the VItem base is not assigned.
  slot_ = other.slot_;
  observed_ = other.observed_;
  id_ = other.id_;
  return *this;
}

VObservers::~VObservers() { DeleteAll(); }

int VObservers::IndexOf(const VString& slot, const VString& observed, uint32_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (At(i)->Matches(slot, observed, id)) return i;
  return -1;
}

int VObservers::Attach(const VPath& slot, const VPath& observed, uint32_t id) {
  if (IndexOf(slot, observed, id) >= 0) return 0;
  Add(new VObserver(slot, observed, id));
  return 1;
}

int VObservers::Detach(const VPath& slot, const VPath& observed, uint32_t id) {
  const int index = IndexOf(slot, observed, id);
  if (index < 0) return 0;
  Delete(index);
  return 1;
}
