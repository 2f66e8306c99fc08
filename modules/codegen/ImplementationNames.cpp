/*
 * Finds a method's C function by walking up the class chain past switch stubs, for the super calls
 * and wrappers of the generator.
 */
#include "ImplementationNames.h"

#include "CTypes.h"
#include "MemberMarks.h"

VString MethodCName(VEnvironment* environment, VEntity* cls, const VString& method, int fromSuper) {
  // Bounded, so that a cyclic chain of a broken tree ends.
  for (int hops = 0; cls && environment && hops < 4096; ++hops, fromSuper = 0) {
    VEntity* start = fromSuper ? environment->FindSuper(cls) : cls;
    VEntity* found = start ? environment->FindLast(start, method) : nullptr;
    auto* owner = found ? dynamic_cast<VEntity*>(found->GetOwner()) : nullptr;
    if (!owner) return VString();
    if (cls->GetEntityID() == IdCLAS || owner->GetEntityID() == IdVCLA) return EntityCName(owner) + u"_" + method;
    if (!MemberMarks::Has(found, MemberMarks::kSwitchStub)) return EntityCName(owner) + u"___" + method;
    // The next round starts right above the stub's owner; the loop has cleared fromSuper, so no
    // further class is skipped.
    cls = environment->FindSuper(owner);
  }
  return VString();
}
