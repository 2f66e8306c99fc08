#pragma once

// The literal codec and the built-in operators of the language.
#include "operators/VCharCase.h"
#include "operators/VConvert.h"
#include "operators/VFixedFloat.h"
#include "operators/VRandom.h"
#include "operators/VOperator.h"
