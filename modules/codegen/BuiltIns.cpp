/*
 * Turns accesses to built-in members of values, characters of strings, constructors, casts,
 * intrinsics and the current language into C text. Most texts come from the template table, looked
 * up by the node's name and filled with translated operands. The functions that take a value
 * return a read when it is empty and an assignment otherwise. The Decompose functions instead
 * split a target into read text, write template, pre-assignments and costs, so that a caller can
 * combine them into a larger assignment. Pre-assignments have to be evaluated before the read and
 * write texts that use their temporaries.
 */
#include <utility>

#include "CTypes.h"
#include "Expressions.h"
#include "TreeRewriting.h"
#include "VTemplates.h"

namespace {

const VTemplates& Templates() { return VTemplates::Table(); }

// Builds a list for the C comma operator, which evaluates from left to right, so a later
// assignment may use the temporaries of an earlier one.
VString Append(const VString& list, const VString& assignment) {
  return list.Length() ? list + u", " + assignment : assignment;
}

// The index of a string character, through an int32 temporary when it must
// be evaluated once.
VString CharIndex(VExpression* index, VString* before) {
  VString text = TranslateExpression(index);
  if (IsComplexScope(index, 0)) {
    const VString temporary = NewTemporary(u"int32");
    *before = Append(*before, VString(u"%0 = %1").Format(temporary, text));
    text = temporary;
    AddMetric(4);
  }
  return text;
}

// Appends the text; the elements before it stay.
void Push(VStringVector& vector, const VString& text) {
  VStringVector longer(vector.GetSize() + 1);
  longer.Copy(vector, vector.GetSize(), 0, 0);
  longer.Set(vector.GetSize(), text);
  vector = std::move(longer);
}

// Both prefixes are eight characters long, so names with further characters after them match too.
bool IsVariadic(const VString& name) { return name.Left(8) == u"math_max" || name.Left(8) == u"math_min"; }

}  // namespace

// With an empty value this is a read. Otherwise it is an assignment, and unless the result is
// discarded, the stored value becomes the last operand of a comma expression.
VString TranslateStringChar(VExpression* node, const VString& value, int discarded) {
  const VString string = TranslateExpression(node->Scope);
  if (value.Length() == 0) {
    AddMetric(8);
    return VTemplates::Expand(u"KvGetStringChar(%l0, %r1)", VStringVector(string, TranslateExpression(node->Arguments)));
  }
  VString stored = value;
  VString before;
  VString result;
  if (!discarded) {
    // The value appears twice in the text, once stored and once as the result. A complex one
    // therefore goes through a temporary, so that it is evaluated only once.
    if (IsComplexScope(node->Next, 0)) {
      const VString temporary = NewTemporary(node->Cast);
      before = VString(u"%0 = %1").Format(temporary, value);
      result = stored = temporary;
      AddMetric(RoundedTypeSize(node->Cast));
    } else {
      result = value;
    }
    AddMetric(RoundedTypeSize(node->Cast));
  }
  // Comes after the value's temporary, so the index assignment is appended behind it and the value
  // is evaluated first.
  const VString index = CharIndex(node->Arguments, &before);
  AddMetric(8);
  VStringVector operands(string, index, stored);
  // The operands 0 to 2 are string, index and stored value. The pre-assignments and the result
  // follow only if present, so the result is operand 4 after pre-assignments but operand 3 without
  // them; the templates below depend on this.
  if (before.Length() && result.Length()) {
    Push(operands, before);
    Push(operands, result);
    return VTemplates::Expand(u"( %n3, %N0 = KvSetStringChar(%l0, %n1, %r2), %r4)", operands);
  }
  if (before.Length()) {
    Push(operands, before);
    return VTemplates::Expand(u"( %n3, %N0 = KvSetStringChar(%l0, %n1, %r2))", operands);
  }
  if (result.Length()) {
    Push(operands, result);
    return VTemplates::Expand(u"( %N0 = KvSetStringChar(%l0, %n1, %r2), %r3)", operands);
  }
  return VTemplates::Expand(u"%N0 = KvSetStringChar(%l0, %n1, %r2)", operands);
}

void DecomposeStringChar(VExpression* node, XLValue& lvalue) {
  const VString string = TranslateExpression(node->Scope);
  // The index goes into both the read and the write text, so a complex one is computed once into a
  // temporary.
  VString index = TranslateExpression(node->Arguments);
  if (IsComplexScope(node->Arguments, 0)) {
    const VString temporary = NewTemporary(u"int32");
    lvalue.PreAssignments = VString(u"%0 = %1").Format(temporary, index);
    index = temporary;
  }
  // The doubled percent sign survives this expansion as %r0, which leaves a place for the value
  // that is filled in when the write template is expanded again.
  lvalue.Write = VTemplates::Expand(u"%N0 = KvSetStringChar(%l0, %n1, %%r0)", VStringVector(string, index));
  lvalue.Read = VTemplates::Expand(u"KvGetStringChar(%l0, %r1)", VStringVector(string, index));
  lvalue.ReadCost += 8;
  lvalue.WriteCost += 8;
}

