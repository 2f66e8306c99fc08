/*
 * Writes the C text for attaching, detaching and notifying observers, and for native code carried
 * over from the source. The statement translators read their operands as a list linked through
 * Next, choose the run-time call by whether the observed operand is a property reference, another
 * object or absent, and write to the shared generator. TranslateNativeExpression returns its text
 * instead. Indentation is state of that generator, so each Indent(2) must be matched by Indent(-2)
 * before the function ends.
 */
#include <vector>

#include "Expressions.h"
#include "Statements.h"

namespace {

VGenerator* Out() { return Translation().Generator; }
void Put(const VString& text) { Out()->Put(text); }
void PutWrapped(const VString& text) { Out()->Put(text, VString::Empty); }

// The length test comes first, so an empty type is never indexed.
bool IsPropertyReference(const VExpression* node) { return node->Cast.Length() && node->Cast.Get()[0] == u'^'; }

// Attach and detach share their form: the slot, the id and, unless the
// source named null, the observed object or property reference.
void ObserverCall(VStatement* s, const VString& verb) {
  VExpression* slot = s->Expression;
  if (!slot) return;
  VExpression* id = slot->Next;
  VExpression* observed = id ? id->Next : nullptr;
  const VString target = SpaceLeft(TranslateExpression(slot));
  const VString identifier = SpaceRight(TranslateExpression(id));
  if (observed && IsPropertyReference(observed)) {
    const VString reference = TranslateExpression(observed);
    // The verb completes the function name: Attach gives KvAttachRefObserver.
    Put(VString(u"Kv%0RefObserver(").Format(verb));
    Out()->Indent(2);
    // The id goes last here, although it comes before the observed operand in the source list.
    PutWrapped(VString(u"%0, %1, %2);\n").Format(target, reference, identifier));
  } else if (observed) {
    const VString object = ParenthesizeOperand(TranslateExpression(observed));
    Put(VString(u"Kv%0ObjObserver(").Format(verb));
    Out()->Indent(2);
    PutWrapped(VString(u"%0, (XObject)%1, %2);\n").Format(target, object, identifier));
  } else {
    Put(VString(u"Kv%0Observer(").Format(verb));
    Out()->Indent(2);
    PutWrapped(VString(u"%0, %1);\n").Format(target, identifier));
  }
  // Undoes the indent of whichever branch ran.
  Out()->Indent(-2);
  AddMetric(8);
}

bool UsesThis(const VStatement* s) {
  for (const VExpression* name = s->Declaration; name; name = name->Next)
    if (name->Token == tokThis) return true;
  return false;
}

// Native code keeps its own layout, less the indentation all its lines share.
VString WithoutCommonIndent(const VString& text) {
  // In their order: a string list would sort them.
  std::vector<VString> lines;
  int start = 0;
  // Runs one step past the last character so that the end of the text closes the last line; "a\n"
  // gives "a" and an empty line, which keeps the final newline when the lines are joined.
  for (int i = 0; i <= text.Length(); ++i)
    if (i == text.Length() || text.Get()[i] == u'\n') {
      lines.push_back(text.Middle(start, i - start));
      start = i + 1;
    }
  // Stays -1 until a line with something other than spaces is seen.
  int common = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const VString& line = lines[i];
    int blanks = 0;
    while (blanks < line.Length() && line.Get()[blanks] == u' ') ++blanks;
    // Blank lines have no say, or an empty one would bring the common indent down to 0.
    if (blanks == line.Length()) continue;
    if (common < 0 || blanks < common) common = blanks;
  }
  if (common <= 0) return text;
  VString result;
  for (size_t i = 0; i < lines.size(); ++i) {
    VString line = lines[i];
    if (line.Length() && line.Get()[0] == u' ') {
      int blanks = 0;
      while (blanks < line.Length() && line.Get()[blanks] == u' ') ++blanks;
      // A line of spaces may be shorter than the common indent. With indents of 4 and 6 around a
      // line of two spaces, 4 is common: the lines lose 4, 4 and 2.
      const int cut = blanks < common ? blanks : common;
      line = line.Middle(cut, line.Length() - cut);
    }
    if (i) result += u"\n";
    result += line;
  }
  return result;
}

}  // namespace

void TranslateAttachObserver(VStatement* s) { ObserverCall(s, u"Attach"); }
void TranslateDetachObserver(VStatement* s) { ObserverCall(s, u"Detach"); }

void TranslateNotifyObservers(VStatement* s) {
  VExpression* id = s->Expression;
  if (!id) return;
  VExpression* observed = id->Next;
  const VString identifier = TranslateExpression(id);
  if (observed && IsPropertyReference(observed)) {
    Put(u"KvNotifyRefObservers(");
    Out()->Indent(2);
    PutWrapped(VString(u"%0, %1);\n").Format(SpaceLeft(TranslateExpression(observed)), SpaceRight(identifier)));
  } else if (observed) {
    Put(u"KvNotifyObjObservers(");
    Out()->Indent(2);
    PutWrapped(VString(u"(XObject)%0, %1);\n")
                   .Format(ParenthesizeOperand(TranslateExpression(observed)), SpaceRight(identifier)));
  } else {
    Put(u"KvNotifyObservers(");
    Out()->Indent(2);
    PutWrapped(VString(u"%0);\n").Format(SpaceBoth(identifier)));
  }
  Out()->Indent(-2);
  AddMetric(8);
}

void TranslateNativeStatement(VStatement* s) {
  const VString text = s->Expression ? s->Expression->Value : VString();
  const bool usesThis = UsesThis(s);
  const int semicolon = text.Find(u';');
  // Text on one line whose first semicolon is also its last goes out bare; "a(); b();" has them at
  // 3 and 8 and gets a block.
  if (!usesThis && text.Find(u'\n') < 0 && semicolon == text.FindLast(u';')) {
    Put(text);
    Put(u"\n");
    return;
  }
  Put(u"{\n");
  Out()->Indent(2);
  if (usesThis) {
    Put(u"#define this _this\n");
    Out()->SoftNewLine(1);
  }
  Put(text);
  Put(u"\n");
  if (usesThis) {
    Out()->SoftNewLine(1);
    // Ends the macro with the block, so that later code is not rewritten by it.
    Put(u"#undef this\n");
  }
  Out()->Indent(-2);
  Put(u"}\n");
}

VString TranslateNativeExpression(VExpression* node) {
  static const VString marker(u"[<>]");
  VString text = WithoutCommonIndent(node->Value);
  VExpression* operand = node->Arguments;
  // Fills markers from left to right, one operand each: "f([<>], [<>])" with a and b becomes "f(a,
  // b)". It stops when either runs out, so surplus markers stay in the text.
  for (int at = text.Find(marker); at >= 0 && operand; at = text.Find(marker), operand = operand->Next) {
    VString value = TranslateExpression(operand);
    if (operand->Cast == u"string" && operand->Token != tokAssignment)
      value = VString(u"KV_SAFE_STRING(%0)").Format(SpaceBoth(value));
    text = text.Left(at) + value + text.Middle(at + marker.Length(), text.Length() - at - marker.Length());
  }
  if (node->Cast == u"string") text = VString(u"KV_SAFE_STRING(%0)").Format(SpaceBoth(text));
  return text;
}
