// Evaluators of the comparisons. Each returns "true" or "false".
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/VStringList.h"
#include "operators/OperandTypes.h"
#include "operators/OperatorEvaluators.h"

namespace {

using I32 = VInt32Operand;
using U32 = VUInt32Operand;
using I64 = VInt64Operand;
using U64 = VUInt64Operand;

struct Equal {
  template <class T>
  static bool Apply(const T& a, const T& b) {
    return a == b;
  }
};

struct NotEqual {
  template <class T>
  static bool Apply(const T& a, const T& b) {
    return !(a == b);
  }
};

struct Less {
  template <class T>
  static bool Apply(const T& a, const T& b) {
    return a < b;
  }
};

struct Greater {
  template <class T>
  static bool Apply(const T& a, const T& b) {
    return a > b;
  }
};

struct LessEqual {
  template <class T>
  static bool Apply(const T& a, const T& b) {
    return a <= b;
  }
};

struct GreaterEqual {
  template <class T>
  static bool Apply(const T& a, const T& b) {
    return a >= b;
  }
};

// Both operands come in at the same width. A signed with an unsigned operand
// compares as unsigned: the signed value's bit pattern counts.
template <class L, class R, class Cmp>
struct CompareIntegers {
  template <class IO>
  static typename IO::Out Run(typename IO::In arguments) {
    using LT = typename L::T;
    using RT = typename R::T;
    static_assert(sizeof(LT) == sizeof(RT));
    LT left = IO::template Read<L>(arguments, 0);
    RT right = IO::template Read<R>(arguments, 1);
    if constexpr (std::is_signed_v<LT> && std::is_signed_v<RT>) {
      return IO::template Write<VBoolOperand>(Cmp::Apply(left, right));
    } else {
      using Bits = std::make_unsigned_t<LT>;
      return IO::template Write<VBoolOperand>(Cmp::Apply(static_cast<Bits>(left), static_cast<Bits>(right)));
    }
  }
};

// Reads both operands, the left one first, and compares what it read: float
// under IEEE rules, bool by value, char as unsigned 16-bit codes, strings by
// code units with a proper prefix first, shapes field by field.
template <auto Read, class Cmp>
VString CompareOperands(const VStringVector& arguments) {
  auto left = Read(arguments, 0);
  auto right = Read(arguments, 1);
  return FromBool(Cmp::Apply(left, right));
}

// The decoded string up to its first NUL.
std::u16string DecodeString(const VStringVector& arguments, int i) {
  return std::u16string(UpToNul(DecodeStringLiteral(arguments.Get(i))));
}

// A point equals a rectangle when it lies inside: the right and bottom edges
// are outside, so an empty or inverted rectangle holds no point.
template <bool PointFirst, bool Inside>
VString ComparePointWithRect(const VStringVector& arguments) {
  auto [r, p] = ReadRectAndPoint<PointFirst>(arguments);
  bool inside = r[0] <= p[0] && p[0] < r[2] && r[1] <= p[1] && p[1] < r[3];
  return FromBool(inside == Inside);
}

// Sets and styles: the names of the sorted list, so order and repeats do not
// count.
std::vector<VString> ReadNames(const VStringVector& arguments, int i) {
  VStringList list;
  ToList(arguments.Get(i), &list);
  std::vector<VString> names;
  for (int k = 0; k < list.GetCount(); ++k) names.push_back(list.GetString(k));
  return names;
}

// References, enumerations and languages compare as the texts they are.
VString ReadText(const VStringVector& arguments, int i) { return arguments.Get(i); }

constinit const VString kNull{u"null"};

// The null operand itself is never looked at.
template <int Index, class Cmp>
VString CompareWithNull(const VStringVector& arguments) {
  return FromBool(Cmp::Apply(arguments.Get(Index), kNull));
}

uint32_t ReadHandle(const VStringVector& arguments, int i) {
  uint32_t handle = 0;
  ToHandle(arguments.Get(i), &handle);
  return handle;
}

// "null", "0" and "0x00" are all the null handle.
template <int Index, class Cmp>
VString CompareHandleWithNull(const VStringVector& arguments) {
  return FromBool(Cmp::Apply(ReadHandle(arguments, Index), 0u));
}

// A 32-bit operand beside a 64-bit one is read by the 64-bit reader of its
// own signedness.
#define V_INTEGER_COMPARISONS(symbol, Cmp) \
  V_ROW(u"" symbol "(int32,int32)", CompareIntegers<I32, I32, Cmp>), \
  V_ROW(u"" symbol "(int32,uint32)", CompareIntegers<I32, U32, Cmp>), \
  V_ROW(u"" symbol "(int32,int64)", CompareIntegers<I64, I64, Cmp>), \
  V_ROW(u"" symbol "(int32,uint64)", CompareIntegers<I64, U64, Cmp>), \
  V_ROW(u"" symbol "(uint32,int32)", CompareIntegers<U32, I32, Cmp>), \
  V_ROW(u"" symbol "(uint32,uint32)", CompareIntegers<U32, U32, Cmp>), \
  V_ROW(u"" symbol "(uint32,int64)", CompareIntegers<U64, I64, Cmp>), \
  V_ROW(u"" symbol "(uint32,uint64)", CompareIntegers<U64, U64, Cmp>), \
  V_ROW(u"" symbol "(int64,int32)", CompareIntegers<I64, I64, Cmp>), \
  V_ROW(u"" symbol "(int64,uint32)", CompareIntegers<I64, U64, Cmp>), \
  V_ROW(u"" symbol "(int64,int64)", CompareIntegers<I64, I64, Cmp>), \
  V_ROW(u"" symbol "(int64,uint64)", CompareIntegers<I64, U64, Cmp>), \
  V_ROW(u"" symbol "(uint64,int32)", CompareIntegers<U64, I64, Cmp>), \
  V_ROW(u"" symbol "(uint64,uint32)", CompareIntegers<U64, U64, Cmp>), \
  V_ROW(u"" symbol "(uint64,int64)", CompareIntegers<U64, I64, Cmp>), \
  V_ROW(u"" symbol "(uint64,uint64)", CompareIntegers<U64, U64, Cmp>),

#define V_ORDERED_COMPARISONS(symbol, Cmp) \
  V_INTEGER_COMPARISONS(symbol, Cmp) \
  {u"" symbol "(float,float)", &CompareOperands<ReadOperand<VFloatOperand>, Cmp>}, \
  {u"" symbol "(char,char)", &CompareOperands<ReadOperand<VCharOperand>, Cmp>}, \
  {u"" symbol "(string,string)", &CompareOperands<DecodeString, Cmp>},

#define V_EQUALITY_COMPARISONS(symbol, Cmp, Inside) \
  V_INTEGER_COMPARISONS(symbol, Cmp) \
  {u"" symbol "(float,float)", &CompareOperands<ReadOperand<VFloatOperand>, Cmp>}, \
  V_ROW(u"" symbol "(bool,bool)", BoolPair<Cmp>), \
  {u"" symbol "(char,char)", &CompareOperands<ReadOperand<VCharOperand>, Cmp>}, \
  {u"" symbol "(string,string)", &CompareOperands<DecodeString, Cmp>}, \
  {u"" symbol "(rect,rect)", &CompareOperands<ReadOperand<VRectOperand>, Cmp>}, \
  {u"" symbol "(rect,point)", &ComparePointWithRect<false, Inside>}, \
  {u"" symbol "(point,rect)", &ComparePointWithRect<true, Inside>}, \
  {u"" symbol "(point,point)", &CompareOperands<ReadOperand<VPointOperand>, Cmp>}, \
  {u"" symbol "(color,color)", &CompareOperands<ReadOperand<VColorOperand>, Cmp>}, \
  {u"" symbol "(enum,enum)", &CompareOperands<ReadText, Cmp>}, \
  {u"" symbol "(set,set)", &CompareOperands<ReadNames, Cmp>}, \
  {u"" symbol "(class,class)", &CompareOperands<ReadText, Cmp>}, \
  {u"" symbol "(class,null)", &CompareWithNull<0, Cmp>}, \
  {u"" symbol "(null,class)", &CompareWithNull<1, Cmp>}, \
  {u"" symbol "(object,object)", &CompareOperands<ReadText, Cmp>}, \
  {u"" symbol "(object,null)", &CompareWithNull<0, Cmp>}, \
  {u"" symbol "(null,object)", &CompareWithNull<1, Cmp>}, \
  {u"" symbol "(ref,ref)", &CompareOperands<ReadText, Cmp>}, \
  {u"" symbol "(ref,null)", &CompareWithNull<0, Cmp>}, \
  {u"" symbol "(null,ref)", &CompareWithNull<1, Cmp>}, \
  {u"" symbol "(slot,slot)", &CompareOperands<ReadText, Cmp>}, \
  {u"" symbol "(slot,null)", &CompareWithNull<0, Cmp>}, \
  {u"" symbol "(null,slot)", &CompareWithNull<1, Cmp>}, \
  {u"" symbol "(language,language)", &CompareOperands<ReadText, Cmp>}, \
  {u"" symbol "(styles,styles)", &CompareOperands<ReadNames, Cmp>}, \
  {u"" symbol "(handle,handle)", &CompareOperands<ReadHandle, Cmp>}, \
  {u"" symbol "(handle,null)", &CompareHandleWithNull<0, Cmp>}, \
  {u"" symbol "(null,handle)", &CompareHandleWithNull<1, Cmp>},

constexpr VEvaluatorEntry kEntries[] = {
    V_EQUALITY_COMPARISONS("==", Equal, true)
    V_EQUALITY_COMPARISONS("!=", NotEqual, false)
    V_ORDERED_COMPARISONS("<", Less)
    V_ORDERED_COMPARISONS(">", Greater)
    V_ORDERED_COMPARISONS("<=", LessEqual)
    V_ORDERED_COMPARISONS(">=", GreaterEqual)
};

}  // namespace

constinit const VEvaluatorTable ComparisonEvaluators{kEntries};

VInt32Kernel ComparisonKernelOf(VOperator::VNative native) {
  if (native == &NativeEvaluator<CompareIntegers<I32, I32, Less>>) return VInt32Kernel::less;
  if (native == &NativeEvaluator<CompareIntegers<I32, I32, Greater>>) return VInt32Kernel::greater;
  if (native == &NativeEvaluator<CompareIntegers<I32, I32, LessEqual>>) return VInt32Kernel::lessEqual;
  if (native == &NativeEvaluator<CompareIntegers<I32, I32, GreaterEqual>>) return VInt32Kernel::greaterEqual;
  if (native == &NativeEvaluator<CompareIntegers<I32, I32, Equal>>) return VInt32Kernel::equal;
  if (native == &NativeEvaluator<CompareIntegers<I32, I32, NotEqual>>) return VInt32Kernel::notEqual;
  return VInt32Kernel::none;
}
