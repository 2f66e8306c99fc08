// The statement walk of the verifier: blocks, declarations, control flow and
// the other statements.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/VLogSink.h"
#include "frontend/VVerifier.h"
#include "frontend/VVerifierText.h"
#include "operators/VConvert.h"
#include "operators/VOperator.h"

using namespace VVerifierText;

namespace {

bool IsDeclaration(const VStatement* s) { return s && (s->Token == tokDeclareVariable || s->Token == tokDeclareArray); }

// The jump search and the exit search both work on raw tokens. A switch is deliberately absent
// here, so a break inside a case belongs to the loop around the switch, which agrees with Break()
// accepting the statement only when loopDepth_ is above zero.
bool IsLoop(const VStatement* s) {
  return s->Token == tokWhileIteration || s->Token == tokForIteration || s->Token == tokDoWhileIteration;
}

// A statement's child chains, in the order they are searched.
template <typename F>
int AnyChild(const VStatement* s, F&& f) {
  return f(s->True) || f(s->False) || f(s->Cases);
}

// Depth-first search for a jump that belongs to the loop whose body is passed in. Once the search
// enters an inner loop, nested becomes 1 and nothing below can match, because a break there leaves
// only the inner loop. Siblings after that loop are searched with the old value again.
int FindJump(const VStatement* s, VToken jump, int nested) {
  for (; s; s = s->Next) {
    if (s->Token == jump && nested == 0) return 1;
    int inner = IsLoop(s) ? 1 : nested;
    if (AnyChild(s, [&](const VStatement* c) { return FindJump(c, jump, inner); })) return 1;
  }
  return 0;
}

}  // namespace

// --- The walk ------------------------------------------------------------------------------

void VVerifier::Block(VStatement*& link) {
  std::vector<VStatement*> dead;
  VStatement** p = &link;
  while (*p) {
    VStatement* visited = *p;
    if (visited == verified_) {
      // Put in place by a check that had verified it already.
      verified_ = nullptr;
      p = &visited->Next;
      continue;
    }
    // The state is taken before the visit, so a jump itself survives and only what follows it is
    // dead. In "return; a(); b();" the return enters with 0 and leaves 1, a() enters with 1 and
    // turns it into 2, b() enters with 2, and both calls are collected.
    int entry = unreachable_;
    Statement(*p);
    // A changed link means the statement was replaced or removed. The loop stays on the same link
    // and verifies what is there now, unless verified_ names it.
    if (*p != visited) continue;
    if (entry != 0) dead.push_back(visited);
    p = &visited->Next;
  }
  // Dead statements go only after the whole chain has been walked, so a dead declaration can still
  // resolve names in the dead code behind it. Its symbol is deleted along with it, which keeps the
  // pass below from also warning that it is unused.
  if (!dead.empty()) {
    for (VStatement** q = &link; *q;) {
      if (std::find(dead.begin(), dead.end(), *q) == dead.end()) {
        q = &(*q)->Next;
        continue;
      }
      if (IsDeclaration(*q) && (*q)->Declaration) {
        int index = symbols_.IndexOf((*q)->Declaration->Name);
        if (index >= 0) symbols_.Delete(index);
      }
      // q is not advanced, since removal puts the following statement into this same link.
      Remove(*q);
    }
  }
  // Whether a local is used is known only now that the rest of the block has been seen. Unused
  // ones become NOPs, and deleting the symbols here is what makes the names free again after the
  // block.
  for (VStatement* s = link; s; s = s->Next) {
    if (!IsDeclaration(s) || !s->Declaration) continue;
    VExpression* d = s->Declaration;
    int index = symbols_.IndexOf(d->Name);
    if (index < 0) continue;
    VSymbol* symbol = symbols_.At(index);
    bool variable = s->Token == tokDeclareVariable;
    if (!symbol->IsUsed()) {
      LogWarning((variable ? MsgLocalVariableBodyMethod : MsgLocalArrayBodyMethod).Format(d->Name), s);
      // Only a variable has an initializer to lose. The Arguments of an array are its dimensions.
      if (variable && d->Arguments)
        LogWarning(MsgExpressionInitializationLocalVariableEliminatedBecause.Format(d->Name), s);
      s->Token = tokNOP;
      delete s->Declaration;
      s->Declaration = nullptr;
    } else if (variable && symbol->Zero()) {
      auto* zero = new VExpression(tokValue, s->Cursor);
      zero->Value = context_->GetZero(symbol->GetType());
      zero->Cast = symbol->GetType();
      delete d->Arguments;
      d->Arguments = zero;
    }
    symbols_.Delete(index);
  }
}

// Verifies a link that no Block loop is iterating over, such as a then branch or a loop body; an
// absent branch is accepted. Statement() may leave verified_ set for a Block to consume. None does
// so here, so the mark is cleared before it can be mistaken for a statement of an enclosing chain.
void VVerifier::WalkBranch(VStatement*& link) {
  if (!link) return;
  Statement(link);
  verified_ = nullptr;
}

