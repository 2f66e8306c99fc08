/*
 * Translates accesses to parameters, local variables, arrays, objects and constants into C text.
 * The Translate functions that take a value give the read form when it is empty and the store form
 * otherwise. The Decompose functions instead fill an XLValue with separate read and write texts,
 * moving complex scopes and checked indices into temporaries assigned beforehand. They all work on
 * the current Translation(), whose builder resolves names and whose emitter receives imports and
 * helper code. An empty text, or an lvalue without one, means that the access could not be
 * resolved.
 */
#include <memory>

#include "CTypes.h"
#include "Expressions.h"
#include "MemberMarks.h"
#include "TreeRewriting.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"

const VString VCheckIndexTerm::Key(u"KvCheckIndex(%0, %1)");
// The function has to stand before the macro of the same name, or its own definition would be
// taken for a macro call. Inside its own expansion a macro name is not replaced again, so the
// macro does reach the function, adding the file and line of the access.
const VString VCheckIndexTerm::Text(
    u"\n"
    u"#ifndef KV_DONT_CHECK_INDEX\n"
    u"  /* This function is used to check the indices when accessing an array.\n"
    u"     If you don't want this verification add the define KV_DONT_CHECK_INDEX\n"
    u"     to your Makefile or project settings. */\n"
    u"  static int KvCheckIndex( int aIndex, int aRange, const char* aFile, int aLine )\n"
    u"  {\n"
    u"    if (( aIndex < 0 ) || ( aIndex >= aRange ))\n"
    u"    {\n"
    u"      KvPrint( \"[FATAL ERROR in %s:%d] Array index %d out of bounds %d\",\n"
    u"                aFile, aLine, aIndex, aRange );\n"
    u"      KvPanic();\n"
    u"    }\n"
    u"    return aIndex;\n"
    u"  }\n"
    u"\n"
    u"  #define KvCheckIndex( aIndex, aRange ) \\\n"
    u"    KvCheckIndex( aIndex, aRange, __FILE__, __LINE__ )\n"
    u"#else\n"
    u"  #define KvCheckIndex( aIndex, aRange ) aIndex\n"
    u"#endif\n");

// The term frees itself, so it must come from new, as in Require, and must not be touched after
// this call.
void VCheckIndexTerm::DoneTerm(VEmitter*) { delete this; }

int VCheckIndexTerm::FlushTerm(VEmitter* emitter) {
  emitter->GetSection(VEmitter::secHelpers)->Put(Text);
  return 1;
}

void VCheckIndexTerm::Require(VEmitter* emitter) {
  // The key makes the helper appear once for each emitter, however many accesses ask for it.
  // Without an emitter there is nowhere to put it.
  if (!emitter || emitter->GetTerm(Key)) return;
  auto term = std::make_unique<VCheckIndexTerm>();
  emitter->AddTerm(Key, term.get());
  // Ownership is given up only after AddTerm has returned; from then on DoneTerm disposes of the
  // term.
  term.release();
}

