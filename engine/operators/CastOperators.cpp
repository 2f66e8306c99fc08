// Evaluators of the casts. The casts of a type to itself are served by the
// identity evaluator in NumberOperators.cpp.
#include "operators/OperatorEvaluators.h"

constinit const VEvaluatorTable CastEvaluators{};
