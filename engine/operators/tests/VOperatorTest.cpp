/*
 * Checks the operator classes and the catalogue built from them. A VOperator describes a
 * signature, a VInstantOperator adds the function that computes it, and VOperators keeps operators
 * sorted by unique name. LoadInstantOperators fills such a table, and BuiltInOperators gives the
 * shared one that the later tests read. Evaluators live in separate tables under the same keys, so
 * the tests check the match from both sides: each entry finds its row, and no row is left without
 * an evaluator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "operators/OperatorEvaluators.h"
#include "operators/tests/OperatorTestSupport.h"

namespace {

// Returns the second argument, so a call with only one runs into the index check of the vector and
// raises VInvalidIndex.
VString Evaluate(const VStringVector& arguments) { return arguments.Get(1); }

TEST(VOperator, SplitsItsListsAtCommasWithoutTrimming) {
  VOperator op(u"f()", u"int32, uint8", u"", u"void", VOperator::seTruncates);
  EXPECT_EQ(op.GetName(), VString(u"f()"));
  ASSERT_EQ(op.GetParameterTypes().GetSize(), 2);
  // The blank after the comma stays part of the type name. Lists must therefore be written without
  // blanks, which a later test checks for the catalogue.
  EXPECT_EQ(op.GetParameterTypes().Get(1), VString(u" uint8"));
  EXPECT_EQ(op.GetParameterNames().GetSize(), 0);
  EXPECT_EQ(op.GetType(), VString(u"void"));
  EXPECT_EQ(op.HasSideEffect(), VOperator::seTruncates);
  EXPECT_EQ(op.GetCategory(), VString(u"function"));
  // The base class computes nothing and returns the empty text.
  EXPECT_EQ(op.Call(Arguments({u"1"})), VString::Empty);
}

TEST(VInstantOperator, CallsItsEvaluator) {
  VInstantOperator op(u"g()", u"int32,int32", u"a,b", u"int32", &Evaluate, VOperator::seOk);
  EXPECT_EQ(op.Call(Arguments({u"1", u"2"})), VString(u"2"));
  EXPECT_THROW(op.Call(Arguments({u"1"})), VStringVector::VInvalidIndex);
  // A null evaluator is accepted at construction; the error comes with the call.
  VInstantOperator none(u"h()", u"", u"", u"int32", nullptr, VOperator::seOk);
  EXPECT_THROW(none.Call(Arguments({})), VOperator::VError);
}

TEST(VOperators, KeepsNamesSortedAndRefusesEqualOnes) {
  VOperators table;
  EXPECT_EQ(table.Find(u"a"), nullptr);
  EXPECT_EQ(table.Add(new VOperator(u"b", u"", u"", u"int32", 0)), 0);
  EXPECT_EQ(table.Add(new VOperator(u"a", u"", u"", u"int32", 0)), 0);
  // Upper and lower case are different names, so 'B' is no duplicate of 'b', which stays last in
  // the order.
  EXPECT_EQ(table.Add(new VOperator(u"B", u"", u"", u"int32", 0)), 0);
  EXPECT_EQ(table.GetCount(), 3);
  EXPECT_EQ(table.At(2)->GetName(), VString(u"b"));
  EXPECT_THROW(table.At(3), VList::VInvalidIndex);

  // A refused operator stays its caller's.
  auto twin = std::make_unique<VOperator>(u"a", u"", u"", u"float", 0);
  // Add gets a plain pointer while twin keeps ownership, because a failed Add takes nothing over.
  // The null list shows that the operator was not linked in, and the old entry keeps its type.
  EXPECT_THROW(table.Add(twin.get()), VList::VDuplicateError);
  EXPECT_EQ(twin->GetList(), nullptr);
  EXPECT_EQ(table.Find(u"a")->GetType(), VString(u"int32"));

  VOperators other;
  // An operator belongs to one table at a time, so one that is already in a table is refused by
  // another.
  EXPECT_THROW(other.Add(table.At(0)), VList::VInvalidItem);
  EXPECT_EQ(other.GetCount(), 0);
}

TEST(VOperators, FindsExactNamesOnly) {
  VOperators table;
  for (const char16_t* name : {u"+(int32,int32)", u"++int32", u"-(int32)", u"<(int32,int32)"})
    table.Add(new VOperator(name, u"", u"", u"int32", 0));
  EXPECT_NE(table.Find(u"+(int32,int32)"), nullptr);
  EXPECT_NE(table.Find(u"<(int32,int32)"), nullptr);
  // The names differ from entries by a blank, a letter's case, added brackets or a missing
  // bracket. There is no tolerant matching, so keys must be spelled exactly.
  for (const char16_t* name : {u"+( int32,int32)", u"+(Int32,int32)", u"++(int32)", u"+(int32,int32", u""})
    EXPECT_EQ(table.Find(name), nullptr) << VString(name).ToUtf8();
}

TEST(LoadInstantOperators, RegistersTheWholeCatalogueOnce) {
  VOperators table;
  LoadInstantOperators(&table);
  ASSERT_EQ(table.GetCount(), 753);
  for (int i = 1; i < table.GetCount(); ++i)
    ASSERT_GT(table.At(i - 1)->GetName().Compare(table.At(i)->GetName()), 0) << i;
  // A second load stops at a name already present and leaves the count as it was.
  EXPECT_THROW(LoadInstantOperators(&table), VList::VDuplicateError);
  EXPECT_EQ(table.GetCount(), 753);
}

TEST(LoadInstantOperators, GivesEveryRowItsShape) {
  VOperators& table = BuiltInOperators();
  struct Row {
    const char16_t* key;
    const char16_t* types;
    const char16_t* names;
    const char16_t* type;
    int sideEffect;
  };
  // The rows show the special shapes. Comparing signed with unsigned is marked seMixesSigns, while
  // +(int32,uint64) is seOk. int8(uint8) only risks the sign, but int8(uint16) can also lose bits
  // and is marked seTruncates. A shift keeps the type of its left side, char minus char gives
  // int32, and property keys such as color.red have empty parameter lists.
  const Row rows[] = {
      {u"+(int32,int32)", u"int32,int32", u"left,right", u"int32", VOperator::seOk},
      {u"+(int64,uint32)", u"int64,uint32", u"left,right", u"int64", VOperator::seOk},
      {u"+(uint32,int64)", u"uint32,int64", u"left,right", u"int64", VOperator::seOk},
      {u"+(int32,uint64)", u"int32,uint64", u"left,right", u"uint64", VOperator::seOk},
      {u"*(int32,uint32)", u"int32,uint32", u"left,right", u"uint32", VOperator::seOk},
      {u"<<(int32,uint64)", u"int32,uint64", u"left,right", u"int32", VOperator::seOk},
      {u"/(float,uint64)", u"float,uint64", u"left,right", u"float", VOperator::seOk},
      {u"+(char,int64)", u"char,int64", u"left,right", u"char", VOperator::seOk},
      {u"-(char,char)", u"char,char", u"left,right", u"int32", VOperator::seOk},
      {u"*(uint64,color)", u"uint64,color", u"left,right", u"color", VOperator::seOk},
      {u"&&(rect,rect)", u"rect,rect", u"left,right", u"rect", VOperator::seOk},
      {u"-(uint8)", u"uint8", u"right", u"int16", VOperator::seOk},
      {u"~(int8)", u"int8", u"right", u"uint32", VOperator::seOk},
      {u"==(int32,uint32)", u"int32,uint32", u"left,right", u"bool", VOperator::seMixesSigns},
      {u"<(uint64,int64)", u"uint64,int64", u"left,right", u"bool", VOperator::seMixesSigns},
      {u"<(int64,int32)", u"int64,int32", u"left,right", u"bool", VOperator::seOk},
      {u"==(null,handle)", u"null,handle", u"left,right", u"bool", VOperator::seOk},
      {u"[](string,int32)", u"string,int32", u"left,index", u"char", VOperator::seOk},
      {u"[](string,int32)=", u"string,int32", u"left,index", u"char", VOperator::seOk},
      {u"int8(uint8)", u"uint8", u"aValue", u"int8", VOperator::seLostsSign},
      {u"int8(uint16)", u"uint16", u"aValue", u"int8", VOperator::seTruncates},
      {u"int16(uint8)", u"uint8", u"aValue", u"int16", VOperator::seOk},
      {u"char(int16)", u"int16", u"aValue", u"char", VOperator::seLostsSign},
      {u"char(int8)", u"int8", u"aValue", u"char", VOperator::seOk},
      {u"float(int32)", u"int32", u"aValue", u"float", VOperator::seOk},
      {u"float(int64)", u"int64", u"aValue", u"float", VOperator::seTruncates},
      {u"bool(null)", u"null", u"aValue", u"bool", VOperator::seOk},
      {u"color.red", u"", u"", u"uint8", VOperator::seOk},
      {u"color.red=", u"", u"", u"uint8", VOperator::seOk},
      {u"rect.size=", u"", u"", u"point", VOperator::seOk},
      {u"string(#0)", u"void", u"", u"string", VOperator::seOk},
      {u"string()", u"uint32,int32", u"aValue,aNoOfDigits", u"string", VOperator::seOk},
      {u"string(float,#2)", u"float,int32,int32", u"aValue,aNoOfDigits,aPrecision", u"string", VOperator::seOk},
      {u"math_length(point)", u"point", u"aPoint", u"float", VOperator::seOk},
      {u"set.contains()", u"set", u"aSet", u"bool", VOperator::seOk},
      {u"++int32", u"int32", u"right", u"int32", VOperator::seOk},
      {u"--char", u"char", u"right", u"char", VOperator::seOk},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(VString(row.key).ToUtf8());
    VOperator* op = table.Find(row.key);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetParameterTypes(), VStringVector(VString(row.types), -1));
    EXPECT_EQ(op->GetParameterNames(), VStringVector(VString(row.names), -1));
    EXPECT_EQ(op->GetType(), VString(row.type));
    EXPECT_EQ(op->HasSideEffect(), row.sideEffect);
  }
  // Near misses that must not be found: types without a comparison of their own, a property that
  // cannot be set, and other spellings of keys that do exist, such as ++(int32) for ++int32.
  for (const char16_t* key : {u"==(int8,int8)", u"<(uint16,uint16)", u"<(bool,bool)", u"<(rect,rect)",
                              u"rect.area=", u"++(int32)", u"+( int32,int32)", u"string(#1)"})
    EXPECT_EQ(table.Find(key), nullptr) << VString(key).ToUtf8();
}

TEST(LoadInstantOperators, HasNoBlanksAndOneCategory) {
  VOperators& table = BuiltInOperators();
  for (int i = 0; i < table.GetCount(); ++i) {
    VOperator* op = table.At(i);
    // Find compares whole names, so a blank in a key would hide the operator from callers that
    // write it without one.
    EXPECT_EQ(op->GetName().Find(u' '), -1) << op->GetName().ToUtf8();
    EXPECT_EQ(op->GetParameterNames().CommaList(1).Find(u' '), -1) << op->GetName().ToUtf8();
    EXPECT_EQ(op->GetCategory(), VString(u"function"));
  }
}

TEST(LoadInstantOperators, EveryEvaluatorServesOneCatalogueRow) {
  VOperators& table = BuiltInOperators();
  std::set<std::u16string> seen;
  for (const VEvaluatorTable* evaluators : AllEvaluatorTables()) {
    for (const VEvaluatorEntry& entry : *evaluators) {
      SCOPED_TRACE(VString(entry.key).ToUtf8());
      // A key may appear only once across the evaluator tables, not just within one of them.
      EXPECT_TRUE(seen.insert(entry.key).second);
      // The cast is unchecked. It relies on the built-in table holding nothing but
      // VInstantOperator objects.
      auto* op = static_cast<VInstantOperator*>(table.Find(entry.key));
      ASSERT_NE(op, nullptr);
      EXPECT_EQ(op->GetEvaluator(), entry.evaluator);
    }
  }
}

TEST(LoadInstantOperators, EveryCatalogueRowHasAnEvaluator) {
  VOperators& table = BuiltInOperators();
  // The count comes first, because the loop below would pass on an empty table without checking
  // anything.
  ASSERT_EQ(table.GetCount(), 753);
  for (int i = 0; i < table.GetCount(); ++i) {
    auto* op = static_cast<VInstantOperator*>(table.At(i));
    // NotAvailableEvaluator stands in for rows that have no function of their own. Together with
    // the test above this pairs rows and evaluators completely.
    EXPECT_NE(op->GetEvaluator(), &NotAvailableEvaluator) << op->GetName().ToUtf8();
  }
}

TEST(LoadInstantOperators, RowsWithoutEvaluatorRaiseAnOperatorError) {
  try {
    NotAvailableEvaluator(Arguments({u"1"}));
    // Reached only if the call returns normally, which would be the failure.
    FAIL();
  } catch (const VOperator::VError& e) {
    EXPECT_EQ(e, VOperator::VError::Msg4);
  }
  // Every comparison, every number operator and the identity casts.
  EXPECT_EQ(ComparisonEvaluators.size(), 164u);
  EXPECT_EQ(NumberEvaluators.size(), 262u);
}

}  // namespace
