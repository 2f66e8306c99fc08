// Marking of what the generated code needs, removal of what nothing needs,
// and the marks the code generator relies on.
#include <vector>

#include "build/VBuilder.h"
#include "build/VSyntaxTreeTag.h"
#include "build/VVariantsTag.h"
#include "frontend/VExpression.h"
#include "frontend/VStatement.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"

namespace {

// The closing 0 ends the list for IsEntityID and FindNext.
constexpr int kClassKinds[] = {IdCLAS, IdVCLA, 0};
constexpr int kMethodKinds[] = {IdMETH, IdSLOT, IdONGE, IdONSE, 0};
const VString kTrue(u"true");

// Accepts null, so the results of GetEntity and FindOriginMember can be passed in unchecked.
// Unmark and Has need a real entity.
void Mark(VEntity* entity, uint32_t bits) {
  if (entity) entity->SetEnvFlags(entity->GetEnvFlags() | bits);
}
void Unmark(VEntity* entity, uint32_t bits) { entity->SetEnvFlags(entity->GetEnvFlags() & ~bits); }
int Has(const VEntity* entity, uint32_t bits) { return (entity->GetEnvFlags() & bits) != 0; }
// Either mark keeps an entity: mkGenerate where generation was asked for, mkUsed where something
// live needs it.
int IsAlive(const VEntity* entity) { return Has(entity, VBuilder::mkGenerate | VBuilder::mkUsed); }
// Tells a member introduced by its class from one that overrides an inherited member. Overrides
// are judged by the marks of the member they go back to, see FindOriginMember.
int IsIntroducing(const VEntity* entity) { return entity->GetMemberFlags() == 0; }

// A binary or logic operator without a scope: one link of an operator chain.
bool IsChainLink(const VExpression* node) {
  return node && !node->Scope &&
         (node->Token == tokBinaryOperator || node->Token == tokLogicOrOperator || node->Token == tokLogicAndOperator);
}

// A flat operator chain nests its first operands as deep as it is long: the
// links are walked down in a loop and each operand handed to `operand` from
// the innermost out, without one call level per link. False if `node` is no
// link.
template <typename Operand>
bool ForChainOperands(VExpression* node, Operand operand) {
  if (!IsChainLink(node)) return false;
  std::vector<VExpression*> chain;
  for (VExpression* link = node; IsChainLink(link); link = link->Arguments) chain.push_back(link);
  // For a + b + c the chain holds the outer link, then the inner one. The inner link's first
  // operand a is handed over here, then the loop below runs backwards and gives b and c. The
  // operand may be null, which the callers' functions accept.
  operand(chain.back()->Arguments);
  for (auto link = chain.rbegin(); link != chain.rend(); ++link)
    for (VExpression* arg = (*link)->Arguments ? (*link)->Arguments->Next : nullptr; arg; arg = arg->Next) operand(arg);
  return true;
}

// The verified tree kept below the tag, or null.
VStatement* TreeOf(const VTag* tag) {
  VSyntaxTreeTag* tree = tag ? VSyntaxTreeTag::Of(tag) : nullptr;
  return tree ? tree->GetTree() : nullptr;
}
VStatement* InitTreeOf(const VEntity* entity) { return TreeOf(entity->Find(AttrClassConstructor)); }

// Each unit's member entities, for loops that may delete the current one.
template <class Visit>
void ForEachMember(VRoot* root, Visit visit) {
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
    for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member;) {
      VEntity* next = VEntity::FindNext(unit, 0, member);
      visit(unit, member);
      member = next;
    }
  }
}

}  // namespace

int VBuilder::Optimize(VBuilder* builder) { return builder->ForceOptimization(); }

// The order matters. Roots are marked first, then the marks spread until nothing new turns up, and
// what stayed unmarked is deleted. Only then are overrides and accessors judged, and OptimLogic
// rewrites the logic from those marks. The layout comes last, when the set of members is final.
int VBuilder::ForceOptimization() {
  PreMarkMembers();
  // Must come before the dependencies are evaluated, because it may add methods to classes, and
  // these have to take part in the marking and the deletion like the others.
  MarkSwitchMethods();
  // One pass isn't enough: a member may be marked after the walk has gone past it. The loop ends
  // because mkEvaluated is set once per entity and each pass counts only entities that newly got
  // it.
  while (EvalDependencies()) {
  }
  // Deleting first keeps overrides in unused classes from marking their origin as redefined, which
  // would rule out direct calls.
  EliminateMembers();
  MarkMethods();
  MarkProperties();
  OptimLogic(1);
  // Removes the accessors and properties that MarkProperties has just stripped of mkUsed.
  EliminateMembers();
  OptimLayout();
  return 1;
}

