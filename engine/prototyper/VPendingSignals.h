#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "foundation/VList.h"
#include "model/VPath.h"

// A slot waiting for its call: the slot reference (object path, ".", slot
// name, with the variant scope's name between for a slot a variant brings)
// and the sender passed to it.
class VPendingSignal : public VItem {
public:
  VPendingSignal(const VPath& slot, const VString& sender) : slot_(slot), sender_(sender) {}
  VPendingSignal(const VPendingSignal& other) = default;
  VPendingSignal& operator=(const VPendingSignal& other);
  // Leaves its queue.
  ~VPendingSignal() override;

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
  // Of the slot text, while a queue finds the signal by it.
  size_t hash_ = 0;
};

// A queue of pending signals in the order of posting; a slot waits at most
// once per queue, found by its text in constant time. Destroying the queue
// deletes its signals.
class VPendingSignals : public VList {
public:
  VPendingSignals() = default;
  ~VPendingSignals() override;

  VPendingSignal* At(int index) const { return static_cast<VPendingSignal*>(VList::At(index)); }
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
  void Drop(int index);
  VPendingSignal* Find(std::u16string_view slot, size_t hash) const;
  void Index(VPendingSignal* signal, size_t hash);
  void Unindex(const VPendingSignal* signal);
  void Place(VPendingSignal* signal);

  // Every signal of the queue by the hash of its slot, open addressing with
  // linear probing; null is a free entry. At most half the entries are in
  // use (signals and entries of signals gone), so a probe always ends.
  std::vector<VPendingSignal*> table_;
  size_t used_ = 0;
};
