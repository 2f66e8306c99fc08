#pragma once

// Internal to the operators library: the evaluator tables that
// LoadInstantOperators draws from. Each family of built-in operations keeps
// its own table in its own .cpp; a catalogue row whose key is in no table is
// registered with an evaluator that raises VOperator::VError.

#include <span>

#include "operators/VInt32Kernels.h"
#include "operators/VOperator.h"

struct VEvaluatorEntry {
  const char16_t* key;
  VInstantOperator::VEvaluator evaluator;
  // The same operation on decoded values, where the family has it.
  VInstantOperator::VNative native = nullptr;
};

using VEvaluatorTable = std::span<const VEvaluatorEntry>;

extern const VEvaluatorTable NumberEvaluators;      // NumberOperators.cpp
extern const VEvaluatorTable ComparisonEvaluators;  // ComparisonOperators.cpp
extern const VEvaluatorTable CastEvaluators;        // CastOperators.cpp
extern const VEvaluatorTable StringEvaluators;      // StringOperators.cpp
extern const VEvaluatorTable ShapeEvaluators;       // ShapeOperators.cpp
extern const VEvaluatorTable MathEvaluators;        // MathOperators.cpp

// The int32 kernels of each family's natives; none for the others.
VInt32Kernel NumberKernelOf(VOperator::VNative native);      // NumberOperators.cpp
VInt32Kernel ComparisonKernelOf(VOperator::VNative native);  // ComparisonOperators.cpp
// Every evaluator table, for the loader and the tests.
std::span<const VEvaluatorTable* const> AllEvaluatorTables();

// The evaluator of a row that no table serves yet.
VString NotAvailableEvaluator(const VStringVector& arguments);

// The identity evaluator: the operand text itself, unread.
VString IdentityEvaluator(const VStringVector& arguments);

// The string literal of the text that FormatFixedFloat writes without plus
// sign; "nan" for a NaN or an infinity.
VString FixedFloatLiteral(float value, int width, int precision);
