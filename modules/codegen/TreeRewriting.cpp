/*
 * Reshapes a method's statement tree in place for C output and answers questions about such trees.
 * Statements form chains through Next, with nested chains under True, False and Cases; the
 * rewrites take the link that holds a chain's first statement and can so replace any statement in
 * it. RewriteForCodeGeneration runs the five rewrites in an order that counts, since the loop
 * numbering has to see the breaks that the do-while rewrite makes. The numbering leaves its
 * results in ExitLabel, where 0 stands for a plain jump, and EndsWithJump reads them there.
 */
#include "TreeRewriting.h"

#include <initializer_list>
#include <vector>

namespace {

bool IsOneOf(VToken token, std::initializer_list<VToken> tokens) {
  for (VToken t : tokens)
    if (t == token) return true;
  return false;
}

bool IsLoop(const VStatement* s) {
  return IsOneOf(s->Token, {tokWhileIteration, tokForIteration, tokDoWhileIteration});
}

bool IsDeclaration(const VStatement* s) { return s->Token == tokDeclareVariable || s->Token == tokDeclareArray; }

VExpression* NewValue(const VStringCursor& at, const VString& type, const VString& value) {
  auto* node = new VExpression(tokValue, at);
  node->Cast = type;
  node->Value = value;
  return node;
}

// The constant that a return after a throw gives back for the result type.
VExpression* ZeroValue(const VStringCursor& at, const VString& type) {
  if (type == u"slot" || type[0] == u'^') return NewValue(at, type, u"null");
  if (type == u"point") return NewValue(at, type, u"<0,0>");
  if (type == u"rect") return NewValue(at, type, u"<0,0,0,0>");
  if (type == u"color") return NewValue(at, type, u"#00000000");
  // Types not named above, string among them, get the constant 0, and the node carries int32
  // rather than the result type.
  return NewValue(at, u"int32", u"0");
}

// The body of a once-only loop ends with a break. A body that is a single
// statement goes into a block first: a second statement after it would
// otherwise stand outside the loop.
void AppendBreak(VStatement* loop) {
  VStatement* body = loop->True;
  if (body && body->Token != tokCompoundStatement) {
    // A lone break already ends the loop after one pass, so it needs no block.
    if (body->Token == tokBreakStatement && !body->Next) return;
    auto* block = new VStatement(tokCompoundStatement, body->Cursor);
    block->True = body;
    loop->True = body = block;
  }
  // An empty body needs the break as well: the loop is endless by now and would never stop without
  // it.
  if (!body) {
    loop->True = body = new VStatement(tokCompoundStatement, loop->Cursor);
  }
  VStatement* last = body->True ? body->True->FindLast() : nullptr;
  // Only the end of the body's own chain counts. A break in one arm of an if, say, leaves other
  // paths that would start a second pass.
  if (last && last->Token == tokBreakStatement) return;
  auto* jump = new VStatement(tokBreakStatement, last ? last->Cursor : body->Cursor);
  if (last)
    last->Next = jump;
  else
    body->True = jump;
}

// Fallthroughs jump to the end of the case that holds them, whatever
// switches lie between, so each carries the number of its own case.
int CaseExits(VStatement* s, int nesting, int current, int& counter) {
  // nesting is -1 on the chain directly below a case, 0 inside the block that forms its body and 1
  // once an if, a loop or a switch is entered; only at 1 does a fallthrough need a label. For a
  // case with { if (a) fallthrough; } it goes -1, 0, 1: the fallthrough gets the number of the
  // case, the count comes back as 1 and the case gets the same ExitLabel.
  int count = 0;
  for (; s; s = s->Next) {
    if (s->Token == tokCaseStatement) {
      const int number = ++counter;
      const int body = CaseExits(s->True, -1, number, counter) + CaseExits(s->False, -1, number, counter) +
                       CaseExits(s->Cases, -1, number, counter);
      if (body) s->ExitLabel = number;
      // The count is not added to the outer one: these fallthroughs belong to the inner case, and
      // an outer case must not get a label for them.
      continue;
    }
    if (s->Token == tokFallThroughStatement && nesting > 0) {
      s->ExitLabel = current;
      // Nothing behind a fallthrough in the same chain is reached, so the walk can stop.
      return count + 1;
    }
    int inner = nesting;
    if (s->Token == tokCompoundStatement && nesting < 0) inner = 0;
    // Once at 1 the value stays there, so a block below an if still counts as nested; only a new
    // case starts again at -1.
    if (nesting <= 0 && (IsLoop(s) || IsOneOf(s->Token, {tokIfSelection, tokSwitchSelection}))) inner = 1;
    count += CaseExits(s->True, inner, current, counter) + CaseExits(s->False, inner, current, counter) +
             CaseExits(s->Cases, inner, current, counter);
  }
  return count;
}

// Replaces the declaration at the link by what stays at its place and
// returns it alone.
VStatement* ExtractDeclaration(VStatement** link) {
  VStatement* declaration = *link;
  VExpression* declared = declaration->Declaration;
  VStatement* replacement;
  // Only a variable with an initialiser leaves work behind. The operands hang in one chain, target
  // first: for b = 2 the assignment's Arguments is the local b, and the Next of b is the value 2.
  if (declaration->Token == tokDeclareVariable && declared && declared->Arguments) {
    replacement = new VStatement(tokExpressionStatement, declaration->Cursor);
    auto* assignment = new VExpression(tokAssignment, declared->Cursor);
    assignment->Cast = declared->Cast;
    auto* local = new VExpression(tokLocalVariable, declared->Cursor);
    local->Name = declared->Name;
    local->Cast = declared->Cast;
    local->Next = declared->Arguments;
    // The initialiser belongs to the assignment now; kept here too, it would be in the tree twice.
    declared->Arguments = nullptr;
    assignment->Arguments = local;
    replacement->Expression = assignment;
  } else {
    // An empty statement keeps the link filled, so the caller can step on from it and a branch
    // made of this declaration alone still has a statement.
    replacement = new VStatement(tokNOP, declaration->Cursor);
  }
  replacement->Next = declaration->Next;
  declaration->Next = nullptr;
  *link = replacement;
  return declaration;
}

void CollectDeclarations(VStatement** link, VStatement**& tail) {
  for (VStatement** at = link; *at; at = &(*at)->Next) {
    VStatement* s = *at;
    // A block keeps its own declarations and is hoisted by itself. Those in a branch without a
    // block move up to the enclosing block through the shared tail.
    if (s->Token == tokCompoundStatement) {
      HoistDeclarations(&s->True);
    } else if (IsDeclaration(s)) {
      VStatement* declaration = ExtractDeclaration(at);
      *tail = declaration;
      // The tail is shared by reference, so declarations from nested branches and later ones line
      // up in the order of the walk.
      tail = &declaration->Next;
    } else {
      CollectDeclarations(&s->True, tail);
      CollectDeclarations(&s->False, tail);
      CollectDeclarations(&s->Cases, tail);
    }
  }
}

}  // namespace

