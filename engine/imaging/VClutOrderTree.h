#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

// A CLUT list in list order as a randomised balanced tree (a treap) whose
// nodes know their subtree's size and smallest count, so that the first
// entry below a count and an entry's place in the list are found in about
// log n steps, whatever order the counts are in. Each node carries the
// count and a value naming the entry, so that walking the tree touches no
// entry. Nodes keep their numbers while they are in the tree.
template <class Value>
class VClutOrderTree {
public:
  // A new node, placed before the node given, or last for -1.
  int32_t Insert(Value value, int32_t count, int32_t before) {
    int32_t node;
    if (free_.empty()) {
      node = static_cast<int32_t>(nodes_.size());
      nodes_.emplace_back();
    } else {
      node = free_.back();
      free_.pop_back();
    }
    // xorshift: the same tree on every run.
    random_ ^= random_ << 13, random_ ^= random_ >> 17, random_ ^= random_ << 5;
    nodes_[node] = {-1, -1, -1, random_, 1, count, count, value};
    Link(node, before);
    return node;
  }

  void Remove(int32_t node) {
    while (nodes_[node].left >= 0 && nodes_[node].right >= 0) {
      const int32_t l = nodes_[node].left, r = nodes_[node].right;
      RotateUp(nodes_[l].priority > nodes_[r].priority ? l : r);
    }
    const int32_t child = nodes_[node].left >= 0 ? nodes_[node].left : nodes_[node].right;
    const int32_t parent = nodes_[node].parent;
    if (child >= 0) nodes_[child].parent = parent;
    if (parent < 0)
      root_ = child;
    else
      (nodes_[parent].left == node ? nodes_[parent].left : nodes_[parent].right) = child;
    for (int32_t up = parent; up >= 0; up = nodes_[up].parent) Update(up);
    free_.push_back(node);
  }

  // The node's entry has a new count.
  void SetCount(int32_t node, int32_t count) {
    nodes_[node].count = count;
    for (int32_t up = node; up >= 0; up = nodes_[up].parent) Update(up);
  }

  // The first node in list order whose count is smaller, or -1.
  int32_t FirstBelow(int32_t count) const {
    for (int32_t node = root_; node >= 0;) {
      const VNode& n = nodes_[node];
      if (MinCount(n.left) < count)
        node = n.left;
      else if (n.count < count)
        return node;
      else
        node = n.right;
    }
    return -1;
  }

  // The node's place in the list, from 0.
  int32_t Position(int32_t node) const {
    int32_t position = Size(nodes_[node].left);
    for (int32_t up = node; nodes_[up].parent >= 0; up = nodes_[up].parent) {
      const int32_t parent = nodes_[up].parent;
      if (nodes_[parent].right == up) position += Size(nodes_[parent].left) + 1;
    }
    return position;
  }

  const Value& ValueOf(int32_t node) const { return nodes_[node].value; }

private:
  // The count beside the links, so that a walk down reads nodes alone.
  struct VNode {
    int32_t left, right, parent;
    uint32_t priority;
    int32_t size;
    int32_t minCount;
    int32_t count;
    Value value;
  };

  int32_t Size(int32_t node) const { return node < 0 ? 0 : nodes_[node].size; }
  int32_t MinCount(int32_t node) const { return node < 0 ? INT32_MAX : nodes_[node].minCount; }

  void Update(int32_t node) {
    VNode& n = nodes_[node];
    n.size = 1 + Size(n.left) + Size(n.right);
    n.minCount = std::min({n.count, MinCount(n.left), MinCount(n.right)});
  }

  void RotateUp(int32_t node) {
    const int32_t parent = nodes_[node].parent, grand = nodes_[parent].parent;
    if (nodes_[parent].left == node) {
      const int32_t moved = nodes_[node].right;
      nodes_[parent].left = moved;
      if (moved >= 0) nodes_[moved].parent = parent;
      nodes_[node].right = parent;
    } else {
      const int32_t moved = nodes_[node].left;
      nodes_[parent].right = moved;
      if (moved >= 0) nodes_[moved].parent = parent;
      nodes_[node].left = parent;
    }
    nodes_[parent].parent = node;
    nodes_[node].parent = grand;
    if (grand < 0)
      root_ = node;
    else
      (nodes_[grand].left == parent ? nodes_[grand].left : nodes_[grand].right) = node;
    Update(parent);
    Update(node);
  }

  void Link(int32_t node, int32_t before) {
    int32_t parent = -1;
    bool left = false;
    if (root_ < 0) {
      root_ = node;
    } else if (before < 0) {
      for (parent = root_; nodes_[parent].right >= 0;) parent = nodes_[parent].right;
    } else if (nodes_[before].left < 0) {
      parent = before;
      left = true;
    } else {
      for (parent = nodes_[before].left; nodes_[parent].right >= 0;) parent = nodes_[parent].right;
    }
    if (parent >= 0) (left ? nodes_[parent].left : nodes_[parent].right) = node;
    nodes_[node].parent = parent;
    for (int32_t up = node; up >= 0; up = nodes_[up].parent) Update(up);
    while (nodes_[node].parent >= 0 && nodes_[node].priority > nodes_[nodes_[node].parent].priority) RotateUp(node);
  }

  std::vector<VNode> nodes_;
  std::vector<int32_t> free_;
  int32_t root_ = -1;
  uint32_t random_ = 0x9E3779B9u;
};
