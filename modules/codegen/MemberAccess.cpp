/*
 * Turns expression nodes that reach into objects into C text: fields, properties, method and super
 * calls, references, slots, resources and styles. Where a node has a scope, the scope's Cast names
 * the class, which is imported into the emitter and supplies the C names. The Translate functions
 * return finished text, while the Decompose functions fill an XLValue with a read text, a write
 * template and the assignments that must run before both. Builder, entity and emitter come from
 * the shared Translation() state, which has to be set up before a call.
 */
#include "CTypes.h"
#include "Expressions.h"
#include "ImplementationNames.h"
#include "MemberMarks.h"
#include "TreeRewriting.h"
#include "VTemplates.h"

namespace {

XTranslation& T() { return Translation(); }

VEntity* EntityOf(const VString& path) {
  return T().Builder && path.Length() ? T().Builder->GetEntity(VPath(path)) : nullptr;
}

// Null for an entity that is not a plain class, a class variant included; several translators
// answer that with empty text.
VEntity* ClassOf(const VString& path) {
  VEntity* entity = EntityOf(path);
  return entity && entity->GetEntityID() == IdCLAS ? entity : nullptr;
}

VEntity* OwnerOf(VEntity* member) { return member ? dynamic_cast<VEntity*>(member->GetOwner()) : nullptr; }

// Falls back to the entity itself when there is no builder or no entity to look up.
VEntity* Origin() { return T().Builder && T().Entity ? T().Builder->FindOrigin(T().Entity) : T().Entity; }

VEntity* FindFirst(VEntity* cls, const VString& name) {
  return cls && T().Builder ? T().Builder->FindFirst(cls, name) : nullptr;
}

void Import(const VString& path) {
  if (T().Emitter) ImportPath(T().Emitter, path);
}

VString Expand(const VString& text, const VString& a, const VString& b = VString(), const VString& c = VString()) {
  return VTemplates::Expand(text, VStringVector(a, b, c));
}

// A missing scope means an unqualified name, which belongs to the current object just as an
// explicit "this" does.
bool IsCurrentObject(const VExpression* scope) { return !scope || scope->Token == tokThis; }

// The field of a variable or pure member, without the value.
VString StoragePath(VExpression* node) {
  VExpression* scope = node->Scope;
  // A variant's own members live in the variant object. The local _vthis used here is declared by
  // EmitMethodFunction for trees that use such members.
  if (!scope && node->VariantName.Length()) return u"_vthis->" + MemberName(T().Entity, node->Name);
  // The lookup starts at the origin because the _this of a variant's method has the type of the
  // origin class, so the field path must fit that struct.
  if (IsCurrentObject(scope)) return u"_this->" + MemberName(Origin(), node->Name);
  const VString object = TranslateExpression(scope, 1);
  // A tokObject scope translates to the object itself, hence the dot; other scopes yield a
  // pointer.
  return object + (scope->Token == tokObject ? u"." : u"->") + MemberName(ClassOf(scope->Cast), node->Name);
}

// Where a reference or slot finds its object and its accessors.
struct ObjectOf {
  VString Text;
  VEntity* Class = nullptr;
  bool Valid = true;
};

// Imports the class so that its declarations are at hand where the object is used. Without a scope
// the object is the current one and needs no import.
ObjectOf ReferencedObject(VExpression* scope) {
  if (!scope) return ObjectOf{u"_this", T().Entity, true};
  VEntity* cls = ClassOf(scope->Cast);
  if (!cls) return ObjectOf{VString(), nullptr, false};
  Import(scope->Cast);
  return ObjectOf{TranslateExpression(scope), cls, true};
}

// Names the class that FindFirst reports, not the nearest override, because HasWrapper leaves
// inherited members without a "__" wrapper.
VString ImplementationName(VEntity* cls, const VString& name, int direct) {
  return EntityCName(OwnerOf(FindFirst(cls, name))) + (direct ? u"_" : u"__") + name;
}

// The class whose implementation a super call reaches.
VEntity* SuperCallClass(VEntity* entity, const VString& name, int fromSuper) {
  VEnvironment* environment = T().Builder;
  if (!environment) return nullptr;
  // Follows the same steps as MethodCName, so that the cast on _this fits the function chosen
  // there. A change to one walk has to be made in both.
  for (int hops = 0; entity && hops < 4096; ++hops, fromSuper = 0) {
    VEntity* start = fromSuper ? environment->FindSuper(entity) : entity;
    if (!start) return nullptr;
    VEntity* last = environment->FindLast(start, name);
    if (!last) return nullptr;
    VEntity* owner = OwnerOf(last);
    if (entity->GetEntityID() == IdCLAS) return owner;
    // Functions of a variant take the object of the origin class, so the origin is the class to
    // cast to, not the variant that owns the method.
    if (!owner || owner->GetEntityID() == IdVCLA || !MemberMarks::Has(last, MemberMarks::kSwitchStub))
      return owner ? environment->FindOrigin(owner) : nullptr;
    entity = environment->FindSuper(owner);
  }
  return nullptr;
}

// The property's field, read or written, when it lacks the accessor.
VString PropertyStorage(VExpression* node, const VString& value) {
  // An object whose class cannot be resolved gives empty text instead of a path with a wrong
  // member.
  if (node->Scope && !IsCurrentObject(node->Scope) && !ClassOf(node->Scope->Cast)) return VString();
  if (node->Scope && !IsCurrentObject(node->Scope)) Import(node->Scope->Cast);
  return StoreForm(StoragePath(node), value, node->Cast);
}

}  // namespace

