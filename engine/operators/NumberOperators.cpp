// Evaluators of the arithmetic, bit, shift, logical, increment and decrement
// operators on numbers and booleans, and the identity evaluator.
//
// Integers wrap at the width of the computation. Signed overflow is undefined
// in C++, so every wrapping operation computes on the unsigned patterns.
#include <bit>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "operators/OperandTypes.h"
#include "operators/OperatorEvaluators.h"

namespace {

using I32 = VInt32Operand;
using U32 = VUInt32Operand;
using I64 = VInt64Operand;
using U64 = VUInt64Operand;
using F32 = VFloatOperand;

template <class T>
using Bits = std::make_unsigned_t<T>;

template <class T>
constexpr bool kSignedInteger = std::is_integral_v<T> && std::is_signed_v<T>;

// Integers combine their unsigned patterns, which wrap where signed types
// would overflow.
template <class T, class F>
T Wrapping(T a, T b, F op) {
  if constexpr (std::is_integral_v<T>)
    return T(op(Bits<T>(a), Bits<T>(b)));
  else
    return op(a, b);
}

struct Add {
  template <class T>
  static T Apply(T a, T b) {
    return Wrapping(a, b, std::plus<>());
  }
};

struct Subtract {
  template <class T>
  static T Apply(T a, T b) {
    return Wrapping(a, b, std::minus<>());
  }
};

struct Multiply {
  template <class T>
  static T Apply(T a, T b) {
    return Wrapping(a, b, std::multiplies<>());
  }
};

struct Divide {
  template <class T>
  static T Apply(T a, T b) {
    // A float divisor of -0.0 compares equal to 0 too; a NaN divisor does not.
    if (b == 0) throw VOperator::VError(VOperator::VError::Msg1);
    // The smallest value divided by -1 overflows: it wraps to itself.
    if constexpr (kSignedInteger<T>)
      if (b == -1) return T(Bits<T>(0) - Bits<T>(a));
    return a / b;
  }
};

struct Modulo {
  template <class T>
  static T Apply(T a, T b) {
    if (b == 0) throw VOperator::VError(VOperator::VError::Msg2);
    if constexpr (kSignedInteger<T>)
      if (b == -1) return 0;
    return a % b;
  }
};

struct BitAnd {
  template <class T>
  static T Apply(T a, T b) {
    return a & b;
  }
};

struct BitOr {
  template <class T>
  static T Apply(T a, T b) {
    return a | b;
  }
};

struct BitXor {
  template <class T>
  static T Apply(T a, T b) {
    return a ^ b;
  }
};

// Each operand is read by the given reader, converted to the result type and
// combined there.
template <class L, class R, class Result, class Op>
struct Binary {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    using T = typename Result::T;
    auto left = IO::template Read<L>(arguments, 0);
    auto right = IO::template Read<R>(arguments, 1);
    return IO::template Write<Result>(Op::Apply(static_cast<T>(left), static_cast<T>(right)));
  }
};

// A 32-bit left operand uses the count's low five bits; a 64-bit one its low
// eight bits, where 64 to 255 shift every bit out.
template <class L, class C, bool ToLeft>
struct Shift {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    using T = typename L::T;
    T value = IO::template Read<L>(arguments, 0);
    auto count = static_cast<uint64_t>(IO::template Read<C>(arguments, 1));
    unsigned n;
    if constexpr (sizeof(T) == 4) {
      n = static_cast<unsigned>(count & 31);
    } else {
      n = static_cast<unsigned>(count & 255);
      if (n >= 64) return IO::template Write<L>(!ToLeft && value < 0 ? T(-1) : T(0));
    }
    if constexpr (ToLeft)
      return IO::template Write<L>(T(Bits<T>(value) << n));
    else
      return IO::template Write<L>(T(value >> n));  // sign-filling for signed types
  }
};

template <bool And>
struct Logical {
  static int Apply(int left, int right) { return And ? (left && right) : (left || right); }
};