namespace {

XTranslation& T() { return Translation(); }

// Gives null for anything that is not a class, so callers need to test only the pointer.
VEntity* ClassOf(const VString& path) {
  VEntity* entity = T().Builder ? T().Builder->GetEntity(VPath(path)) : nullptr;
  return entity && entity->GetEntityID() == IdCLAS ? entity : nullptr;
}

VEntity* Origin() { return T().Builder && T().Entity ? T().Builder->FindOrigin(T().Entity) : T().Entity; }

void Import(const VString& path) {
  if (T().Emitter) ImportPath(T().Emitter, path);
}

// The assigned expression of a target is its next node.
bool SharedIntoLocal(VExpression* node) {
  // Only string stores can need sharing. A listed local is checked for use of itself in the
  // assigned expression, any other target for use of any listed local.
  const VStringList& assigned = T().IndexAssignedLocals;
  if (assigned.GetCount() == 0 || node->Cast != u"string") return false;
  if (node->Token == tokLocalVariable && assigned.IndexOf(node->Name) >= 0)
    return UsesStringLocal(node->Next, node->Name);
  return UsesIndexAssignedLocal(node->Next, assigned, VString());
}

VString LocalStore(VExpression* node, const VString& target, const VString& value) {
  // Ordinary string stores to parameters and locals stay plain assignments, unlike stores to
  // members, which go through StoreForm.
  if (SharedIntoLocal(node)) {
    AddMetric(12);
    return VString(u"%0 = KvShareString(%1)").Format(target, SpaceBoth(value));
  }
  AddMetric(RoundedTypeSize(node->Cast));
  return VString(u"%0 = %1").Format(target, value);
}

// The ranges of an array member: its dimension text split at the commas.
VStringVector MemberRanges(VEntity* declaration) {
  if (!declaration) return VStringVector();
  VStringVector ranges(VAttribute::Attribute(declaration, AttrDimension, VString()), -1);
  // Blanks around the commas are dropped: "4, 8" gives the ranges "4" and "8".
  for (int i = 0; i < ranges.GetSize(); ++i) ranges.Set(i, ranges.Get(i).SimpleTrim());
  return ranges;
}

VStringVector LocalRanges(VExpression* node) {
  VStatement* declaration = FindArrayDeclaration(T().Tree, node->Name);
  // Without a declaration there are no ranges, and CheckIndices then leaves the indices as they
  // are.
  if (!declaration || !declaration->Declaration) return VStringVector();
  return TranslateArguments(declaration->Declaration->Arguments, 0, 0);
}

// Wraps the indices that need a run-time check; moved into int32
// temporaries when a decomposition needs them twice.
void CheckIndices(VExpression* node, VStringVector& indices, const VStringVector& ranges, XLValue* lvalue) {
  int i = 0;
  for (VExpression* index = node->Arguments; index && i < indices.GetSize(); index = index->Next, ++i) {
    // Literal indices are not checked at run time, nor are indices without a known range. The loop
    // still advances both the node and the position, so later indices keep their own ranges.
    if (index->Token == tokValue || i >= ranges.GetSize()) continue;
    const VString check = VString(u"KvCheckIndex(%0, %1)").Format(SpaceLeft(indices.Get(i)), SpaceRight(ranges.Get(i)));
    VCheckIndexTerm::Require(T().Emitter);
    if (!lvalue) {
      indices.Set(i, check);
      continue;
    }
    // Read and Write both contain the index, so the checked value is computed once into a
    // temporary. Otherwise the check, and any side effect of the index, would run twice.
    const VString temporary = NewTemporary(u"int32");
    const VString assignment = VString(u"%0 = %1").Format(temporary, check);
    // Several assignments are joined by commas into one C expression, which evaluates them from
    // left to right.
    lvalue->PreAssignments += (lvalue->PreAssignments.Length() ? u", " : u"") + assignment;
    indices.Set(i, temporary);
    lvalue->ExtraCost += 4;
  }
}

// The access of an array member without its brackets.
struct MemberBase {
  VString Access;
  // May stay null when the member is not found; MemberRanges then gives no ranges and the indices
  // go unchecked.
  VEntity* Declaration = nullptr;
  // False when the scope's type does not resolve to a class; callers then give up without a
  // result.
  bool Valid = true;
};

MemberBase ArrayMemberBase(VExpression* node, XLValue* lvalue) {
  MemberBase base;
  VExpression* scope = node->Scope;
  VEntity* cls = scope ? ClassOf(scope->Cast) : nullptr;
  if (scope && cls) Import(scope->Cast);
  auto find = [&](VEntity* in) { return in && T().Builder ? T().Builder->FindFirst(in, node->Name) : nullptr; };
  // A complex scope would be evaluated for the read and again for the write. It is assigned once
  // to an object temporary, which is cast back to the class at each use:
  // ((Class)temporary)->Member.
  if (scope && lvalue && IsComplexScope(scope, 0)) {
    if (!cls) return MemberBase{VString(), nullptr, false};
    const VString temporary = NewTemporary(u"object");
    base.Access = VString(u"((%1)%0)->%2").Format(temporary, CNameOfPath(scope->Cast), MemberName(cls, node->Name));
    const VString assignment = VString(u"%0 = %1").Format(temporary, TranslateExpression(scope));
    lvalue->PreAssignments += (lvalue->PreAssignments.Length() ? u", " : u"") + assignment;
    lvalue->ExtraCost += 4;
    base.Declaration = find(cls);
    return base;
  }
  // A variant's own member is looked up in the current entity and reached through _vthis; other
  // members without a scope belong to the origin class and go through _this.
  if (!scope && node->VariantName.Length()) {
    base.Access = u"_vthis->" + MemberName(T().Entity, node->Name);
    base.Declaration = find(T().Entity);
    return base;
  }
  if (!scope || scope->Token == tokThis) {
    base.Access = u"_this->" + MemberName(Origin(), node->Name);
    base.Declaration = find(Origin());
    return base;
  }
  if (!cls) return MemberBase{VString(), nullptr, false};
  const VString object = TranslateExpression(scope, 1);
  // An embedded object is a struct and takes a dot; other scopes yield pointers and take an arrow.
  base.Access = object + (scope->Token == tokObject ? u"." : u"->") + MemberName(cls, node->Name);
  base.Declaration = find(cls);
  return base;
}

void DecomposeStorage(VExpression* node, XLValue& lvalue) {
  lvalue.Read = node->Name;
  // Write is a template for VTemplates::Expand, so the name passes through TemplateText first. A
  // variable count gives "count = %n0", where %n0 receives the value without added blanks or
  // parentheses.
  lvalue.Write = TemplateText(node->Name) + u" = %n0";
  lvalue.ReadCost += RoundedTypeSize(node->Cast);
  lvalue.WriteCost += RoundedTypeSize(node->Cast);
}

}  // namespace