// Dispatches on the token and may replace or remove what link holds, so callers must read the link
// again afterwards. The tokens in the first switch skip the unreachable warning: for a compound
// statement, the first real statement inside reports it instead.
void VVerifier::Statement(VStatement*& link) {
  VStatement* s = link;
  switch (s->Token) {
    case tokNOP:
    case tokEmptyMethod:
    case tokAutoCoded: return;
    case tokCompoundStatement:
      Block(s->True);
      // Braces around a single statement are dropped, and the mark stops the enclosing Block from
      // verifying that statement a second time. A lone declaration keeps its braces, as it would
      // otherwise move into the enclosing scope.
      if (s->True && !s->True->Next && !IsDeclaration(s->True)) {
        Replace(link, s->True);
        verified_ = link;
      }
      return;
    default: break;
  }
  // Moving from 1 to 2 limits the warning to one per dead stretch. The dead statement is still
  // verified below, so errors in it are reported too.
  if (unreachable_ == 1) {
    LogWarning(MsgUnreachableCodeDetectedAndEliminated, s);
    unreachable_ = 2;
  }
  switch (s->Token) {
    case tokEmptyStatement: EmptyStatement(link); break;
    case tokDeclareVariable: DeclareVariable(link); break;
    case tokDeclareArray: DeclareArray(link); break;
    case tokIfSelection: IfSelection(link); break;
    case tokWhileIteration: WhileIteration(link); break;
    case tokDoWhileIteration: DoWhileIteration(link); break;
    case tokForIteration: ForIteration(link); break;
    case tokSwitchSelection: SwitchSelection(link); break;
    case tokReturnStatement: Return(link); break;
    case tokThrowStatement: Exception(link); break;
    case tokBreakStatement: Break(link); break;
    case tokContinueStatement: Continue(link); break;
    case tokFallThroughStatement: FallThrough(link); break;
    case tokExpressionStatement: ExpStatement(link); break;
    case tokTraceStatement: Trace(link); break;
    case tokTraceStackStatement: TraceStack(link); break;
    case tokSignalStatement: Signal(link); break;
    case tokPostSignalStatement: PostSignal(link); break;
    case tokIdleSignalStatement: IdleSignal(link); break;
    case tokAttachObserver: AttachObserver(link); break;
    case tokDetachObserver: DetachObserver(link); break;
    case tokNotifyObservers: NotifyObservers(link); break;
    case tokNativeStatement: Native(link); break;
    case tokInit: Init(link); break;
    case tokReInit: ReInit(link); break;
    case tokConstInit: ConstInit(link); break;
    // A new statement token has to be added to one of the two switches, or it ends here.
    default: throw VAssertion(u"VVerifier::Statement()");
  }
}

// Puts a NOP in the link instead of emptying it, so a branch or body link never turns null. A
// Block then visits the NOP once more, which has no effect beyond collecting it when it is dead.
void VVerifier::MakeNOP(VStatement*& link) {
  VStatement* nop = new VStatement(tokNOP, link->Cursor);
  Replace(link, nop);
}

// --- Declarations --------------------------------------------------------------------------

void VVerifier::DeclarationType(VExpression* d, const VString& expected, const VString& any,
                                const VString& redefinition) {
  const VString& name = d->Name;
  Expression(d->Type, accRead, 0);
  if (!IsTypeExpression(d->Type)) LogError(expected.Format(name), d->Type ? d->Type : d);
  d->Cast = d->Type->Cast;
  if (d->Cast == VString(u"any")) LogError(any.Format(name), d);
  delete d->Type;
  d->Type = nullptr;
  if (VSymbol* existing = symbols_.Find(name)) {
    // The parameter case is tested first because the general message after it would fit a
    // parameter as well.
    if (existing->GetToken() == tokParameter) LogError(redefinition.Format(name), d);
    LogError(MsgLocalIdentifierAlreadyDefined.Format(name), d);
  }
}

void VVerifier::DeclareVariable(VStatement*& link) {
  VExpression* d = link->Declaration;
  const VString& name = d->Name;
  DeclarationType(d, MsgExpectedTypeExpressionDeclarationVariable, MsgDeclareVariableTypeAnyTypeAny,
                  MsgRedefinitionMethodParameterDeclarationVariableName);
  // Hiding a class member is legal and only earns a warning, unlike a clash with another local or
  // a parameter.
  context_->SetScope(classPath_);
  const char16_t* hidden = nullptr;
  switch (context_->Find(name)) {
    case tokVariable: hidden = u"variable"; break;
    case tokProperty: hidden = u"property"; break;
    case tokObject: hidden = u"object"; break;
    case tokSlot: hidden = u"slot"; break;
    default: break;
  }
  if (hidden) LogWarning(MsgLocalVariableHidesDefinedClass.Format(name, hidden), d);
  auto symbol = std::make_unique<VSymbol>(tokLocalVariable, name, d->Cast);
  VSymbol* added = symbol.get();
  // The unique_ptr lets go only after Add() has returned, so the symbol is not leaked if Add()
  // throws.
  symbols_.Add(symbol.get());
  symbol.release();
  // The symbol is added before its initializer is verified but marked initialized only afterwards.
  // An initializer that names its own variable therefore finds it in the not yet initialized
  // state.
  if (d->Arguments) {
    Expression(d->Arguments, accRead, 0);
    TypeToValue(d->Arguments);
    AutoCast(d->Arguments, d->Cast, WhereInitializationVariable.Format(name), 0);
    added->Initialize();
  }
}

