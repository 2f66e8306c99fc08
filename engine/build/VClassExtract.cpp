// Single members of the view, and writing the view back into a model class.
#include <memory>

#include "build/VClass.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VOrderList.h"
#include "model/VStorage.h"

namespace {

const VString kFalse(u"false");
const VString kOverrideBrick(u"<20,20,220,60>");
const VString kDefinitionBrick(u"<10,10,160,50>");
const VString kExtractBrick(u"<20,20,160,60>");
const VString kToDo(u"// TO DO: Write your code here ... ");

// Kind lists for IsEntityID. Both close with a 0 entry, so a new kind goes before it.
constexpr int kNotes[] = {IdNOGR, IdNOLE, IdNOAR, 0};
constexpr int kCode[] = {IdMETH, IdONGE, IdONSE, IdSLOT, 0};

// Gives null for a null owner and for a child that is not an entity, so the callers test only the
// result.
VEntity* ChildEntity(const VTag* owner, const VString& name) {
  return owner ? dynamic_cast<VEntity*>(owner->Find(name)) : nullptr;
}

// An attribute holding the text, replacing one of the same name.
VAttribute* SetAttribute(VTag* owner, const VString& name, const VString& value) {
  // An existing attribute is changed in place and so keeps its position among the children; a new
  // one goes to the end.
  if (auto* attribute = dynamic_cast<VAttribute*>(owner->Find(name))) {
    attribute->SetValue(value);
    return attribute;
  }
  auto* attribute = new VAttribute(name, value);
  owner->Add(attribute, nullptr);
  return attribute;
}

}  // namespace

// Climbs to the topmost class first and applies the definitions on the way back down. With C
// derived from B and B from A, the definition in A is applied first, then the one in B, then the
// one in C. The implicit life cycle methods enter only at a class that has no super class.
VEntity* VClass::LoadMember(const VString& name, VEntity* cls) {
  VWalk walk(this, cls);
  if (!walk.Entered()) return nullptr;
  VEntity* super = GetSuperClass(cls);
  VEntity* member = nullptr;
  if (super) {
    member = LoadMember(name, super);
  } else if (name == AttrUserConstructor) {
    member = LoadInitMethod();
  } else if (name == AttrUserReConstructor) {
    member = LoadReInitMethod();
  } else if (name == AttrUserDestructor) {
    member = LoadDoneMethod();
  }
  // Members of these kinds are not inherited: one that comes from a super class is dropped here,
  // so only a definition in cls itself can yield one.
  if (member && member->IsEntityID(kNotes)) {
    delete member;
    member = nullptr;
  }
  if (member) InheriteMember(member);
  return DeriveMember(member, ChildEntity(cls, name));
}

VEntity* VClass::ReloadMember(const VString& name, VEntity* model) {
  VEntity* member = ReloadMethod(name, model);
  if (member) PostDeriveMember(member);
  return member;
}

// Builds the new member before the old one is deleted and puts it in the same place. When nothing
// can be loaded any more, the old member still goes and the result is null.
VEntity* VClass::ReloadMethod(const VString& name, VEntity* model) {
  VEntity* member = LoadMember(name, model);
  VEntity* old = FindViewMember(name);
  // The next sibling has to be read before the delete; a null one appends the new member at the
  // end.
  VTag* next = old ? old->GetNext() : nullptr;
  delete old;
  if (member) Add(member, next);
  return member;
}

// Turns an inherited view member into an overridden one in place. Null means that the name is
// unknown or the member is not inherited. Only the origin bit changes: 0x00A (inherited, core
// view) becomes 0x00C.
VEntity* VClass::OverrideMember(const VString& name) {
  VEntity* member = FindViewMember(name);
  if (!member || !(member->GetMemberFlags() & mdInherited)) return nullptr;
  member->SetMemberFlags((member->GetMemberFlags() & ~mdInherited) | mdOverriden);
  // The brick is marked as modified because extraction copies only modified attributes of a member
  // that is not new.
  if (!(member->GetMemberFlags() & mdCoreView)) SetAttribute(member, AttrBricksRect, kOverrideBrick)->AddModified();
  PostDeriveMember(member);
  return member;
}

// Leaves the view as it is and builds a separate definition that would override the entity; the
// caller owns it. The view must hold an inherited member of the same name and the same kind,
// otherwise the result is null.
VEntity* VClass::OverrideMember(VEntity* entity) {
  if (!entity) return nullptr;
  VEntity* member = FindViewMember(entity->GetName());
  if (!member || !(member->GetMemberFlags() & mdInherited) || member->GetEntityID() != entity->GetEntityID())
    return nullptr;
  std::unique_ptr<VEntity> definition(static_cast<VEntity*>(entity->Clone()));
  definition->SetMemberFlags(VEntity::Inherited);
  definition->Add(new VAttribute(AttrBricksRect, VAttribute::Attribute(entity, AttrBricksRect, kDefinitionBrick)),
                  nullptr);
  // Code kinds start with a placeholder body and as not native, whatever the overridden member
  // had.
  if (entity->IsEntityID(kCode)) {
    definition->Add(new VAttribute(AttrNative, kFalse), nullptr);
    definition->Add(new VLogic(AttrLogic, kToDo), nullptr);
  }
  return definition.release();
}

