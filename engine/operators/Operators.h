#pragma once

// The literal codec and the built-in operators of the language.
#include "operators/VConvert.h"
#include "operators/VOperator.h"