void VVerifier::DeclareArray(VStatement*& link) {
  VExpression* d = link->Declaration;
  const VString& name = d->Name;
  DeclarationType(d, MsgExpectedTypeExpressionDeclarationArray, MsgDeclareArrayTypeAnyTypeAny,
                  MsgRedefinitionMethodParameterDeclarationArrayName);
  context_->SetScope(classPath_);
  if (context_->Find(name) == tokArray) LogWarning(MsgLocalArrayHidesArrayDefinedClass.Format(name), d);
  ExpressionList(d->Arguments, 0);
  VIndexVector dimensions(d->Arguments ? d->Arguments->Count() : 0);
  int i = 0;
  // Each dimension must come out of the cast as a literal. AutoCast works on the link and may put
  // another node there, hence the fresh read of *p after it.
  for (VExpression** p = &d->Arguments; *p; p = &(*p)->Next, ++i) {
    AutoCast(*p, TypeInt32, WhereDeclarationArray.Format(name), 0);
    VExpression* size = *p;
    VExpression* inner = size->Token == tokInstantCast ? size->Arguments : size;
    // A constant can be left over either directly or wrapped in a cast. Both get the more precise
    // message about several variant values before the general one that a constant is expected.
    VExpression* constant = size->Token == tokConstant ? size : inner && inner->Token == tokConstant ? inner : nullptr;
    if (constant)
      LogError(MsgConstantDeclarationArrayMultipleVariantValues.Format(
                   constant->Scope ? constant->Scope->Name : VString(), constant->Name, name),
               size);
    if (size->Token != tokValue) LogError(MsgExpectedConstantExpressionDeclarationArrayConstant.Format(name), size);
    int32_t value = ToInt32(size->Value);
    // One unsigned comparison checks both ends of the range 1 to 1048576. Size 0 wraps to
    // 4294967295 and negative sizes stay huge, so they fail, while 1048576 gives 1048575 and
    // passes.
    if (static_cast<uint32_t>(value) - 1u > 1048575u)
      LogError(MsgDeclareArraySizeConstantExpressionDeclare.Format(name, size->Value), size);
    dimensions.Set(i, value);
  }
  auto symbol = std::make_unique<VSymbol>(tokLocalArray, name, d->Cast, dimensions);
  symbols_.Add(symbol.get());
  symbol.release();
}

// --- Conditions and branches ---------------------------------------------------------------

void VVerifier::Condition(VExpression*& link, const VString& where, int) {
  Expression(link, accRead, 0);
  TypeToValue(link);
  AutoCast(link, TypeBool, where, 0);
  AssignInCondition(link, 0);
}

// Warns about "if (a = b)" but not about "if ((a = b) != c)". The flag becomes 1 below a
// comparison or a negation, where the assigned value is clearly being tested, and it is passed on
// to all deeper arguments.
void VVerifier::AssignInCondition(VExpression* start, int startFlag) {
  // Depth first, a node before its Scope, its Arguments and then its Next,
  // with a stack of its own: a long operator chain is as deep as it is long.
  std::vector<std::pair<VExpression*, int>> pending{{start, startFlag}};
  while (!pending.empty()) {
    const auto [node, flag] = pending.back();
    pending.pop_back();
    if (!node) continue;
    int inner = flag;
    // Names start with the operator followed by its signature. Including the bracket in ">(" and
    // "<(" keeps the shift operators ">>(" and "<<(" from counting as comparisons.
    if ((node->Token == tokUnaryOperator && node->Name.StartsWith(u"!")) ||
        (node->Token == tokBinaryOperator &&
         (node->Name.StartsWith(u"==") || node->Name.StartsWith(u"!=") || node->Name.StartsWith(u">=") ||
          node->Name.StartsWith(u"<=") || node->Name.StartsWith(u">(") || node->Name.StartsWith(u"<("))))
      inner = 1;
    if (node->Token == tokAssignment && flag == 0)
      LogWarning(MsgAssignmentOperatorWithinConditionalExpressionIntended, node);
    // Pushed in reverse, because the last entry pushed is the first one popped. A sibling keeps
    // the flag of this node, while a Scope starts again at 0.
    pending.push_back({node->Next, flag});
    pending.push_back({node->Arguments, inner});
    pending.push_back({node->Scope, 0});
  }
}

