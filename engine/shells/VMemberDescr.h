#pragma once

#include <cstdint>

#include "foundation/VString.h"

// What the studio is told about one member: its name, kind, type texts,
// state and the actions it may offer on it.
class VMemberDescr {
public:
  // State flags.
  static constexpr int mdNew = 1;
  static constexpr int mdInherited = 2;
  static constexpr int mdOverriden = 4;
  static constexpr int mdCoreView = 8;
  static constexpr int mdError = 16;
  static constexpr int mdInternal = 256;

  // Permission flags; 8 is none.
  static constexpr int permDelete = 1;
  static constexpr int permRename = 2;
  static constexpr int permRestack = 4;
  static constexpr int permDerive = 16;
  static constexpr int permVariant = 32;
  static constexpr int permOverride = 64;
  static constexpr int permInstantiate = 128;
  static constexpr int permReshape = 256;
  static constexpr int permOpen = 512;
  static constexpr int permEnter = 1024;
  static constexpr int permCopy = 2048;

  // No member: kind 0.
  VMemberDescr() = default;
  // The one type text serves as the icon's type too.
  VMemberDescr(const VString& name, int kind, const VString& type, int state, int permissions)
      : name(name), kind(kind), type(type), iconType(type), state(state), permissions(permissions) {}

  VString name;
  int32_t kind = 0;
  VString type;
  VString iconType;
  int32_t state = mdNew;
  int32_t permissions = 0;
};