VString MemberName(VEntity* cls, const VString& name) {
  VEnvironment* environment = T().Builder;
  VEntity* owner = OwnerOf(FindFirst(cls, name));
  if (!owner) return VString();
  if (owner == cls) return name;
  // Counts the classes left behind on the way up. With the owner two classes above cls, the loop
  // passes cls and its super class, and the name X becomes "Super2.X".
  int steps = 0;
  for (VEntity* e = cls; e && e != owner && steps < 4096; e = environment->FindSuper(e)) ++steps;
  return VString(u"Super%0.%1").Format(VString::Int(steps), name);
}

VString MethodCName(VEntity* cls, const VString& method, int fromSuper) {
  return MethodCName(T().Builder, cls, method, fromSuper);
}

// Without an object the call goes to _this with the current entity as its class. The arguments
// arrive as one finished comma list, or empty for a call that passes the object alone.
VString AccessorCall(VExpression* object, const VString& name, const VString& arguments, int direct) {
  VString text = u"_this";
  VEntity* cls = T().Entity;
  VEntity* staticClass = T().Entity;
  if (object) {
    cls = ClassOf(object->Cast);
    if (!cls) return VString();
    Import(object->Cast);
    text = TranslateExpression(object);
    staticClass = T().Builder->FindEntity(VPath(object->Cast));
  }
  VEntity* owner = OwnerOf(FindFirst(cls, name));
  const VString cname = EntityCName(owner);
  VString function = cname + u"__" + name;
  if (direct) {
    function = cname + u"_" + name;
    // An implementation expects its own class as the first parameter, so an object of a derived
    // class is cast. The dispatching wrapper gets the object without a cast.
    if (owner != staticClass) text = VString(u"(%1)%0").Format(text, cname);
  }
  AddMetric(8);
  if (arguments.Length()) return VString(u"%0(%1, %2)").Format(function, SpaceLeft(text), SpaceRight(arguments));
  return VString(u"%0(%1)").Format(function, SpaceBoth(text));
}

VString TranslateMethodCall(VExpression* node) {
  const VString arguments = TranslateArguments(node->Arguments, 1, 0).CommaList(0);
  // Bit 0x100 of the node selects the direct call, as it does for slots.
  return AccessorCall(node->Scope, node->Name, arguments, node->Flags & 0x100u);
}

VString TranslateVariable(VExpression* node, const VString& value) {
  VExpression* scope = node->Scope;
  if (scope) {
    if (!ClassOf(scope->Cast)) return VString();
    Import(scope->Cast);
  }
  return StoreForm(StoragePath(node), value, node->Cast);
}

void DecomposeVariable(VExpression* node, XLValue& lvalue) {
  VExpression* scope = node->Scope;
  VEntity* cls = scope ? ClassOf(scope->Cast) : nullptr;
  if (cls) Import(scope->Cast);
  // The lvalue may be both read and written, so a complex scope is evaluated once into a
  // temporary. A scope f() with member X gives the assignment "_tmpO0 = f()" and the read text
  // "((C)_tmpO0)->X", where the cast is needed because object temporaries are declared as void*.
  if (scope && IsComplexScope(scope, 0)) {
    const VString temporary = NewTemporary(u"object");
    const VString assignment = VString(u"%0 = %1").Format(temporary, TranslateExpression(scope));
    // Assignments already collected stay in front, so an outer object is known before a later one
    // uses it.
    lvalue.PreAssignments += (lvalue.PreAssignments.Length() ? u", " : u"") + assignment;
    lvalue.Read = VString(u"((%1)%0)->%2").Format(temporary, CNameOfPath(scope->Cast), MemberName(cls, node->Name));
    lvalue.ExtraCost += 4;
  } else {
    lvalue.Read = StoragePath(node);
  }
  // The path becomes part of a template, so it passes through TemplateText first; only %n0 is left
  // to take the value.
  lvalue.Write = TemplateText(lvalue.Read) + u" = %n0";
  lvalue.ReadCost += RoundedTypeSize(node->Cast);
  lvalue.WriteCost += RoundedTypeSize(node->Cast);
}

