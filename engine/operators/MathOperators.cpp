// Evaluators of the math functions and number properties.
#include "operators/OperatorEvaluators.h"

constinit const VEvaluatorTable MathEvaluators{};
