#pragma once

// The language front end: preprocessor, symbol tables, breakpoint markers.
#include "frontend/VBreakpoints.h"
#include "frontend/VPreprocessor.h"
#include "frontend/VSymbols.h"
