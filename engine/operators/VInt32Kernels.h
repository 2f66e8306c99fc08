#pragma once

#include <cstdint>

#include "operators/VLiteralValue.h"
#include "operators/VOperator.h"

// The operations on int32 values that a caller may compute in line instead of
// calling the native operator, with exactly its results: the wrapping add,
// subtract and multiply and the six comparisons of two int32 operands, and the
// steps ++ and -- of one.
enum class VInt32Kernel : uint8_t {
  none,
  add,
  subtract,
  multiply,
  less,
  greater,
  lessEqual,
  greaterEqual,
  equal,
  notEqual,
  increment,
  decrement,
};

// The kernel the native operator stands for; none for any other native.
VInt32Kernel Int32KernelOf(VOperator::VNative native);

// Computes the kernel on operands in place, the result in operands[0]; 0,
// with the operands untouched, when they are not the kernel's int32 ones.
// Wrapping as the operators wrap: in 32 unsigned bits.
inline int ApplyInt32Kernel(VInt32Kernel kernel, VLiteralValue* operands, int count) {
  using V = VLiteralValue;
  if (operands[0].GetKind() != V::vkInt32) return 0;
  const uint32_t a = static_cast<uint32_t>(operands[0].GetBits());
  if (count == 1) {
    if (kernel != VInt32Kernel::increment && kernel != VInt32Kernel::decrement) return 0;
    operands[0].Assign(V::vkInt32, static_cast<int32_t>(kernel == VInt32Kernel::increment ? a + 1u : a - 1u));
    return 1;
  }
  if (count != 2 || operands[1].GetKind() != V::vkInt32) return 0;
  const uint32_t b = static_cast<uint32_t>(operands[1].GetBits());
  const int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
  switch (kernel) {
    case VInt32Kernel::add: operands[0].Assign(V::vkInt32, static_cast<int32_t>(a + b)); return 1;
    case VInt32Kernel::subtract: operands[0].Assign(V::vkInt32, static_cast<int32_t>(a - b)); return 1;
    case VInt32Kernel::multiply: operands[0].Assign(V::vkInt32, static_cast<int32_t>(a * b)); return 1;
    case VInt32Kernel::less: operands[0].Assign(V::vkBool, x < y); return 1;
    case VInt32Kernel::greater: operands[0].Assign(V::vkBool, x > y); return 1;
    case VInt32Kernel::lessEqual: operands[0].Assign(V::vkBool, x <= y); return 1;
    case VInt32Kernel::greaterEqual: operands[0].Assign(V::vkBool, x >= y); return 1;
    case VInt32Kernel::equal: operands[0].Assign(V::vkBool, x == y); return 1;
    case VInt32Kernel::notEqual: operands[0].Assign(V::vkBool, x != y); return 1;
    default: return 0;
  }
}
