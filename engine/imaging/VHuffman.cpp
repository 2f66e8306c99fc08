/*
 * Builds a Huffman code over short phrases of a sample and codes text with it. PreProcess collects
 * the sample, and the first Process call builds the tree from it, so samples fed later do not
 * change the codes. The phrases live in one list, heaviest first, which is filled by counting,
 * reweighted by a trial parse and then merged from its tail into the tree. Coding uses the same
 * longest-first search as the trial parse. The packed tree is made on demand and depends on the
 * use counts gathered so far.
 */
#include "imaging/VHuffman.h"

#include <cstring>
#include <deque>

VHuffman::VNode::VNode(const char16_t* phrase, int length, int weight)
    : phrase(phrase), length(length), weight(weight) {}

// Takes ownership of both children, which the destructor deletes with it.
VHuffman::VNode::VNode(VNode* left, VNode* right)
    : left(left), right(right), phrase(nullptr), length(0), weight(left->weight + right->weight) {}

VHuffman::VNode::~VNode() {
  delete left;
  delete right;
}

void VHuffman::VNode::SetCode(const uint8_t* bits, int length) {
  // The spare byte gives a code of length 0 a buffer too. The bits 1, 0, 1 are stored as 0x05.
  code = std::make_unique<uint8_t[]>(static_cast<size_t>(length + 7) / 8 + 1);
  for (int i = 0; i < length; ++i)
    if (bits[i]) code[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
  codeLength = length;
}

VHuffman::VHuffman() = default;

VHuffman::~VHuffman() {
  // Entries still listed are not in a tree.
  while (head_) {
    VNode* node = head_;
    Unlink(node);
    if (node != root_.get()) delete node;
  }
}

// Three units fill the low 48 bits and the length lies above them, so phrases of different lengths
// cannot collide: "ab" gives 0x0002000000620061.
uint64_t VHuffman::Key(const char16_t* text, int length) {
  uint64_t key = static_cast<uint64_t>(length) << 48;
  for (int i = 0; i < length; ++i) key |= static_cast<uint64_t>(text[i]) << (16 * i);
  return key;
}

void VHuffman::PreProcess(const void* source, int, int64_t bitCount) {
  sample_.WriteData(source, static_cast<int>(bitCount / 8));
}

// Keeps the list in falling weight, so tail_ is the lightest entry; Add and BuildTree depend on
// this.
void VHuffman::Link(VNode* node) {
  // Before the entries of equal weight.
  VNode* at = head_;
  while (at && at->weight > node->weight) at = at->next;
  node->next = at;
  node->previous = at ? at->previous : tail_;
  (node->previous ? node->previous->next : head_) = node;
  (at ? at->previous : tail_) = node;
  ++count_;
}

void VHuffman::Unlink(VNode* node) {
  (node->previous ? node->previous->next : head_) = node->next;
  (node->next ? node->next->previous : tail_) = node->previous;
  node->previous = node->next = nullptr;
  --count_;
}

void VHuffman::Add(VNode* node) {
  // Takes ownership of the node. In a full list whose tail weighs 2, a new entry of weight 2 is
  // deleted and one of weight 3 replaces the tail.
  if (count_ >= MaxEntries) {
    if (node->weight <= tail_->weight) {
      delete node;
      return;
    }
    VNode* lightest = tail_;
    Unlink(lightest);
    delete lightest;
  }
  Link(node);
}

// Every distinct phrase of the length, in the order of first occurrence,
// with its number of (overlapping) occurrences.
void VHuffman::Scan(int length) {
  std::unordered_map<uint64_t, int> counts;
  std::vector<size_t> firsts;
  for (size_t i = 0; i + length <= text_.size(); ++i) {
    auto [it, added] = counts.try_emplace(Key(&text_[i], length), 0);
    if (added) firsts.push_back(i);
    ++it->second;
  }
  // Walking firsts and not the hash map keeps the order, and so the outcome among equal weights,
  // repeatable.
  for (size_t first : firsts) Add(new VNode(&text_[first], length, counts[Key(&text_[first], length)]));
}

VHuffman::VNode* VHuffman::Find(const char16_t* text, size_t left) const {
  for (int length = 3; length >= 1; --length) {
    if (left < static_cast<size_t>(length)) continue;
    auto it = phrases_.find(Key(text, length));
    if (it != phrases_.end()) return it->second;
  }
  return nullptr;
}

void VHuffman::OptimizeTable() {
  for (VNode* node = head_; node; node = node->next) {
    node->weight = 0;
    phrases_[Key(node->phrase, node->length)] = node;
  }
  // Recounts by a parse without overlaps. For the sample "abab" it takes "aba" and then "b", so
  // these weigh 1 and the other phrases drop out.
  for (size_t i = 0; i < text_.size();) {
    VNode* node = Find(&text_[i], text_.size() - i);
    if (node) ++node->weight;
    i += node ? node->length : 1;
  }
  // Relist by the new weights, dropping the phrases the parse never took.
  std::vector<VNode*> nodes;
  // Copied first, because Unlink clears the links this walk follows.
  for (VNode* node = head_; node; node = node->next) nodes.push_back(node);
  for (VNode* node : nodes) Unlink(node);
  phrases_.clear();
  for (VNode* node : nodes) {
    if (node->weight == 0) {
      delete node;
      continue;
    }
    Link(node);
    phrases_[Key(node->phrase, node->length)] = node;
  }
}

void VHuffman::BuildTree() {
  const int bytes = sample_.GetSize();
  text_.assign(static_cast<size_t>(bytes) / 2, u'\0');
  if (bytes >= 2) std::memcpy(text_.data(), sample_.GetMemory(), text_.size() * 2);
  for (int length = 1; length <= 3; ++length) Scan(length);
  OptimizeTable();
  // Makes room for the escape entry. At most 1024 leaves give a depth of at most 1023, which
  // codeBits_ can hold.
  if (count_ == MaxEntries) {
    VNode* lightest = tail_;
    phrases_.erase(Key(lightest->phrase, lightest->length));
    Unlink(lightest);
    delete lightest;
  }
  // Weight 0 puts the escape at the tail, below the phrases, which weigh at least 1. With an empty
  // sample it becomes the root, with a code of no bits.
  escape_ = new VNode(nullptr, 0, 0);
  Link(escape_);
  // The lightest entry becomes the right child. Phrase weights 5, 2 and 1 with the escape's 0
  // merge to 1, 3 and 8, giving the codes 0, 10, 110 and 111 for the escape.
  while (count_ > 1) {
    VNode* lightest = tail_;
    VNode* second = lightest->previous;
    Unlink(lightest);
    Unlink(second);
    Link(new VNode(second, lightest));
  }
  // Unlinked once root_ owns it, so the list is empty and the destructor does not meet the tree
  // there.
  root_.reset(head_);
  Unlink(head_);
  codeBitsLength_ = 0;
  Convert(root_.get());
}

void VHuffman::Convert(VNode* node) {
  if (node->IsLeaf()) {
    node->SetCode(codeBits_, codeBitsLength_);
    return;
  }
  for (int branch = 0; branch < 2; ++branch) {
    codeBits_[codeBitsLength_++] = static_cast<uint8_t>(branch);
    Convert(branch ? node->right : node->left);
    --codeBitsLength_;
  }
}

void VHuffman::Process(const void* source, int, int64_t bitCount, int) {
  if (!root_) BuildTree();
  // The packed tree lists used leaves only, so new use counts make it stale. Pointers from
  // GetData(1) end here.
  packed_.clear();
  const auto* bytes = static_cast<const uint8_t*>(source);
  const size_t count = static_cast<size_t>(bitCount / 16);
  std::u16string text(count, u'\0');
  if (count) std::memcpy(text.data(), bytes, count * 2);
  for (size_t i = 0; i < count;) {
    VNode* node = Find(&text[i], count - i);
    if (node) {
      Insert(node->code.get(), 0, node->codeLength);
      ++node->useCount;
      ++uses_[node->length];
      i += node->length;
    } else {
      Insert(escape_->code.get(), 0, escape_->codeLength);
      Insert(&text[i], 0, 16);
      ++escape_->useCount;
      ++uses_[0];
      ++i;
    }
  }
}

void VHuffman::PackTree() const {
  packed_.assign(3, 0);
  if (!root_) return;
  std::vector<const VNode*> inner;
  std::vector<const VNode*> leaves[4];
  std::deque<const VNode*> queue{root_.get()};
  // Breadth first, so the root is inner node 0 and the order of inner fixes the child indices.
  while (!queue.empty()) {
    const VNode* node = queue.front();
    queue.pop_front();
    if (node->IsLeaf()) {
      if (node->length > 0 && node->useCount > 0) leaves[node->length].push_back(node);
      continue;
    }
    inner.push_back(node);
    queue.push_back(node->left);
    queue.push_back(node->right);
  }
  packedInner_ = static_cast<int>(inner.size());
  packedOnes_ = static_cast<int>(leaves[1].size());
  packedTwos_ = static_cast<int>(leaves[2].size());
  packedThrees_ = static_cast<int>(leaves[3].size());
  std::unordered_map<const VNode*, uint16_t> index;
  for (size_t i = 0; i < inner.size(); ++i) index[inner[i]] = static_cast<uint16_t>(i);
  // Positions count 16-bit units. Three inner nodes put the first section at 3 + 2 x 3 = 9; two
  // one-character leaves then move the second to 11.
  size_t at = 3 + 2 * inner.size();
  for (int length = 1; length <= 3; ++length) {
    packed_[length - 1] = static_cast<uint16_t>(at);
    for (const VNode* leaf : leaves[length]) {
      index[leaf] = static_cast<uint16_t>(at);
      at += length;
    }
  }
  auto child = [&](const VNode* node) -> uint16_t {
    // The escape has length 0 and is not in index, so it must be tested before the lookup reports
    // it as unused.
    if (node == escape_) return EscapeIndex;
    auto it = index.find(node);
    return it == index.end() ? UnusedIndex : it->second;
  };
  for (const VNode* node : inner) {
    packed_.push_back(child(node->left));
    packed_.push_back(child(node->right));
  }
  for (int length = 1; length <= 3; ++length)
    for (const VNode* leaf : leaves[length]) packed_.insert(packed_.end(), leaf->phrase, leaf->phrase + length);
}

const void* VHuffman::GetData(int stream) const {
  if (stream != 1) return VCompressor::GetData(stream);
  if (packed_.empty()) PackTree();
  return packed_.data();
}

int VHuffman::GetSize(int stream) const {
  if (stream != 1) return VCompressor::GetSize(stream);
  if (packed_.empty()) PackTree();
  return static_cast<int>(packed_.size() * 2);
}