void RewriteThrow(VStatement** link) {
  for (VStatement** at = link; *at; at = &(*at)->Next) {
    VStatement* s = *at;
    // Branches come first. Afterwards the walk goes on behind the new block, so it does not meet
    // the same throw again.
    RewriteThrow(&s->True);
    RewriteThrow(&s->False);
    RewriteThrow(&s->Cases);
    if (s->Token != tokThrowStatement) continue;
    auto* result = new VStatement(tokReturnStatement, s->Cursor);
    if (s->Declaration) result->Expression = ZeroValue(s->Cursor, s->Declaration->Cast);
    // In if (a) throw; the throw is the only statement of its branch; the block keeps the added
    // return in that branch too.
    auto* block = new VStatement(tokCompoundStatement, s->Cursor);
    // Has to come before s->Next is overwritten: the rest of the chain now follows the block.
    block->Next = s->Next;
    s->Next = result;
    block->True = s;
    *at = block;
  }
}

void RewriteConstantDoWhile(VStatement** link, int onceOnly) {
  for (VStatement* s = *link; s; s = s->Next) {
    const bool convert = s->Token == tokDoWhileIteration && s->Condition && s->Condition->Token == tokValue;
    const bool once = convert && s->Condition->Value == u"false";
    // A nested loop clears the flag, because a continue in it belongs to that loop; an if or a
    // switch passes the flag on.
    RewriteConstantDoWhile(&s->True, once ? 1 : IsLoop(s) ? 0 : onceOnly);
    RewriteConstantDoWhile(&s->False, onceOnly);
    RewriteConstantDoWhile(&s->Cases, onceOnly);
    // With a false condition a continue ends the loop. In the endless loop made here it would
    // start another pass instead, so it becomes a break.
    if (onceOnly && s->Token == tokContinueStatement) s->Token = tokBreakStatement;
    if (!convert) continue;
    s->Token = tokWhileIteration;
    s->Condition->Value = u"true";
    if (once) AppendBreak(s);
  }
}