// Climbs from the class through its super classes to the member that introduces the name, passing
// over overrides on the way. Returns null when a class can't be resolved or the chain ends. The
// depth limit keeps a circular inheritance from looping forever.
VEntity* VBuilder::FindOriginMember(const VPath& cls, const VString& name) {
  VPath path = cls;
  for (int depth = 0; path.Length() > 0 && depth < 256; ++depth) {
    VEntity* entity = GetEntity(path);
    if (!entity) return nullptr;
    auto* member = dynamic_cast<VEntity*>(entity->Find(name));
    if (member && IsIntroducing(member)) return member;
    path = GetSuperClassOf(path);
  }
  return nullptr;
}

// Marks the variants of an entity, and first the variants of each of those. Empty paths,
// unresolved ones and the entity itself are skipped.
void VBuilder::MarkVariants(VEntity* entity) {
  auto* variants = dynamic_cast<VVariantsTag*>(entity->Find(AttrVariantsTag));
  if (!variants) return;
  const VStringVector& paths = variants->GetVariants();
  for (int i = 0; i < paths.GetSize(); ++i) {
    if (paths.Get(i).Length() == 0) continue;
    VEntity* variant = GetEntity(VPath(paths.Get(i)));
    if (!variant || variant == entity) continue;
    MarkVariants(variant);
    Mark(variant, mkUsed);
  }
}

// Sets the roots from which the marking spreads: entities whose generator attribute is "true",
// with their variants, such members inside classes, and the application class. An override with
// the attribute is not marked, since its origin decides about it.
void VBuilder::PreMarkMembers() {
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* member) {
    if (VAttribute::Attribute(member, AttrGenerator, VString()) == kTrue) {
      Mark(member, mkGenerate);
      MarkVariants(member);
    }
    if (!member->IsEntityID(kClassKinds)) return;
    for (VEntity* child = VEntity::FindNext(member, 0, nullptr); child; child = VEntity::FindNext(member, 0, child))
      if (IsIntroducing(child) && VAttribute::Attribute(child, AttrGenerator, VString()) == kTrue)
        Mark(child, mkGenerate);
  });
  if (HasAppClass()) Mark(GetEntity(GetAppClass()), mkGenerate);
}

// Finds methods that a class variant overrides and marks the method of the class it varies. The
// mark makes MarkProperties treat an accessor as not trivial, whatever its own body looks like.
void VBuilder::MarkSwitchMethods() {
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* variant) {
    if (variant->GetEntityID() != IdVCLA) return;
    for (VEntity* method = VEntity::FindNext(variant, kMethodKinds, nullptr); method;
         method = VEntity::FindNext(variant, kMethodKinds, method)) {
      const VString& name = method->GetName();
      if (IsIntroducing(method) || name == u"Init" || name == u"ReInit" || name == u"Done") continue;
      VEntity* origin = FindOrigin(variant);
      VEntity* first = FindFirst(variant, name);
      VEntity* owner = first ? dynamic_cast<VEntity*>(first->GetOwner()) : nullptr;
      // Goes on only if the method traces back to a class; one whose owner is itself a variant
      // gets no mark.
      if (!origin || !owner || owner->GetEntityID() != IdCLAS) continue;
      auto* base = dynamic_cast<VEntity*>(origin->Find(name));
      if (!base) {
        // The class only inherits the method, so it gets an entry of its own to carry the mark.
        // The copy starts as the variant's method, therefore the tags of its logic, the native
        // setting and the description are removed or reset. The while loop relies on a deleted tag
        // leaving its parent.
        base = static_cast<VEntity*>(method->CloneTree());
        for (const VString& drop : {AttrVerified, AttrPreprocessed, AttrLogic})
          while (VTag* tag = base->Find(drop)) delete tag;
        if (auto* native = dynamic_cast<VAttribute*>(base->Find(AttrNative))) native->SetValue(u"false");
        if (auto* description = dynamic_cast<VAttribute*>(base->Find(AttrDescription)))
          description->SetValue(VString());
        Mark(base, mkAddedSwitch);
        origin->Add(base, nullptr);
      }
      Mark(base, mkSwitchMethod);
    }
  });
}

