#pragma once

// The language front end: syntax trees, the parser, the preprocessor, symbol
// tables, the verifier and breakpoint markers.
#include "frontend/VBreakpoints.h"
#include "frontend/VExpression.h"
#include "frontend/VParser.h"
#include "frontend/VPreprocessor.h"
#include "frontend/VStatement.h"
#include "frontend/VSymbols.h"
#include "frontend/VToken.h"
#include "frontend/VVerifier.h"
#include "frontend/VVerifierText.h"
