#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/VStream.h"
#include "imaging/VCompressor.h"

// A Huffman coder of UTF-16 text over phrases of one to three characters
// taken from a sample fed with PreProcess. Stream 0 holds the codes, stream 1
// the packed tree: three section starts (one-, two-, three-character leaves),
// two child indices per inner node (an index below the first section start
// is an inner node, 0xFFFF the escape leaf, 0xFFFE a leaf never used,
// otherwise the position of the leaf's characters), then the characters.
// A character no phrase covers is the escape code and its 16 bits.
class VHuffman : public VCompressor {
public:
  static constexpr int MaxEntries = 1024;
  static constexpr uint16_t EscapeIndex = 0xFFFF;
  static constexpr uint16_t UnusedIndex = 0xFFFE;

  class VNode {
  public:
    VNode(const char16_t* phrase, int length, int weight);
    VNode(VNode* left, VNode* right);
    ~VNode();
    VNode(const VNode&) = delete;
    VNode& operator=(const VNode&) = delete;

    // Branch bits from the root, 0 left and 1 right.
    void SetCode(const uint8_t* bits, int length);
    bool IsLeaf() const { return !left && !right; }

    VNode* previous = nullptr;
    VNode* next = nullptr;
    VNode* left = nullptr;
    VNode* right = nullptr;
    const char16_t* phrase;
    int length;  // 1 to 3; 0 for inner nodes and the escape entry
    int weight;
    std::unique_ptr<uint8_t[]> code;  // packed least significant bit first
    int codeLength = 0;
    int useCount = 0;
  };

  VHuffman();
  ~VHuffman() override;

  const void* GetData(int stream) const override;
  // Stream 1 counts bytes.
  int GetSize(int stream) const override;

  // Phrases coded so far: 0 escapes, 1 to 3 by phrase length.
  int GetUseCount(int length) const { return length >= 0 && length <= 3 ? uses_[length] : 0; }

protected:
  void PreProcess(const void* source, int bitOffset, int64_t bitCount) override;
  void Process(const void* source, int bitOffset, int64_t bitCount, int unitSize) override;

private:
  void BuildTree();
  void Scan(int length);
  void OptimizeTable();
  void Add(VNode* node);
  void Link(VNode* node);
  void Unlink(VNode* node);
  VNode* Find(const char16_t* text, size_t left) const;
  void Convert(VNode* node);
  void PackTree() const;
  static uint64_t Key(const char16_t* text, int length);

  VMemoryStream sample_;
  std::u16string text_;  // the sample when the tree was built; phrases point into it
  VNode* head_ = nullptr;
  VNode* tail_ = nullptr;
  int count_ = 0;
  std::unique_ptr<VNode> root_;
  VNode* escape_ = nullptr;
  std::unordered_map<uint64_t, VNode*> phrases_;
  uint8_t codeBits_[MaxEntries] = {};
  int codeBitsLength_ = 0;
  mutable std::vector<uint16_t> packed_;
  mutable int packedInner_ = 0, packedOnes_ = 0, packedTwos_ = 0, packedThrees_ = 0;
  int uses_[4] = {};
};