// One pass of the marking: evaluates each live entity that has not been evaluated yet and marks
// what it refers to. Returns how many were evaluated, and 0 tells ForceOptimization that the marks
// are complete.
int VBuilder::EvalDependencies() {
  int count = 0;
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* member) {
    const VPath path = member->GetPath();
    if (IsAlive(member) && !Has(member, mkEvaluated)) {
      const int id = member->GetEntityID();
      auto attribute = [&](const VString& name) { return VAttribute::Attribute(member, name, VString()); };
      if (id == IdCONS) EvalDataType(attribute(AttrConstantType));
      if (id == IdRESO) EvalDataType(attribute(AttrResourceClass));
      // A live class keeps its super class, so the climb in FindOriginMember still works after the
      // deletion.
      if (id == IdCLAS) EvalDataType(GetSuperClassOf(path));
      if (id == IdAUOB) EvalDataType(attribute(AttrClass));
      if (id == IdCONS || id == IdRESO || id == IdCLAS || id == IdAUOB) MarkVariants(member);
      if (id == IdCLAS || id == IdVCLA) {
        if (VStatement* tree = InitTreeOf(member)) EvalLogic(tree, path);
        for (VEntity* child = VEntity::FindNext(member, 0, nullptr); child; child = VEntity::FindNext(member, 0, child)) {
          // Embedded objects and the methods Init, ReInit and Done are kept with their class, even
          // if no logic names them.
          if (child->GetEntityID() == IdOBJE && IsIntroducing(child)) Mark(child, mkUsed);
          const VString& name = child->GetName();
          if (name == u"Init" || name == u"ReInit" || name == u"Done") Mark(child, mkUsed);
        }
      }
      // The initialiser of an auto object names members of the object's class, so they are looked
      // up there and not under the object's own path.
      if (id == IdAUOB || id == IdVAUO)
        if (VStatement* tree = InitTreeOf(member)) EvalLogic(tree, VPath(attribute(AttrClass)));
      Mark(member, mkEvaluated);
      ++count;
    }
    // Looked at in each pass, also when the class itself is already evaluated, because a member
    // may be marked long after its class.
    if (!member->IsEntityID(kClassKinds) || !IsAlive(member)) return;
    for (VEntity* child = VEntity::FindNext(member, 0, nullptr); child; child = VEntity::FindNext(member, 0, child)) {
      if (Has(child, mkEvaluated)) continue;
      if (IsIntroducing(child)) {
        if (!IsAlive(child)) continue;
      } else {
        // An override carries no mark of its own here: it is evaluated as soon as the member it
        // overrides is alive, since a call through the origin may reach it.
        VEntity* origin = FindOriginMember(path, child->GetName());
        if (!origin || !IsAlive(origin)) continue;
      }
      if (child->IsEntityID(kMethodKinds)) {
        // The types of the signature are taken from the introducing method only; an override adds
        // just the logic of its body.
        if (IsIntroducing(child)) {
          EvalDataType(VAttribute::Attribute(child, AttrReturnType, VString()));
          for (VEntity* arg = VEntity::FindNext(child, IdARGU, nullptr); arg; arg = VEntity::FindNext(child, IdARGU, arg))
            EvalDataType(VAttribute::Attribute(arg, AttrType, VString()));
        }
        if (VStatement* tree = TreeOf(child)) EvalLogic(tree, path);
      } else if (child->GetEntityID() == IdARRA || child->GetEntityID() == IdPROP || child->GetEntityID() == IdVARI) {
        EvalDataType(VAttribute::Attribute(child, AttrType, VString()));
      } else if (child->GetEntityID() == IdOBJE) {
        EvalDataType(VAttribute::Attribute(child, AttrClass, VString()));
      }
      Mark(child, mkEvaluated);
      ++count;
    }
  });
  return count;
}

