/*
 * Checks the int32 kernels, short cuts for some built-in operators, against the operators
 * themselves. Int32KernelOf maps an operator's native function to its kernel, or to none.
 * ApplyInt32Kernel computes in place, leaves the result in operands[0] and returns false when
 * kinds or count do not fit, so that the operator can do the work instead. KernelRows pairs
 * operator keys with kernels and drives the first two tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "operators/VInt32Kernels.h"
#include "operators/tests/OperatorTestSupport.h"

namespace {

struct KernelRow {
  const char16_t* key;
  VInt32Kernel kernel;
};

// Built once on first use and shared by the tests. A new kernel needs a row here to be compared
// with its operator.
const std::vector<KernelRow>& KernelRows() {
  static const std::vector<KernelRow> rows = {
      {u"+(int32,int32)", VInt32Kernel::add},          {u"-(int32,int32)", VInt32Kernel::subtract},
      {u"*(int32,int32)", VInt32Kernel::multiply},     {u"<(int32,int32)", VInt32Kernel::less},
      {u">(int32,int32)", VInt32Kernel::greater},      {u"<=(int32,int32)", VInt32Kernel::lessEqual},
      {u">=(int32,int32)", VInt32Kernel::greaterEqual}, {u"==(int32,int32)", VInt32Kernel::equal},
      {u"!=(int32,int32)", VInt32Kernel::notEqual},    {u"++int32", VInt32Kernel::increment},
      {u"--int32", VInt32Kernel::decrement},
  };
  return rows;
}

// Gives null for an unknown key, so the tests assert a native function before they use a row.
VOperator::VNative NativeOf(const char16_t* key) {
  VOperator* op = BuiltInOperators().Find(key);
  return op ? op->GetNative() : nullptr;
}

}  // namespace

TEST(Int32Kernels, StandOnlyForTheInt32OperatorsTheyCompute) {
  for (const KernelRow& row : KernelRows()) {
    SCOPED_TRACE(VString(row.key).ToUtf8());
    ASSERT_NE(NativeOf(row.key), nullptr);
    EXPECT_EQ(Int32KernelOf(NativeOf(row.key)), row.kernel);
  }
  // Other widths, mixed signs, narrow steps and operations that can fail compute through their operator.
  for (const char16_t* key : {u"+(int32,uint32)", u"+(int64,int64)", u"-(uint32,uint32)", u"<(uint32,uint32)",
                              u"<(int32,int64)", u"/(int32,int32)", u"%(int32,int32)", u"++int16", u"--uint32",
                              u"==(bool,bool)"}) {
    SCOPED_TRACE(VString(key).ToUtf8());
    EXPECT_EQ(Int32KernelOf(NativeOf(key)), VInt32Kernel::none);
  }
  EXPECT_EQ(Int32KernelOf(nullptr), VInt32Kernel::none);
}

TEST(Int32Kernels, GiveTheNativeOperatorsResultsAtTheExtremes) {
  // The pairs reach the overflows: INT32_MAX + 1, INT32_MIN - 1, and 65536 * 65536, which is 2^32.
  // The native function supplies the expected result, so no wrapped numbers are written down here.
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -7, -1, 0, 1, 7, 65536, INT32_MAX};
  for (const KernelRow& row : KernelRows()) {
    VOperator::VNative native = NativeOf(row.key);
    ASSERT_NE(native, nullptr);
    // Increment and decrement take one operand; y then only repeats the same check.
    const int count = row.kernel == VInt32Kernel::increment || row.kernel == VInt32Kernel::decrement ? 1 : 2;
    for (int32_t x : values)
      for (int32_t y : values) {
        SCOPED_TRACE(VString(row.key).ToUtf8() + " " + std::to_string(x) + " " + std::to_string(y));
        VLiteralValue operands[2] = {VLiteralValue(VLiteralValue::vkInt32, x),
                                     VLiteralValue(VLiteralValue::vkInt32, y)};
        // The native function has to run first, because the kernel overwrites operands[0].
        VLiteralValue expected = native(operands);
        ASSERT_TRUE(ApplyInt32Kernel(row.kernel, operands, count));
        EXPECT_EQ(operands[0].GetKind(), expected.GetKind());
        EXPECT_EQ(operands[0].Text(), expected.Text());
        EXPECT_EQ(operands[0].IsTrue(), expected.IsTrue());
      }
  }
}

TEST(Int32Kernels, LeaveOperandsOfOtherKindsToTheOperator) {
  // The numbers are 5 here too, so it is the kind and not the value that causes the refusal.
  const VLiteralValue others[] = {VLiteralValue(u"5"), VLiteralValue(VLiteralValue::vkInt64, 5),
                                  VLiteralValue(VLiteralValue::vkUInt32, 5), VLiteralValue(VLiteralValue::vkBool, 1)};
  const VLiteralValue five(VLiteralValue::vkInt32, 5);
  for (const VLiteralValue& other : others)
    for (int side = 0; side < 2; ++side) {
      VLiteralValue operands[2] = {side ? five : other, side ? other : five};
      EXPECT_FALSE(ApplyInt32Kernel(VInt32Kernel::add, operands, 2));
      // After a refusal the left operand must be unchanged, since the operator still has to read
      // it.
      EXPECT_EQ(operands[0].GetKind(), (side ? five : other).GetKind());
      EXPECT_EQ(operands[0].Text(), (side ? five : other).Text());
    }
  VLiteralValue text[1] = {VLiteralValue(u"5")};
  EXPECT_FALSE(ApplyInt32Kernel(VInt32Kernel::increment, text, 1));
  VLiteralValue one[2] = {five, five};
  // The kinds fit here, but a one-operand kernel refuses two operands and a two-operand kernel
  // refuses one.
  EXPECT_FALSE(ApplyInt32Kernel(VInt32Kernel::increment, one, 2));
  EXPECT_FALSE(ApplyInt32Kernel(VInt32Kernel::add, one, 1));
}