// Operand 0 is the object and the arguments follow from 1, which is the numbering the method
// templates rely on.
VString TranslateInstantMethod(VExpression* node) {
  VStringVector operands(TranslateExpression(node->Scope));
  const VStringVector arguments = TranslateArguments(node->Arguments, 1, 0);
  for (int i = 0; i < arguments.GetSize(); ++i) Push(operands, arguments.Get(i));
  VString text = Templates().GetText(node->Name);
  AddMetric(Templates().GetWeight(node->Name) * 4);
  // Containment of a constant set needs no call.
  if (node->Name == u"set.contains()" && node->Arguments && node->Arguments->Token == tokValue)
    text = arguments.GetSize() && arguments.Get(0) == u"0" ? VString(u"0") : VString(u"((%L0 & %R1) == %R1)");
  return VTemplates::Expand(text, operands);
}

VString TranslateInstantConstructor(VExpression* node) {
  const VStringVector arguments = TranslateArguments(node->Arguments, 1, 0);
  AddMetric(Templates().GetWeight(node->Name) * 4);
  return VTemplates::Expand(Templates().GetText(node->Name), arguments);
}

VString TranslateInstantCast(VExpression* node) {
  AddMetric(Templates().GetWeight(node->Name) * 4);
  return VTemplates::Expand(Templates().GetText(node->Name), VStringVector(TranslateExpression(node->Arguments)));
}

VString TranslateIntrinsic(VExpression* node) {
  VStringVector arguments = TranslateArguments(node->Arguments, 1, 0);
  const VString& text = Templates().GetText(node->Name);
  // The C function needs to know how many arguments follow, so the count goes in front and all
  // become one operand: a, b and c give "3, a, b, c".
  if (IsVariadic(node->Name))
    arguments = VStringVector(VString::Int(arguments.GetSize()) + u", " + arguments.CommaList(0));
  if (text.Length()) return VTemplates::Expand(text, arguments);
  // An intrinsic without a template becomes a call of a C function with the same name.
  return VString(u"%0(%1)").Format(node->Name, SpaceBoth(arguments.CommaList(0)));
}

VString TranslateLanguage(VExpression*, const VString& value) {
  AddMetric(8);
  if (value.Length() == 0) return u"KvGetLanguage()";
  return VString(u"KvSetLanguage( %0 )").Format(value);
}

void DecomposeLanguage(VExpression*, XLValue& lvalue) {
  lvalue.Read = u"KvGetLanguage()";
  // This text is not expanded here, so the placeholder has a single percent sign, unlike the write
  // template for string characters.
  lvalue.Write = u"KvSetLanguage(%b0)";
  lvalue.ReadCost += 8;
  lvalue.WriteCost += 8;
}

namespace {

// Tells which objects are variables or array elements that an in-place template can modify
// directly. Anything else has to be read, changed and written back as a whole.
bool IsStorage(const VExpression* node) {
  switch (static_cast<int>(node->Token)) {
    case tokLocalVariable:
    case tokParameter:
    case tokVariable:
    case tokPure:
    case tokArray:
    case tokLocalArray: return true;
    default: return false;
  }
}

// Follows the rewrite rows through nested built-in properties: the property
// of a property is the template of one key over the innermost value.
VExpression* Rewrite(VExpression* object, VString* key) {
  // For property p of property q the row "q:p" supplies the new key, and the search goes on with
  // the object of q. It stops at the first missing row; key and returned object then still belong
  // together.
  while (object && object->Token == tokInstantProperty) {
    const VString& text = Templates().GetText(object->Name + u":" + *key);
    if (text.Length() == 0) break;
    *key = text;
    object = object->Scope;
  }
  return object;
}

}  // namespace

