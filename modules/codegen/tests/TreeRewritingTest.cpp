// The rewrites and tests of verified trees, on trees built by hand.
#include <gtest/gtest.h>

#include <memory>

#include "TreeRewriting.h"

namespace {

// Body goes into True whatever the token is, so the same field holds a loop body, a block's first
// statement and a case's statements. Nodes come from plain new; each test hands only the root to a
// unique_ptr.
VStatement* S(VToken token, VStatement* body = nullptr, VStatement* next = nullptr) {
  auto* s = new VStatement(token, VStringCursor());
  s->True = body;
  s->Next = next;
  return s;
}

VExpression* E(VToken token, const char16_t* name = u"", VExpression* scope = nullptr) {
  auto* e = new VExpression(token, VStringCursor());
  e->Name = name;
  e->Scope = scope;
  return e;
}

// The cases hang on Cases and are chained to each other by Next, while each case keeps its
// statements in True.
VStatement* Switch(VStatement* cases) {
  VStatement* s = S(tokSwitchSelection);
  s->Cases = cases;
  return s;
}

VStatement* If(VStatement* yes, VStatement* no = nullptr, VStatement* next = nullptr) {
  VStatement* s = S(tokIfSelection, yes, next);
  s->False = no;
  return s;
}

// Wraps from the inside out: Unary(3, v) gives op(op(op(v))), and zero levels give back the
// operand itself.
VExpression* Unary(int levels, VExpression* operand) {
  for (; levels > 0; --levels) {
    VExpression* op = E(tokUnaryOperator);
    op->Arguments = operand;
    operand = op;
  }
  return operand;
}

}  // namespace

// Three case statements take the counter to 3, but a case shows a label only when a fallthrough
// leaves it. The outer case has 1, so it is numbered before the case nested in it.
TEST(TreeRewriting, AFallthroughJumpsToTheEndOfItsOwnCase) {
  // case: { switch { case: a; } if: fallthrough; }  case: b;
  VStatement* inner = Switch(S(tokCaseStatement, S(tokExpressionStatement)));
  VStatement* jump = S(tokFallThroughStatement);
  VStatement* outerCase = S(tokCaseStatement, S(tokCompoundStatement, inner));
  // The fallthrough comes after the nested switch, so a number left over from the inner case would
  // show up here as a wrong label.
  inner->Next = If(jump);
  outerCase->Next = S(tokCaseStatement, S(tokExpressionStatement));
  VStatement* tree = Switch(outerCase);
  std::unique_ptr<VStatement> owner(tree);
  int counter = 0;
  EXPECT_EQ(NumberCaseExits(&tree, 0, counter), 0);
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(jump->ExitLabel, 1);
  EXPECT_EQ(outerCase->ExitLabel, 1);
  EXPECT_EQ(inner->Cases->ExitLabel, 0);
  EXPECT_EQ(outerCase->Next->ExitLabel, 0);
}

// Under a false condition, continue leaves the loop just as break does. The rewritten loop is
// while (true), so the continue must become a break and another break must end the body, or it
// would run again.
TEST(TreeRewriting, AOnceOnlyLoopWithASingleStatementGetsABlockForItsBreak) {
  VStatement* loop = S(tokDoWhileIteration, If(S(tokContinueStatement)));
  loop->Condition = E(tokValue);
  loop->Condition->Value = u"false";
  VStatement* tree = loop;
  std::unique_ptr<VStatement> owner(tree);
  RewriteConstantDoWhile(&tree, 0);
  EXPECT_EQ(loop->Token, tokWhileIteration);
  EXPECT_EQ(loop->Condition->Value, u"true");
  ASSERT_EQ(loop->True->Token, tokCompoundStatement);
  // The added break belongs inside the new block, behind the if, and not beside the block.
  EXPECT_EQ(loop->True->Next, nullptr);
  EXPECT_EQ(loop->True->True->True->Token, tokBreakStatement);
  ASSERT_NE(loop->True->True->Next, nullptr);
  EXPECT_EQ(loop->True->True->Next->Token, tokBreakStatement);
}