VString StoreForm(const VString& storage, const VString& value, const VString& type) {
  if (value.Length() == 0) {
    AddMetric(RoundedTypeSize(type));
    return storage;
  }
  // "0" is the null string and has nothing to share, so it is assigned directly like a value of
  // another type.
  if (type != u"string" || value == u"0") {
    AddMetric(RoundedTypeSize(type));
    return storage + u" = " + value;
  }
  AddMetric(12);
  return VString(u"%0 = KvShareString(%1)").Format(storage, SpaceBoth(value));
}

// Index brackets always carry their blanks, whatever the index ends with.
VString IndexBrackets(const VStringVector& indices) {
  // Indices i and 2 give "[ i ][ 2 ]".
  VString text;
  for (int i = 0; i < indices.GetSize(); ++i) text += VString(u"[%0]").Format(u" " + indices.Get(i) + u" ");
  return text;
}

VString TranslateParameter(VExpression* node, const VString& value) {
  if (value.Length() == 0) {
    AddMetric(RoundedTypeSize(node->Cast));
    return node->Name;
  }
  return LocalStore(node, node->Name, value);
}

VString TranslateLocalVariable(VExpression* node, const VString& value) { return TranslateParameter(node, value); }

VString TranslateLocalArray(VExpression* node, const VString& value) {
  VStringVector indices = TranslateArguments(node->Arguments, 1, 0);
  CheckIndices(node, indices, LocalRanges(node), nullptr);
  const VString element = node->Name + IndexBrackets(indices);
  if (value.Length() == 0) {
    AddMetric(RoundedTypeSize(node->Cast));
    return element;
  }
  return LocalStore(node, element, value);
}

VString TranslateArrayMember(VExpression* node, const VString& value) {
  // The base comes first because its declaration supplies the ranges that the indices are checked
  // against.
  MemberBase base = ArrayMemberBase(node, nullptr);
  if (!base.Valid) return VString();
  Import(node->Cast);
  VStringVector indices = TranslateArguments(node->Arguments, 1, 0);
  CheckIndices(node, indices, MemberRanges(base.Declaration), nullptr);
  return StoreForm(base.Access + IndexBrackets(indices), value, node->Cast);
}

