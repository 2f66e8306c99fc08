#include "frontend/VExpression.h"

#include <algorithm>
#include <utility>
#include <vector>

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

VExpression* VExpression::Clone() const {
  // Each chain copied is a work item with the link its copy goes into; the
  // copies are linked at once, so that a failure frees them with the head.
  // No call level per node: an operator chain is as deep as it is long.
  struct Work {
    const VExpression* source;
    VExpression** target;
  };
  VExpression* head = nullptr;
  std::vector<Work> work{{this, &head}};
  try {
    while (!work.empty()) {
      const Work item = work.back();
      work.pop_back();
      VExpression** tail = item.target;
      for (const VExpression* node = item.source; node; node = node->Next) {
        VExpression* copy = new VExpression(node->Token, node->Cursor);
        *tail = copy;
        tail = &copy->Next;
        copy->Name = node->Name;
        copy->Value = node->Value;
        copy->Cast = node->Cast;
        copy->VariantName = node->VariantName;
        copy->Operator = node->Operator;
        copy->SecondOperator = node->SecondOperator;
        copy->Flags = node->Flags;
        if (node->Type) work.push_back({node->Type, &copy->Type});
        if (node->Arguments) work.push_back({node->Arguments, &copy->Arguments});
        if (node->Scope) work.push_back({node->Scope, &copy->Scope});
      }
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
  // The earliest of a node, the head of its Scope and the head of its
  // Arguments, in that order, ties going to the later. Worked with a stack of
  // its own: an operator chain is as deep as it is long.
  struct Frame {
    VExpression* node;
    VExpression* result;
    int next;  // 0: Scope, 1: Arguments, 2: done
  };
  std::vector<Frame> stack{{this, this, 0}};
  VExpression* returned = nullptr;
  for (;;) {
    Frame& frame = stack.back();
    if (returned && !IsBefore(frame.result->Cursor, returned->Cursor)) frame.result = returned;
    returned = nullptr;
    VExpression* child = nullptr;
    while (!child && frame.next < 2) child = frame.next++ == 0 ? frame.node->Scope : frame.node->Arguments;
    if (child) {
      stack.push_back({child, child, 0});
      continue;
    }
    returned = frame.result;
    stack.pop_back();
    if (stack.empty()) return returned;
  }
}

int VExpression::IsEqual(const VExpression* other, int flag) const {
  // Pairs of lists still to compare, with a stack of its own; only the first
  // pair may be a single node (flag).
  std::vector<std::pair<const VExpression*, const VExpression*>> pending{{this, other}};
  int single = flag;
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    for (;;) {
      if (!b || a->Token != b->Token || !(a->Name == b->Name) || !(a->Value == b->Value)) return 0;
      if (!a->Arguments != !b->Arguments || !a->Scope != !b->Scope) return 0;
      if (a->Arguments) pending.emplace_back(a->Arguments, b->Arguments);
      if (a->Scope) pending.emplace_back(a->Scope, b->Scope);
      if (single || (!a->Next && !b->Next)) break;
      if (!a->Next || !b->Next) return 0;
      a = a->Next;
      b = b->Next;
    }
    single = 0;
  }
  return 1;
}

VExpression* VExpression::FindEqual(VExpression* list, VExpression* skip) {
  // Depth first with a stack of its own (a node, its Scope, its Arguments,
  // its Next): an operator chain is as deep as it is long.
  std::vector<VExpression*> pending{list};
  while (!pending.empty()) {
    VExpression* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    pending.push_back(node->Next);
    if (node == skip) continue;
    if (node != this && IsEqual(node, 1)) return node;
    pending.push_back(node->Arguments);
    pending.push_back(node->Scope);
  }
  return nullptr;
}

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

}  // namespace

VEqualIndex::VEqualIndex(VExpression* list) : list_(list) {
  // FindEqual's order: a node, its Scope, its Arguments, then its Next.
  std::vector<VExpression*> pending{list};
  while (!pending.empty()) {
    VExpression* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    position_.emplace(node, static_cast<uint32_t>(order_.size()));
    order_.push_back({node, 0, 0});
    pending.push_back(node->Next);
    pending.push_back(node->Arguments);
    pending.push_back(node->Scope);
  }
  // Backwards, every node's operands and followers are done before it: the
  // hash and size of a chain fold over its nodes.
  const size_t n = order_.size();
  std::vector<uint64_t> chainHash(n);
  std::vector<uint32_t> chainSize(n);
  auto chain = [&](const VExpression* head, uint64_t& hash, uint32_t& size) {
    hash = 0x51ED27ull;
    size = 0;
    if (!head) return;
    const uint32_t at = position_.at(head);
    hash = chainHash[at];
    size = chainSize[at];
  };
  for (size_t i = n; i-- > 0;) {
    Entry& entry = order_[i];
    const VExpression* node = entry.node;
    uint64_t scopeHash, argumentsHash, nextHash;
    uint32_t scopeSize, argumentsSize, nextSize;
    chain(node->Scope, scopeHash, scopeSize);
    chain(node->Arguments, argumentsHash, argumentsSize);
    chain(node->Next, nextHash, nextSize);
    uint64_t h = Mix(static_cast<uint64_t>(node->Token), std::hash<VString>()(node->Name));
    h = Mix(h, std::hash<VString>()(node->Value));
    h = Mix(Mix(h, scopeHash), argumentsHash);
    entry.hash = h;
    entry.end = static_cast<uint32_t>(i) + 1 + scopeSize + argumentsSize;
    chainHash[i] = Mix(h, nextHash);
    chainSize[i] = 1 + scopeSize + argumentsSize + nextSize;
  }
  for (uint32_t i = 0; i < n; ++i) byHash_[order_[i].hash].push_back(i);
}

VExpression* VEqualIndex::Find(VExpression* operand, VExpression* skip) const {
  const auto self = position_.find(operand);
  if (self == position_.end()) return operand->FindEqual(list_, skip);
  const auto same = byHash_.find(order_[self->second].hash);
  if (same == byHash_.end()) return nullptr;
  const std::vector<uint32_t>& candidates = same->second;
  uint32_t skipFirst = 0, skipEnd = 0;
  if (const auto s = skip ? position_.find(skip) : position_.end(); s != position_.end()) {
    skipFirst = s->second;
    skipEnd = order_[s->second].end;
  }
  for (auto c = candidates.begin(); c != candidates.end();) {
    if (*c >= skipFirst && *c < skipEnd) {
      c = std::lower_bound(c, candidates.end(), skipEnd);
      continue;
    }
    VExpression* node = order_[*c].node;
    if (node != operand && operand->IsEqual(node, 1)) return node;
    ++c;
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
