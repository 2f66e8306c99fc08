/*
 * Runs the interpreter's statement tree. Statement records the position in the frame, handles an
 * abort or debugger stop, and has Dispatch pass the node to the method for its kind; compound
 * forms come back through Block. Break, continue, fall-through and return do not unwind the C++
 * stack: they set break_, continue_, fallThrough_ or return_, and Block then starts no further
 * statement. LoopPass clears the first two, SwitchSelection the third, while return_ stays set for
 * the code that called the method.
 */
#include <memory>

#include "foundation/VLogSink.h"
#include "model/VPathLocator.h"
#include "operators/VConvert.h"
#include "operators/VOperator.h"
#include "prototyper/VMachine.h"

const VString VMachine::MsgTulanException = u"Tulan exception: '%0'.";
const VString VMachine::MsgSignalInProgress =
    u"Could not post again the signal '%0'. This signal is currently in progress. The operation was ignored to "
    u"avoid endless signal delivery. The current callstack is shown in the log messages below.";
const VString VMachine::MsgTrace = u"trace: %0.";

namespace {
const VString kNull = u"null";
}  // namespace

void VMachine::Statement(VStatement* node) {
  if (!node) return;
  if (node->Token == tokEmptyMethod) frame_->EndStopDone = 1;
  // Noted before the dispatch, so the frame already names the member while its initializer runs.
  if ((node->Token == tokInit || node->Token == tokReInit) && node->Declaration)
    frame_->InitializedMember = node->Declaration->Name;
  // The frame is updated before the stop test, so a debugger stopping here finds the statement
  // about to run, and the one before it in Previous.
  frame_->Position = node->Cursor;
  frame_->Previous = frame_->Current;
  frame_->Current = node;
  // The clock is read every few statements: a reading costs more than most
  // statements, and a stop comes a few of them later.
  if (--abortCountdown_ <= 0 && AbortCondition())
    Halt();
  else if (node->Breakpoint || IsStepStop())
    Step();
  Guarded(node->Cursor, [&] { Dispatch(node); });
}

void VMachine::Dispatch(VStatement* node) {
  switch (node->Token) {
    case tokCompoundStatement: Block(node->True); break;
    case tokDeclareVariable: DeclareVariable(node); break;
    case tokDeclareArray: DeclareArray(node); break;
    case tokExpressionStatement: ExpStatement(node); break;
    case tokIfSelection: IfSelection(node); break;
    case tokWhileIteration: WhileIteration(node); break;
    case tokDoWhileIteration: DoWhileIteration(node); break;
    case tokForIteration: ForIteration(node); break;
    case tokSwitchSelection: SwitchSelection(node); break;
    case tokReturnStatement: Return(node); break;
    case tokThrowStatement: Exception(node); break;
    case tokTraceStatement: Trace(node); break;
    case tokTraceStackStatement: LogCallStack(); break;
    case tokInit:
    case tokReInit: Init(node); break;
    case tokSignalStatement: Signal(node); break;
    case tokPostSignalStatement: PostSignal(node, 0); break;
    case tokIdleSignalStatement: PostSignal(node, 1); break;
    case tokAttachObserver: Observer(node, 1); break;
    case tokDetachObserver: Observer(node, 0); break;
    case tokNotifyObservers: NotifyObservers(node); break;
    // A switch does not clear this flag, so a break inside a clause ends the loop around the
    // switch.
    case tokBreakStatement: break_ = 1; break;
    case tokContinueStatement: continue_ = 1; break;
    case tokFallThroughStatement: fallThrough_ = 1; break;
    default: break;
  }
}

void VMachine::Block(VStatement* first) {
  for (VStatement* node = first; node; node = node->Next) {
    if (!return_.IsEmpty() || break_ || continue_ || fallThrough_) return;
    Statement(node);
  }
}

void VMachine::ExpStatement(VStatement* node) {
  for (VExpression* e = node->Expression; e; e = e->Next) Perform(e);
}

