#pragma once

#include <cstdint>

#include "foundation/VList.h"
#include "model/VPath.h"

// A slot to post whenever the observed path is notified with the id.
class VObserver : public VItem {
public:
  VObserver(const VPath& slot, const VPath& observed, uint32_t id) : slot_(slot), observed_(observed), id_(id) {}
  VObserver(const VObserver& other) = default;
  VObserver& operator=(const VObserver& other);

  const VString& GetSlot() const { return slot_; }
  const VString& GetObserved() const { return observed_; }
  uint32_t GetId() const { return id_; }
  int Matches(const VString& slot, const VString& observed, uint32_t id) const {
    return id_ == id && observed_ == observed && slot_ == slot;
  }

private:
  VString slot_;
  VString observed_;
  uint32_t id_;
};

// Every attached observer, each triple once, in the list's own order.
// Destroying the list deletes its observers.
class VObservers : public VList {
public:
  VObservers() = default;
  ~VObservers() override;

  VObserver* At(int index) const { return static_cast<VObserver*>(VList::At(index)); }
  // 0 when the same triple is attached already.
  int Attach(const VPath& slot, const VPath& observed, uint32_t id);
  // 1 when the triple was attached and is gone now.
  int Detach(const VPath& slot, const VPath& observed, uint32_t id);

private:
  int IndexOf(const VString& slot, const VString& observed, uint32_t id) const;
};