// Builds a free-standing copy, owned by the caller, by laying the children of each definition over
// the copy from the super class. Without a class only the three life cycle methods exist.
VEntity* VClass::CopyMember(const VString& name, VEntity* cls) {
  if (!cls) {
    if (name == AttrUserConstructor) return LoadInitMethod();
    if (name == AttrUserReConstructor) return LoadReInitMethod();
    if (name == AttrUserDestructor) return LoadDoneMethod();
    return nullptr;
  }
  // A cyclic chain of super classes ends at the class met again.
  VWalk walk(this, cls);
  if (!walk.Entered()) return nullptr;
  VEntity* own = ChildEntity(cls, name);
  std::unique_ptr<VEntity> result;
  // The super class is asked only if this class has no definition, has an overriding one (flags
  // not 0) or the name is a life cycle name. Any other definition starts afresh.
  if (!own || own->GetMemberFlags() != 0 || IsLifeCycleName(name)) result.reset(CopyMember(name, GetSuperClass(cls)));
  if (!own) return result.release();
  // An override that finds nothing to override gives null, while a new definition can stand by
  // itself.
  if (!result) {
    if (own->GetMemberFlags() != 0) return nullptr;
    result.reset(static_cast<VEntity*>(own->Clone()));
  }
  // A child replaces the one of its name, and the rest stay. If the super class gives a
  // description and a body and this class only a body, the copy has the inherited description and
  // the new body.
  for (VTag* child = own->GetFirst(); child; child = child->GetNext()) {
    delete result->Find(child->GetName());
    result->Add(child->CloneTree(), nullptr);
  }
  return result.release();
}

// --- Extracting --------------------------------------------------------------------

VEntity* VClass::ExtractMember(VEntity* model, VEntity*) {
  // The model is returned so that the call can be nested in the argument of ExtractAttributes.
  model->DeleteAll();
  return model;
}

// A new member stores all its attributes. Any other stores only the modified ones, so that the
// rest keep following the super class.
void VClass::ExtractAttributes(VEntity* model, VEntity* member) {
  const int all = (member->GetMemberFlags() & mdNew) != 0;
  for (VAttribute* attribute = VAttribute::FindNext(member, nullptr); attribute;
       attribute = VAttribute::FindNext(member, attribute))
    if (all || attribute->GetModified()) model->Add(attribute->Clone(), nullptr);
}

void VClass::ExtractValues(VEntity* model, VEntity* member) {
  // Unlike attributes, unmodified values are left out even for a new member.
  for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value))
    if (value->GetModified()) model->Add(value->Clone(), nullptr);
}

void VClass::ExtractDefault(VEntity* model, VEntity* member) {
  auto* value = dynamic_cast<VValue*>(member->Find(AttrDefault));
  if (value && (value->GetModified() || (member->GetMemberFlags() & mdNew))) model->Add(value->Clone(), nullptr);
}

// Each property with a modified default becomes a preset that carries the property's name and just
// that value. Unmodified properties leave no trace in the model.
void VClass::ExtractPresets(VEntity* model, VEntity* member) {
  for (VEntity* property = VEntity::FindNext(member, IdPROP, nullptr); property;
       property = VEntity::FindNext(member, IdPROP, property)) {
    auto* value = dynamic_cast<VValue*>(property->Find(AttrDefault));
    if (!value || !value->GetModified()) continue;
    auto* preset = new VEntity(property->GetName(), IdOBJP);
    preset->Add(value->Clone(), nullptr);
    model->Add(preset, nullptr);
  }
}

// Replaces only these four attributes. The other children of the model method, its body among
// them, stay, which is why this path does not empty the target first.
void VClass::ExtractMethod(VEntity* model, VEntity* member) {
  for (const VString* name : {&AttrDescription, &AttrBricksRect, &AttrNative, &AttrGenerator})
    delete model->Find(*name);
  const int own = (member->GetMemberFlags() & mdNew) != 0;
  for (const VString* name : {&AttrDescription, &AttrBricksRect}) {
    auto* attribute = dynamic_cast<VAttribute*>(member->Find(*name));
    if (attribute && (own || attribute->GetModified())) model->Add(attribute->Clone(), nullptr);
  }
  VString native = VAttribute::Attribute(member, AttrNative, VString::Empty);
  // Always written: a missing or blank text is stored as false.
  model->Add(new VAttribute(AttrNative, native.Trim().Length() ? native : kFalse), nullptr);
  // An override stores no generator, and one it had in the model has been removed above.
  if (own) {
    VString generator = VAttribute::Attribute(member, AttrGenerator, VString::Empty);
    model->Add(new VAttribute(AttrGenerator, generator.Length() ? generator : kFalse), nullptr);
  }
}

