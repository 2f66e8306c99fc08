/*
 * Keeps the assistants in key-sorted lists that own them. Both registry classes forward to the
 * same two templates, one adding without duplicates and one deleting all entries, and Find matches
 * the whole key.
 */
#include "assistants/VAssistants.h"

#include <memory>

#include "assistants/VAssistant.h"
#include "assistants/VScopeAssistant.h"

VAssistants DialogAssistants;
VAssistants PopupAssistants;
VScopeAssistants ScopeAssistants;

namespace {
template <typename T>
bool AddOwned(VNamedList& list, T* item) {
  // Owned before the check, so a refused duplicate is deleted on return, as it is if Add throws; a
  // null item is refused with nothing to delete.
  std::unique_ptr<T> owned(item);
  if (!item || list.IndexOf(item->GetName()) >= 0) return false;
  list.Add(owned.get());
  (void)owned.release();
  return true;
}

template <typename T>
void DeleteOwned(VNamedList& list) {
  while (list.GetCount() > 0) {
    // Taken from the end and removed before the delete, so the list never holds a dead pointer.
    auto* item = static_cast<T*>(list.At(list.GetCount() - 1));
    list.Remove(list.GetCount() - 1);
    delete item;
  }
}
}  // namespace

VAssistants::~VAssistants() { DeleteAll(); }

bool VAssistants::Add(VAssistant* assistant) { return AddOwned(*this, assistant); }

VAssistant* VAssistants::Find(const VString& name) const {
  const int index = IndexOf(name);
  return index >= 0 ? static_cast<VAssistant*>(At(index)) : nullptr;
}

void VAssistants::DeleteAll() { DeleteOwned<VAssistant>(*this); }

VScopeAssistants::~VScopeAssistants() { DeleteAll(); }

bool VScopeAssistants::Add(VScopeAssistant* assistant) { return AddOwned(*this, assistant); }

VScopeAssistant* VScopeAssistants::Find(const VString& trigger) const {
  const int index = IndexOf(trigger);
  return index >= 0 ? static_cast<VScopeAssistant*>(At(index)) : nullptr;
}

void VScopeAssistants::DeleteAll() { DeleteOwned<VScopeAssistant>(*this); }