// Negation in the operand's own width; int8 and int16 are computed in 32 bits,
// so -(-128) stays 128.
template <class K>
struct Negate {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    using T = typename K::T;
    return IO::template Write<K>(T(Bits<T>(0) - Bits<T>(IO::template Read<K>(arguments, 0))));
  }
};

// uint8 and uint16 negate into the next wider signed type.
struct NegateSmallUnsigned {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    return IO::template Write<I32>(static_cast<int32_t>(0u - IO::template Read<U32>(arguments, 0)));
  }
};

// Flipping the sign bit keeps a NaN's payload and turns 0.0 into -0.0.
VString NegateFloat(const VStringVector& arguments) {
  auto bits = std::bit_cast<uint32_t>(ReadOperand<F32>(arguments, 0));
  return FromFloat(std::bit_cast<float>(bits ^ 0x80000000u));
}

template <class K, class Result>
struct Complement {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    using T = typename Result::T;
    return IO::template Write<Result>(T(~static_cast<T>(IO::template Read<K>(arguments, 0))));
  }
};

struct Not {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    return IO::template Write<VBoolOperand>(!IO::template Read<VBoolOperand>(arguments, 0));
  }
};

// Adds delta in the width of Narrow and widens back (sign-extending a signed
// Narrow); the float step is computed in single precision.
template <class K, class Narrow, int Delta>
struct Step {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    using T = typename K::T;
    T value = IO::template Read<K>(arguments, 0);
    if constexpr (std::is_floating_point_v<T>)
      return IO::template Write<K>(value + static_cast<T>(Delta));
    else
      return IO::template Write<K>(T(Narrow(Bits<T>(value) + Bits<T>(Delta))));
  }
};

// The operand itself, unread.
struct Identity {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    return IO::Same(arguments);
  }
};

// The 16 ordered pairs of int32, uint32, int64 and uint64 with their readers
// and result type. A 32-bit operand beside a 64-bit one is read by a 64-bit
// reader, uint32 beside int64 by the signed one.
#define V_INTEGER_ROWS(symbol, Op) \
  V_ROW(u"" symbol "(int32,int32)", Binary<I32, I32, I32, Op>), \
  V_ROW(u"" symbol "(int32,uint32)", Binary<I32, U32, U32, Op>), \
  V_ROW(u"" symbol "(int32,int64)", Binary<I64, I64, I64, Op>), \
  V_ROW(u"" symbol "(int32,uint64)", Binary<I64, U64, U64, Op>), \
  V_ROW(u"" symbol "(uint32,int32)", Binary<U32, I32, U32, Op>), \
  V_ROW(u"" symbol "(uint32,uint32)", Binary<U32, U32, U32, Op>), \
  V_ROW(u"" symbol "(uint32,int64)", Binary<I64, I64, I64, Op>), \
  V_ROW(u"" symbol "(uint32,uint64)", Binary<U64, U64, U64, Op>), \
  V_ROW(u"" symbol "(int64,int32)", Binary<I64, I64, I64, Op>), \
  V_ROW(u"" symbol "(int64,uint32)", Binary<I64, I64, I64, Op>), \
  V_ROW(u"" symbol "(int64,int64)", Binary<I64, I64, I64, Op>), \
  V_ROW(u"" symbol "(int64,uint64)", Binary<I64, U64, U64, Op>), \
  V_ROW(u"" symbol "(uint64,int32)", Binary<U64, I64, U64, Op>), \
  V_ROW(u"" symbol "(uint64,uint32)", Binary<U64, U64, U64, Op>), \
  V_ROW(u"" symbol "(uint64,int64)", Binary<U64, I64, U64, Op>), \
  V_ROW(u"" symbol "(uint64,uint64)", Binary<U64, U64, U64, Op>),