void VMachine::DeclareVariable(VStatement* node) {
  VExpression* declared = node->Declaration;
  if (!declared) return;
  // A declaration in a loop body runs again on each pass, so the symbol of the pass before goes
  // first. On the first pass Find may give null, which delete ignores.
  delete frame_->Symbols.Find(declared->Name);
  // Renewed before the initializer runs, since that may look up symbols with the old one gone, and
  // again once the new one is added.
  frame_->Epoch = FrameEpoch();
  VLiteralValue value = Expression(declared->Arguments, 0);
  // Without an initializer the symbol stays uninitialised until assigned.
  std::unique_ptr<VSymbol> symbol(value.IsEmpty() ? new VSymbol(tokLocalVariable, declared->Name, declared->Cast)
                                                  : new VSymbol(tokLocalVariable, declared->Name, declared->Cast,
                                                                VString()));
  if (!value.IsEmpty()) symbol->SetDecoded(std::move(value));
  // Released only after Add returns: if Add throws, the unique_ptr still frees the symbol.
  frame_->Symbols.Add(symbol.get());
  symbol.release();
  frame_->Epoch = FrameEpoch();
}

void VMachine::Return(VStatement* node) {
  // A return without a value stores the text void, because Block and LoopPass take a non-empty
  // return_ as the sign to leave.
  return_ = node->Expression ? Expression(node->Expression, 0) : VLiteralValue(u"void");
}

void VMachine::DeclareArray(VStatement* node) {
  VExpression* declared = node->Declaration;
  if (!declared) return;
  delete frame_->Symbols.Find(declared->Name);
  frame_->Epoch = FrameEpoch();
  VIndexVector sizes = ToInt32Vector(ExpressionList(declared->Arguments));
  std::unique_ptr<VSymbol> symbol(
      new VSymbol(tokLocalArray, declared->Name, declared->Cast, sizes, context_->GetZero(declared->Cast)));
  frame_->Symbols.Add(symbol.get());
  symbol.release();
  frame_->Epoch = FrameEpoch();
}

void VMachine::IfSelection(VStatement* node) {
  if (Evaluated(node->Condition).IsTrue())
    Block(node->True);
  else
    Block(node->False);
}

// Called between a loop's body and its next test; 0 ends the loop. A break is used up here, so
// only the innermost loop ends, while a return or fall-through stays set for the blocks outside.
// Otherwise the loop becomes the current statement again, and stepping can stop on it before each
// further pass.
int VMachine::LoopPass(VStatement* loop, const VStringCursor& position) {
  continue_ = 0;
  if (break_) {
    break_ = 0;
    return 0;
  }
  if (fallThrough_ || !return_.IsEmpty()) return 0;
  frame_->Position = position;
  frame_->Previous = frame_->Current;
  frame_->Current = loop;
  if (IsStepStop()) Step();
  return 1;
}

void VMachine::WhileIteration(VStatement* node) {
  while (Evaluated(node->Condition).IsTrue()) {
    Block(node->True);
    if (!LoopPass(node, node->Cursor)) return;
  }
}

void VMachine::DoWhileIteration(VStatement* node) {
  // The test stands after the body, so a stop between passes shows the condition's position, not
  // that of the loop's start.
  VStringCursor condition = node->Condition ? node->Condition->Cursor : node->Cursor;
  do {
    Block(node->True);
    if (!LoopPass(node, condition)) return;
  } while (Evaluated(node->Condition).IsTrue());
}

void VMachine::ForIteration(VStatement* node) {
  for (VExpression* e = node->Init; e; e = e->Next) Perform(e);
  for (;;) {
    if (node->Condition && !Evaluated(node->Condition).IsTrue()) return;
    Block(node->True);
    // Comes before the step expressions, so break skips them and continue does not: counting i
    // from 0, a continue at i = 1 still moves on to 2.
    if (!LoopPass(node, node->Cursor)) return;
    for (VExpression* e = node->Expression; e; e = e->Next) Perform(e);
  }
}