VString TranslateObject(VExpression* node) {
  VExpression* scope = node->Scope;
  if (scope) {
    VEntity* cls = ClassOf(scope->Cast);
    if (!cls) return VString();
    Import(scope->Cast);
    const VString object = TranslateExpression(scope, 1);
    AddMetric(4);
    return object + (scope->Token == tokObject ? u"." : u"->") + MemberName(cls, node->Name);
  }
  if (node->VariantName.Length()) return u"_vthis->" + MemberName(T().Entity, node->Name);
  return u"_this->" + MemberName(Origin(), node->Name);
}

VString TranslateParent(VExpression*) {
  AddMetric(4);
  return u"_this->_XObject._Link";
}

VString TranslateAutoObject(VExpression* node) {
  const VString path = (node->Scope ? node->Scope->Name : VString()) + u"::" + node->Name;
  // Both units are needed: the one that declares the auto object and the one that declares its
  // class.
  Import(path);
  Import(node->Cast);
  AddMetric(12);
  return VString(u"KvGetAutoObject( &%0, %1 )").Format(CNameOfPath(path), CNameOfPath(node->Cast));
}

VString TranslateConstant(VExpression* node) {
  const VString path = (node->Scope ? node->Scope->Name : VString()) + u"::" + node->Name;
  VEntity* constant = T().Builder ? T().Builder->GetEntity(VPath(path)) : nullptr;
  // Entities other than IdCONS give an empty text, even when the path resolves.
  if (!constant || constant->GetEntityID() != IdCONS) return VString();
  Import(path);
  if (MemberMarks::Has(constant, EnvFlags::kVariantsApply | EnvFlags::kMultiLingual)) {
    AddMetric(12);
    const VString ctype = CTypeOf(T().Builder, node->Cast);
    // The accessor is named after the C type without its first letter: XColor gives
    // KvGetVariantOfColor.
    return VString(u"KvGetVariantOf%0( &%1 )").Format(ctype.Right(ctype.Length() - 1), CNameOfPath(path));
  }
  if (node->Cast == u"string") {
    AddMetric(12);
    return VString(u"KvLoadString( &%0 )").Format(CNameOfPath(path));
  }
  AddMetric(RoundedTypeSize(node->Cast));
  return CNameOfPath(path);
}

void DecomposeParameter(VExpression* node, XLValue& lvalue) { DecomposeStorage(node, lvalue); }

void DecomposeLocalVariable(VExpression* node, XLValue& lvalue) { DecomposeStorage(node, lvalue); }

void DecomposeLocalArray(VExpression* node, XLValue& lvalue) {
  VStringVector indices = TranslateArguments(node->Arguments, 1, 0);
  // Passing the lvalue moves checked indices into temporaries, so the element text can be used for
  // both the read and the write.
  CheckIndices(node, indices, LocalRanges(node), &lvalue);
  const VString element = node->Name + IndexBrackets(indices);
  lvalue.Read = element;
  lvalue.Write = TemplateText(element) + u" = %n0";
  lvalue.ReadCost = RoundedTypeSize(node->Cast);
  lvalue.WriteCost = RoundedTypeSize(node->Cast);
}

void DecomposeArrayMember(VExpression* node, XLValue& lvalue) {
  MemberBase base = ArrayMemberBase(node, &lvalue);
  if (!base.Valid) return;
  Import(node->Cast);
  VStringVector indices = TranslateArguments(node->Arguments, 1, 0);
  // This runs after ArrayMemberBase, so a temporary for the scope is assigned before those for the
  // indices.
  CheckIndices(node, indices, MemberRanges(base.Declaration), &lvalue);
  lvalue.Read = base.Access + IndexBrackets(indices);
  lvalue.Write = TemplateText(lvalue.Read) + u" = %n0";
  // The costs are added to what the lvalue already holds; the temporaries are counted apart in
  // ExtraCost.
  lvalue.ReadCost += RoundedTypeSize(node->Cast);
  lvalue.WriteCost += RoundedTypeSize(node->Cast);
}
