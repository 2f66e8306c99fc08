#pragma once

#include "foundation/VString.h"

class VShell;

// The help keyword of a profiler row from the prototyper shell up the chain;
// empty without one. Kept apart from the Qt code: the prototype interface's
// names collide with Qt's keywords.
void GetProfilerHelpContext(VShell* shell, int row, VString& out);