// Verifies the condition and both branches, or folds the statement to one branch when the
// condition is constant. The branches are alternatives, so each starts from the entry state and
// has its own share of the usage frame opened with 2.
void VVerifier::IfSelection(VStatement*& link) {
  VStatement* s = link;
  int entry = unreachable_;
  Condition(s->Condition, WhereConditionIfStatement, 0);
  symbols_.PushUsage(2);
  if (IsConstExpression(s->Condition)) {
    LogWarning(MsgExpressionAlwaysConditionIfStatement.Format(s->Condition->Value), s->Condition);
    int taken = ToBool(s->Condition->Value);
    // The NOP goes in front, so link->Next is now the if itself. In a Block the changed link
    // causes another visit: first the NOP, then the kept branch, which has not been verified up to
    // this point.
    Insert(link, new VStatement(tokNOP, s->Cursor));
    // The branch that is never taken is walked as dead code, so its errors and the unreachable
    // warning still appear. The entry state is restored before the kept branch takes the place of
    // the if.
    if (unreachable_ < 1) unreachable_ = 1;
    WalkBranch(taken ? s->False : s->True);
    unreachable_ = entry;
    VStatement*& branch = taken ? s->True : s->False;
    if (branch)
      Replace(link->Next, branch);
    else
      Remove(link->Next);
    symbols_.PopUsage(2, 1, 1);
    return;
  }
  WalkBranch(s->True);
  int afterThen = unreachable_;
  unreachable_ = entry;
  symbols_.ShiftUsage(2);
  WalkBranch(s->False);
  // Code after the if is unreachable only when both branches end that way. A then branch that
  // returns gives 1, an else branch that falls through gives 0, and the minimum 0 means reachable.
  unreachable_ = std::min(afterThen, unreachable_);
  symbols_.PopUsage(2, 0, 0);
}

// --- Loops ---------------------------------------------------------------------------------

int VVerifier::DoesBreakLoop(const VStatement* statement, int nested) {
  return FindJump(statement, tokBreakStatement, nested);
}

int VVerifier::DoesContinueLoop(const VStatement* statement, int nested) {
  return FindJump(statement, tokContinueStatement, nested);
}

// Looks for ways out of a loop other than break. Unlike the break search it does not stop at inner
// loops, as a return or throw leaves those too. A fallthrough counts only outside an inner switch:
// there it belongs to a switch around the loop and so leaves the loop.
int VVerifier::DoesExitLoop(const VStatement* statement, int inSwitch) {
  for (const VStatement* s = statement; s; s = s->Next) {
    if (s->Token == tokReturnStatement || s->Token == tokThrowStatement) return 1;
    if (s->Token == tokFallThroughStatement && !inSwitch) return 1;
    int inner = s->Token == tokSwitchSelection ? 1 : inSwitch;
    if (AnyChild(s, [&](const VStatement* c) { return DoesExitLoop(c, inner); })) return 1;
  }
  return 0;
}

void VVerifier::LoopBody(VStatement* s, int isConst, int value) {
  ++loopDepth_;
  // A body that may not run gets its own usage frame, so what happens in it does not count as
  // certain. With a constant true condition the body surely runs and its usage goes straight to
  // the surrounding code. The last PopUsage flag is 1 where the walked body is about to be
  // discarded.
  if (!(isConst && value)) symbols_.PushUsage(1);
  WalkBranch(s->True);
  if (!isConst)
    symbols_.PopUsage(1, 1, 0);
  else if (!value)
    symbols_.PopUsage(1, 1, 1);
  --loopDepth_;
}

// Decides what follows a loop whose condition is constantly true. It must run after the body was
// verified, since the Blocks in it have by then removed dead breaks and returns, which must not
// count. A break makes the following code reachable, a return or throw alone leaves it
// unreachable, and neither is an error.
void VVerifier::EndlessLoop(VStatement* s, const VString& message, const VExpression* at) {
  int brk = DoesBreakLoop(s->True, 0);
  int exits = DoesExitLoop(s->True, 0);
  if (brk)
    unreachable_ = 0;
  else if (exits)
    unreachable_ = 1;
  else if (at)
    LogError(message, at);
  else
    LogError(message, s);
}

void VVerifier::WhileIteration(VStatement*& link) {
  VStatement* s = link;
  int entry = unreachable_;
  Condition(s->Condition, WhereConditionWhileLoop, 0);
  int isConst = IsConstExpression(s->Condition);
  int value = isConst && ToBool(s->Condition->Value);
  if (isConst && !value) {
    LogWarning(MsgExpressionAlwaysConditionWhileLoop.Format(s->Condition->Value), s->Condition);
    // A body behind a constant false condition is walked as dead code, then the whole loop becomes
    // a NOP and the code after it is reachable again.
    if (unreachable_ == 0) unreachable_ = 1;
  }
  LoopBody(s, isConst, value);
  // A loop that was already unreachable is left as it is, because the enclosing Block collects it.
  if (entry != 0) return;
  if (!isConst) {
    unreachable_ = 0;
  } else if (!value) {
    MakeNOP(link);
    unreachable_ = 0;
  } else {
    EndlessLoop(s, MsgEndlessWhileLoop, s->Condition);
  }
}

