/*
 * Splits dotted row names at their points and keeps the order of the row list. For Bounds.x1 the
 * prefix is Bounds and the name x1; a name without a point is its own name and top name, with an
 * empty prefix.
 */
#include "shells/VAttrItem.h"

const VString VAttrName::Point = u".";

VString VAttrName::GetName() const {
  int at = text_.FindLast(u'.');
  return at < 0 ? text_ : text_.Middle(at + 1, text_.Length() - at - 1);
}

VString VAttrName::GetPrefix() const {
  int at = text_.FindLast(u'.');
  return at < 0 ? VString() : text_.Left(at);
}

VString VAttrName::GetTopName() const {
  int at = text_.Find(u'.');
  return at < 0 ? text_ : text_.Left(at);
}

int VAttrName::GetIndent() const {
  int count = 0;
  for (int i = 0; i < text_.Length(); ++i) count += text_[i] == u'.';
  return count;
}

VAttrList::~VAttrList() { DeleteAll(); }

int VAttrList::IndexOf(const VAttrName& name) const {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (At(i)->name == name) return i;
  return -1;
}

int VAttrList::IndexOf(const VAttrItem* item) const {
  int index = 0;
  return Find(item, &index) ? index : -1;
}

void VAttrList::Move(VAttrList* other) {
  for (int i = other->GetCount() - 1; i >= 0; --i) {
    VAttrItem* item = other->At(i);
    other->Remove(i);
    Add(item);
  }
}

// The isAttribute flag decides before the sort key, and the name takes no part. IndexOf(item)
// therefore matches rows of different members by flag and key.
int VAttrList::Compare(const VItem* a, const VItem* b) const {
  auto* x = static_cast<const VAttrItem*>(a);
  auto* y = static_cast<const VAttrItem*>(b);
  if (int d = x->isAttribute - y->isAttribute) return d;
  return x->sortKey.Compare(y->sortKey);
}
