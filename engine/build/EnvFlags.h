#pragma once

#include <cstdint>

#include "model/VEntity.h"

// Bits the environment keeps in a loaded member's environment flags; the
// code generator and the prototyper read them too.
namespace EnvFlags {
constexpr uint32_t kVariantsApply = 0x10000;
constexpr uint32_t kMultiLingual = 0x20000;
constexpr uint32_t kVariantMember = 0x40000;
constexpr uint32_t kInitPending = 0x80000;
constexpr uint32_t kAutoInitPending = 0x100000;
constexpr uint32_t kNotCompliant = 0x01000000;
constexpr uint32_t kCompliant = 0x02000000;

inline void Add(VEntity* entity, uint32_t flags) { entity->SetEnvFlags(entity->GetEnvFlags() | flags); }
}  // namespace EnvFlags