// Only a type written as a path names an entity: "string" has no colon and is ignored. A leading ^
// is cut off, so "^Core::Group" marks Core::Group.
void VBuilder::EvalDataType(const VString& type) {
  if (type.Find(u':') < 0) return;
  Mark(GetEntity(VPath(type[0] == u'^' ? type.Middle(1, INT32_MAX) : type)), mkUsed);
}

void VBuilder::EvalLogic(VStatement* statement, const VPath& cls) {
  for (; statement; statement = statement->Next) {
    if (statement->Token != tokInit && statement->Token != tokReInit) {
      for (VExpression* e : {statement->Init, statement->Condition, statement->Expression, statement->Declaration})
        EvalLogic(e, cls);
      for (VStatement* s : {statement->True, statement->False, statement->Cases}) EvalLogic(s, cls);
      continue;
    }
    VExpression* target = statement->Expression;
    VExpression* value = target ? target->Next : nullptr;
    // Giving a variable a plain literal doesn't count as a use, or each initialised variable would
    // stay alive. OptimLogic later removes the statement if nothing else needs the target.
    // Properties are excepted because the assignment may run their OnSet method, and class values
    // because they name a class that must be kept.
    if (value && value->Token == tokValue && value->Cast != u"class" && target->Token != tokProperty) continue;
    EvalExpression(target, cls, 1, 0);
    EvalExpression(value, cls, 0, 1);
  }
}

void VBuilder::EvalLogic(VExpression* expression, const VPath& cls) {
  for (; expression; expression = expression->Next) EvalExpression(expression, cls, 0, 1);
}

// Marks what an expression uses and returns its type. For a.b.c the scope a.b is evaluated first,
// and the type it returns is the class in which c is looked up. written and read tell how the
// value is accessed, which decides whether a property needs OnSet, OnGet or both.
VString VBuilder::EvalExpression(VExpression* node, const VPath& cls, int written, int read) {
  if (!node) return VString();
  if (ForChainOperands(node, [&](VExpression* e) { EvalExpression(e, cls, 0, 1); })) return node->Cast;
  if (node->Token == tokAssignment || node->Token == tokCompoundAssignment) {
    // A plain assignment only writes its target, but x += 1 also reads it, so a property x then
    // needs both accessors.
    EvalExpression(node->Arguments, cls, 1, node->Token == tokCompoundAssignment);
    return EvalExpression(node->Arguments ? node->Arguments->Next : nullptr, cls, 0, 1);
  }
  VPath scope = cls;
  if (node->Token == tokReference) {
    if (node->Scope && node->Scope->Scope) scope = VPath(EvalExpression(node->Scope->Scope, cls, 0, 1));
    const VString name = node->Scope ? node->Scope->Name : VString();
    // Whoever holds the reference may read or write through it, so both accessors are marked along
    // with the property. mkReferenced also stops MarkProperties from dropping them when they are
    // trivial.
    for (const VString& prefix : {VString(), VString(u"OnSet"), VString(u"OnGet")})
      Mark(FindOriginMember(scope, prefix + name), mkUsed | mkReferenced);
    return node->Cast;
  }
  for (VExpression* arg = node->Arguments; arg; arg = arg->Next)
    EvalExpression(arg, cls, node->Token == tokPreOperator || node->Token == tokPostOperator, 1);
  if (written && (node->Token == tokInstantProperty || node->Token == tokIndexOperator)) {
    // Writing a part of a value means reading the whole, changing it and storing it back, so the
    // scope counts as both read and written.
    EvalExpression(node->Scope, cls, 1, 1);
    return node->Cast;
  }
  if (node->Scope) scope = VPath(EvalExpression(node->Scope, cls, 0, 1));
  switch (node->Token) {
    case tokDeclareVariable:
    case tokDeclareArray:
    case tokNew:
    case tokObjectCast:
    case tokObjectDownCast: EvalDataType(node->Cast); break;
    case tokResource:
    case tokConstant:
    case tokAutoObject: EvalDataType((node->Scope ? node->Scope->Name : VString()) + u"::" + node->Name); break;
    case tokArray:
    case tokVariable:
    case tokSlot:
    case tokMethod: Mark(FindOriginMember(scope, node->Name), mkUsed); break;
    case tokProperty:
      Mark(FindOriginMember(scope, node->Name), mkUsed);
      if (written) Mark(FindOriginMember(scope, u"OnSet" + node->Name), mkUsed);
      if (read) Mark(FindOriginMember(scope, u"OnGet" + node->Name), mkUsed);
      break;
    // Access to the stored value itself. MarkProperties uses mkPureAccess to decide whether the
    // property still needs its storage.
    case tokPure: Mark(FindOriginMember(scope, node->Name), mkUsed | mkPureAccess); break;
    case tokValue:
      // A class value keeps the class it names. For null the type "class" is passed on, which has
      // no colon and marks nothing.
      EvalDataType(node->Cast == u"class" && node->Value != u"null" ? node->Value : node->Cast);
      break;
    case tokClassCast: EvalDataType(node->Value); break;
    default: break;
  }
  return node->Cast;
}