// The result is 1 when control cannot run past the chain, 0 when it can, and -1 when a plain break
// may end it. A break with an exit label counts as 1. In the "block" row the jump inside the block
// decides, although a statement follows it. A break inside a do-while ends only that loop, and a
// switch needs a default before it counts.
TEST(TreeRewriting, EndsWithJump) {
  auto labelled = [](VToken token) {
    VStatement* s = S(token);
    s->ExitLabel = 2;
    return s;
  };
  const struct {
    const char* what;
    VStatement* chain;
    int expected;
  } cases[] = {
      {"empty", nullptr, 0},
      {"return", S(tokExpressionStatement, nullptr, S(tokReturnStatement)), 1},
      {"plain break", S(tokBreakStatement), -1},
      {"labelled break", labelled(tokBreakStatement), 1},
      {"labelled continue", labelled(tokContinueStatement), 1},
      {"block", S(tokCompoundStatement, S(tokFallThroughStatement), S(tokExpressionStatement)), 1},
      {"if both", If(S(tokReturnStatement), S(tokReturnStatement)), 1},
      {"if one break", If(S(tokBreakStatement), S(tokReturnStatement)), -1},
      {"if one", If(S(tokReturnStatement), nullptr, S(tokExpressionStatement)), 0},
      {"do-while break", S(tokDoWhileIteration, S(tokBreakStatement)), 0},
      {"switch with default",
       Switch(S(tokCaseStatement, S(tokReturnStatement), S(tokDefaultStatement, S(tokReturnStatement)))), 1},
      {"switch without default", Switch(S(tokCaseStatement, S(tokReturnStatement))), 0},
  };
  // The owner takes each row's chain in turn, and the empty row simply holds null.
  for (const auto& c : cases) {
    std::unique_ptr<VStatement> owner(c.chain);
    EXPECT_EQ(EndsWithJump(c.chain), c.expected) << c.what;
  }
}

// A member chain is simple when it starts at a local or at this, and complex when it starts at a
// call or a pure member. Nested operators count too: three are still simple, five are not.
TEST(TreeRewriting, ComplexScopes) {
  auto local = [] { return E(tokLocalVariable, u"v"); };
  const struct {
    const char* what;
    VExpression* node;
    bool expected;
  } cases[] = {
      {"local", local(), false},
      {"member of a local", E(tokVariable, u"m", local()), false},
      {"member of a member", E(tokVariable, u"m", E(tokVariable, u"n", E(tokMethod, u"f"))), true},
      {"call", E(tokMethod, u"f"), true},
      {"member of this", E(tokVariable, u"a", E(tokThis)), false},
      {"member of a pure member", E(tokVariable, u"a", E(tokPure, u"b")), true},
      {"three operators", Unary(3, local()), false},
      {"five operators", Unary(5, local()), true},
      {"string cast", [] {
         VExpression* cast = E(tokInstantCast);
         cast->Cast = u"string";
         return cast;
       }(),
       true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<VExpression> owner(c.node);
    EXPECT_EQ(IsComplexScope(c.node, 0), c.expected) << c.what;
  }
  EXPECT_FALSE(IsComplexScope(nullptr, 0));
}

TEST(TreeRewriting, VariantMembersAreFoundBelowAFlatOperatorChain) {
  // A flat chain of 300,000 operands nests its first operand that deep.
  for (const bool variant : {false, true}) {
    VExpression* operand = E(tokVariable, u"Width");
    if (variant) operand->VariantName = u"Small";
    // Each turn makes the chain so far the first argument of a new operator and the value 1 its
    // sibling. The variable that may carry the variant name ends up at the very bottom, where a
    // walk recursing once per level could exhaust the stack.
    for (int i = 0; i < 300000; ++i) {
      VExpression* op = E(tokBinaryOperator);
      op->Arguments = operand;
      operand->Next = E(tokValue, u"1");
      operand = op;
    }
    std::unique_ptr<VExpression> chain(operand);
    EXPECT_EQ(ExpressionUsesVariantMembers(chain.get()), variant);
  }
}
