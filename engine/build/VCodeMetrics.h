#pragma once

#include <cstdint>

#include "foundation/VList.h"
#include "foundation/VString.h"

// Bytes of target memory that one member takes for one content type.
class VCodeMetric : public VNamedItem {
public:
  VCodeMetric(const VString& member, const VString& content)
      : VNamedItem(KeyOf(member, content)), member_(member), content_(content) {}
  VCodeMetric(const VCodeMetric& other) = default;
  ~VCodeMetric() override = default;

  const VString& GetMember() const { return member_; }
  const VString& GetContent() const { return content_; }
  int GetCodeSize() const { return codeSize_; }
  // Wraps as the 32-bit counter of the target would.
  void Add(int bytes) { codeSize_ = static_cast<int32_t>(static_cast<uint32_t>(codeSize_) + static_cast<uint32_t>(bytes)); }

  static VString KeyOf(const VString& member, const VString& content) { return member + u"#" + content; }

private:
  VString member_;
  VString content_;
  int32_t codeSize_ = 0;
};

// The metrics of a build, one per member and content type, sorted by key.
// Metrics nest: opening one while another is open suspends the outer one
// until the inner one is closed.
class VCodeMetrics : public VNamedList {
public:
  VCodeMetrics() : VNamedList(0), suspended_(1) {}
  VCodeMetrics(const VCodeMetrics&) = delete;
  VCodeMetrics& operator=(const VCodeMetrics&) = delete;
  ~VCodeMetrics() override;

  void InitCodeMetric(const VString& member, const VString& content);
  // Ignored while no metric is open.
  void AddCodeMetric(int bytes);
  void DoneCodeMetric();

  VCodeMetric* At(int index) const { return static_cast<VCodeMetric*>(VList::At(index)); }
  VCodeMetric* GetCurrent() const { return current_; }
  int GetTotalCodeSize() const;

  // Copies of the source's metrics of that content.
  void AddFiltered(const VCodeMetrics* source, const VString& content);
  // The source's sizes summed into this list per member under the content.
  void AddReplaced(const VCodeMetrics* source, const VString& content);

private:
  VCodeMetric* current_ = nullptr;
  // Copies of the suspended metrics, the innermost at index 0.
  VList suspended_;
};
