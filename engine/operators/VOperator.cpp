/*
 * Implements the operator objects and the sorted table that finds them by signature text. A base
 * operator answers a call with the empty string and has no native function, while VInstantOperator
 * forwards the call to its evaluator. The string limit is kept per thread: VStringLimit objects
 * lower and restore it, and CheckStringLength tests against it.
 */
#include "operators/VOperator.h"

#include <algorithm>

#include "operators/VConvert.h"

constinit const VString VOperator::VError::Msg1{u"Division by zero"};
constinit const VString VOperator::VError::Msg2{u"Modulo division by zero"};
constinit const VString VOperator::VError::Msg3{u"String character index '%0' out of range"};
constinit const VString VOperator::VError::Msg4{u"The operation is not available yet"};
constinit const VString VOperator::VTooLong::Msg{
    u"The resulting string would have %0 characters, more than the %1 a string can hold"};

namespace {

constinit const VString kFunction{u"function"};

// A new thread starts at the full maximum, so a limit lowered on one thread does not carry over to
// another.
thread_local int stringLimit = VOperator::kMaxStringLength;

}  // namespace

VOperator::VOperator(const VString& name, const VString& parameterTypes, const VString& parameterNames,
                     const VString& type, int sideEffect)
    : VNamedItem(name),
      parameterTypes_(parameterTypes, -1),
      parameterNames_(parameterNames, -1),
      type_(type),
      sideEffect_(sideEffect) {}

VOperator::~VOperator() = default;

VOperator::VStringLimit::VStringLimit(int length) : previous_(stringLimit) {
  // Nesting can only tighten the limit: with 100 in force, asking for 500 keeps 100. Limits must
  // end in the reverse order of their creation, on the same thread, for the restored values to be
  // right.
  stringLimit = std::min(length, previous_);
}

VOperator::VStringLimit::~VStringLimit() { stringLimit = previous_; }

void VOperator::CheckStringLength(int64_t length) {
  // A length equal to the limit passes. The 64-bit parameter holds sums that would overflow an
  // int.
  if (length > stringLimit)
    throw VTooLong(VTooLong::Msg.Format(FromInt64(length), FromInt32(stringLimit)));
}

VString VOperator::Call(const VStringVector&) { return VString::Empty; }

int VOperator::HasSideEffect() const { return sideEffect_; }

const VString& VOperator::GetCategory() const { return kFunction; }

VOperator::VNative VOperator::GetNative() const { return nullptr; }

VInstantOperator::VInstantOperator(const VString& name, const VString& parameterTypes,
                                   const VString& parameterNames, const VString& type, VEvaluator evaluator,
                                   int sideEffect, VNative native)
    : VOperator(name, parameterTypes, parameterNames, type, sideEffect), evaluator_(evaluator), native_(native) {}

VString VInstantOperator::Call(const VStringVector& arguments) {
  // An operator registered without an evaluator fails with a message here instead of calling
  // through a null pointer.
  if (!evaluator_) throw VError(VError::Msg4);
  return evaluator_(arguments);
}

VOperators::VOperators() : VNamedList(0) {}

VOperators::~VOperators() { DeleteAll(); }

int VOperators::Add(VOperator* op) { return VNamedList::Add(op); }

VOperator* VOperators::Find(const VString& signature) const {
  // The interpreter looks up every operation here, so search the array
  // directly instead of through a probe item, in plain code-unit order.
  VItem* const* items = Items();
  const std::u16string_view wanted = signature.View();
  int lo = 0;
  // An empty table gives -1 here, so the loop is skipped and the result is null.
  int hi = GetCount() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    auto* op = static_cast<VOperator*>(items[mid]);
    // This order must match the one the list is sorted by, or the search would miss operators that
    // are present.
    int c = op->GetName().View().compare(wanted);
    if (c < 0)
      lo = mid + 1;
    else if (c > 0)
      hi = mid - 1;
    else
      return op;
  }
  return nullptr;
}

VOperator* VOperators::At(int index) const { return static_cast<VOperator*>(VList::At(index)); }