// Writes one view member into the model and returns the model entity. An inherited member has
// nothing of its own to store and gives null.
VEntity* VClass::ExtractMember(const VString& name, VEntity* model) {
  VEntity* member = FindViewMember(name);
  if (!member || (member->GetMemberFlags() & mdInherited)) return nullptr;
  VEntity* target = ChildEntity(model, name);
  if (!target) {
    target = new VEntity(name, member->GetEntityID());
    target->SetModified(1);
    model->Add(target, nullptr);
  }
  // The view's origin bits are not stored; the model knows only an override (Inherited) or a new
  // definition (0).
  target->SetMemberFlags((member->GetMemberFlags() & mdOverriden) ? VEntity::Inherited : 0);
  // A view loses its brick in the view (it shows as the view itself); the
  // stored one stays, or an edit of the view would move its brick.
  const VString brick = VAttribute::Attribute(target, AttrBricksRect, VString::Empty);
  const int kind = member->GetEntityID();
  if (member->IsEntityID(kCode)) {
    ExtractMethod(target, member);
  } else if (kind == IdARRA) {
    ExtractAttributes(ExtractMember(target, member), member);
    ExtractValues(target, member);
  } else if (member->IsEntityID(kNotes)) {
    ExtractAttributes(ExtractMember(target, member), member);
  } else if (kind == IdOBJE) {
    ExtractAttributes(ExtractMember(target, member), member);
    ExtractPresets(target, member);
  } else if (kind == IdVARI || kind == IdPROP) {
    ExtractAttributes(ExtractMember(target, member), member);
    ExtractDefault(target, member);
  }
  // The brick was read before the branches because emptying the target deletes it. It returns only
  // if the extraction wrote none, with the default if there was none before.
  if (!member->IsEntityID(kNotes) && !target->Find(AttrBricksRect))
    target->Add(new VAttribute(AttrBricksRect, brick.Length() ? brick : kExtractBrick), nullptr);
  return target;
}

// Replaces the model's order tags by the moves that lead from the loader's order to the view's. If
// both orders agree, no tag remains.
void VClass::ExtractOrderTags(VEntity* model) {
  while (VOrderTag* tag = VOrderTag::FindNext(model, nullptr)) delete tag;
  // The order the loader builds from the model before its order tags: the
  // base members, where an override of the same kind stays, and every other
  // definition appended in the model's order, an inherited member of its name
  // dropped. The tags turn that order into this one, so the definitions stay
  // where the model holds them.
  VTag working(VString::Empty);
  // Clones are used because the working list is rearranged and thinned out below, while the base
  // members must stay as they are.
  for (VTag* member = baseMembers_.GetFirst(); member; member = member->GetNext())
    working.Add(member->Clone(), nullptr);
  for (VEntity* definition = VEntity::FindNext(model, 0, nullptr); definition;
       definition = VEntity::FindNext(model, 0, definition)) {
    auto* base = dynamic_cast<VEntity*>(working.Find(definition->GetName()));
    if (base && definition->GetMemberFlags() != 0 && base->GetEntityID() == definition->GetEntityID()) continue;
    delete base;
    working.Add(new VEntity(definition->GetName(), definition->GetEntityID()), nullptr);
  }
  int i = 0;
  for (VEntity* member = VEntity::FindNext(this, 0, nullptr); member; member = VEntity::FindNext(this, 0, member), ++i) {
    VTag* copy = working.Find(member->GetName());
    // A view member found neither in the base nor in the model is appended, so that it has a
    // position to move from.
    if (!copy) {
      copy = member->Clone();
      working.Add(copy, nullptr);
    }
    const int a = working.IndexOf(copy);
    // Positions below i already match the view. With the working order A, B, C and the view C, A,
    // B, C is found at 2 for i = 0: the tag stores 2, C moves by -2, and A and B then match
    // without tags.
    if (a != i) {
      model->Add(new VOrderTag(member->GetName(), a - i), nullptr);
      working.Reorder(copy, i - a, nullptr);
    }
  }
}

void VClass::LoadViewOrder(VOrderList& list, const VTag* members) const {
  for (VEntity* member = VEntity::FindNext(members, 0, nullptr); member; member = VEntity::FindNext(members, 0, member))
    if (member->GetMemberFlags() & mdCoreView) list.Add(new VOrderItem(member->GetName(), 0, 0));
}

// Compares the core view members of the stored base with those of the view as it stands now; the
// difference goes into the caller's list.
void VClass::ExtractViewOrder(VOrderList& list) {
  VOrderList base;
  VOrderList current;
  LoadViewOrder(base, &baseMembers_);
  LoadViewOrder(current, this);
  list.Extract(current, base);
}
