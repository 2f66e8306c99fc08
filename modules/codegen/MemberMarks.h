#pragma once

#include <cstdint>

#include "model/VEntity.h"

// Bits of a member's environment flags that the builder's marking passes set
// before the code generator runs.
namespace MemberMarks {
constexpr uint32_t kUsed = 0x1;
constexpr uint32_t kUsedVariant = 0x2;
constexpr uint32_t kVirtual = 0x4;
constexpr uint32_t kUsesThis = 0x800;
constexpr uint32_t kSwitchMethod = 0x1000;
constexpr uint32_t kSwitchStub = 0x2000;
constexpr uint32_t kHasVariants = 0x10000;

inline bool Has(const VEntity* entity, uint32_t mark) { return entity && (entity->GetEnvFlags() & mark) != 0; }
// A member copied from, or overriding, one of a super class.
inline bool IsInherited(const VEntity* entity) { return entity->GetMemberFlags() != 0; }
// Methods, slots and property accessors: the members with a C function.
inline bool IsMethod(const VEntity* entity) {
  const int id = entity->GetEntityID();
  return id == IdMETH || id == IdSLOT || id == IdONGE || id == IdONSE;
}
}  // namespace MemberMarks
