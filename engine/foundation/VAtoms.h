#pragma once

#include "foundation/VList.h"
#include "foundation/VStringVector.h"

// A string vector with the name that a VAtoms table gave it.
class VAtom : public VItem {
public:
  VAtom(const VStringVector& data, const VString& name) : data_(data), name_(name) {}

  const VStringVector& GetData() const { return data_; }
  const VString& GetName() const { return name_; }

private:
  VStringVector data_;
  VString name_;
};

// Interns string vectors: every distinct vector gets one name, a prefix and
// a running number in at least four hex digits (the names of generated
// defines). Owns its atoms; none is ever removed, so a returned name lives as
// long as the table. Ordered by vector (more strings first, then string by
// string), not by creation.
class VAtoms : public VList {
public:
  VAtoms() : VList(0), counter_(0) {}
  ~VAtoms() override { DeleteAll(); }

  // The name of the atom holding a vector equal to data, made on first sight.
  const VString& Add(const VStringVector& data, const VString& prefix);
  VAtom* At(int index) const { return static_cast<VAtom*>(VList::At(index)); }

protected:
  int Compare(const VItem* a, const VItem* b) const override;

private:
  int32_t counter_;
};