// The body runs at least once, so it is walked without a usage frame. What happens next depends on
// three facts: whether the end of the body is reached, whether a continue can still lead to the
// condition, and whether a break leaves the loop.
void VVerifier::DoWhileIteration(VStatement*& link) {
  VStatement* s = link;
  int entry = unreachable_;
  Condition(s->Condition, WhereConditionDoWhileLoop, 0);
  ++loopDepth_;
  WalkBranch(s->True);
  --loopDepth_;
  if (entry != 0) return;
  int after = unreachable_;
  int brk = DoesBreakLoop(s->True, 0), cont = DoesContinueLoop(s->True, 0);
  int isConst = IsConstExpression(s->Condition);
  int value = isConst && ToBool(s->Condition->Value);
  auto toBody = [&]() {
    // The body runs once: the loop becomes its body, already verified.
    Replace(link, s->True);
    verified_ = link;
  };
  if (!isConst) {
    // The body never reaches its end and no continue jumps to the condition, so the condition is
    // never evaluated.
    if (after && !cont) LogWarning(MsgExpressionConditionDoWhileLoopNever, s->Condition);
    if (after) {
      // Without break or continue the loop can be dissolved into its body. With a break it must
      // stay a loop, as the break needs one, so the condition is replaced by false instead.
      if (!brk && !cont) {
        toBody();
      } else if (!cont) {
        auto* never = new VExpression(tokValue, s->Condition->Cursor);
        never->Value = u"false";
        never->Cast = TypeBool;
        delete s->Condition;
        s->Condition = never;
      }
      // A break, or a continue followed by a false condition, leads to the code behind the loop
      // even when the end of the body is not reached.
      if (brk || cont) unreachable_ = 0;
    }
    return;
  }
  // One pass only, either because the condition is false or because it is never reached. "do {
  // a(); } while (false)" becomes "{ a(); }", but a body with a break or continue keeps its loop
  // with the condition false.
  if (!value || (after && !cont)) {
    if (value) LogWarning(MsgExpressionConditionDoWhileLoopNever, s->Condition);
    if (!brk && !cont)
      toBody();
    else
      s->Condition->Value = u"false";
    if (unreachable_ && (brk || cont)) unreachable_ = 0;
    return;
  }
  // What is left is a constant true condition that really is evaluated, so only a break, return or
  // throw can end the loop. Only the break makes the code behind it reachable.
  int exits = DoesExitLoop(s->True, 0);
  if (exits && !brk) unreachable_ = 1;
  if (!exits && !brk) LogError(MsgEndlessDoWhileLoop, s->Condition);
  if (unreachable_ && brk) unreachable_ = 0;
}

void VVerifier::ForIteration(VStatement*& link) {
  VStatement* s = link;
  int entry = unreachable_;
  ExpressionList(s->Init, 1);
  for (VExpression* e = s->Init; e; e = e->Next)
    if (IsTypeExpression(e)) LogError(MsgUnexpectedTypeExpressionLoopInsteadType.Format(e->Cast), e);
  if (s->Condition) Condition(s->Condition, WhereConditionForLoop, 1);
  // Init and condition are evaluated at least once and are verified outside the frame. The
  // increment may never run, so its usage is kept apart.
  symbols_.PushUsage(1);
  ExpressionList(s->Expression, 1);
  symbols_.PopUsage(1, 1, 0);
  for (VExpression* e = s->Expression; e; e = e->Next) {
    if (IsTypeExpression(e)) LogError(MsgUnexpectedTypeExpressionLoopInsteadType.Format(e->Cast), e);
    if (IsConstExpression(e)) LogError(MsgIncrementExpressionLoopEvaluatesConstantValue, e);
  }
  // Constants in the init part have no effect and are dropped without a warning, whereas a
  // constant increment was an error above.
  for (VExpression** p = &s->Init; *p;) {
    if (IsConstExpression(*p))
      Remove(*p);
    else
      p = &(*p)->Next;
  }
  // A missing condition counts as constant true. The branch for constant false therefore always
  // has a condition to report.
  int isConst = !s->Condition || IsConstExpression(s->Condition);
  int value = !s->Condition || (isConst && ToBool(s->Condition->Value));
  if (isConst && !value) {
    LogWarning(MsgExpressionAlwaysConditionForLoop.Format(s->Condition->Value), s->Condition);
    if (s->Expression) LogWarning(MsgIncrementExpressionLoopNeverEvaluated, s->Expression);
    if (unreachable_ == 0) unreachable_ = 1;
  }
  LoopBody(s, isConst, value);
  if (entry != 0) return;
  if (!isConst) {
    unreachable_ = 0;
  } else if (!value) {
    // The init part runs even if the body never does, so "for (i = 0; false; ++i)" becomes the
    // statement "i = 0". Clearing s->Init hands the expressions over to the new statement, and the
    // mark avoids verifying them twice.
    if (s->Init) {
      auto* start = new VStatement(tokExpressionStatement, s->Init->Cursor);
      start->Expression = s->Init;
      s->Init = nullptr;
      Replace(link, start);
      verified_ = link;
    } else {
      MakeNOP(link);
    }
    unreachable_ = 0;
  } else {
    EndlessLoop(s, MsgEndlessForLoop, s->Condition);
  }
}

// --- switch --------------------------------------------------------------------------------

