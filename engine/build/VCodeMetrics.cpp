/*
 * Counts code bytes per member and content type while metrics are opened and closed in nested
 * pairs. Bytes go to the innermost open metric, and closing it resumes the one around it. Each
 * InitCodeMetric needs its own DoneCodeMetric, even when it reopens the same metric.
 */
#include "build/VCodeMetrics.h"

#include <climits>
#include <memory>

VCodeMetrics::~VCodeMetrics() {
  suspended_.DeleteAll();
  DeleteAll();
}

void VCodeMetrics::InitCodeMetric(const VString& member, const VString& content) {
  if (current_) {
    // A copy is stacked, not the pointer: DoneCodeMetric uses only its key to find the live metric
    // again, so sizes added meanwhile are kept.
    suspended_.Insert(new VCodeMetric(*current_), 0);
    if (current_->GetMember() == member && current_->GetContent() == content) return;
    current_ = nullptr;
  }
  const VString key = VCodeMetric::KeyOf(member, content);
  int index = IndexOf(key);
  if (index >= 0) {
    current_ = At(index);
    return;
  }
  auto metric = std::make_unique<VCodeMetric>(member, content);
  VNamedList::Add(metric.get());
  current_ = metric.release();
}

void VCodeMetrics::AddCodeMetric(int bytes) {
  if (current_) current_->Add(bytes);
}

void VCodeMetrics::DoneCodeMetric() {
  current_ = nullptr;
  if (suspended_.GetCount() == 0) return;
  auto* top = static_cast<VCodeMetric*>(suspended_.At(0));
  int index = IndexOf(top->GetName());
  if (index >= 0) current_ = At(index);
  delete top;
}

int VCodeMetrics::GetTotalCodeSize() const {
  long long total = 0;
  for (int i = 0; i < GetCount(); ++i) total += At(i)->GetCodeSize();
  // The sum is 64 bits wide and clamped, not wrapped.
  return total > INT_MAX ? INT_MAX : total < INT_MIN ? INT_MIN : static_cast<int>(total);
}

void VCodeMetrics::AddFiltered(const VCodeMetrics* source, const VString& content) {
  for (int i = 0; i < source->GetCount(); ++i) {
    const VCodeMetric* metric = source->At(i);
    if (!(metric->GetContent() == content)) continue;
    auto copy = std::make_unique<VCodeMetric>(*metric);
    VNamedList::Add(copy.get());
    copy.release();
  }
}

void VCodeMetrics::AddReplaced(const VCodeMetrics* source, const VString& content) {
  // Sizes of 10 and 20 for one member under two contents end up as a single 30.
  for (int i = 0; i < source->GetCount(); ++i) {
    const VCodeMetric* metric = source->At(i);
    InitCodeMetric(metric->GetMember(), content);
    AddCodeMetric(metric->GetCodeSize());
    DoneCodeMetric();
  }
}
