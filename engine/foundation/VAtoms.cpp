/*
 * Looks a string vector up in the sorted list and, when it is new, names it from the prefix and
 * the running counter.
 */
#include "foundation/VAtoms.h"

#include <memory>

const VString& VAtoms::Add(const VStringVector& data, const VString& prefix) {
  VAtom probe(data, VString());
  int index;
  if (Find(&probe, &index)) return At(index)->GetName();
  auto atom = std::make_unique<VAtom>(data, prefix + VString::Hex(counter_, 4));
  // Release comes after the insertion, so the atom is freed if the insertion throws.
  VList::Add(atom.get());
  ++counter_;
  return atom.release()->GetName();
}

int VAtoms::Compare(const VItem* a, const VItem* b) const {
  const VStringVector& x = static_cast<const VAtom*>(a)->GetData();
  const VStringVector& y = static_cast<const VAtom*>(b)->GetData();
  if (x.GetSize() != y.GetSize()) return x.GetSize() > y.GetSize() ? 1 : -1;
  for (int i = 0; i < x.GetSize(); ++i) {
    int c = x.Get(i).Compare(y.Get(i));
    if (c != 0) return c;
  }
  return 0;
}
