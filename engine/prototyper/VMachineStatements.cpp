#include <memory>

#include "prototyper/VMachine.h"

void VMachine::Statement(VStatement* node) {
  if (!node) return;
  if (node->Token == tokEmptyMethod) frame_->EndStopDone = 1;
  if ((node->Token == tokInit || node->Token == tokReInit) && node->Declaration)
    frame_->InitializedMember = node->Declaration->Name;
  frame_->Position = node->Cursor;
  frame_->Previous = frame_->Current;
  frame_->Current = node;
  if (AbortCondition())
    Halt();
  else if (node->Breakpoint || IsStepStop())
    Step();
  try {
    Dispatch(node);
  } catch (const VTrap&) {
    throw;
  } catch (const VReset&) {
    throw;
  } catch (const VException& e) {
    Trap(MsgRuntimeError.Format(e), node->Cursor);
  } catch (...) {
    Trap(MsgUnexpectedException, node->Cursor);
  }
}

void VMachine::Dispatch(VStatement* node) {
  switch (node->Token) {
    case tokCompoundStatement: Block(node->True); break;
    case tokDeclareVariable: DeclareVariable(node); break;
    case tokExpressionStatement: ExpStatement(node); break;
    case tokReturnStatement: Return(node); break;
    case tokBreakStatement: break_ = 1; break;
    case tokContinueStatement: continue_ = 1; break;
    case tokFallThroughStatement: fallThrough_ = 1; break;
    default: break;
  }
}

void VMachine::Block(VStatement* first) {
  for (VStatement* node = first; node; node = node->Next) {
    if (return_.Length() > 0 || break_ || continue_ || fallThrough_) return;
    Statement(node);
  }
}

void VMachine::ExpStatement(VStatement* node) {
  for (VExpression* e = node->Expression; e; e = e->Next) Expression(e, 1);
}

void VMachine::DeclareVariable(VStatement* node) {
  VExpression* declared = node->Declaration;
  if (!declared) return;
  delete frame_->Symbols.Find(declared->Name);
  VString value = Expression(declared->Arguments, 0);
  // Without an initializer the symbol stays uninitialised until assigned.
  std::unique_ptr<VSymbol> symbol(value.Length() > 0
                                      ? new VSymbol(tokLocalVariable, declared->Name, declared->Cast, value)
                                      : new VSymbol(tokLocalVariable, declared->Name, declared->Cast));
  frame_->Symbols.Add(symbol.get());
  symbol.release();
}

void VMachine::Return(VStatement* node) {
  return_ = node->Expression ? Expression(node->Expression, 0) : VString(u"void");
}