// Deletes dead entities, and dead members of live classes. An override goes with its origin: if
// the origin was deleted earlier in the walk, the lookup returns null and the override is deleted
// too, so the order of the classes doesn't matter.
void VBuilder::EliminateMembers() {
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* member) {
    if (!IsAlive(member)) {
      delete member;
      return;
    }
    if (!member->IsEntityID(kClassKinds)) return;
    const VPath path = member->GetPath();
    for (VEntity* child = VEntity::FindNext(member, 0, nullptr); child;) {
      VEntity* next = VEntity::FindNext(member, 0, child);
      VEntity* origin = IsIntroducing(child) ? child : FindOriginMember(path, child->GetName());
      if (!origin || !IsAlive(origin)) delete child;
      child = next;
    }
  });
}

void VBuilder::MarkMethods() {
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* cls) {
    if (!cls->IsEntityID(kClassKinds)) return;
    // The search for the origin starts above the class, as the method at hand is itself an
    // override.
    const VPath super = GetSuperClassOf(cls->GetPath());
    for (VEntity* method = VEntity::FindNext(cls, kMethodKinds, nullptr); method;
         method = VEntity::FindNext(cls, kMethodKinds, method)) {
      if (IsIntroducing(method)) continue;
      VEntity* origin = FindOriginMember(super, method->GetName());
      if (!origin) continue;
      auto* owner = dynamic_cast<VEntity*>(origin->GetOwner());
      // A variant that overrides a class's method is already covered by mkSwitchMethod and isn't
      // counted as a redefinition.
      if (cls->GetEntityID() == IdVCLA && owner && owner->GetEntityID() == IdCLAS) continue;
      Mark(origin, mkRedefined);
    }
  });
}

// Decides which accessors do more than read or store the property's value. It needs the marks of
// MarkMethods and MarkSwitchMethods, so it must run after both.
void VBuilder::MarkProperties() {
  auto isPureOf = [](const VExpression* e, const VString& name) { return e && e->Token == tokPure && e->Name == name; };
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* cls) {
    if (!cls->IsEntityID(kClassKinds)) return;
    for (VEntity* property = VEntity::FindNext(cls, IdPROP, nullptr); property;
         property = VEntity::FindNext(cls, IdPROP, property)) {
      if (!IsIntroducing(property)) continue;
      const VString& name = property->GetName();
      auto* get = dynamic_cast<VEntity*>(cls->Find(u"OnGet" + name));
      auto* set = dynamic_cast<VEntity*>(cls->Find(u"OnSet" + name));
      if (get) {
        // An accessor that is overridden or switched counts as not trivial even if its own body
        // is, because another body may run in its place. The same goes for one without a tree.
        VStatement* tree = Has(get, mkRedefined | mkSwitchMethod) ? nullptr : TreeOf(get);
        const int trivial = tree && (tree->Token == tokAutoOnGet ||
                                     (tree->Token == tokReturnStatement && isPureOf(tree->Expression, name)));
        if (!trivial) Mark(property, mkOnGetNotTrivial);
        // Accesses to a trivial accessor are turned into pure ones by OptimLogic, so the method is
        // no longer needed unless a reference may call it. Without mkUsed the second
        // EliminateMembers deletes it, except where mkGenerate keeps it.
        if (!Has(property, mkOnGetNotTrivial | mkReferenced)) Unmark(get, mkUsed);
      }
      if (set) {
        VStatement* tree = Has(set, mkRedefined | mkSwitchMethod) ? nullptr : TreeOf(set);
        int trivial = tree && tree->Token == tokAutoOnSet;
        if (tree && tree->Token == tokExpressionStatement && !tree->Next && tree->Expression &&
            tree->Expression->Token == tokAssignment) {
          VExpression* target = tree->Expression->Arguments;
          // Trivial means the whole body is one assignment of the parameter to the property's own
          // stored value. Any further statement, or a changed value, makes the setter count as
          // real work.
          trivial = isPureOf(target, name) && target->Next && target->Next->Token == tokParameter;
        }
        if (!trivial) Mark(property, mkOnSetNotTrivial);
        if (!Has(property, mkOnSetNotTrivial | mkReferenced)) Unmark(set, mkUsed);
      }
      // With no pure access in the evaluated logic, nothing reads or writes the storage, so the
      // property is dropped while its accessors may stay.
      if (!Has(property, mkPureAccess)) Unmark(property, mkUsed);
    }
  });
}