// Reading and writing are decided separately: a property may have a getter but no setter, or the
// reverse, and the side without an accessor uses the field.
void DecomposeProperty(VExpression* node, XLValue& lvalue) {
  VExpression* scope = node->Scope;
  const bool current = IsCurrentObject(scope);
  VEntity* cls = current ? T().Entity : ClassOf(scope->Cast);
  if (!current && cls) Import(scope->Cast);
  VString object = current ? VString(u"_this") : TranslateExpression(scope);
  // Taken from the original text, before a temporary can replace it. An embedded object arrives as
  // "&name", and its field is then written "name.member" by dropping the ampersand.
  const bool embedded = object[0] == u'&';
  VString temporary;
  if (!current && IsComplexScope(scope, 0)) {
    temporary = NewTemporary(u"object");
    const VString assignment = VString(u"%0 = %1").Format(temporary, object);
    lvalue.PreAssignments += (lvalue.PreAssignments.Length() ? u", " : u"") + assignment;
    object = temporary;
    lvalue.ExtraCost += 4;
  }
  // Three starting points: the entity for a variant's own member, the origin for another member of
  // the current object, and the scope's class otherwise.
  const VString member = MemberName(current && node->VariantName.Length() ? T().Entity : current ? Origin() : cls,
                                    node->Name);
  const VString scopeName = current ? EntityCName(cls) : CNameOfPath(scope->Cast);
  // The field itself, for an accessor that the property lacks.
  VString field;
  if (current)
    field = (node->VariantName.Length() ? u"_vthis->" : u"_this->") + member;
  else if (temporary.Length())
    field = VString(u"((%2)%0)->%1").Format(temporary, member, scopeName);
  else if (embedded)
    field = object.Right(object.Length() - 1) + u"." + member;
  else
    field = object + u"->" + member;

  auto accessor = [&](const VString& name, uint32_t directBit) {
    VEntity* owner = OwnerOf(FindFirst(cls, name + node->Name));
    const VString cname = EntityCName(owner);
    // A cast is needed when the accessor belongs to a super class, and also for a temporary, whose
    // declared type is void*.
    const bool cast = owner != cls || temporary.Length();
    struct {
      VString Owner;
      bool Direct;
      bool Cast;
    } result{cname, (node->Flags & directBit) != 0, cast};
    return result;
  };

  // The setter text is expanded twice, here with the object and names and later with the value.
  // The object is therefore passed through TemplateText, and the value's marker is written %%r0 to
  // outlast the first pass.
  const VString objectOperand = TemplateText(object);
  if (node->Flags & 0x8000u) {
    lvalue.Write = TemplateText(field) + u" = %n0";
    lvalue.WriteCost += RoundedTypeSize(node->Cast);
  } else {
    const auto setter = accessor(u"OnSet", 0x400u);
    const char16_t* text = !setter.Direct  ? u"%n1__OnSet%n2(%l0, %%r0)"
                           : setter.Cast ? u"%n1_OnSet%n2((%n1)%n0, %%r0)"
                                         : u"%n1_OnSet%n2(%l0, %%r0)";
    lvalue.Write = Expand(text, objectOperand, setter.Owner, node->Name);
    lvalue.WriteCost += 8;
  }
  if (node->Flags & 0x4000u) {
    lvalue.Read = field;
    lvalue.ReadCost += RoundedTypeSize(node->Cast);
  } else {
    const auto getter = accessor(u"OnGet", 0x200u);
    const char16_t* text = !getter.Direct  ? u"%n1__OnGet%n2(%b0)"
                           : getter.Cast ? u"%n1_OnGet%n2((%n1)%r0)"
                                         : u"%n1_OnGet%n2(%b0)";
    // The read text is finished after this one expansion, so the object goes in as it is.
    lvalue.Read = Expand(text, object, getter.Owner, node->Name);
    lvalue.ReadCost += 8;
  }
}

