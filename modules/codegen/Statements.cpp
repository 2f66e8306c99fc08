/*
 * Writes the C text of a statement tree to the current translation's generator. TranslateStatement
 * picks a translator by token, and translators of nested statements come back to it through
 * TranslateNestedBody or TranslateCompoundStatement. Expressions are turned into text by other
 * functions, mostly before the statement's own keyword is put out. The shared state sits in
 * Translation(): the generator, the pending line breaks and the temporaries, while AddMetric
 * accumulates the code size estimate. Every Indent has to be undone by an equal negative one, or
 * all later output is shifted.
 */
#include "Statements.h"

#include "CTypes.h"
#include "Expressions.h"
#include "TreeRewriting.h"

namespace {

VGenerator* Out() { return Translation().Generator; }

void Put(const VString& text) { Out()->Put(text); }
void PutWrapped(const VString& text) { Out()->Put(text, VString::Empty); }
void Break() { Out()->SoftNewLine(1); }
void NoBreak() { Out()->SoftNewLine(0); }
void Indent(int delta) { Out()->Indent(delta); }

bool IsDeclaration(const VStatement* s) { return s->Token == tokDeclareVariable || s->Token == tokDeclareArray; }

// Recognises only the literal value "true"; a missing condition or any other expression counts as
// not constant.
bool IsConstantTrue(const VExpression* condition) {
  return condition && condition->Token == tokValue && condition->Value == u"true";
}

// A local string takes a shared copy where the characters of one local can
// be assigned while another still refers to the same text.
bool SharesDeclaredString(const VString& name, const VExpression* initialiser) {
  // Example: after "string b = a", an indexed assignment to either local would show in the other.
  // If b is the one assigned, any string local in its initialiser asks for a copy; if b is not,
  // only an initialiser that uses an assigned local does. Without indexed assignments nothing can
  // change in place and no copy is made.
  const VStringList& assigned = Translation().IndexAssignedLocals;
  if (assigned.GetCount() == 0) return false;
  if (assigned.IndexOf(name) < 0) return UsesIndexAssignedLocal(initialiser, assigned, VString());
  return UsesStringLocal(initialiser, VString());
}

// The format letters of a trace argument, in the order the tests are made.
VString TraceLetters(const VString& type) {
  // The tests do not exclude each other: each match appends its letters, some by the C type and
  // others by the type name itself. A new type therefore has to be checked against all of them, or
  // one argument could get two formats.
  XTranslation& t = Translation();
  const VString ctype = CTypeOf(t.Builder, type);
  VString letters;
  if (ctype == u"XInt8" || ctype == u"XInt16" || ctype == u"XInt32") letters += u"%i";
  if (ctype == u"XUInt8" || ctype == u"XUInt16" || ctype == u"XUInt32") letters += u"%u";
  const struct {
    const char16_t* type;
    const char16_t* letters;
  } plain[] = {{u"int64", u"%I"}, {u"uint64", u"%U"}, {u"bool", u"%b"},    {u"float", u"%f"},
               {u"char", u"%c"},  {u"point", u"%p"},  {u"rect", u"%r"},    {u"color", u"%o"},
               {u"language", u"%l"}, {u"styles", u"%g"}};
  for (const auto& entry : plain)
    if (type == entry.type) letters += entry.letters;
  if (ctype == u"XEnum") letters += u"%e";
  if (ctype == u"XSet") letters += u"%t";
  if (type == u"string") letters += u"%s";
  if (type == u"class") letters += u"%$";
  if (type == u"handle") letters += u"%h";
  if (t.Builder && t.Builder->IsClass(type)) letters += u"%*";
  if (VEnvironment::IsReference(type)) letters += u"%^";
  if (VEnvironment::IsSlot(type)) letters += u"%&";
  if (type == u"null") letters += u"%0";
  return letters;
}

void SignalStatement(VStatement* s, const char16_t* call) {
  // The slot expression carries the sender as its Next; both texts are complete before the call is
  // opened.
  VExpression* slot = s->Expression;
  const VString target = SpaceLeft(TranslateExpression(slot));
  const VString sender = SpaceRight(TranslateExpression(slot ? slot->Next : nullptr));
  Put(call);
  Indent(2);
  PutWrapped(VString(u"%0, %1);\n").Format(target, sender));
  Indent(-2);
  AddMetric(8);
}

// A label that only empty statements follow still ends its block.
bool IsLastStatement(const VStatement* s) {
  // The skipped tokens have no case in TranslateStatement and so put out no text that a label
  // could stand before.
  for (s = s->Next; s; s = s->Next)
    if (s->Token != tokNOP && s->Token != tokTraceStackStatement) return false;
  return true;
}

}  // namespace