// Marks the arguments that a method's logic uses, and the method itself if the logic needs the
// object it runs on.
void VBuilder::MarkParameters() {
  struct Walker {
    VEntity* method;
    void Walk(VStatement* s) {
      for (; s; s = s->Next) {
        for (VExpression* e : {s->Init, s->Condition, s->Expression, s->Declaration}) Walk(e);
        for (VStatement* child : {s->True, s->False, s->Cases}) Walk(child);
      }
    }
    // A stack of its own: a flat operator chain nests its operands as deep
    // as it is long.
    std::vector<VExpression*> pending;
    void Walk(VExpression* e) {
      static constexpr VToken kUsesThis[] = {tokMethod, tokVariable, tokArray, tokProperty, tokObject, tokSlot,
                                            tokSuper,  tokThis,     tokPure,  tokReference, tokParent};
      if (e) pending.push_back(e);
      while (!pending.empty()) {
        e = pending.back();
        pending.pop_back();
        if (e->Token == tokParameter) Mark(dynamic_cast<VEntity*>(method->Find(e->Name)), mkUsed);
        // Such a name with no scope in front of it refers to the method's own object. With a
        // scope, the scope is pushed below and judged on its own.
        if (!e->Scope)
          for (VToken token : kUsesThis)
            if (e->Token == token) Mark(method, mkUsesThis);
        for (VExpression* child : {e->Next, e->Scope, e->Arguments})
          if (child) pending.push_back(child);
      }
    }
  };
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* cls) {
    if (!cls->IsEntityID(kClassKinds)) return;
    for (VEntity* method = VEntity::FindNext(cls, kMethodKinds, nullptr); method;
         method = VEntity::FindNext(cls, kMethodKinds, method))
      if (VStatement* tree = TreeOf(method)) Walker{method, {}}.Walk(tree);
  });
}

// Treats each introducing method as overridden, so that OptimLogic gives none of them a direct
// call.
void VBuilder::MarkAllMethods() {
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* cls) {
    if (!cls->IsEntityID(kClassKinds)) return;
    for (VEntity* m = VEntity::FindNext(cls, kMethodKinds, nullptr); m; m = VEntity::FindNext(cls, kMethodKinds, m))
      if (IsIntroducing(m)) Mark(m, mkRedefined);
  });
}

// mkGenerate on the introducing method is enough: overrides are kept through their origin.
void VBuilder::MarkUsedMethods() {
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* cls) {
    if (!cls->IsEntityID(kClassKinds)) return;
    for (VEntity* m = VEntity::FindNext(cls, kMethodKinds, nullptr); m; m = VEntity::FindNext(cls, kMethodKinds, m))
      if (IsIntroducing(m)) Mark(m, mkGenerate);
  });
}

// --- Accessor optimisation and layout --------------------------------------------------

void VBuilder::OptimLogic(int flag) {
  ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* member) {
    if (member->IsEntityID(kClassKinds)) {
      const VPath path = member->GetPath();
      for (VEntity* m = VEntity::FindNext(member, kMethodKinds, nullptr); m; m = VEntity::FindNext(member, kMethodKinds, m))
        if (VStatement* tree = TreeOf(m)) OptimLogic(tree, path, flag);
      for (const VString& name : {AttrClassConstructor, AttrClassReConstructor})
        if (VStatement* tree = TreeOf(member->Find(name))) OptimLogic(tree, path, flag);
    } else if (member->GetEntityID() == IdAUOB || member->GetEntityID() == IdVAUO) {
      if (VStatement* tree = InitTreeOf(member))
        OptimLogic(tree, VPath(VAttribute::Attribute(member, AttrClass, VString())), flag);
    }
  });
}

