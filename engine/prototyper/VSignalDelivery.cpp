#include "prototyper/VSignalDelivery.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {
// The entry of the recent table for the buffer of a reference.
size_t RecentOf(const VString& reference) { return (reinterpret_cast<uintptr_t>(reference.Get()) >> 4) & 15; }
}  // namespace

void VSignalDelivery::Resolve(VMachine::VContext& context, VBound& bound) {
  const VPath reference(bound.reference);
  bound.slot = reference.GetLastScope();
  bound.owner = reference.GetMainScope();
  const int open = bound.owner.GetLastChar() == u']' ? bound.owner.FindLast(u'[') : -1;
  if (open <= 0) {
    bound.scope = context.GetClassOf(bound.owner);
    return;
  }
  const VString cls = bound.owner.Middle(open + 1, bound.owner.Length() - open - 2);
  bound.owner = VPath(bound.owner.Left(open - 1));
  bound.scope = context.GetVariantClassOf(bound.owner, cls);
  // The object lost the variant meanwhile: nothing left to call.
  bound.call = bound.scope.Length() > 0;
}

VSignalDelivery::VBound* VSignalDelivery::Find(const VString& reference) {
  // The same owned buffer, which the entry keeps alive, holds the same text.
  VBound*& recent = recent_[RecentOf(reference)];
  if (recent && reference.Capacity() && recent->reference.Get() == reference.Get() &&
      recent->reference.Length() == reference.Length())
    return recent;
  auto found = bound_.find(reference.View());
  if (found == bound_.end()) return nullptr;
  recent = found->second.get();
  return recent;
}

int VSignalDelivery::Deliver(VMachine& machine, const VString& reference, const VString& sender) {
  VMachine::VContext& context = *machine.GetContext();
  const uint64_t epoch = context.GetCacheEpoch();
  // A new epoch may mean another class, variant or method for any reference.
  if (epoch != epoch_) {
    bound_.clear();
    std::fill(std::begin(recent_), std::end(recent_), nullptr);
    epoch_ = epoch;
  }
  VBound* bound = epoch ? Find(reference) : nullptr;
  std::unique_ptr<VBound> once;
  if (!bound) {
    once = std::make_unique<VBound>();
    // Kept past the signal: a text that is only referred to is copied.
    once->reference = reference.Capacity() ? reference : VString(reference.Get(), reference.Get() + reference.Length());
    Resolve(context, *once);
    if (once->owner == lastOwner_)
      once->owner = lastOwner_;
    else
      lastOwner_ = once->owner;
    bound = once.get();
    if (epoch) {
      bound_.emplace(bound->reference.View(), std::move(once));
      recent_[RecentOf(bound->reference)] = bound;
    }
  }
  if (!bound->call) return 1;
  if (arguments_.GetSize() != 1) arguments_.SetSize(1);
  arguments_.Set(0, sender);
  return machine.Invoke(bound->owner, bound->slot, bound->scope, arguments_, 0, 0, epoch ? &bound->binding : nullptr)
                 .Length() > 0;
}