void VVerifier::SwitchSelection(VStatement*& link) {
  VStatement* s = link;
  int entry = unreachable_;
  Expression(s->Condition, accRead, 0);
  TypeToValue(s->Condition);
  VExpression* value = s->Condition;
  if (IsTypeExpression(value)) LogError(MsgUnexpectedTypeExpressionSwitchStatementInstead.Format(value->Cast), value);
  VString type = value->Cast;
  VString promoted = Promote(type, 1, 0);
  static const char16_t* const kAccepted[] = {u"bool",     u"int32", u"uint32", u"char", u"enum",
                                              u"language", u"int64", u"uint64", nullptr};
  if (promoted.IsToken(kAccepted) < 0) LogError(MsgSwitchStatementDoesAcceptExpressionsType.Format(type), value);
  if (IsConstExpression(value)) LogWarning(MsgExpressionAlwaysConditionSwitchStatement.Format(value->Value), value);
  int n = s->Cases ? s->Cases->Count() : 0;
  symbols_.PushUsage(n);
  ++switchDepth_;
  // Nested switches overwrite these two members, so the outer values are kept here and put back
  // after the last case.
  int outerDefault = defaultDepth_, outerLastCase = lastCaseDepth_;
  std::vector<VString> seen;
  VStatement* defaultCase = nullptr;
  int followed = 0;
  int combined = -1;
  for (VStatement* c = s->Cases; c; c = c->Next) {
    if (c->Token == tokCaseStatement) {
      if (defaultCase) followed = 1;
      ExpressionList(c->Expression, 0);
      for (VExpression** p = &c->Expression; *p; p = &(*p)->Next) {
        AutoCast(*p, type, WhereConstantCaseStatement, 0);
        VExpression* v = *p;
        VExpression* inner = v->Token == tokInstantCast ? v->Arguments : v;
        VExpression* constant = v->Token == tokConstant ? v : inner && inner->Token == tokConstant ? inner : nullptr;
        if (constant)
          LogError(MsgConstantCaseStatementMultipleVariantValues.Format(
                       constant->Scope ? constant->Scope->Name : VString(), constant->Name),
                   v);
        if (v->Token != tokValue) LogError(MsgExpectedConstantExpressionCaseStatement, v);
        // Duplicates are found by comparing the text after the cast to the switch type, across all
        // cases and not just within one list.
        if (std::find(seen.begin(), seen.end(), v->Value) != seen.end())
          LogError(MsgConstantExpressionAlreadyDefinedSwitchStatement, v);
        seen.push_back(v->Value);
      }
    } else {
      if (defaultCase) LogError(MsgSecondDefaultStatementSwitchStatement, c);
      defaultCase = c;
    }
    int isDefault = c->Token == tokDefaultStatement;
    defaultDepth_ = isDefault;
    // A fallthrough has nowhere to go from the default, nor from the last case when there is no
    // default. If the default stands earlier, the last case may still fall through.
    lastCaseDepth_ = isDefault || (!c->Next && !defaultCase);
    unreachable_ = entry;
    WalkBranch(c->True);
    symbols_.ShiftUsage(n);
    // The minimum over the cases decides what follows: with a default, states 1, 1 and 0 give 0,
    // so one case that runs to its end keeps the following code reachable.
    combined = combined < 0 ? unreachable_ : std::min(combined, unreachable_);
  }
  defaultDepth_ = outerDefault;
  lastCaseDepth_ = outerLastCase;
  if (defaultCase) {
    if (followed) LogWarning(MsgDefaultStatementFollowedFurtherCaseStatement, defaultCase);
    unreachable_ = combined < 0 ? 0 : combined;
  } else {
    LogWarning(MsgSwitchStatementWithoutDefaultStatementSwitch, s);
    // Without a default the value may match no case, so control can pass the switch whatever the
    // cases do. The same reason makes the second PopUsage argument 1 below.
    unreachable_ = 0;
  }
  --switchDepth_;
  if (promoted != VString(u"enum") && value->Token != tokIndirection) value->Cast = promoted;
  // The format uses its one argument twice, so int32 gives "==(int32,int32)". The node stored in
  // s->Expression carries this operator for comparing the switch value with the case constants.
  VString signature = VString(u"==(%0,%0)").Format(promoted);
  auto* compare = new VExpression(tokSwitchSelection, s->Cursor);
  compare->Name = signature;
  compare->Operator = operators_->Find(signature);
  delete s->Expression;
  s->Expression = compare;
  symbols_.PopUsage(n, defaultCase ? 0 : 1, 0);
}

// --- Jumps ---------------------------------------------------------------------------------

void VVerifier::Return(VStatement*& link) {
  VStatement* s = link;
  Expression(s->Expression, accRead, 0);
  TypeToValue(s->Expression);
  if (s->Expression && returnType_ == TypeVoid)
    LogError(MsgReturningValueVoidMethodMethodDeclared.Format(memberPath_), s->Expression);
  if (!s->Expression && returnType_ != TypeVoid)
    LogError(MsgMissingExpressionReturnStatementMethodMust.Format(VString(), returnType_), s);
  AutoCast(s->Expression, returnType_, WhereReturnStatement, 0);
  // The state is raised only from 0, here and in the other jumps. Setting a 2 back to 1 would
  // repeat the unreachable warning for the same dead stretch.
  if (unreachable_ == 0) unreachable_ = 1;
}

void VVerifier::Exception(VStatement*& link) {
  VStatement* s = link;
  Expression(s->Expression, accRead, 0);
  TypeToValue(s->Expression);
  AutoCast(s->Expression, u"string", WhereThrowStatement, 0);
  if (returnType_ != TypeVoid) {
    // Consumers produce a value of the return type after the throw.
    auto* value = new VExpression(static_cast<VToken>(93), s->Cursor);
    value->Cast = returnType_;
    // Any value left from before is deleted first, as the statement owns its Declaration. A void
    // method gets no such value.
    delete s->Declaration;
    s->Declaration = value;
  }
  if (unreachable_ == 0) unreachable_ = 1;
}