// There are three outcomes: a plain read, an in-place change of a variable, or a new object value
// written back through the decomposed target.
VString TranslateInstantProperty(VExpression* node, const VString& value, int discarded) {
  VString key = node->Name;
  VExpression* object = Rewrite(node->Scope, &key);
  if (value.Length() == 0) {
    VString text = Templates().GetText(key);
    // A rewrite text without template ("0", a constructor) stands as it is.
    if (text.Length() == 0) text = key;
    AddMetric(Templates().GetWeight(key) * 4);
    return VTemplates::Expand(text, VStringVector(TranslateExpression(object)));
  }
  const VString inPlace = key + u":=";
  // The in-place template is used only when the table has one and the innermost object is a
  // variable or array element.
  if (Templates().GetText(inPlace).Length() && object && IsStorage(object)) {
    AddMetric(Templates().GetWeight(inPlace) * 4);
    return VTemplates::Expand(Templates().GetText(inPlace), VStringVector(TranslateExpression(object), value));
  }
  XLValue lvalue;
  DecomposeLValue(object, lvalue);
  VString before = lvalue.PreAssignments;
  VString stored;
  VString result;
  // For a discarded result stored stays empty, which drops the trailing value from the forms
  // below.
  if (discarded) {
    result = value;
  } else if (IsComplexScope(node->Next, 0)) {
    const VString temporary = NewTemporary(node->Cast);
    // Appended behind the target's own pre-assignments, so those run first.
    before = Append(before, VString(u"%0 = %1").Format(temporary, value));
    stored = result = temporary;
    AddMetric(RoundedTypeSize(node->Cast));
  } else {
    stored = result = value;
  }
  // The setter template builds the complete new object from its current text and the value, and
  // the write template of the object then stores it.
  const VString written = VTemplates::Expand(Templates().GetText(key), VStringVector(lvalue.Read, discarded ? value : result));
  const VString assignment = VTemplates::Expand(lvalue.Write, VStringVector(written));
  AddMetric(lvalue.ExtraCost + lvalue.WriteCost + lvalue.ReadCost);
  AddMetric(Templates().GetWeight(key) * 4);
  if (before.Length() && stored.Length())
    return VString(u"( %0, %1, %2)").Format(before, assignment, SpaceRight(stored));
  if (before.Length()) return VString(u"( %0, %1)").Format(before, SpaceRight(assignment));
  if (stored.Length()) return VString(u"(%0, %1)").Format(SpaceLeft(assignment), SpaceRight(stored));
  return assignment;
}

void DecomposeInstantProperty(VExpression* node, XLValue& lvalue) {
  const VString& name = node->Name;
  // The name may arrive with or without the trailing equals sign. Both keys are derived from it,
  // so "p" and "p=" each give the getter "p" and the setter "p=".
  const bool setter = name.Length() && name.Get()[name.Length() - 1] == u'=';
  VString getter = setter ? name.Left(name.Length() - 1) : name;
  VString set = setter ? name : name + u"=";
  VExpression* object = node->Scope;
  while (object && object->Token == tokInstantProperty) {
    const VString& g = Templates().GetText(object->Name + u":" + getter);
    const VString& s = Templates().GetText(object->Name + u":" + set);
    // A step is taken only if both rows exist; otherwise getter and setter would refer to
    // different objects.
    if (g.Length() == 0 || s.Length() == 0) break;
    getter = g;
    set = s;
    object = object->Scope;
  }
  if (!object) return;
  const VString& tg = Templates().GetText(getter);
  const VString& ts = Templates().GetText(set);
  const VString& ti = Templates().GetText(set + u":=");
  XLValue inner;
  DecomposeLValue(object, inner);
  // The object's pre-assignments go in before any text that reads it, including the copy made
  // further down.
  lvalue.PreAssignments = Append(lvalue.PreAssignments, inner.PreAssignments);
  lvalue.ExtraCost += inner.ExtraCost;
  const int getWeight = Templates().GetWeight(getter) * 4;
  // The object's text appears in both read and write, so the in-place form is limited to objects
  // that are not complex.
  if (ti.Length() && IsStorage(object) && !IsComplexScope(object, 0)) {
    lvalue.Read = VTemplates::Expand(tg, VStringVector(inner.Read));
    // The argument "$%0" stands in for the value, so the result is again a template whose %0 is
    // filled when the assignment is put together.
    lvalue.Write = VTemplates::Expand(ti, VStringVector(inner.Read, u"$%0"));
    lvalue.ReadCost += inner.ReadCost + getWeight;
    lvalue.WriteCost += inner.WriteCost + Templates().GetWeight(set + u":=") * 4 + inner.ReadCost;
    return;
  }
  // Locals and parameters can be named repeatedly without side effects, so they need no copy.
  if (object->Token == tokLocalVariable || object->Token == tokParameter) {
    lvalue.Read = VTemplates::Expand(tg, VStringVector(inner.Read));
    lvalue.Write = VTemplates::Expand(inner.Write, VStringVector(VTemplates::Expand(ts, VStringVector(inner.Read, u"$%0"))));
    lvalue.ReadCost += inner.ReadCost + getWeight;
    lvalue.WriteCost += inner.WriteCost + Templates().GetWeight(set) * 4 + inner.ReadCost;
    return;
  }
  // The object is copied once; the result reads the property of the object itself.
  const VString temporary = NewTemporary(object->Cast);
  lvalue.PreAssignments = Append(lvalue.PreAssignments, VString(u"%0 = %1").Format(temporary, inner.Read));
  lvalue.Result = VTemplates::Expand(tg, VStringVector(inner.Read));
  lvalue.Read = VTemplates::Expand(tg, VStringVector(temporary));
  // The inner expansion makes the new object from the copy and the value placeholder; the outer
  // one places it in the object's own write template.
  lvalue.Write = VTemplates::Expand(inner.Write, VStringVector(VTemplates::Expand(ts, VStringVector(temporary, u"$%0"))));
  lvalue.ExtraCost += inner.ReadCost;
  const int size = RoundedTypeSize(object->Cast);
  lvalue.ReadCost += size + getWeight;
  lvalue.WriteCost += inner.WriteCost + Templates().GetWeight(set) * 4 + size;
}