void TranslateStatement(VStatement* s) {
  if (!s) return;
  XTranslation& t = Translation();
  // The break after the unused-argument lines is held back until the first other statement
  // arrives, and then made once. Empty expression statements do not trigger it.
  if (t.UnusedArgumentBreak &&
      !(s->Token == tokExpressionStatement && (!s->Expression || s->Expression->Token == tokUnusedArgument))) {
    Break();
    t.UnusedArgumentBreak = 0;
  }
  // Likewise, the group of declarations is set off from the code only when something other than a
  // declaration follows.
  if (t.DeclarationsBreak && !IsDeclaration(s)) {
    Break();
    t.DeclarationsBreak = 0;
  }
  switch (static_cast<int>(s->Token)) {
    case tokEmptyStatement: TranslateEmptyStatement(s); break;
    case tokCompoundStatement: TranslateCompoundStatement(s); break;
    case tokDeclareVariable: TranslateVariableDeclaration(s); break;
    case tokDeclareArray: TranslateArrayDeclaration(s); break;
    case tokExpressionStatement: TranslateExpressionStatement(s); break;
    case tokIfSelection: TranslateIf(s); break;
    case tokWhileIteration: TranslateWhile(s); break;
    case tokForIteration: TranslateFor(s); break;
    case tokSwitchSelection: TranslateSwitch(s); break;
    case tokReturnStatement: TranslateReturn(s); break;
    case tokThrowStatement: TranslateThrow(s); break;
    case tokTraceStatement: TranslateTrace(s); break;
    case tokSignalStatement: TranslateSignal(s); break;
    case tokInit:
    case tokReInit: TranslateInitStatement(s); break;
    case tokPostSignalStatement: TranslatePostSignal(s); break;
    case tokIdleSignalStatement: TranslateIdleSignal(s); break;
    case tokDoWhileIteration: TranslateDoWhile(s); break;
    case tokBreakStatement: TranslateBreak(s); break;
    case tokContinueStatement: TranslateContinue(s); break;
    case tokFallThroughStatement: TranslateFallThrough(s); break;
    case tokLoopExitLabel: TranslateLoopExitLabel(s); break;
    case tokAttachObserver: TranslateAttachObserver(s); break;
    case tokDetachObserver: TranslateDetachObserver(s); break;
    case tokNotifyObservers: TranslateNotifyObservers(s); break;
    case tokNativeStatement: TranslateNativeStatement(s); break;
    // Tokens without a case, such as tokNOP, write nothing, but they can still trigger the pending
    // breaks above.
    default: break;
  }
}

void TranslateNestedBody(VStatement* chain, int indent) {
  // Only the first statement decides on the indentation: a block brings its own braces and indent,
  // so a second indent here would shift it away from its owner.
  const bool block = chain && chain->Token == tokCompoundStatement;
  if (!block && indent) Indent(2);
  // An empty body still needs its ";", or the next statement becomes the body.
  if (!block && (!chain || chain->Token == tokNOP)) Put(u";\n");
  for (VStatement* s = chain; s; s = s->Next) TranslateStatement(s);
  if (!block && indent) Indent(-2);
}

void TranslateCompoundStatement(VStatement* s) {
  Break();
  Put(u"{\n");
  Indent(2);
  NoBreak();
  for (VStatement* child = s->True; child; child = child->Next) TranslateStatement(child);
  NoBreak();
  Indent(-2);
  Put(u"}\n");
  Break();
}

void TranslateEmptyStatement(VStatement*) { Put(u";\n"); }

void TranslateExpressionStatement(VStatement* s) {
  PutWrapped(TranslateArguments(s->Expression, 0, 1).CommaList(0));
  // A native expression gets a line end only, without the semicolon of other expressions.
  Put(s->Expression && s->Expression->Token == tokNativeExpression ? u"\n" : u";\n");
}

void TranslateVariableDeclaration(VStatement* s) {
  XTranslation& t = Translation();
  VExpression* declared = s->Declaration;
  if (!declared) return;
  const VString& type = declared->Cast;
  const VString ctype = CTypeOf(t.Builder, type);
  // An empty text means there is no initialiser: the variable is declared without a value, and no
  // assignment is counted in the metric.
  VString value = TranslateExpression(declared->Arguments, 0, 1);
  if (value.Length() == 0) {
    Put(VString(u"%0 %1;\n").Format(ctype, declared->Name));
  } else {
    Put(VString(u"%0 %1 = ").Format(ctype, declared->Name));
    Indent(2);
    // Only strings can share their characters with another local, so only they are wrapped in
    // KvShareString, at the cost of one more call.
    if (type == u"string" && SharesDeclaredString(declared->Name, declared->Arguments)) {
      value = VString(u"KvShareString(%0)").Format(SpaceBoth(value));
      AddMetric(8);
    }
    PutWrapped(value);
    Put(u";\n");
    Indent(-2);
    AddMetric(RoundedTypeSize(type));
  }
  if (t.Emitter) ForwardPath(t.Emitter, type);
}