void VVerifier::Break(VStatement*& link) {
  // Only loops count. Inside a switch that is not in a loop, break is an error.
  if (loopDepth_ == 0) LogError(MsgUnexpectedBreakStatementBreakStatementOnly, link);
  if (unreachable_ == 0) unreachable_ = 1;
}

void VVerifier::Continue(VStatement*& link) {
  if (loopDepth_ == 0) LogError(MsgUnexpectedContinueStatementContinueStatementOnly, link);
  if (unreachable_ == 0) unreachable_ = 1;
}

void VVerifier::FallThrough(VStatement*& link) {
  if (switchDepth_ == 0) LogError(MsgUnexpectedFallthroughStatementFallthroughStatementOnly, link);
  // This check must come before the next one: a default also sets lastCaseDepth_ and would
  // otherwise get the less specific message.
  if (defaultDepth_) LogError(MsgUnexpectedFallthroughStatementFallthroughStatementWithin, link);
  if (lastCaseDepth_) LogError(MsgFallthroughWithoutFollowingCaseOrDefault, link);
  if (unreachable_ == 0) unreachable_ = 1;
}

// --- Expression, trace, signal and observer statements -----------------------------------

void VVerifier::ExpStatement(VStatement*& link) {
  VStatement* s = link;
  Expression(s->Expression, accRead, 0);
  VExpression* e = s->Expression;
  // While prototyping, a call can be reduced to a void value. It is dropped before the checks
  // below, which would report it as a constant expression.
  if (prototyper_ && e->Token == tokValue && e->Cast == TypeVoid) {
    MakeNOP(link);
    return;
  }
  TypeToValue(s->Expression);
  // TypeToValue gets the link and may put another node there, so e is read again.
  e = s->Expression;
  if (IsTypeExpression(e)) LogError(MsgMisplacedTypeExpressionStatementOrArithmetic.Format(e->Cast), e);
  if (IsConstExpression(e)) {
    LogWarning(MsgConstantExpressionStatementDetectedAndEliminated, e);
    MakeNOP(link);
  } else if (e->Token == tokParameter && !e->Scope) {
    // Naming a parameter is how a body marks it used.
    MakeNOP(link);
  }
}

void VVerifier::Trace(VStatement*& link) {
  ExpressionList(link->Expression, 0);
  for (VExpression* e = link->Expression; e; e = e->Next)
    if (IsTypeExpression(e)) LogError(MsgUnexpectedTypeExpressionTraceStatementInstead.Format(e->Cast), e);
}

void VVerifier::TraceStack(VStatement*& link) {
  // The statement is kept only while prototyping; elsewhere it is replaced with a warning.
  if (prototyper_) return;
  LogWarning(MsgStatementTracestackEliminatedStatementPrototypingPurpose, link);
  MakeNOP(link);
}

// The first operand must be convertible to a slot, the second to an object. The three signal
// statements differ only in the text for error messages and in the extra checks of the two
// deferred forms.
void VVerifier::SignalChain(VStatement* statement, const VString& where) {
  ExpressionList(statement->Expression, 0);
  AutoCast(statement->Expression, u"slot", where, 0);
  if (statement->Expression) AutoCast(statement->Expression->Next, u"object", where, 0);
}

void VVerifier::Signal(VStatement*& link) { SignalChain(link, WhereSignalStatement); }

void VVerifier::PostSignal(VStatement*& link) {
  SignalChain(link, WherePostsignalStatement);
  Unsafe();
  if (inDestructor_) LogError(MsgUnsafeUsagePostsignalStatementWithinDone, link);
}

void VVerifier::IdleSignal(VStatement*& link) {
  SignalChain(link, WhereIdlesignalStatement);
  Unsafe();
  if (inDestructor_) LogError(MsgUnsafeUsageIdlesignalStatementWithinDone, link);
}

// Accepts an object or a reference and leaves the node unconverted, unlike the operands before it.
// A missing operand is allowed, which makes the observed object optional.
void VVerifier::ObservedOperand(VExpression* node, const VString& message) {
  if (!node) return;
  VString promoted = Promote(node->Cast, 1, 0);
  if (promoted != VString(u"object") && promoted != VString(u"ref")) LogError(message, node);
}

// Operands are a slot, a uint32 and optionally the observed object. The first two are dereferenced
// without a test, so the statement must arrive with both.
void VVerifier::Observer(VStatement*& link, const VString& where, const VString& wrongOperand, const VString& unsafe) {
  VStatement* s = link;
  ExpressionList(s->Expression, 0);
  AutoCast(s->Expression, u"slot", where, 0);
  AutoCast(s->Expression->Next, u"uint32", where, 0);
  ObservedOperand(s->Expression->Next->Next, wrongOperand);
  Unsafe();
  if (inDestructor_) LogError(unsafe, s);
}

void VVerifier::AttachObserver(VStatement*& link) {
  Observer(link, WhereAttachobserverStatement, MsgWrongOperandAttachobserverStatementStatementExpects,
           MsgUnsafeUsageAttachobserverStatementWithinDone);
}