// A setter call has no value of its own in C. When the assignment's result is used, a comma
// expression ends with the assigned value instead.
VString TranslateProperty(VExpression* node, const VString& value, int discarded) {
  const bool write = value.Length() > 0;
  // Without the accessor the field is read or written itself.
  if (node->Flags & (write ? 0x8000u : 0x4000u)) return PropertyStorage(node, value);
  const VString name = (write ? u"OnSet" : u"OnGet") + node->Name;
  const int direct = (node->Flags & (write ? 0x400u : 0x200u)) != 0;
  if (!write || discarded) return AccessorCall(node->Scope, name, value, direct);
  // The value's text would appear twice, so a complex one is computed once: "(_tmpE0 = f(), call
  // with _tmpE0, _tmpE0)".
  if (IsComplexScope(node->Next, 0)) {
    VString temporary = NewTemporary(node->Cast);
    const VString assignment = VString(u"%0 = %1").Format(temporary, VTemplates::Parenthesise(value));
    AddMetric(RoundedTypeSize(node->Cast));
    // Done only after the assignment text was built, since the left side of an assignment cannot
    // carry the cast.
    if (temporary.StartsWith(u"_tmpO"))
      temporary = VString(u"(%0)%1").Format(CNameOfPath(node->Cast), temporary);
    return Expand(u"(%l0, %n1, %r2)", assignment, AccessorCall(node->Scope, name, temporary, direct), temporary);
  }
  // A simple value can be repeated without harm: the setter gets it first, and the expression then
  // yields it.
  return Expand(u"(%l0, %r1)", AccessorCall(node->Scope, name, value, direct), value);
}

// The scope is the property and the scope's own scope is the object. Flags 0x200 and 0x400 choose
// direct functions for getter and setter independently.
VString TranslateReference(VExpression* node) {
  VExpression* property = node->Scope;
  if (!property) return VString();
  AddMetric(16);
  const ObjectOf object = ReferencedObject(property->Scope);
  if (!object.Valid) return VString();
  const VString getter = ImplementationName(object.Class, u"OnGet" + property->Name, node->Flags & 0x200u);
  const VString setter = ImplementationName(object.Class, u"OnSet" + property->Name, node->Flags & 0x400u);
  return VString(u"KvNewRef(%0, %1, %2 )").Format(SpaceLeft(object.Text), getter, setter);
}

VString TranslateSlot(VExpression* node) {
  const ObjectOf object = ReferencedObject(node->Scope);
  if (!object.Valid) return VString();
  AddMetric(12);
  return VString(u"KvNewSlot(%0, %1 )")
      .Format(SpaceLeft(object.Text), ImplementationName(object.Class, node->Name, node->Flags & 0x100u));
}

VString TranslateResource(VExpression* node) {
  const VString path = (node->Scope ? node->Scope->Name : VString()) + u"::" + node->Name;
  // Both the resource and the class it is loaded as are named in the text, so both are imported.
  Import(path);
  Import(node->Cast);
  AddMetric(12);
  return VString(u"KvLoadResource( &%0, %1 )").Format(CNameOfPath(path), CNameOfPath(node->Cast));
}

VString TranslateStyles(VExpression*, const VString& value) {
  AddMetric(8);
  return value.Length() ? VString(u"KvSetStyles( %0 )").Format(value) : VString(u"KvGetStyles()");
}

// Styles belong to no object, so no scope is evaluated and no temporary is needed.
void DecomposeStyles(VExpression*, XLValue& lvalue) {
  lvalue.Read = u"KvGetStyles()";
  lvalue.Write = u"KvSetStyles(%b0)";
  lvalue.ReadCost += 8;
  lvalue.WriteCost += 8;
}

VString TranslateThis(VExpression*) {
  AddMetric(4);
  return u"_this";
}

VString TranslateSuperCall(VExpression* node) {
  const VString arguments = SpaceRight(TranslateArguments(node->Arguments, 1, 0).CommaList(0));
  const VString function = MethodCName(T().Entity, node->Name, 1);
  // The class comes from the same entity, name and start as the function above, which keeps the
  // cast and the callee's parameter type in step.
  const VString cast = EntityCName(SuperCallClass(T().Entity, node->Name, 1));
  AddMetric(8);
  if (arguments.Length() == 0) return VString(u"%0((%1)_this )").Format(function, cast);
  return VString(u"%0((%1)_this, %2)").Format(function, cast, arguments);
}
