/*
 * Checks how a VSymbol stores array elements and tracks whether a variable is set or read, and how
 * VSymbols finds, owns and updates a set of symbols. Usage tracking follows the control flow of
 * the code being compiled: PushUsage opens a construct with a number of alternative paths,
 * ShiftUsage moves on to the next path, and PopUsage merges the outcomes. The calls must pair up
 * with the same path count, and the table passes them on to its symbols.
 */
#include <gtest/gtest.h>

#include "../../foundation/tests/Thrown.h"
#include "frontend/Frontend.h"

namespace {

const VToken kParameter = tokParameter;
const VToken kVariable = tokLocalVariable;
const VToken kArray = tokLocalArray;

VIndexVector Index(std::initializer_list<int> values) {
  VIndexVector vector(static_cast<int>(values.size()));
  int i = 0;
  for (int v : values) vector.Set(i++, v);
  return vector;
}

TEST(VSymbol, ArrayElementsAreAddressedRowMajor) {
  // With size 2, 3 the element number is row * 3 + column, so index 1, 2 lands at 1 * 3 + 2 = 5,
  // the last of six. The final argument fills the elements at the start.
  VSymbol array(kArray, u"grid", u"int32", Index({2, 3}), u"0");
  ASSERT_EQ(array.GetValues().GetSize(), 6);
  EXPECT_EQ(array.GetValues().Get(5), VString(u"0"));
  struct Case {
    VIndexVector index;
    int element;
  } cases[] = {{Index({1, 2}), 5}, {Index({0, 1}), 1}, {Index({1, 0}), 3}, {Index({0, 0}), 0}};
  for (const Case& c : cases) {
    const VString marker = VString::Int(c.element);
    array.SetValue(c.index, marker);
    EXPECT_EQ(array.GetValues().Get(c.element), marker);
    EXPECT_EQ(array.GetValue(c.index), marker);
  }
}

TEST(VSymbol, BadIndicesNameTheArrayTheIndexAndTheSize) {
  VSymbol array(kArray, u"grid", u"int32", Index({2, 3}));
  EXPECT_EQ(Thrown<VSymbol::VInvalidIndex>([&] { array.GetValue(Index({2, 0})); }),
            VString(u"Index '2, 0' out of range in access to the local array 'grid'. The size of the array is '2, 3'."));
  EXPECT_EQ(Thrown<VSymbol::VInvalidIndex>([&] { array.SetValue(Index({0, -1}), u"x"); }),
            VSymbol::VInvalidIndex::Msg2.Format(u"grid", u"0, -1", u"2, 3"));
  // An index with too few dimensions gets a message of its own, distinct from the one for a value
  // out of range.
  EXPECT_EQ(Thrown<VSymbol::VInvalidIndex>([&] { array.GetValue(Index({1})); }),
            VString(u"Invalid index '1' in access to the local array 'grid'. The size of the array is '2, 3'."));
  // Nothing was changed by the refused writes.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(array.GetValues().Get(i), VString());
}

TEST(VSymbol, AScalarShapedArrayHasOneElementAtIndexZero) {
  // An empty size vector is a product of no factors, hence one element, reached with an equally
  // empty index. Its initial value does not make the symbol count as initialized.
  VSymbol one(kArray, u"one", u"string", VIndexVector(), u"\"x\"");
  ASSERT_EQ(one.GetValues().GetSize(), 1);
  EXPECT_EQ(one.GetValue(VIndexVector()), VString(u"\"x\""));
  EXPECT_EQ(one.IsInitialized(), 0);
}

// A parameter may be read at once without needing a zero. For a local, a read before Initialize
// sets Zero, and neither the later assignment nor a second read takes it back.
TEST(VSymbol, ReadBeforeAssignmentNeedsAZeroForGood) {
  VSymbol parameter(kParameter, u"p", u"int32", u"5");
  parameter.Use();
  EXPECT_EQ(parameter.IsUsed(), 1);
  EXPECT_EQ(parameter.Zero(), 0);

  VSymbol local(kVariable, u"v", u"int32");
  EXPECT_EQ(local.IsInitialized(), 0);
  local.Use();
  local.Initialize();
  local.Use();
  EXPECT_EQ(local.IsInitialized(), 1);
  EXPECT_EQ(local.IsUsed(), 1);
  EXPECT_EQ(local.Zero(), 1);
}

// Two alternative paths: A initialises (or not), B initialises (or not).
struct Branches {
  bool aInitialises;
  bool bInitialises;
  bool bReads;
  int exclude;
  int discard;
  int initialised, used, zero;
};

TEST(VSymbol, UsageStackMergesTheOutcomesOfAllPaths) {
  const Branches cases[] = {
      {true, false, false, 0, 0, 0, 0, 0},
      {true, true, false, 0, 0, 1, 0, 0},
      {true, true, false, 1, 0, 0, 0, 0},
      {false, false, true, 0, 0, 0, 1, 1},
      {true, true, true, 0, 1, 0, 0, 0},
  };
  for (const Branches& c : cases) {
    VSymbol symbol(kVariable, u"v", u"bool");
    symbol.PushUsage(2);
    if (c.aInitialises) symbol.Initialize();
    symbol.ShiftUsage(2);
    EXPECT_EQ(symbol.IsInitialized(), 0) << "the next path starts from the entry state";
    // The read must come before the assignment, or the last row would have no early read to
    // discard.
    if (c.bReads) symbol.Use();
    if (c.bInitialises) symbol.Initialize();
    symbol.PopUsage(2, c.exclude, c.discard);
    EXPECT_EQ(symbol.IsInitialized(), c.initialised);
    EXPECT_EQ(symbol.IsUsed(), c.used);
    EXPECT_EQ(symbol.Zero(), c.zero);
  }
}

TEST(VSymbol, ThreeWayConstructNeedsEveryPathToInitialise) {
  // The value 3 matches none of the paths 0 to 2, so in that round nothing is missing and the
  // merge must report an initialized symbol.
  for (int missing = 0; missing < 4; ++missing) {
    VSymbol symbol(kVariable, u"v", u"int32");
    symbol.PushUsage(3);
    for (int path = 0; path < 3; ++path) {
      if (path != missing) symbol.Initialize();
      if (path < 2) symbol.ShiftUsage(3);
    }
    symbol.PopUsage(3, 0, 0);
    EXPECT_EQ(symbol.IsInitialized(), missing == 3 ? 1 : 0) << missing;
  }
}

TEST(VSymbol, UsageStackSurvivesDeepNestingAndRefusesUnderflow) {
  VSymbol symbol(kVariable, u"v", u"int32");
  // Forty nested single-path constructs, each initialising on its one path.
  for (int i = 0; i < 40; ++i) symbol.PushUsage(1);
  symbol.Initialize();
  for (int i = 0; i < 40; ++i) symbol.PopUsage(1, 0, 0);
  EXPECT_EQ(symbol.IsInitialized(), 1);
  // With nothing pushed, shifting by 1 or 0 has no effect, while popping, or shifting by 2, needs
  // an entry on the stack and raises VAssertion.
  symbol.ShiftUsage(1);
  symbol.ShiftUsage(0);
  EXPECT_EQ(symbol.IsInitialized(), 1);
  EXPECT_THROW(symbol.PopUsage(1, 0, 0), VAssertion);
  EXPECT_THROW(symbol.ShiftUsage(2), VAssertion);
}

VSymbols* Table(int count) {
  auto* table = new VSymbols;
  // Symbols are added in descending order, so finding s0 at position 0 later proves that the table
  // sorts by name. The caller owns the table.
  for (int i = count - 1; i >= 0; --i) table->Add(new VSymbol(kVariable, VString(u"s") + VString::Int(i), u"int32"));
  return table;
}

TEST(VSymbols, FindAgreesBelowAndAboveTheScanLimit) {
  for (int count : {7, 8}) {
    std::unique_ptr<VSymbols> table(Table(count));
    for (int i = 0; i < count; ++i) {
      VSymbol* found = table->Find(VString(u"s") + VString::Int(i));
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->GetName(), VString(u"s") + VString::Int(i));
    }
    EXPECT_EQ(table->Find(u"s9"), nullptr);
    EXPECT_EQ(table->Find(u"S1"), nullptr);
    EXPECT_EQ(table->At(0)->GetName(), VString(u"s0"));
  }
}

