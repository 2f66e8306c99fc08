/*
 * Builds small syntax trees by hand and checks how VExpression and VStatement print, compare,
 * search, copy and free them. Nodes hang together through child links such as Arguments, Scope and
 * True, and through Next, which chains siblings. A node owns what its links reach, so the tests
 * delete just the root or hold it in a unique_ptr. The last tests use very long and very deep
 * trees, which these operations must handle without running out of stack.
 */
#include "FrontendTesting.h"

#include <memory>

namespace {

// a - b as the parser leaves it: the operator at column 3, its operands at 1 and 5.
VExpression* Subtraction() {
  // Node takes line and column from zero, so column 2 here is the 3 that a print would show.
  VExpression* op = Node(tokBinaryOperator, 0, 2, u"-");
  op->Arguments = Node(tokVariable, 0, 0, u"a");
  op->Arguments->Next = Node(tokVariable, 0, 4, u"b");
  return op;
}

VExpression* Call(const VString& name, int arguments) {
  VExpression* call = Node(tokMethod, 0, 0, name);
  for (int i = 0; i < arguments; ++i) {
    VExpression* argument = Node(tokValue, 0, 2 + i);
    argument->Value = VString::Int(i);
    // Each argument is put in front of the chain, so the values run backwards: three arguments
    // read 2, 1, 0.
    argument->Next = call->Arguments;
    call->Arguments = argument;
  }
  return call;
}

TEST(VToken, NamedValuesAreFixedAndUnnamedOnesPrintRaw) {
  EXPECT_EQ(static_cast<int>(tokNone), 0);
  EXPECT_EQ(static_cast<int>(tokValue), 47);
  EXPECT_EQ(static_cast<int>(tokNativeExpression), 90);
  EXPECT_EQ(static_cast<int>(tokBreakStatement), 94);
  EXPECT_EQ(static_cast<int>(tokSetToUInt64Cast), 109);
  EXPECT_EQ(sizeof(VToken), 4u);
  EXPECT_EQ(GetTokenName(tokRefDownCast), VString(u"tokRefDownCast"));
  EXPECT_EQ(GetTokenName(tokSetToUInt64Cast), VString(u"tokSetToUInt64Cast"));
  // These numbers have no name, either as gaps, as 93 just below tokBreakStatement, or as values
  // outside the named ones. They must print as a cast with the raw number and not fail.
  for (int raw : {93, 111, 112, -1})
    EXPECT_EQ(GetTokenName(static_cast<VToken>(raw)), VString(u"(VToken)") + VString::Int(raw));
  std::unique_ptr<VExpression> e(Node(static_cast<VToken>(93), 2, 4));
  EXPECT_EQ(Printed(e.get()), VString(u"VExpression( (VToken)93, 3:5 )\n"));
  VStatement s(static_cast<VToken>(111), VStringCursor());
  EXPECT_EQ(Printed(&s), VString(u"VStatement( (VToken)111, 1:1 )\n"));
}

TEST(VTree, DebugPrintNestsChildrenAndListsChainsAtTheSameIndentation) {
  VStatement* s = new VStatement(tokExpressionStatement, VStringCursor(0, 0, -1));
  s->Expression = Node(tokAssignment, 0, 2);
  s->Expression->Arguments = Node(tokVariable, 0, 0, u"x");
  VExpression* value = Node(tokValue, 0, 4);
  value->Value = u"1";
  value->Cast = u"int8";
  // The value follows x through Next, so it prints at the same depth as x and without a label of
  // its own; a label appears where a child link starts.
  s->Expression->Arguments->Next = value;
  s->Next = new VStatement(tokNOP, VStringCursor(1, 0, -1));
  EXPECT_EQ(Printed(s), VString(u"VStatement( tokExpressionStatement, 1:1 )\n"
                                u"  Expression = VExpression( tokAssignment, 1:3 )\n"
                                u"    Arguments = VExpression( tokVariable, 1:1 )\n"
                                u"      Name = x\n"
                                u"    VExpression( tokValue, 1:5 )\n"
                                u"      Value = 1\n"
                                u"      Cast = int8\n"
                                u"VStatement( tokNOP, 2:1 )\n"));
  delete s;
  std::unique_ptr<VExpression> e(Node(tokVariable, 0, 0, u"n"));
  e->VariantName = u"v";
  e->Type = Node(tokInstantType, 0, 1, u"int32");
  e->Scope = Node(tokThis, 0, 0);
  EXPECT_EQ(Printed(e.get()), VString(u"VExpression( tokVariable, 1:1 )\n"
                                      u"  Name = n\n"
                                      u"  VariantName = v\n"
                                      u"  Scope = VExpression( tokThis, 1:1 )\n"
                                      u"  Type = VExpression( tokInstantType, 1:2 )\n"
                                      u"    Name = int32\n"));
}

TEST(VTree, IsTokenWalksTheListUpToTokNone) {
  const VToken listed[] = {tokVariable, tokArray, tokNone};
  const VToken empty[] = {tokNone};
  VExpression none(tokNone, VStringCursor());
  VExpression variable(tokVariable, VStringCursor());
  VExpression method(tokMethod, VStringCursor());
  EXPECT_EQ(none.IsToken(listed), 1);
  // The closing tokNone is compared before the walk stops, so a node of kind tokNone matches even
  // an empty list.
  EXPECT_EQ(none.IsToken(empty), 1);
  EXPECT_EQ(variable.IsToken(listed), 1);
  EXPECT_EQ(variable.IsToken(empty), 0);
  EXPECT_EQ(method.IsToken(listed), 0);
  VStatement nop(tokNOP, VStringCursor());
  const VToken statements[] = {tokEmptyStatement, tokNOP, tokNone};
  EXPECT_EQ(nop.IsToken(statements), 1);
  EXPECT_EQ(nop.IsToken(empty), 0);
}

TEST(VTree, CountFindLastAndFindLastScope) {
  std::unique_ptr<VExpression> chain(Call(u"f", 3));
  VExpression* second = chain->Arguments->Next;
  EXPECT_EQ(chain->Arguments->Count(), 3);
  // Count starts at the node it is called on and ignores those before it, so the second of three
  // arguments gives 2.
  EXPECT_EQ(second->Count(), 2);
  EXPECT_EQ(chain->Arguments->FindLast(), second->Next);
  chain->Scope = Node(tokArray, 0, 0, u"b");
  chain->Scope->Scope = Node(tokVariable, 0, 0, u"a");
  // The walk goes from f through b to a, the innermost scope, which has no scope of its own.
  EXPECT_EQ(chain->FindLastScope()->Name, VString(u"a"));
  VStatement* s = new VStatement(tokNOP, VStringCursor());
  s->Next = new VStatement(tokNOP, VStringCursor());
  EXPECT_EQ(s->Count(), 2);
  EXPECT_EQ(s->Next->Count(), 1);
  EXPECT_EQ(s->FindLast(), s->Next);
  delete s;
}

TEST(VTree, HeadIsTheNodeThatStartsFirst) {
  std::unique_ptr<VExpression> op(Subtraction());
  EXPECT_EQ(op->Head(), op->Arguments);
  // A postfix node starts at its scope's head; on equal positions the scope wins.
  std::unique_ptr<VExpression> member(Node(tokVariable, 0, 2, u"b"));
  member->Scope = Node(tokVariable, 0, 0, u"a");
  EXPECT_EQ(member->Head(), member->Scope);
  std::unique_ptr<VExpression> same(Node(tokIndirection, 0, 0));
  same->Scope = Node(tokVariable, 0, 0, u"p");
  EXPECT_EQ(same->Head(), same->Scope);
  // An operand on a later line does not start first.
  std::unique_ptr<VExpression> late(Node(tokUnaryOperator, 0, 5, u"-"));
  late->Arguments = Node(tokVariable, 1, 0, u"x");
  EXPECT_EQ(late->Head(), late.get());
}

TEST(VTree, IsEqualComparesStructureNotPositionsOrTypes) {
  std::unique_ptr<VExpression> two(Call(u"f", 2));
  std::unique_ptr<VExpression> three(Call(u"f", 3));
  EXPECT_EQ(two->IsEqual(three.get(), 1), 0);
  EXPECT_EQ(three->IsEqual(two.get(), 1), 0);
  std::unique_ptr<VExpression> other(Call(u"f", 2));
  // A different position and a different Cast must not matter, even with flag 0.
  other->Cursor = VStringCursor(7, 7, -1);
  other->Cast = u"int32";
  EXPECT_EQ(two->IsEqual(other.get(), 0), 1);
  other->Arguments->Next->Value = u"9";
  // Flag 1 leaves out just the Next of the node itself. The argument chains below it are compared
  // in full, so a change in the second argument is noticed.
  EXPECT_EQ(two->IsEqual(other.get(), 1), 0);
  // Flag 1 ignores what follows the node; flag 0 compares whole chains.
  std::unique_ptr<VExpression> a(Node(tokVariable, 0, 0, u"a"));
  std::unique_ptr<VExpression> b(Node(tokVariable, 0, 0, u"a"));
  b->Next = Node(tokVariable, 0, 0, u"z");
  EXPECT_EQ(a->IsEqual(b.get(), 1), 1);
  EXPECT_EQ(a->IsEqual(b.get(), 0), 0);
  EXPECT_EQ(b->IsEqual(a.get(), 0), 0);
  std::unique_ptr<VExpression> scoped(Node(tokVariable, 0, 0, u"a"));
  scoped->Scope = Node(tokThis, 0, 0);
  EXPECT_EQ(a->IsEqual(scoped.get(), 1), 0);
}

TEST(VTree, FindEqualFindsASecondOccurrenceOutsideSkip) {
  // x = x + 1: the target's second occurrence lies in the value.
  std::unique_ptr<VExpression> assignment(Node(tokAssignment, 0, 2));
  VExpression* target = Node(tokVariable, 0, 0, u"x");
  VExpression* sum = Node(tokBinaryOperator, 0, 6, u"+");
  sum->Arguments = Node(tokVariable, 0, 4, u"x");
  sum->Arguments->Next = Node(tokValue, 0, 8);
  target->Next = sum;
  assignment->Arguments = target;
  // The search covers the chain from the target onwards but does not report the target itself, so
  // it arrives at the x inside the sum.
  EXPECT_EQ(target->FindEqual(assignment->Arguments, nullptr), sum->Arguments);
  // Skip leaves out the whole subtree of the sum, and with it the other x.
  EXPECT_EQ(target->FindEqual(assignment->Arguments, sum), nullptr);
  EXPECT_EQ(sum->Arguments->Next->FindEqual(assignment.get(), nullptr), nullptr);
}

// Random trees over few names, so that equal subtrees are common: the index
// must give FindEqual's answer for every operand and every skip.
TEST(VTree, EqualIndexAnswersAsFindEqual) {
  // The fixed seed makes every run build the same trees, so a failure can be repeated. The
  // unsigned product wraps by definition, and the higher bits are used for the draw.
  uint32_t seed = 12345;
  auto next = [&](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  const VString names[] = {u"a", u"b", u"+"};
  for (int round = 0; round < 40; ++round) {
    std::vector<VExpression*> nodes;
    auto make = [&] {
      VExpression* node = Node(next(2) ? tokVariable : tokBinaryOperator, 0, 0, names[next(3)]);
      if (next(4) == 0) node->Value = u"1";
      nodes.push_back(node);
      return node;
    };
    std::unique_ptr<VExpression> root(make());
    for (int i = 0; i < 30; ++i) {
      VExpression* parent = nodes[next(static_cast<uint32_t>(nodes.size()))];
      // Scope, Arguments and Next are drawn with about equal chance. The walk to the end of the
      // chain that follows appends the new node, so no existing child is overwritten and lost to
      // the root.
      VExpression** link = next(3) == 0 ? &parent->Scope : next(2) ? &parent->Arguments : &parent->Next;
      while (*link) link = &(*link)->Next;
      *link = make();
    }
    VEqualIndex index(root.get());
    for (VExpression* operand : nodes) {
      EXPECT_EQ(index.Find(operand, nullptr), operand->FindEqual(root.get(), nullptr));
      // With 31 nodes this makes 961 pairs a round, among them an operand that is itself the one
      // skipped.
      for (VExpression* skip : nodes) EXPECT_EQ(index.Find(operand, skip), operand->FindEqual(root.get(), skip));
    }
  }
}

TEST(VTree, CloneIsDeepAndKeepsEveryField) {
  VOperator* op = reinterpret_cast<VOperator*>(&op);  // only compared, never used
  VStatement* s = new VStatement(tokIfSelection, VStringCursor(1, 2, -1));
  s->InitOperator = '+';
  s->Breakpoint = 1;
  s->ExitLabel = 7;
  s->Condition = Subtraction();
  s->Condition->Operator = op;
  s->Condition->SecondOperator = op;
  s->Condition->Flags = 5;
  s->Condition->VariantName = u"V";
  s->Condition->Type = Node(tokInstantType, 0, 0, u"bool");
  s->True = new VStatement(tokCompoundStatement, VStringCursor());
  s->True->True = new VStatement(tokNOP, VStringCursor());
  s->False = new VStatement(tokEmptyStatement, VStringCursor());
  s->Next = new VStatement(tokReturnStatement, VStringCursor(3, 0, -1));
  VStatement* copy = s->Clone();
  // The printed text compares the two trees as a whole, the statement after s included; the checks
  // that follow look at single fields directly.
  EXPECT_EQ(Printed(copy), Printed(s));
  EXPECT_EQ(copy->InitOperator, '+');
  EXPECT_EQ(copy->Breakpoint, 1);
  EXPECT_EQ(copy->ExitLabel, 7);
  EXPECT_NE(copy->Condition, s->Condition);
  // The operator pointers are shared and not cloned, since the tree refers to operators without
  // owning them.
  EXPECT_EQ(copy->Condition->Operator, op);
  EXPECT_EQ(copy->Condition->SecondOperator, op);
  EXPECT_EQ(copy->Condition->Flags, 5u);
  EXPECT_EQ(copy->Condition->Cursor.GetColumn(), 2);
  // A change in the copy must leave the original alone, which proves that the arguments were
  // copied and not shared.
  copy->Condition->Arguments->Name = u"changed";
  EXPECT_EQ(s->Condition->Arguments->Name, VString(u"a"));
  // A clone from the middle of a chain copies only the rest.
  VStatement* tail = s->Next->Clone();
  EXPECT_EQ(tail->Count(), 1);
  delete tail;
  delete copy;
  delete s;
}

TEST(VTree, DeletingTheFirstStatementFreesEveryNode) {
  // Nodes may be alive from elsewhere, so the test compares with the count at its start and not
  // with zero.
  int before = NodesInUse();
  // Eight links of the first statement are filled, some with subtrees of their own, so that a link
  // forgotten in the deletion would leave the count too high.
  VStatement* s = new VStatement(tokForIteration, VStringCursor());
  s->Init = Subtraction();
  s->Condition = Call(u"c", 2);
  s->Expression = Node(tokPostOperator, 0, 0, u"++");
  s->Declaration = Node(tokNone, 0, 0);
  s->True = new VStatement(tokCompoundStatement, VStringCursor());
  s->True->True = new VStatement(tokExpressionStatement, VStringCursor());
  s->True->True->Expression = Subtraction();
  s->True->True->Next = new VStatement(tokNOP, VStringCursor());
  s->Cases = new VStatement(tokCaseStatement, VStringCursor());
  s->False = new VStatement(tokNOP, VStringCursor());
  s->Next = new VStatement(tokNOP, VStringCursor());
  EXPECT_GT(NodesInUse(), before);
  delete s;
  EXPECT_EQ(NodesInUse(), before);
}

TEST(VTree, LongChainsAndDeepNestingNeedNoDeepRecursion) {
  int before = NodesInUse();
  constexpr int kLength = 100000;
  VStatement* first = new VStatement(tokEmptyStatement, VStringCursor());
  VStatement* last = first;
  for (int i = 1; i < kLength; ++i) {
    last->Next = new VStatement(tokExpressionStatement, VStringCursor(i, 0, -1));
    last = last->Next;
    last->Expression = Node(tokVariable, i, 0, u"x");
  }
  VStatement* copy = first->Clone();
  EXPECT_EQ(copy->Count(), kLength);
  EXPECT_EQ(copy->FindLast()->Cursor.GetLine(), kLength - 1);
  delete copy;
  delete first;
  // Trees that a parser never makes may still be deep: their deletion walks a list.
  VExpression* deep = Node(tokVariable, 0, 0, u"a");
  for (int i = 0; i < kLength; ++i) {
    // Even steps nest through Arguments and odd ones through Scope, so the deletion has to deal
    // with depth along both links in turn.
    VExpression* outer = Node(i % 2 ? tokIndirection : tokUnaryOperator, 0, 0);
    if (i % 2)
      outer->Scope = deep;
    else
      outer->Arguments = deep;
    deep = outer;
  }
  VStatement* nested = new VStatement(tokCompoundStatement, VStringCursor());
  VStatement* inner = nested;
  // The inner assignment stores the new statement in the current one's True before inner moves
  // down to it.
  for (int i = 0; i < kLength; ++i) inner = inner->True = new VStatement(tokCompoundStatement, VStringCursor());
  // Hanging the deep expression on the innermost statement lets one delete cross 100000 levels of
  // statements and then as many of expressions.
  inner->Expression = deep;
  delete nested;
  EXPECT_EQ(NodesInUse(), before);
}

TEST(VTree, HeadsAndComparisonsOfLongOperatorChains) {
  // a + 1 + 1 ... leans left: its first operand lies as deep as the chain is long.
  constexpr int kLength = 300000;
  auto chain = [&](const char16_t* first) {
    // The start is the leftmost operand at column 0. Step i adds an operator at column 2 * i and a
    // literal at 2 * i + 1, with the sum so far as first argument and the literal as its Next.
    VExpression* sum = Node(tokVariable, 1, 0, first);
    for (int i = 1; i <= kLength; ++i) {
      VExpression* op = Node(tokBinaryOperator, 1, 2 * i, u"+");
      op->Arguments = sum;
      sum->Next = Node(tokValue, 1, 2 * i + 1, u"1");
      sum = op;
    }
    return std::unique_ptr<VExpression>(sum);
  };
  auto a = chain(u"a");
  // The head lies 300000 levels down, so a search with one call per level could exhaust the stack.
  EXPECT_EQ(a->Head()->Name, VString(u"a"));
  EXPECT_EQ(a->Head()->Cursor.GetColumn(), 0);
  EXPECT_TRUE(a->IsEqual(chain(u"a").get(), 1));
  // The two chains differ just in their deepest node, so the comparison must get all the way down
  // to tell them apart.
  EXPECT_FALSE(a->IsEqual(chain(u"b").get(), 1));
}

}  // namespace
