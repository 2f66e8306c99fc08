#pragma once

// The profiler interface names its figures "signals", which Qt's headers
// define as a keyword; the macro is lifted for the engine header only.
#pragma push_macro("signals")
#undef signals
#include "shells/VProfilerIfc.h"
#pragma pop_macro("signals")