void VMachine::SwitchSelection(VStatement* node) {
  VLiteralValue value = Expression(node->Condition, 0);
  VOperator* compare = node->Expression ? node->Expression->Operator : nullptr;
  VStatement* fallback = nullptr;
  for (VStatement* clause = node->Cases; clause && !fallback; clause = clause->Next)
    if (clause->Token != tokCaseStatement) fallback = clause;
  VStatement* selected = nullptr;
  for (VStatement* clause = node->Cases; clause && !selected; clause = clause->Next) {
    if (clause->Token != tokCaseStatement) continue;
    // A clause may list several values. They are evaluated in order up to the first match, so
    // later ones have no side effects.
    for (VExpression* e = clause->Expression; e && !selected; e = e->Next)
      if (compare) {
        VLiteralValue operands[2] = {value, Expression(e, 0)};
        if (Call(compare, operands, 2).IsTrue()) selected = clause;
      }
  }
  if (!selected) selected = fallback;
  while (selected) {
    Block(selected->True);
    // With clauses case 1, default, case 2, falling through from case 1 runs case 2, and from
    // there default. The default clause ends the switch.
    if (!fallThrough_ || selected->Token != tokCaseStatement) return;
    // Cleared before the next clause, or Block would return without running it.
    fallThrough_ = 0;
    // Fall through to the next case clause; after the last one, to the default clause wherever it stands.
    VStatement* next = selected->Next;
    while (next && next->Token != tokCaseStatement) next = next->Next;
    selected = next ? next : fallback;
  }
}

void VMachine::Exception(VStatement* node) {
  VString message = Expression(node->Expression, 0).TakeText();
  // Drops the first and last character, where a string's quotes stand, as the message adds its
  // own: a length of 5 gives Middle(1, 3).
  Trap(MsgTulanException.Format(message.Middle(1, message.Length() - 2)), frame_->Position);
}

void VMachine::Trace(VStatement* node) {
  // Evaluated even without a log, so side effects of the operands do not depend on logging.
  VStringVector values = ExpressionList(node->Expression);
  if (!log_) return;
  std::unique_ptr<VLogItem> item(new VLogTrace(MsgTrace.Format(values.CommaList(0)),
                                               VCursorLocator::New(frame_->GetLocationPath(), frame_->Position)));
  log_->Add(item.get(), 2);
  item.release();
}

void VMachine::Init(VStatement* node) {
  VExpression* target = node->Expression;
  if (!target) return;
  // The value follows the target in the expression list and is evaluated first; the target then
  // receives it in place of the 0 a plain read passes.
  VLiteralValue value = Expression(target->Next, 0);
  Expression(target, value);
}

void VMachine::Signal(VStatement* node) {
  VExpression* slotNode = node->Expression;
  VPath slot = Expression(slotNode, 0).TakeText();
  if (slot == kNull) return;
  // A slot A.B.Clicked is split into the object A.B and the method Clicked, which runs at once
  // instead of being queued.
  VPath object = slot.GetMainScope();
  VPath start = ReferenceClass(object);
  VString sender = Expression(slotNode ? slotNode->Next : nullptr, 0).TakeText();
  Invoke(object, slot.GetLastScope(), start, VStringVector(sender), 0, 0);
}

void VMachine::PostSignal(VStatement* node, int idle) {
  VExpression* slotNode = node->Expression;
  VPath slot = Expression(slotNode, 0).TakeText();
  if (slot == kNull) return;
  VString sender = Expression(slotNode ? slotNode->Next : nullptr, 0).TakeText();
  // A refused signal is logged with the call stack but does not trap: execution goes on with the
  // next statement.
  if (context_->PostSignal(slot, sender, idle)) return;
  Log(MsgSignalInProgress.Format(slot), frame_->Position);
  LogCallStack();
}

void VMachine::Observer(VStatement* node, int attach) {
  VExpression* slotNode = node->Expression;
  VExpression* idNode = slotNode ? slotNode->Next : nullptr;
  VExpression* targetNode = idNode ? idNode->Next : nullptr;
  VPath slot = Expression(slotNode, 0).TakeText();
  // Without a target operand the observer is the null object.
  VPath target = targetNode ? VPath(Expression(targetNode, 0).TakeText()) : VPath(kNull);
  unsigned long id = ToUInt32(Expression(idNode, 0).Text());
  // Tested only after the operands are evaluated, so their side effects happen even when a null
  // slot or target makes the statement do nothing.
  if (slot == kNull || target == kNull) return;
  if (attach)
    context_->AttachObserver(slot, target, id);
  else
    context_->DetachObserver(slot, target, id);
}

void VMachine::NotifyObservers(VStatement* node) {
  VExpression* idNode = node->Expression;
  VExpression* targetNode = idNode ? idNode->Next : nullptr;
  VPath target = targetNode ? VPath(Expression(targetNode, 0).TakeText()) : VPath(kNull);
  unsigned long id = ToUInt32(Expression(idNode, 0).Text());
  if (target != kNull) context_->NotifyObservers(target, id);
}
