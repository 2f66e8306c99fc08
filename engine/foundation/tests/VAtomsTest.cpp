/*
 * Checks how VAtoms names string vectors, shares equal ones and sorts them; a name is the prefix
 * of the first Add and a four-digit hexadecimal counter.
 */
#include <gtest/gtest.h>

#include "foundation/Foundation.h"

namespace {

TEST(VAtoms, InternsEachDistinctVectorOnce) {
  VAtoms atoms;
  const VString& a = atoms.Add(VStringVector(u"a"), u"C");
  EXPECT_EQ(a, VString(u"C0000"));
  EXPECT_EQ(atoms.Add(VStringVector(u"b"), u"C"), VString(u"C0001"));
  // A known vector keeps its first name, so the new prefix X is ignored.
  EXPECT_EQ(atoms.Add(VStringVector(u"a"), u"X"), VString(u"C0000"));
  EXPECT_EQ(&atoms.Add(VStringVector(u"a"), u"C"), &a);  // the atom's own name
  EXPECT_EQ(atoms.Add(VStringVector(u"c"), u"D"), VString(u"D0002"));  // the counter stayed at 2
  EXPECT_EQ(atoms.GetCount(), 3);
  EXPECT_EQ(atoms.At(0)->GetData(), VStringVector(u"a"));
  // Three atoms have the indices 0 to 2, so 3 is the first invalid one.
  EXPECT_THROW(atoms.At(3), VList::VInvalidIndex);
}

TEST(VAtoms, OrdersLongerVectorsFirstThenByStrings) {
  VAtoms atoms;
  atoms.Add(VStringVector(u"b"), u"N");
  atoms.Add(VStringVector(), u"N");
  atoms.Add(VStringVector(u"a", u"z"), u"N");
  atoms.Add(VStringVector(u"B"), u"N");
  atoms.Add(VStringVector(u"a", u"y"), u"N");
  const char16_t* expected[] = {u"a,y", u"a,z", u"B", u"b", u""};
  ASSERT_EQ(atoms.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(atoms.At(i)->GetData().CommaList(1), VString(expected[i])) << i;
  // The empty vector was added second, hence number 1, but sorts last: names follow insertion,
  // positions follow the order.
  EXPECT_EQ(atoms.At(4)->GetName(), VString(u"N0001"));
}

TEST(VAtoms, NamesCountInUpperCaseHex) {
  VAtoms atoms;
  VString names[17];
  for (int i = 0; i < 17; ++i) names[i] = atoms.Add(VStringVector(VString::Int(i)), u"A");
  EXPECT_EQ(names[10], VString(u"A000A"));
  EXPECT_EQ(names[16], VString(u"A0010"));
}

}  // namespace
