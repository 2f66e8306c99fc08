#pragma once

#include <cstdint>

#include "build/EnvFlags.h"
#include "build/VBuilder.h"
#include "model/VEntity.h"

// Bits of a member's environment flags that the builder's marking passes and
// the environment's loaders set before the code generator runs, named as the
// generator reads them.
namespace MemberMarks {
constexpr uint32_t kUsed = VBuilder::mkGenerate;
constexpr uint32_t kUsedVariant = VBuilder::mkUsed;
constexpr uint32_t kVirtual = VBuilder::mkRedefined;
constexpr uint32_t kUsesThis = VBuilder::mkUsesThis;
constexpr uint32_t kSwitchMethod = VBuilder::mkSwitchMethod;
constexpr uint32_t kSwitchStub = VBuilder::mkAddedSwitch;
constexpr uint32_t kHasVariants = EnvFlags::kVariantsApply;

inline bool Has(const VEntity* entity, uint32_t mark) { return entity && (entity->GetEnvFlags() & mark) != 0; }
// A member copied from, or overriding, one of a super class.
inline bool IsInherited(const VEntity* entity) { return entity->GetMemberFlags() != 0; }
// Methods, slots and property accessors: the members with a C function.
inline bool IsMethod(const VEntity* entity) {
  const int id = entity->GetEntityID();
  return id == IdMETH || id == IdSLOT || id == IdONGE || id == IdONSE;
}
}  // namespace MemberMarks
