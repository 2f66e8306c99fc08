// Evaluators of the colour, point, rectangle, set and styles operations.
#include "operators/OperatorEvaluators.h"

constinit const VEvaluatorTable ShapeEvaluators{};