// Every integer converts to the nearest float.
#define V_FLOAT_ROWS(symbol, Op) \
  V_ROW(u"" symbol "(float,float)", Binary<F32, F32, F32, Op>), \
  V_ROW(u"" symbol "(int32,float)", Binary<I32, F32, F32, Op>), \
  V_ROW(u"" symbol "(float,int32)", Binary<F32, I32, F32, Op>), \
  V_ROW(u"" symbol "(uint32,float)", Binary<U32, F32, F32, Op>), \
  V_ROW(u"" symbol "(float,uint32)", Binary<F32, U32, F32, Op>), \
  V_ROW(u"" symbol "(int64,float)", Binary<I64, F32, F32, Op>), \
  V_ROW(u"" symbol "(float,int64)", Binary<F32, I64, F32, Op>), \
  V_ROW(u"" symbol "(uint64,float)", Binary<U64, F32, F32, Op>), \
  V_ROW(u"" symbol "(float,uint64)", Binary<F32, U64, F32, Op>),

// Both operands keep their own readers; the result has the left one's type.
#define V_SHIFT_ROWS(symbol, ToLeft) \
  V_ROW(u"" symbol "(int32,int32)", Shift<I32, I32, ToLeft>), \
  V_ROW(u"" symbol "(int32,uint32)", Shift<I32, U32, ToLeft>), \
  V_ROW(u"" symbol "(int32,int64)", Shift<I32, I64, ToLeft>), \
  V_ROW(u"" symbol "(int32,uint64)", Shift<I32, U64, ToLeft>), \
  V_ROW(u"" symbol "(uint32,int32)", Shift<U32, I32, ToLeft>), \
  V_ROW(u"" symbol "(uint32,uint32)", Shift<U32, U32, ToLeft>), \
  V_ROW(u"" symbol "(uint32,int64)", Shift<U32, I64, ToLeft>), \
  V_ROW(u"" symbol "(uint32,uint64)", Shift<U32, U64, ToLeft>), \
  V_ROW(u"" symbol "(int64,int32)", Shift<I64, I32, ToLeft>), \
  V_ROW(u"" symbol "(int64,uint32)", Shift<I64, U32, ToLeft>), \
  V_ROW(u"" symbol "(int64,int64)", Shift<I64, I64, ToLeft>), \
  V_ROW(u"" symbol "(int64,uint64)", Shift<I64, U64, ToLeft>), \
  V_ROW(u"" symbol "(uint64,int32)", Shift<U64, I32, ToLeft>), \
  V_ROW(u"" symbol "(uint64,uint32)", Shift<U64, U32, ToLeft>), \
  V_ROW(u"" symbol "(uint64,int64)", Shift<U64, I64, ToLeft>), \
  V_ROW(u"" symbol "(uint64,uint64)", Shift<U64, U64, ToLeft>),

#define V_STEP_ROWS(symbol, Delta) \
  V_ROW(u"" symbol "int8", Step<I32, int8_t, Delta>), \
  V_ROW(u"" symbol "int16", Step<I32, int16_t, Delta>), \
  V_ROW(u"" symbol "int32", Step<I32, int32_t, Delta>), \
  V_ROW(u"" symbol "int64", Step<I64, int64_t, Delta>), \
  V_ROW(u"" symbol "uint8", Step<U32, uint8_t, Delta>), \
  V_ROW(u"" symbol "uint16", Step<U32, uint16_t, Delta>), \
  V_ROW(u"" symbol "uint32", Step<U32, uint32_t, Delta>), \
  V_ROW(u"" symbol "uint64", Step<U64, uint64_t, Delta>), \
  V_ROW(u"" symbol "float", Step<F32, float, Delta>), \
  V_ROW(u"" symbol "char", Step<VCharOperand, char16_t, Delta>),

