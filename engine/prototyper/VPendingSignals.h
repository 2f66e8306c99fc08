#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "model/VPath.h"

class VPendingSignals;

// A slot waiting for its call: the slot reference (object path, ".", slot
// name, with the variant scope's name between for a slot a variant brings)
// and the sender passed to it.
class VPendingSignal {
public:
  VPendingSignal(const VPath& slot, const VString& sender) : slot_(slot), sender_(sender) {}
  // A copy belongs to no queue.
  VPendingSignal(const VPendingSignal& other)
      : slot_(other.slot_), sender_(other.sender_), inProgress_(other.inProgress_) {}
  VPendingSignal& operator=(const VPendingSignal& other);
  // Leaves its queue.
  ~VPendingSignal();

  // The queue it waits in, or null.
  VPendingSignals* GetList() const { return queue_; }
  const VString& GetSlot() const { return slot_; }
  const VString& GetSender() const { return sender_; }
  void SetSender(const VString& sender) { sender_ = sender; }
  // Non-zero from the start of its processing until it is deleted.
  int GetInProgress() const { return inProgress_; }
  void BeginProgress() { ++inProgress_; }

private:
  friend class VPendingSignals;
  VString slot_;
  VString sender_;
  int inProgress_ = 0;
  VPendingSignals* queue_ = nullptr;
  // Of the slot text, while a queue finds the signal by it.
  size_t hash_ = 0;
};

// A queue of pending signals in the order of posting; a slot waits at most
// once per queue, found by its text in constant time. Taking the first signal
// out costs constant time too, so a pass over many signals stays linear.
// Destroying the queue deletes its signals.
class VPendingSignals {
public:
  VPendingSignals() = default;
  VPendingSignals(const VPendingSignals&) = delete;
  VPendingSignals& operator=(const VPendingSignals&) = delete;
  ~VPendingSignals();

  int GetCount() const { return static_cast<int>(order_.size() - head_); }
  // Throws VList::VInvalidIndex outside 0 to count - 1.
  VPendingSignal* At(int index) const;
  // Deletes every signal; one whose processing runs is only taken out, its
  // processing deletes it.
  void Clear();
  // 1 when the slot now waits at the end with this sender; 0, and nothing
  // changes, while the slot's own processing runs.
  int Post(const VPath& slot, const VString& sender);
  // Drops every signal whose slot lies in the object or whose sender is it
  // or lies in it.
  void DeleteObject(const VPath& object);

private:
  friend class VPendingSignal;
  // Out of the order and the table; the signal itself stays alive.
  void TakeOut(VPendingSignal* signal);
  void Unorder(const VPendingSignal* signal);
  // Takes the signal out and deletes it, unless its processing runs.
  static void Drop(VPendingSignal* signal);
  VPendingSignal* Find(std::u16string_view slot, size_t hash) const;
  void Index(VPendingSignal* signal, size_t hash);
  void Unindex(const VPendingSignal* signal);
  void Place(VPendingSignal* signal);
  const VPath& SharedText(const VPath& slot, size_t hash);

  // The signals in order from head_ on; the entries before it are taken
  // already and go when they are as many as those waiting.
  std::vector<VPendingSignal*> order_;
  size_t head_ = 0;
  // Every signal of the queue by the hash of its slot, open addressing with
  // linear probing; null is a free entry. At most half the entries are in
  // use (signals and entries of signals gone), so a probe always ends.
  std::vector<VPendingSignal*> table_;
  size_t used_ = 0;
  // Slot texts met lately, by hash: signals of one slot posted one after the
  // other share one buffer, by which their delivery knows them again.
  static constexpr size_t TextCount = 64;
  VPath texts_[TextCount];
};
