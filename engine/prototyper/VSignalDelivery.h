#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "model/VPath.h"
#include "prototyper/VMachine.h"

// Calls the slots of pending signals as a pass of signal processing does. A
// slot reference is split into owner, slot name and scope once, and its
// method is bound once, while the context's cache epoch holds.
class VSignalDelivery {
public:
  // Calls the slot with the sender. 0 when the call failed; 1 when it
  // succeeded or the owner lost the variant scope the slot lies in.
  int Deliver(VMachine& machine, const VString& reference, const VString& sender);

private:
  struct VBound {
    VString reference;
    VPath owner;
    VString slot;
    VPath scope;
    int call = 1;
    VCallBinding binding;
  };
  static void Resolve(VMachine::VContext& context, VBound& bound);

  VBound* Find(const VString& reference);

  uint64_t epoch_ = 0;
  // Keys view the reference of their entry.
  std::unordered_map<std::u16string_view, std::unique_ptr<VBound>> bound_;
  // Entries by the buffer of their reference, which they share: a signal
  // posted from the same place brings the same buffer.
  VBound* recent_[16] = {};
  VStringVector arguments_;
  // The owner of the slot resolved last: the slots of one object share its
  // text, so that their calls meet the same buffer from one slot to the next.
  VPath lastOwner_;
};