// Rewrites a list of statements with the marks found before. With flag 0 initialisers are all
// kept; otherwise those whose target is no longer alive are emptied.
void VBuilder::OptimLogic(VStatement* statement, const VPath& cls, int flag) {
  for (; statement; statement = statement->Next) {
    if (statement->Token != tokInit && statement->Token != tokReInit) {
      for (VExpression* e : {statement->Init, statement->Condition, statement->Expression, statement->Declaration})
        OptimLogic(e, cls);
      for (VStatement* s : {statement->True, statement->False, statement->Cases}) OptimLogic(s, cls, flag);
      continue;
    }
    VExpression* target = statement->Expression;
    if (!target) continue;
    const VPath scope = target->Scope ? VPath(OptimExpression(target->Scope, cls, 0, 1)) : cls;
    VEntity* origin = FindOriginMember(scope, target->Name);
    uint32_t marks = origin ? origin->GetEnvFlags() : 0;
    if (flag == 0) marks |= mkUsed;
    // A property may have lost its storage and still have an OnSet that does real work. On a
    // ReInit that method has to run again, so the statement is kept.
    if (statement->Token == tokReInit && (marks & mkOnSetNotTrivial)) marks |= mkUsed;
    if (marks & (mkGenerate | mkUsed)) {
      OptimExpression(target, cls, 1, 0);
      OptimExpression(target->Next, cls, 0, 1);
      continue;
    }
    // The statement stays in its list as an empty one, so the loop and the neighbours' links
    // aren't disturbed. The pointers are cleared because later walks would otherwise follow
    // deleted expressions.
    statement->Token = tokNOP;
    delete statement->Expression;
    statement->Expression = nullptr;
    delete statement->Init;
    statement->Init = nullptr;
  }
}

void VBuilder::OptimLogic(VExpression* expression, const VPath& cls) {
  for (; expression; expression = expression->Next) OptimExpression(expression, cls, 0, 1);
}

// Follows the same path through the tree as EvalExpression, but reads the marks and writes them
// into the nodes as flags. The two must agree on what counts as written and read, or a node could
// be made to access something that was deleted.
VString VBuilder::OptimExpression(VExpression* node, const VPath& cls, int written, int read) {
  if (!node) return VString();
  if (ForChainOperands(node, [&](VExpression* e) { OptimExpression(e, cls, 0, 1); })) return node->Cast;
  if (node->Token == tokAssignment || node->Token == tokCompoundAssignment) {
    OptimExpression(node->Arguments, cls, 1, node->Token == tokCompoundAssignment);
    return OptimExpression(node->Arguments ? node->Arguments->Next : nullptr, cls, 0, 1);
  }
  for (VExpression* arg = node->Arguments; arg; arg = arg->Next)
    OptimExpression(arg, cls, node->Token == tokPreOperator || node->Token == tokPostOperator, 1);
  if (written && (node->Token == tokInstantProperty || node->Token == tokIndexOperator)) {
    OptimExpression(node->Scope, cls, 1, 1);
    return node->Cast;
  }
  VPath scope = cls;
  // The scope of a reference is the property it names, not an object to look in, so that case
  // finds its class further down.
  if (node->Scope && node->Token != tokReference) scope = VPath(OptimExpression(node->Scope, cls, 0, 1));
  // A name that isn't found counts as not redefined.
  auto redefined = [&](const VString& name) {
    VEntity* origin = FindOriginMember(scope, name);
    return origin && Has(origin, mkRedefined);
  };
  switch (node->Token) {
    case tokSlot:
    case tokMethod:
      if (!redefined(node->Name)) node->Flags |= afDirectCall;
      break;
    case tokProperty: {
      VEntity* origin = FindOriginMember(scope, node->Name);
      const uint32_t marks = origin ? origin->GetEnvFlags() : 0;
      if (marks & mkOnGetNotTrivial) {
        if (!redefined(u"OnGet" + node->Name)) node->Flags |= afDirectOnGet;
      } else {
        node->Flags |= afTrivialOnGet;
      }
      if (marks & mkOnSetNotTrivial) {
        if (!redefined(u"OnSet" + node->Name)) node->Flags |= afDirectOnSet;
      } else {
        node->Flags |= afTrivialOnSet;
      }
      // Direct access to the storage is possible only if each accessor this access needs is
      // trivial. With written 0 and read 1 a trivial OnGet is enough, even if OnSet does real
      // work; for x += 1 both must be trivial.
      if ((!written || (node->Flags & afTrivialOnSet)) && (!read || (node->Flags & afTrivialOnGet)))
        node->Token = tokPure;
      break;
    }
    case tokReference: {
      const VString name = node->Scope ? node->Scope->Name : VString();
      if (node->Scope && node->Scope->Scope) scope = VPath(OptimExpression(node->Scope->Scope, cls, 0, 1));
      if (!redefined(u"OnGet" + name)) node->Flags |= afDirectOnGet;
      if (!redefined(u"OnSet" + name)) node->Flags |= afDirectOnSet;
      break;
    }
    default: break;
  }
  return node->Cast;
}