void TranslateArrayDeclaration(VStatement* s) {
  XTranslation& t = Translation();
  VExpression* declared = s->Declaration;
  if (!declared) return;
  Put(VString(u"%0 %1").Format(CTypeOf(t.Builder, declared->Cast), declared->Name));
  Indent(2);
  PutWrapped(IndexBrackets(TranslateArguments(declared->Arguments, 1, 0)));
  // By the rules of C, {0} sets the first element and clears all the others too, so one
  // initialiser serves every size and element type.
  Put(u" = {0};\n");
  AddMetric(16);
  Indent(-2);
  if (t.Emitter) ForwardPath(t.Emitter, declared->Cast);
}

void TranslateIf(VStatement* s) {
  const VString condition = SpaceBoth(TranslateExpression(s->Condition));
  AddMetric(8);
  Break();
  Put(u"if (");
  Indent(4);
  PutWrapped(condition);
  Put(u")\n");
  // The indent of 4 matches the width of "if (", so that a wrapped condition lines up behind the
  // parenthesis. The other statements do the same, with 5 for "for (", 7 for "while (" and 8 for
  // "switch (".
  Indent(-4);
  NoBreak();
  TranslateNestedBody(s->True, 1);
  if (s->False) {
    NoBreak();
    Put(u"else\n");
    NoBreak();
    TranslateNestedBody(s->False, 1);
    AddMetric(4);
  }
  Break();
}

void TranslateFor(VStatement* s) {
  VString init = SpaceLeft(TranslateArguments(s->Init, 0, 1).CommaList(0));
  VString condition = TranslateExpression(s->Condition);
  const VString step = SpaceRight(TranslateArguments(s->Expression, 0, 1).CommaList(0));
  AddMetric(12);
  // An empty condition loops forever in C, so a constant true is dropped: "for (i = 0; true; i++)"
  // is written with nothing between the semicolons.
  if (IsConstantTrue(s->Condition)) condition = VString();
  if (init.Length() == 0) init = u" ";
  Break();
  Put(u"for (");
  Indent(5);
  PutWrapped(VString(u"%0; %1; %2").Format(init, condition, step));
  Put(u")\n");
  Indent(-5);
  NoBreak();
  TranslateNestedBody(s->True, 1);
  Break();
}

void TranslateDoWhile(VStatement* s) {
  const VString condition = SpaceBoth(TranslateExpression(s->Condition));
  AddMetric(12);
  Break();
  Put(u"do\n");
  NoBreak();
  TranslateNestedBody(s->True, 1);
  // Keeps the closing while directly below the body, even if the body ended with a request for a
  // break.
  NoBreak();
  Put(u"while (");
  Indent(7);
  PutWrapped(condition);
  Put(u");\n");
  Indent(-7);
  Break();
}

void TranslateBreak(VStatement* s) {
  AddMetric(4);
  // A C break leaves only the innermost loop or switch. A nonzero ExitLabel asks to leave a loop
  // further out, for instance from inside a switch, by a jump to the _EXIT_LOOP_ label of the same
  // number.
  Put(s->ExitLabel ? VString(u"goto _EXIT_LOOP_%0;\n").Format(VString::Int(s->ExitLabel)) : VString(u"break;\n"));
}

void TranslateContinue(VStatement*) {
  AddMetric(4);
  Put(u"continue;\n");
}

void TranslateFallThrough(VStatement* s) {
  AddMetric(4);
  // Without a label nothing is written and control simply runs on into the next case. With label 3
  // it is "goto _EXIT_CASE_3;", whose target TranslateSwitch places behind the case's break.
  if (s->ExitLabel) Put(VString(u"goto _EXIT_CASE_%0;\n").Format(VString::Int(s->ExitLabel)));
}

void TranslateLoopExitLabel(VStatement* s) {
  const VString number = VString::Int(s->ExitLabel);
  // A C label needs a statement after it, so a label that ends its block gets an empty one.
  Put(VString(IsLastStatement(s) ? u"_EXIT_LOOP_%0:;\n" : u"_EXIT_LOOP_%0:\n").Format(number));
}

void TranslateInitStatement(VStatement* s) {
  XTranslation& t = Translation();
  VExpression* member = s->Expression;
  if (!member) return;
  // The value is written inside the member's assignment: both count as one
  // expression, so that their temporaries differ.
  t.ExpressionTemporaries.RemoveAll();
  ++t.Depth;
  // The value hangs behind the member as its Next. It is translated first because its text is an
  // argument of the member's translation, which returns the whole assignment.
  const VString value = TranslateExpression(member->Next, 0, 1);
  const VString text = TranslateExpression(member, 0, 0, value, 1);
  --t.Depth;
  PutWrapped(text);
  Put(u";\n");
}