void VVerifier::DetachObserver(VStatement*& link) {
  Observer(link, WhereDetachobserverStatement, MsgWrongOperandDetachobserverStatementStatementExpects,
           MsgUnsafeUsageDetachobserverStatementWithinDone);
}

void VVerifier::NotifyObservers(VStatement*& link) {
  VStatement* s = link;
  ExpressionList(s->Expression, 0);
  AutoCast(s->Expression, u"uint32", WhereNotifyobserversStatement, 0);
  // There is no slot here, so the optional object comes second and only the first operand is
  // required.
  ObservedOperand(s->Expression->Next, MsgWrongOperandNotifyobserversStatementStatementExpects);
  Unsafe();
  if (inDestructor_) LogError(MsgUnsafeUsageNotifyobserversStatementWithinDone, s);
}

// --- native ----------------------------------------------------------------------------------

void VVerifier::Native(VStatement*& link) {
  VStatement* s = link;
  // The conditional yields a temporary copy whose life is extended by the reference, so it stays
  // valid to the end of the method.
  const VString& code = s->Expression ? s->Expression->Value : VString();
  int empty = 1;
  // Stops at the first character other than a space. A tab or line break already counts as
  // content.
  for (int i = 0; i < code.Length() && empty; ++i) empty = code[i] == u' ';
  for (VExpression* e = s->Declaration; e; e = e->Next) {
    if (e->Token == tokThis) continue;
    // Only an unqualified name of a local or parameter is accepted. The node then takes over the
    // token and type of its symbol.
    VSymbol* symbol = e->Token == tokVariable && !e->Scope ? symbols_.Find(e->Name) : nullptr;
    if (!symbol) LogError(MsgUnexpectedOperandNativeStatementStatementExpects, e);
    e->Token = symbol->GetToken();
    e->Cast = symbol->GetType();
    // Marked as used only if the statement survives. Otherwise a local named just in dropped
    // native code would escape the unused warning.
    if (!empty && !prototyper_) symbol->Use();
  }
  if (empty)
    LogWarning(MsgStatementNativeEliminatedStatementContainsOnly, s);
  else if (prototyper_)
    LogWarning(MsgNativeStatementIgnoredDuringPrototypingSince, s);
  if (empty || prototyper_) MakeNOP(link);
}

// --- Initialisation statements -----------------------------------------------------------------

void VVerifier::ReInit(VStatement*& link) {
  VStatement* s = link;
  // The target as written may carry the blanks before its "=".
  initName_ = s->Declaration ? s->Declaration->Name.Trim() : VString();
  VExpression*& value = s->Expression->Next;
  Expression(value, accRead, 0);
  TypeToValue(value);
  // An initialization value must not modify anything itself. The three reports rely on LogError
  // not returning, and whatever is neither an assignment nor an increment is taken for a
  // decrement.
  if (VExpression* modify = FindModifyExp(value)) {
    if (modify->Token == tokAssignment || modify->Token == tokCompoundAssignment)
      LogError(MsgUnexpectedAssignmentOperatorInitializationInitializationExpression.Format(initName_), modify);
    if (modify->Name.StartsWith(u"++"))
      LogError(MsgUnexpectedIncrementOperatorIncInitializationInitialization.Format(initName_, modify->Name), modify);
    LogError(MsgUnexpectedDecrementOperatorDecInitializationInitialization.Format(initName_, modify->Name), modify);
  }
  Expression(s->Expression, accAssign, 0);
  VExpression* target = s->Expression;
  if (target->Token != tokVariable && target->Token != tokArray && target->Token != tokProperty)
    LogError(MsgInitializeNeitherVariablePropertyNorArray.Format(initName_), target);
  AutoCast(target->Next, target->Cast, WhereInitialization.Format(initName_), 0);
}

void VVerifier::Init(VStatement*& link) {
  ReInit(link);
  VStatement* s = link;
  if (s->Expression->Token == tokProperty) s->Expression->Token = tokPure;
  static const char16_t* const kZeros[] = {u"0",         u"null",  u"<0,0,0,0>", u"<0,0>", u"false", u"\"\"",
                                           u"#00000000", u"'\\0'", u"0.0",       u"[]",    nullptr};
  const VExpression* value = s->Expression->Next;
  // Objects start out zeroed.
  if (value && value->Token == tokValue && value->Value.IsToken(kZeros) >= 0) Remove(link);
}

// s->Expression alternates between a node naming the language variant and its value: name, value,
// name, value. Each step therefore moves on two nodes, and a name without a value ends the loop.
void VVerifier::ConstInit(VStatement*& link) {
  VStatement* s = link;
  Expression(s->Declaration, accRead, 0);
  const VString type = s->Declaration ? s->Declaration->Cast : VString();
  for (VExpression* constant = s->Expression; constant && constant->Next;) {
    initName_ = constant->Name;
    VExpression*& value = constant->Next;
    Expression(value, accRead, 0);
    TypeToValue(value);
    AutoCast(value, type, WhereInitializationConstantLanguageVariant.Format(initName_), 0);
    if (value->Token != tokValue)
      LogError(MsgInitializationConstantLanguageVariantExpectsConstant.Format(initName_), value);
    // value refers to the link, so after a replacement by the cast it still gives the current
    // node, and its Next is the following name.
    constant = value->Next;
  }
}