// Sorts the data members of each class by kind of type. Each move puts its group at the very front
// or back, so the last move in a direction ends up outermost.
void VBuilder::OptimLayout() {
  static constexpr int kData[] = {IdVARI, IdPROP, IdARRA, 0};
  auto typeOf = [](VEntity* m) { return VAttribute::Attribute(m, AttrType, VString()); };
  auto isShort = [&](VEntity* m) {
    const VString type = typeOf(m);
    if (type == u"int16" || type == u"uint16" || type == u"char") return true;
    if (type.Find(u':') < 0) return false;
    VEntity* named = GetEntity(VPath(type));
    // An enumeration type is grouped with the 16-bit types.
    return named && named->GetEntityID() == IdENUM;
  };
  auto isByte = [&](VEntity* m) {
    const VString type = typeOf(m);
    return type == u"int8" || type == u"uint8" || type == u"bool";
  };
  // Moves every match to the back, visiting from the last member.
  auto toBack = [&](auto matches) {
    ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* cls) {
      if (!cls->IsEntityID(kClassKinds)) return;
      // Collected first, because moving a member changes the list that FindNext walks. Going
      // backwards, two matches s1, s2 end up as s2, s1.
      std::vector<VEntity*> members;
      for (VEntity* m = VEntity::FindNext(cls, kData, nullptr); m; m = VEntity::FindNext(cls, kData, m))
        members.push_back(m);
      for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (matches(*it)) cls->ReorderLast(*it);
    });
  };
  // Moves every match to the front in two rounds, so that the matches keep their order.
  auto toFront = [&](const int* kinds, auto matches) {
    ForEachMember(GetRoot(), [&](VUnitEntity*, VEntity* cls) {
      if (!cls->IsEntityID(kClassKinds)) return;
      // Moving a and then b to the front gives b, a. The second round reads the list again, moves
      // b and then a, and restores a, b.
      for (int round = 0; round < 2; ++round) {
        std::vector<VEntity*> members;
        for (VEntity* m = VEntity::FindNext(cls, kinds, nullptr); m; m = VEntity::FindNext(cls, kinds, m))
          members.push_back(m);
        for (VEntity* m : members)
          if (matches(m)) cls->ReorderFirst(m);
      }
    });
  };
  static constexpr int kObjects[] = {IdOBJE, 0};
  // The calls leave, from front to back: class types, slots, references, embedded objects,
  // strings, the remaining data, the 16-bit types and the byte types. Changing the order of the
  // calls changes this layout.
  toBack(isShort);
  toBack(isByte);
  toFront(kData, [&](VEntity* m) { return typeOf(m) == u"string"; });
  toFront(kObjects, [](VEntity*) { return true; });
  toFront(kData, [&](VEntity* m) { return IsReference(typeOf(m)) != 0; });
  toFront(kData, [&](VEntity* m) { return IsSlot(typeOf(m)) != 0; });
  toFront(kData, [&](VEntity* m) { return IsClass(typeOf(m)) != 0; });
}