void TranslateThrow(VStatement* s) {
  const VString message = SpaceBoth(TranslateExpression(s->Expression));
  Put(u"KvThrow(");
  Indent(2);
  PutWrapped(message);
  Indent(-2);
  Put(u");\n");
  AddMetric(8);
}

void TranslateWhile(VStatement* s) {
  const VString condition = SpaceBoth(TranslateExpression(s->Condition));
  AddMetric(12);
  Break();
  // The condition has been translated anyway, so the metric is the same for both forms of the
  // loop.
  if (IsConstantTrue(s->Condition)) {
    Put(u"for (;;)\n");
  } else {
    Put(u"while (");
    Indent(7);
    PutWrapped(condition);
    Put(u")\n");
    Indent(-7);
  }
  NoBreak();
  TranslateNestedBody(s->True, 1);
  Break();
}

void TranslateSwitch(VStatement* s) {
  const VString condition = SpaceBoth(TranslateExpression(s->Condition));
  Break();
  Put(u"switch (");
  Indent(8);
  PutWrapped(condition);
  Put(u")\n");
  Indent(-8);
  Put(u"{\n");
  Indent(2);
  // The default branch is remembered and written after all the cases, wherever it stands in the
  // tree.
  VStatement* fallback = nullptr;
  for (VStatement* q = s->Cases; q; q = q->Next) {
    if (q->Token == tokDefaultStatement) {
      fallback = q;
      continue;
    }
    // A case with several values becomes several labels on one body: values 1 and 2 give "case 1
    // :" and "case 2 :", each counted with 8.
    for (VExpression* value = q->Expression; value; value = value->Next) {
      Put(VString(u"case %0 :\n").Format(TranslateExpression(value)));
      AddMetric(8);
    }
    NoBreak();
    TranslateNestedBody(q->True, 1);
    // The label stands after the break and before the next case. A jump to it from within the body
    // therefore passes over the break and falls into what is written next. The semicolon is needed
    // because the closing brace may follow directly.
    const VString label = VString(u"_EXIT_CASE_%0:;\n").Format(VString::Int(q->ExitLabel));
    // A body that already ends with a jump needs no break, as that line could not be reached.
    if (EndsWithJump(q->True) != 0) {
      if (q->ExitLabel) Put(label);
    } else {
      NoBreak();
      Put(u"break;\n");
      if (q->ExitLabel) {
        Out()->NewLine();
        Put(label);
      }
      AddMetric(4);
    }
    Break();
  }
  // Being last, the default branch needs neither a break nor an exit label: it runs out at the
  // closing brace.
  if (fallback) {
    Put(u"default : \n");
    NoBreak();
    TranslateNestedBody(fallback->True, 1);
  }
  NoBreak();
  Indent(-2);
  Put(u"}\n");
  Break();
}

void TranslateReturn(VStatement* s) {
  const VString value = TranslateExpression(s->Expression, 0, 1);
  Put(u"return");
  if (value.Length()) {
    Indent(2);
    Put(u" ");
    PutWrapped(value);
    Indent(-2);
    // The expression is looked at only after it has given some text, so a bare return never gets
    // here.
    AddMetric(RoundedTypeSize(s->Expression->Cast));
  }
  AddMetric(4);
  Put(u";\n");
}

void TranslateTrace(VStatement* s) {
  const VString arguments = SpaceRight(TranslateArguments(s->Expression, 1, 0).CommaList(0));
  VString letters;
  for (VExpression* argument = s->Expression; argument; argument = argument->Next) {
    AddMetric(RoundedTypeSize(argument->Cast));
    letters += TraceLetters(argument->Cast);
  }
  Put(VString(u"KvTrace( \"%0\", ").Format(letters));
  Indent(2);
  PutWrapped(arguments);
  Indent(-2);
  Put(u");\n");
  AddMetric(8);
  // The format text is stored in the program too: an int32 and a string give "%i%s", which counts
  // 4 characters plus 1 for the terminating zero.
  AddMetric(letters.Length() + 1);
}

// The three signal statements differ only in the run-time function they call; arguments, layout
// and cost come from SignalStatement.
void TranslateSignal(VStatement* s) { SignalStatement(s, u"KvSignal("); }
void TranslatePostSignal(VStatement* s) { SignalStatement(s, u"KvPostSignal("); }
void TranslateIdleSignal(VStatement* s) { SignalStatement(s, u"KvIdleSignal("); }