TEST(VSymbols, OwnsItsSymbolsAndRefusesDuplicates) {
  VSymbols table;
  table.Add(new VSymbol(kVariable, u"b", u"int32"));
  table.Add(new VSymbol(kVariable, u"a", u"int32"));
  // The duplicate lives on the stack, so the table must not keep it after refusing it; ownership
  // would mean deleting a local object.
  VSymbol duplicate(kVariable, u"a", u"bool");
  EXPECT_THROW(table.Add(&duplicate), VList::VDuplicateError);
  EXPECT_EQ(duplicate.GetList(), nullptr);
  // Deleting a symbol also takes it out of its table, so no dangling entry remains.
  delete table.Find(u"a");
  EXPECT_EQ(table.GetCount(), 1);
  EXPECT_EQ(table.Find(u"a"), nullptr);
}

// s0 is set on the first path alone, s2 on the second alone and s1 on both, so s1 is the one left
// initialized.
TEST(VSymbols, UsageOperationsApplyToEverySymbol) {
  std::unique_ptr<VSymbols> table(Table(3));
  table->PushUsage(2);
  table->At(0)->Initialize();
  table->At(1)->Initialize();
  table->ShiftUsage(2);
  table->At(1)->Initialize();
  table->At(2)->Initialize();
  table->PopUsage(2, 0, 0);
  EXPECT_EQ(table->At(0)->IsInitialized(), 0);
  EXPECT_EQ(table->At(1)->IsInitialized(), 1);
  EXPECT_EQ(table->At(2)->IsInitialized(), 0);
}

}  // namespace