// The statements after a loop or a switch keep the loop number and switch
// flag of their own level: a break there leaves the enclosing loop, not the
// one before it.
int NumberLoopExits(VStatement** link, int block, int loop, int inSwitch, int& counter) {
  // For while (a) { switch (b) { case 1: break; } } the loop gets number 1, the break is met
  // inside the switch and gets ExitLabel 1, and its count of 1 travels up to the loop, which then
  // adds a label statement with number 1.
  int total = 0;
  for (VStatement** at = link; *at;) {
    VStatement* s = *at;
    int number = loop;
    int switched = inSwitch;
    if (IsLoop(s)) {
      number = ++counter;
      // A loop inside a switch takes its own breaks again, so they stay plain unless a further
      // switch lies between.
      switched = 0;
    } else if (s->Token == tokSwitchSelection) {
      switched = 1;
    }
    int count = NumberLoopExits(&s->True, s->Token == tokCompoundStatement, number, switched, counter) +
                NumberLoopExits(&s->False, 0, number, switched, counter) +
                NumberLoopExits(&s->Cases, 0, number, switched, counter);
    if (number && switched && s->Token == tokBreakStatement) {
      s->ExitLabel = number;
      ++count;
    }
    // A continue gets the number but is not counted, so it causes no label behind the loop;
    // EndsWithJump uses the number to tell it from a plain one.
    if (number && switched && s->Token == tokContinueStatement) s->ExitLabel = number;
    VStatement* last = s;
    if (IsLoop(s) && count) {
      auto* label = new VStatement(tokLoopExitLabel, s->Cursor);
      label->ExitLabel = number;
      last = label;
      // Where the loop is the single statement of a branch, a label next to it would fall outside
      // that branch, so both go into a block.
      if (!block) {
        auto* wrapper = new VStatement(tokCompoundStatement, s->Cursor);
        wrapper->True = s;
        wrapper->Next = s->Next;
        // Cut here so that the label ends the block; the former successor already follows the
        // wrapper.
        s->Next = nullptr;
        *at = wrapper;
        last = wrapper;
      }
      label->Next = s->Next;
      s->Next = label;
      // These breaks are settled. Passed on, they would put a label behind an outer loop as well.
      count = 0;
    }
    total += count;
    at = &last->Next;
  }
  return total;
}

int NumberCaseExits(VStatement** link, int nesting, int& counter) { return CaseExits(*link, nesting, counter, counter); }

void HoistDeclarations(VStatement** link) {
  // Declarations already at the start stay whole, initialisers included. With a declared as 1,
  // then f(), then b declared as 2, the walk starts at f(), and the result is a = 1 declared, b
  // declared, f(), b = 2.
  VStatement** at = link;
  while (*at && (IsDeclaration(*at) || (*at)->Token == tokNOP)) at = &(*at)->Next;
  if (!*at) return;
  VStatement* collected = nullptr;
  VStatement** tail = &collected;
  CollectDeclarations(at, tail);
  if (!collected) return;
  *tail = *at;
  *at = collected;
}