constexpr VEvaluatorEntry kEntries[] = {
    V_ROW(u"-(int8)", Negate<I32>),
    V_ROW(u"-(int16)", Negate<I32>),
    V_ROW(u"-(int32)", Negate<I32>),
    V_ROW(u"-(int64)", Negate<I64>),
    V_ROW(u"-(uint8)", NegateSmallUnsigned),
    V_ROW(u"-(uint16)", NegateSmallUnsigned),
    V_ROW(u"-(uint32)", Negate<U32>),
    V_ROW(u"-(uint64)", Negate<U64>),
    {u"-(float)", &NegateFloat},
    V_ROW(u"~(int8)", Complement<I32, U32>),
    V_ROW(u"~(int16)", Complement<I32, U32>),
    V_ROW(u"~(int32)", Complement<I32, U32>),
    V_ROW(u"~(int64)", Complement<I64, U64>),
    V_ROW(u"~(uint8)", Complement<U32, U32>),
    V_ROW(u"~(uint16)", Complement<U32, U32>),
    V_ROW(u"~(uint32)", Complement<U32, U32>),
    V_ROW(u"~(uint64)", Complement<U64, U64>),
    V_ROW(u"!(bool)", Not),
    V_ROW(u"+(int8)", Identity),
    V_ROW(u"+(int16)", Identity),
    V_ROW(u"+(int32)", Identity),
    V_ROW(u"+(int64)", Identity),
    V_ROW(u"+(uint8)", Identity),
    V_ROW(u"+(uint16)", Identity),
    V_ROW(u"+(uint32)", Identity),
    V_ROW(u"+(uint64)", Identity),
    V_ROW(u"+(float)", Identity),
    V_ROW(u"+(point)", Identity),
    V_INTEGER_ROWS("+", Add)
    V_FLOAT_ROWS("+", Add)
    V_INTEGER_ROWS("-", Subtract)
    V_FLOAT_ROWS("-", Subtract)
    V_INTEGER_ROWS("*", Multiply)
    V_FLOAT_ROWS("*", Multiply)
    V_INTEGER_ROWS("/", Divide)
    V_FLOAT_ROWS("/", Divide)
    V_INTEGER_ROWS("%", Modulo)
    V_SHIFT_ROWS(">>", false)
    V_SHIFT_ROWS("<<", true)
    V_INTEGER_ROWS("&", BitAnd)
    V_INTEGER_ROWS("|", BitOr)
    V_INTEGER_ROWS("^", BitXor)
    V_ROW(u"&&(bool,bool)", BoolPair<Logical<true>>),
    V_ROW(u"||(bool,bool)", BoolPair<Logical<false>>),
    // The casts of a type to itself.
    V_ROW(u"int8(int8)", Identity),
    V_ROW(u"int16(int16)", Identity),
    V_ROW(u"int32(int32)", Identity),
    V_ROW(u"int64(int64)", Identity),
    V_ROW(u"uint8(uint8)", Identity),
    V_ROW(u"uint16(uint16)", Identity),
    V_ROW(u"uint32(uint32)", Identity),
    V_ROW(u"uint64(uint64)", Identity),
    V_ROW(u"float(float)", Identity),
    V_ROW(u"char(char)", Identity),
    V_ROW(u"string(string)", Identity),
    V_ROW(u"bool(bool)", Identity),
    V_ROW(u"slot(slot)", Identity),
    V_ROW(u"object(object)", Identity),
    V_ROW(u"styles(styles)", Identity),
    V_ROW(u"handle(handle)", Identity),
    V_STEP_ROWS("++", 1)
    V_STEP_ROWS("--", -1)
};

}  // namespace

VString IdentityEvaluator(const VStringVector& arguments) { return arguments.Get(0); }

VInt32Kernel NumberKernelOf(VOperator::VNative native) {
  if (native == &NativeEvaluator<Binary<I32, I32, I32, Add>>) return VInt32Kernel::add;
  if (native == &NativeEvaluator<Binary<I32, I32, I32, Subtract>>) return VInt32Kernel::subtract;
  if (native == &NativeEvaluator<Binary<I32, I32, I32, Multiply>>) return VInt32Kernel::multiply;
  if (native == &NativeEvaluator<Step<I32, int32_t, 1>>) return VInt32Kernel::increment;
  if (native == &NativeEvaluator<Step<I32, int32_t, -1>>) return VInt32Kernel::decrement;
  return VInt32Kernel::none;
}

VInt32Kernel Int32KernelOf(VOperator::VNative native) {
  if (!native) return VInt32Kernel::none;
  VInt32Kernel kernel = NumberKernelOf(native);
  return kernel != VInt32Kernel::none ? kernel : ComparisonKernelOf(native);
}

constinit const VEvaluatorTable NumberEvaluators{kEntries};
