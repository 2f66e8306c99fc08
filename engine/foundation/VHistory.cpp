/*
 * Keeps recency as the order of the child nodes, so reusing or rotating an entry only reorders
 * them.
 */
#include "foundation/VHistory.h"

#include <cstdint>
#include <memory>

constinit const VString VHistory::VEmptyHistory::Msg1{u"The history is empty."};

void VHistory::Add(const VString& text) {
  if (VNamedNode* entry = Find(text)) {
    ReorderLast(entry);
    return;
  }
  auto entry = std::make_unique<VNamedNode>(text);
  VNode::Add(entry.get(), nullptr);
  // Ownership passes only once the node is linked, so it is still freed if linking throws.
  entry.release();
}

void VHistory::Delete(const VString& text) { VNode::Delete(At(text)); }

void VHistory::Update(const VString& newText, const VString& oldText) { At(oldText)->SetName(newText); }

VString VHistory::GetNext() {
  CheckNotEmpty();
  VNamedNode* oldest = VNamedNode::At(0);
  ReorderLast(oldest);
  return oldest->GetName();
}

VString VHistory::GetPrev() {
  CheckNotEmpty();
  // A, B, C becomes C, A, B, and B is returned.
  ReorderFirst(GetLast());
  return static_cast<VNamedNode*>(GetLast())->GetName();
}

VString VHistory::Peek(int n) const {
  CheckNotEmpty();
  // With three entries Peek(0) gives 3002 % 3 = 2, the newest, and Peek(1) gives 3003 % 3 = 0.
  int64_t count = GetCount();
  // A far negative n stays negative here and is refused by At.
  int64_t index = (n + 1001 * count - 1) % count;
  return VNamedNode::At(static_cast<int>(index))->GetName();
}

void VHistory::CheckNotEmpty() const {
  if (GetCount() == 0) throw VEmptyHistory();
}