// Each call puts its statement in front, so the names end up in reverse order of the calls.
void AddUnusedArgument(VStatement** link, const VString& name) {
  auto* statement = new VStatement(tokExpressionStatement, VStringCursor());
  statement->Expression = new VExpression(tokUnusedArgument, VStringCursor());
  statement->Expression->Name = name;
  statement->Next = *link;
  *link = statement;
}

// The do-while rewrite precedes the loop numbering because a continue it turns into a break may
// lie in a switch and then needs a label. Hoisting comes last and so treats the blocks added by
// the earlier steps like any other block. A second run would wrap each throw once more.
void RewriteForCodeGeneration(VStatement** link) {
  RewriteThrow(link);
  RewriteConstantDoWhile(link, 0);
  int loops = 0;
  NumberLoopExits(link, 1, 0, 0, loops);
  int cases = 0;
  NumberCaseExits(link, 0, cases);
  HoistDeclarations(link);
}

// Relies on ExitLabel, so NumberLoopExits has to run before. A throw counts only through the
// return that RewriteThrow puts behind it.
int EndsWithJump(const VStatement* s) {
  for (; s; s = s->Next) {
    switch (s->Token) {
      case tokCompoundStatement: return EndsWithJump(s->True);
      case tokIfSelection: {
        const int yes = EndsWithJump(s->True);
        const int no = EndsWithJump(s->False);
        // if (a) return; without an else gives 1 and 0, which settles nothing, and the scan goes
        // on with the next statement. A plain break or continue at the end of either branch is
        // enough for -1.
        if (yes == 1 && no == 1) return 1;
        if (yes == -1 || no == -1) return -1;
        break;
      }
      case tokSwitchSelection: {
        // The switch counts as a jump only when each case ends with one and a default catches the
        // remaining values; without cases it never does.
        bool all = s->Cases != nullptr;
        bool withDefault = false;
        for (const VStatement* q = s->Cases; q && all; q = q->Next) {
          all = EndsWithJump(q->True) == 1;
          withDefault |= q->Token == tokDefaultStatement;
        }
        if (all && withDefault) return 1;
        break;
      }
      case tokReturnStatement:
      case tokFallThroughStatement: return 1;
      case tokDoWhileIteration: {
        const int body = EndsWithJump(s->True);
        // A plain break or continue concerns this loop alone, so for the chain around it -1 turns
        // into 0.
        return body == -1 ? 0 : body;
      }
      case tokBreakStatement:
      case tokContinueStatement: return s->ExitLabel ? 1 : -1;
      // A while or for loop lands here: its body may run zero times, so the statements behind it
      // decide.
      default: break;
    }
  }
  return 0;
}

bool ExpressionUsesVariantMembers(const VExpression* node) {
  // Walked with an explicit stack: a flat operator chain nests its operands
  // as deep as it is long. A node's sibling is taken before its operands:
  // a chain's right operands, the siblings of its left ones, then do not
  // pile up on the stack.
  std::vector<const VExpression*> pending;
  if (node) pending.push_back(node);
  while (!pending.empty()) {
    node = pending.back();
    pending.pop_back();
    // A member reached through an object expression does not count itself, but that expression is
    // searched as well.
    if (!node->Scope && node->VariantName.Length() &&
        IsOneOf(node->Token, {tokVariable, tokArray, tokProperty, tokObject, tokPure, tokParent}))
      return true;
    for (const VExpression* child : {node->Arguments, node->Scope, node->Type, node->Next})
      if (child) pending.push_back(child);
  }
  return false;
}

bool TreeUsesVariantMembers(const VStatement* s) {
  for (; s; s = s->Next) {
    for (const VExpression* e : {s->Init, s->Condition, s->Expression, s->Declaration})
      if (ExpressionUsesVariantMembers(e)) return true;
    if (TreeUsesVariantMembers(s->True) || TreeUsesVariantMembers(s->False) || TreeUsesVariantMembers(s->Cases))
      return true;
  }
  return false;
}

