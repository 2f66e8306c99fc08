#pragma once

#include <cstdint>

#include "foundation/VString.h"

// Counts distinct string buffers and their lengths, to estimate the memory the
// texts of a running application would take on the target. Copies of a string
// share one buffer and so count once.
class VStringStatistic {
public:
  struct Entry {
    uintptr_t key;  // identity of the text buffer; 0 for the empty string
    int32_t length;
  };

  VStringStatistic() = default;
  VStringStatistic(const VStringStatistic& other);
  VStringStatistic& operator=(const VStringStatistic& other);
  virtual ~VStringStatistic();

  void Add(const VString& s);
  void Add(const VStringStatistic& other);
  void AddIntersection(const VStringStatistic& a, const VStringStatistic& b);
  int GetCount() const { return count_; }
  int GetSize(int flag) const;
  void RemoveAll();

  int GetCapacity() const { return capacity_; }
  int64_t GetTotalLength() const { return total_; }

protected:
  bool Find(uintptr_t key, int* index) const;
  void Resize(int n);

private:
  void InsertAt(int index, const Entry& entry);

  Entry* entries_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
  int64_t total_ = 0;
};
