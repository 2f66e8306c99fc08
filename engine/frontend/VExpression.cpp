#include "frontend/VExpression.h"

#include "foundation/VAllocator.h"
#include "foundation/VGenerator.h"

namespace {

// Positions order by line, then column.
bool IsBefore(const VStringCursor& a, const VStringCursor& b) {
  return a.GetLine() < b.GetLine() || (a.GetLine() == b.GetLine() && a.GetColumn() < b.GetColumn());
}

// Pushes a whole chain in front of the list.
VExpression* Push(VExpression* chain, VExpression* list) {
  if (!chain) return list;
  chain->FindLast()->Next = list;
  return chain;
}

void PutText(VGenerator* out, const char16_t* label, const VString& text) {
  if (text.Length() == 0) return;
  out->Put(label);
  out->NewLine(text);
}

void PutChild(VGenerator* out, const char16_t* label, const VExpression* child) {
  if (!child) return;
  out->Put(label);
  child->DebugPrint(out);
}

}  // namespace

VAllocator& VExpression::Allocator() {
  // Never destroyed: nodes may outlive every other static object.
  static VAllocator* pool = new VAllocator(static_cast<int>(sizeof(VExpression)));
  return *pool;
}

void* VExpression::operator new(size_t) { return Allocator().Alloc(); }

void VExpression::operator delete(void* block) {
  if (block) Allocator().Free(block);
}

VExpression::~VExpression() { DeleteChains(Detach(nullptr)); }

VExpression* VExpression::Detach(VExpression* list) {
  list = Push(Next, list);
  list = Push(Scope, list);
  list = Push(Arguments, list);
  list = Push(Type, list);
  Next = Scope = Arguments = Type = nullptr;
  return list;
}

void VExpression::DeleteChains(VExpression* list) {
  while (list) {
    VExpression* node = list;
    list = node->Next;
    node->Next = nullptr;
    list = node->Detach(list);
    delete node;
  }
}

VExpression* VExpression::CloneNode() const {
  VExpression* copy = new VExpression(Token, Cursor);
  try {
    if (Scope) copy->Scope = Scope->Clone();
    if (Arguments) copy->Arguments = Arguments->Clone();
    if (Type) copy->Type = Type->Clone();
  } catch (...) {
    delete copy;
    throw;
  }
  copy->Name = Name;
  copy->Value = Value;
  copy->Cast = Cast;
  copy->VariantName = VariantName;
  copy->Operator = Operator;
  copy->SecondOperator = SecondOperator;
  copy->Flags = Flags;
  return copy;
}

VExpression* VExpression::Clone() const {
  VExpression* head = nullptr;
  VExpression** tail = &head;
  try {
    for (const VExpression* node = this; node; node = node->Next) {
      *tail = node->CloneNode();
      tail = &(*tail)->Next;
    }
  } catch (...) {
    delete head;
    throw;
  }
  return head;
}

int VExpression::Count() const {
  int count = 0;
  for (const VExpression* node = this; node; node = node->Next) ++count;
  return count;
}

VExpression* VExpression::FindLast() {
  VExpression* node = this;
  while (node->Next) node = node->Next;
  return node;
}

VExpression* VExpression::FindLastScope() {
  VExpression* node = this;
  while (node->Scope) node = node->Scope;
  return node;
}

VExpression* VExpression::Head() {
  VExpression* result = this;
  if (Scope) {
    VExpression* head = Scope->Head();
    if (!IsBefore(Cursor, head->Cursor)) result = head;
  }
  if (Arguments) {
    VExpression* head = Arguments->Head();
    if (!IsBefore(result->Cursor, head->Cursor)) result = head;
  }
  return result;
}

int VExpression::IsEqual(const VExpression* other, int flag) const {
  const VExpression* a = this;
  const VExpression* b = other;
  for (;;) {
    if (!b || a->Token != b->Token || !(a->Name == b->Name) || !(a->Value == b->Value)) return 0;
    if (!a->Arguments != !b->Arguments || !a->Scope != !b->Scope) return 0;
    if (a->Arguments && !a->Arguments->IsEqual(b->Arguments, 0)) return 0;
    if (a->Scope && !a->Scope->IsEqual(b->Scope, 0)) return 0;
    if (flag || (!a->Next && !b->Next)) return 1;
    if (!a->Next || !b->Next) return 0;
    a = a->Next;
    b = b->Next;
  }
}

VExpression* VExpression::FindEqual(VExpression* list, VExpression* skip) {
  for (VExpression* node = list; node; node = node->Next) {
    if (node == skip) continue;
    if (node != this && IsEqual(node, 1)) return node;
    if (node->Scope)
      if (VExpression* found = FindEqual(node->Scope, skip)) return found;
    if (node->Arguments)
      if (VExpression* found = FindEqual(node->Arguments, skip)) return found;
  }
  return nullptr;
}

int VExpression::IsToken(const VToken* list) const {
  while (*list != Token && *list != tokNone) ++list;
  return *list == Token ? 1 : 0;
}

void VExpression::DebugPrint(VGenerator* out) const {
  for (const VExpression* node = this; node; node = node->Next) {
    out->NewLine(GetDebugHeader(u"VExpression", node->Token, node->Cursor));
    out->Indent(2);
    PutText(out, u"Name = ", node->Name);
    PutText(out, u"VariantName = ", node->VariantName);
    PutText(out, u"Value = ", node->Value);
    PutText(out, u"Cast = ", node->Cast);
    PutChild(out, u"Scope = ", node->Scope);
    PutChild(out, u"Arguments = ", node->Arguments);
    PutChild(out, u"Type = ", node->Type);
    out->Indent(-2);
  }
}
