#pragma once

#include "shells/VShell.h"

// The shell of a set definition. The refactoring tells a set's items from
// an enumeration's by it.
class VSetShell : public VShell {
public:
  VSetShell() = default;
};
