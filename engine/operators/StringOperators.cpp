// Evaluators of the string and character operations.
#include "operators/OperatorEvaluators.h"

constinit const VEvaluatorTable StringEvaluators{};