bool IsComplexScope(const VExpression* node, int depth) {
  if (!node) return false;
  const bool simple = IsOneOf(node->Token, {tokUnaryOperator, tokBinaryOperator, tokLocalVariable, tokParameter,
                                            tokThis, tokValue, tokObject, tokObjectDownCast, tokRefDownCast,
                                            tokInstantCast});
  // A member is plain when it is reached directly from a local, a parameter or this, or without
  // any object. In a.b.c the scope of c is itself a member, so c is complex.
  const bool plainMember = (node->Token == tokVariable || node->Token == tokPure) &&
                           (!node->Scope || IsOneOf(node->Scope->Token, {tokLocalVariable, tokParameter, tokThis}));
  if (!simple && !plainMember) return true;
  if (node->Token == tokInstantCast) {
    // A cast stays simple only if neither its result is a string nor its operand one of the types
    // below, as with an int32 operand and a result other than string.
    if (node->Cast == u"string") return true;
    if (const VExpression* operand = node->Arguments) {
      const VString& type = operand->Cast;
      if (type == u"string" || type == u"slot" || type == u"point" || type == u"rect" || type == u"color" ||
          type[0] == u'^')
        return true;
    }
  }
  // Siblings use up the depth just like operands and scopes. Starting from 0, four nodes in a row
  // pass and the fifth makes the expression complex.
  if (++depth > 4) return true;
  return IsComplexScope(node->Arguments, depth) || IsComplexScope(node->Scope, depth) ||
         IsComplexScope(node->Next, depth);
}

// The name exempts only a local variable; string parameters and local arrays of strings count
// whatever they are called.
bool UsesStringLocal(const VExpression* node, const VString& name) {
  for (; node; node = node->Next) {
    if ((node->Token == tokParameter || node->Token == tokLocalArray) && node->Cast == u"string") return true;
    if (node->Token == tokLocalVariable && node->Cast == u"string" && node->Name != name) return true;
    if (UsesStringLocal(node->Scope, name) || UsesStringLocal(node->Arguments, name)) return true;
  }
  return false;
}

// The list is the one that CollectIndexAssignedLocals fills; the local called name is exempt even
// if it is listed.
bool UsesIndexAssignedLocal(const VExpression* node, const VStringList& list, const VString& name) {
  for (; node; node = node->Next) {
    if (node->Token == tokLocalVariable && node->Name != name && list.IndexOf(node->Name) >= 0) return true;
    if (UsesIndexAssignedLocal(node->Scope, list, name) || UsesIndexAssignedLocal(node->Arguments, list, name))
      return true;
  }
  return false;
}

void CollectIndexAssignedLocals(const VStatement* s, VStringList& list) {
  for (; s; s = s->Next) {
    if (s->Token == tokExpressionStatement)
      for (const VExpression* e = s->Expression; e; e = e->Next) {
        // Matches s[i] = c with s a local variable: the target is the first operand and the
        // indexed string its scope. Each name enters the list once.
        const VExpression* target = e->Token == tokAssignment ? e->Arguments : nullptr;
        const VExpression* local = target && target->Token == tokIndexOperator ? target->Scope : nullptr;
        if (local && local->Token == tokLocalVariable && list.IndexOf(local->Name) < 0) list.Add(local->Name);
      }
    CollectIndexAssignedLocals(s->True, list);
    CollectIndexAssignedLocals(s->False, list);
    CollectIndexAssignedLocals(s->Cases, list);
  }
}

// Searches depth first, so a match nested in one statement wins over a later statement of the same
// chain; null when there is none.
VStatement* FindArrayDeclaration(VStatement* s, const VString& name) {
  for (; s; s = s->Next) {
    if (s->Token == tokDeclareArray && s->Declaration && s->Declaration->Name == name) return s;
    for (VStatement* child : {s->True, s->False, s->Cases})
      if (VStatement* found = FindArrayDeclaration(child, name)) return found;
  }
  return nullptr;
}

int AcceptTree(const VStatement*) { return 1; }
