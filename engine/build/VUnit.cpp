/*
 * Resolves the definitions of one unit into members that carry their inherited values, and writes
 * edited members back to the storage. LoadMember builds a variant by loading its origin and laying
 * the definition over it, while objects take their properties from a merged class chain. Values
 * that a definition sets itself are marked modified, and extraction goes by that mark. Loading,
 * validation and verification share guard_, which holds the paths under way so that reference
 * cycles end. PostReloadMembers carries reloaded definitions on to the members that depend on
 * them.
 */
#include "build/VUnit.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "build/VTagEdit.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "model/VWriter.h"

V_TAG_POOL_DEFINE(VUnit);

namespace {

constexpr int kNoKinds[] = {0};
constexpr int kClassKinds[] = {IdCLAS, 0};
constexpr int kSetKinds[] = {IdENUM, IdSET, 0};
constexpr int kObjectKinds[] = {IdAUOB, IdVAUO, 0};
constexpr int kClassVariantKinds[] = {IdCLAS, IdVCLA, 0};
constexpr int kConstantKinds[] = {IdCONS, IdVCON, 0};
constexpr int kResourceKinds[] = {IdRESO, IdVRES, 0};
constexpr int kTableKinds[] = {IdCLAS, IdAUOB, IdCONS, IdRESO, IdVAUO, IdVCLA, IdVCON, IdVRES, IdENUM,
                               IdSET,  IdINLI, IdNOAR, IdNOGR, IdNOLE, 0};
constexpr int kVariantKinds[] = {IdVAUO, IdVCLA, IdVCON, IdVRES, 0};
constexpr int kAncestorKinds[] = {IdCONS, IdVCON, IdRESO, IdVRES, IdCLAS, IdVCLA, IdINLI,
                                  IdENUM, IdSET,  IdAUOB, IdVAUO, IdNOGR, IdNOLE, IdNOAR, 0};

// The attribute naming a member's ancestor (or class) and the kinds it may
// name; no attribute for kinds without one.
struct VAncestorRule {
  const VString* attribute;
  const int* kinds;
};

// The answer depends on content as well as kind. A class without a super class has no rule, and a
// constant has one only when its type contains "::" and so is the path of an enumeration or set.
// VerifyMember takes a null attribute as the end of the chain.
VAncestorRule AncestorRule(const VEntity* member) {
  switch (member->GetEntityID()) {
    case IdCLAS:
      if (VAttribute::Attribute(member, AttrSuperClass, VString::Empty).Trim().Length())
        return {&AttrSuperClass, kClassKinds};
      return {nullptr, kNoKinds};
    case IdAUOB: return {&AttrClass, kClassKinds};
    case IdCONS:
      if (VAttribute::Attribute(member, AttrConstantType, VString::Empty).Find(u"::") >= 0)
        return {&AttrConstantType, kSetKinds};
      return {nullptr, kNoKinds};
    case IdRESO: return {&AttrResourceClass, kClassKinds};
    case IdVAUO: return {&AttrVariantOf, kObjectKinds};
    case IdVCLA: return {&AttrVariantOf, kClassVariantKinds};
    case IdVCON: return {&AttrVariantOf, kConstantKinds};
    case IdVRES: return {&AttrVariantOf, kResourceKinds};
    default: return {nullptr, kNoKinds};
  }
}

VString AttributeText(const VTag* tag, const VString& name) {
  return VAttribute::Attribute(tag, name, VString::Empty).Trim();
}

int IsKind(const VEntity* entity, const int* kinds) { return entity && entity->IsEntityID(kinds); }


VEntity* NewProperty(VTag* owner, const VString& name) {
  auto* property = new VEntity(name, IdPROP);
  property->Add(new VAttribute(AttrType, VString::Empty), nullptr);
  property->Add(new VAttribute(AttrDescription, VString::Empty), nullptr);
  property->Add(new VValue(AttrDefault, VString::Empty, 0), nullptr);
  owner->Add(property, nullptr);
  return property;
}

// An id of 0 accepts an entity of any kind. With another id, a child of that name but a different
// kind gives null, just like a missing one.
VEntity* ChildEntity(const VTag* owner, const VString& name, int id) {
  auto* entity = dynamic_cast<VEntity*>(owner ? owner->Find(name) : nullptr);
  return entity && (!id || entity->GetEntityID() == id) ? entity : nullptr;
}

// Deletes each child that next (owner's child before, or null) steps to.
template <class Next>
void DeleteEach(VTag* owner, Next next) {
  for (VTag* child = next(nullptr); child;) {
    // The following child is found before the deletion, because next has to step from a child that
    // still exists.
    VTag* following = next(child);
    owner->Delete(child);
    child = following;
  }
}

void DeleteEntities(VTag* owner, int id) {
  DeleteEach(owner, [&](const VTag* child) { return VEntity::FindNext(owner, id, child); });
}

std::vector<VString> ValueNames(const VTag* owner) {
  std::vector<VString> names;
  for (VValue* value = VValue::FindNext(owner, nullptr); value; value = VValue::FindNext(owner, value))
    names.push_back(value->GetName());
  return names;
}

void DeleteAttribute(VTag* tag, const VString& name) {
  if (VTag* attribute = tag->Find(name)) tag->Delete(attribute);
}

// Bits are cleared before others are set, so a bit in both masks ends up set; ReloadMember relies
// on this for mdPending. Flags 0x05 (mdNew and mdError) with clear 0x01 and set 0x02 become 0x06:
// the error mark stays.
void SetMarks(VEntity* member, uint32_t clear, uint32_t set) {
  member->SetMemberFlags((member->GetMemberFlags() & ~clear) | set);
}

}  // namespace

VUnit::VGuarded::~VGuarded() {
  int index = guard_.IndexOf(path_);
  if (index >= 0) guard_.Remove(index);
}

VUnit::VUnit(VStorage* storage, VEntity* unit)
    : VUnitEntity(unit ? unit->GetName() : VString::Empty), storage_(storage) {
  if (unit) LoadUnit(unit);
}

VEntity* VUnit::FindStored(const VString& path) const {
  return path.Length() ? dynamic_cast<VEntity*>(storage_->FindTag(VPath(path))) : nullptr;
}

VEntity* VUnit::Member(const VString& name) const { return ChildEntity(this, name, 0); }

void VUnit::LoadUnit(VEntity* unit) {
  DeleteAll();
  SetName(unit->GetName());
  for (VEntity* definition = VEntity::FindNext(unit, 0, nullptr); definition;
       definition = VEntity::FindNext(unit, 0, definition))
    if (VEntity* member = LoadMember(definition)) Add(member, nullptr);
}

// Copies the attributes only; values, items and presets are added afterwards by the Override
// methods. An attribute counts as modified when its text is not empty. The caller owns the result.
VEntity* VUnit::NewMember(VEntity* definition) {
  std::unique_ptr<VEntity> member(new VEntity(definition->GetName(), definition->GetEntityID(), mdNew, 0));
  for (VAttribute* attribute = VAttribute::FindNext(definition, nullptr); attribute;
       attribute = VAttribute::FindNext(definition, attribute)) {
    VTag* copy = attribute->Clone();
    copy->SetModified(attribute->GetValue().Length() ? 1 : 0);
    member->Add(copy, nullptr);
  }
  return member.release();
}

// The ancestor is the copy LoadMember has just built, not the stored entity, so it can be turned
// into the member in place. Its modified marks are cleared first, so that what is marked later is
// the member's own. An empty attribute still overwrites the inherited text but gets no mark.
// mdError is kept, so a broken origin shows in its variants.
VEntity* VUnit::OverrideMember(VEntity* ancestor, VEntity* definition) {
  ancestor->ClearModified();
  SetMarks(ancestor, mdNew, mdOverriden);
  ancestor->SetName(definition->GetName());
  ancestor->SetEntityID(definition->GetEntityID());
  for (VAttribute* attribute = VAttribute::FindNext(definition, nullptr); attribute;
       attribute = VAttribute::FindNext(definition, attribute)) {
    VAttribute* target = NeedAttribute(ancestor, attribute->GetName());
    target->SetValue(attribute->GetValue());
    if (attribute->GetValue().Length()) target->AddModified();
  }
  return ancestor;
}

VEntity* VUnit::OverrideValues(VEntity* member, VEntity* definition) {
  // A new member gets an entry for each project language and the default, even where the
  // definition has none. An overriding member keeps to the entries it inherited. Values from the
  // definition are marked modified, which is what ExtractValues later goes by.
  if (member->GetMemberFlags() & mdNew) {
    VStringVector languages = storage_->GetLanguages();
    for (int i = 0; i < languages.GetSize(); ++i) NeedValue(member, languages.Get(i));
    NeedValue(member, AttrDefault);
  }
  for (VValue* value = VValue::FindNext(definition, nullptr); value; value = VValue::FindNext(definition, value)) {
    VValue* target = NeedValue(member, value->GetName());
    target->SetValue(value->GetValue());
    target->AddModified();
  }
  return member;
}

VEntity* VUnit::OverrideItems(VEntity* member, VEntity* definition) {
  // Items present at this point came with the origin. Changing their mark to mdOverriden keeps
  // OverrideValues from adding language entries to them, and ExtractValues from adding an empty
  // default.
  for (VEntity* item = VEntity::FindNext(member, IdRESI, nullptr); item; item = VEntity::FindNext(member, IdRESI, item))
    SetMarks(item, mdNew, mdOverriden);
  for (VEntity* item = VEntity::FindNext(definition, IdRESI, nullptr); item;
       item = VEntity::FindNext(definition, IdRESI, item)) {
    VEntity* target = ChildEntity(member, item->GetName(), IdRESI);
    if (!target) {
      // An item that the origin lacks cannot be overridden.
      uint32_t marks = member->GetMemberFlags() & mdOverriden ? mdNew | mdOverriden | mdError : mdNew;
      target = new VEntity(item->GetName(), IdRESI, marks, 0);
      if (VTag* meta = item->Find(AttrMeta)) target->Add(meta->Clone(), nullptr);
      member->Add(target, nullptr);
    }
    OverrideValues(target, item);
  }
  return member;
}

VEntity* VUnit::OverridePresets(VEntity* member, VEntity* definition) {
  for (VEntity* preset = VEntity::FindNext(definition, IdOBJP, nullptr); preset;
       preset = VEntity::FindNext(definition, IdOBJP, preset)) {
    VEntity* property = ChildEntity(member, preset->GetName(), IdPROP);
    if (!property) property = NewProperty(member, preset->GetName());
    auto* value = dynamic_cast<VValue*>(preset->Find(AttrDefault));
    VValue* target = NeedValue(property, AttrDefault);
    // A preset without a value counts as one that sets the empty text: it is marked modified and
    // so will be written back.
    target->SetValue(value ? value->GetValue() : VString::Empty);
    target->AddModified();
  }
  return member;
}

// Starts at the top of the super-class chain and lays each lower class over the result, so the
// nearest class wins. If A and B extend each other, a call for A guards A, then B, then meets A
// again and gets null; B then starts the list and A is applied last. The caller owns the result.
VEntity* VUnit::GetObjectClass(const VString& path) {
  if (IsGuarded(path)) return nullptr;
  VEntity* cls = FindStored(path);
  if (!IsKind(cls, kClassKinds)) return nullptr;
  VEntity* result = nullptr;
  {
    VGuarded guarded(guard_, path);
    VString super = AttributeText(cls, AttrSuperClass);
    if (super.Length()) result = GetObjectClass(super);
  }
  if (!result) result = new VEntity(path, IdCLAS);
  for (VEntity* property = VEntity::FindNext(cls, IdPROP, nullptr); property;
       property = VEntity::FindNext(cls, IdPROP, property)) {
    VEntity* existing = ChildEntity(result, property->GetName(), IdPROP);
    if (property->GetMemberFlags() == 0) {
      // The clone is added with the old property as its reference point before that one is
      // deleted, so the order has to stay this way round.
      result->Add(property->CloneTree(), existing);
      if (existing) result->Delete(existing);
      continue;
    }
    // An inherited property only changes what the object shows.
    if (!existing) existing = NewProperty(result, property->GetName());
    if (auto* value = dynamic_cast<VValue*>(property->Find(AttrDefault)))
      NeedValue(existing, AttrDefault)->SetValue(value->GetValue());
    if (auto* description = dynamic_cast<VAttribute*>(property->Find(AttrDescription)))
      NeedAttribute(existing, AttrDescription)->SetValue(description->GetValue());
  }
  return result;
}

VEntity* VUnit::NewObject(VEntity* definition) {
  VEntity* member = NewMember(definition);
  std::unique_ptr<VEntity> cls(GetObjectClass(AttributeText(definition, AttrClass)));
  if (cls) {
    for (VEntity* property = VEntity::FindNext(cls.get(), IdPROP, nullptr); property;
         property = VEntity::FindNext(cls.get(), IdPROP, property)) {
      VTag* copy = property->CloneTree();
      // The class's values are not the object's own.
      copy->ClearModified();
      member->Add(copy, nullptr);
    }
  }
  return member;
}

// Follows the super classes until one has none, which makes the chain valid. A super class that is
// missing, of another kind or already guarded gives 0. With A and B extending each other, a call
// for A guards B, then A, then meets B again and fails.
int VUnit::IsValidClass(VEntity* cls) {
  VString super = AttributeText(cls, AttrSuperClass);
  if (!super.Length()) return 1;
  VEntity* superClass = FindStored(super);
  if (!IsKind(superClass, kClassKinds) || IsGuarded(super)) return 0;
  VGuarded guarded(guard_, super);
  return IsValidClass(superClass);
}

// Reads from the storage, not from members already in the view, so the order of loading does not
// matter. If V1 and V2 are variants of each other, loading V1 loads V2, which finds V1 guarded and
// becomes an mdError placeholder; V1 is then built over it and keeps the error mark. The caller
// owns the result, which is null for kinds not handled here.
VEntity* VUnit::LoadMember(VEntity* definition) {
  VGuarded guarded(guard_, definition->GetPath());
  VEntity* member = nullptr;
  const int kind = definition->GetEntityID();
  switch (kind) {
    case IdAUOB: {
      member = OverridePresets(NewObject(definition), definition);
      VEntity* cls = FindStored(AttributeText(definition, AttrClass));
      if (!IsKind(cls, kClassKinds) || !IsValidClass(cls)) SetMarks(member, 0, mdError);
      break;
    }
    case IdCLAS:
      member = NewMember(definition);
      if (!IsValidClass(definition)) SetMarks(member, 0, mdError);
      if (AttributeText(definition, AttrSuperClass).Length()) SetMarks(member, mdNew, mdOverriden);
      break;
    case IdCONS: {
      member = OverrideValues(NewMember(definition), definition);
      VString type = AttributeText(definition, AttrConstantType);
      if (type.Find(u"::") >= 0 && !IsKind(FindStored(type), kSetKinds)) SetMarks(member, 0, mdError);
      break;
    }
    case IdENUM:
    case IdSET:
    case IdINLI:
    case IdNOAR:
    case IdNOGR:
    case IdNOLE: member = NewMember(definition); break;
    case IdRESO: {
      member = OverrideItems(NewMember(definition), definition);
      VEntity* cls = FindStored(AttributeText(definition, AttrResourceClass));
      if (!IsKind(cls, kClassKinds) || !IsValidClass(cls)) SetMarks(member, 0, mdError);
      break;
    }
    case IdVAUO:
    case IdVCLA:
    case IdVCON:
    case IdVRES: {
      VString path = AttributeText(definition, AttrVariantOf);
      VEntity* origin = FindStored(path);
      // The origin has to exist, not be under way already and be of a kind that fits the variant.
      // Otherwise the member rests on its own definition, with an empty class or type attribute in
      // place of the one the origin would have supplied.
      if (!origin || IsGuarded(origin->GetPath()) || !IsKind(origin, AncestorRule(definition).kinds)) {
        member = NewMember(definition);
        member->SetMemberFlags(mdOverriden | mdError);
        if (kind == IdVAUO) NeedAttribute(member, AttrClass)->SetValue(VString::Empty);
        if (kind == IdVCON) NeedAttribute(member, AttrConstantType)->SetValue(VString::Empty);
        if (kind == IdVRES) NeedAttribute(member, AttrResourceClass)->SetValue(VString::Empty);
      } else {
        VEntity* ancestor = LoadMember(origin);
        member = ancestor ? OverrideMember(ancestor, definition) : NewMember(definition);
      }
      if (kind == IdVAUO) OverridePresets(member, definition);
      if (kind == IdVCON) OverrideValues(member, definition);
      if (kind == IdVRES) OverrideItems(member, definition);
      // Done after the overriding, since the origin may have brought the attribute along; a
      // variant is tied to its origin through AttrVariantOf instead.
      if (kind == IdVCLA) DeleteAttribute(member, AttrSuperClass);
      break;
    }
    default: return nullptr;
  }
  if (member->IsEntityID(kVariantKinds)) DeleteAttribute(member, AttrGenerator);
  return member;
}

VEntity* VUnit::GetAncestor(VEntity* member) {
  if (!member) return nullptr;
  const VString* attribute = member->GetEntityID() == IdCLAS        ? &AttrSuperClass
                             : member->IsEntityID(kVariantKinds) ? &AttrVariantOf
                                                                   : nullptr;
  if (!attribute) return nullptr;
  VEntity* ancestor = FindStored(AttributeText(member, *attribute));
  return IsKind(ancestor, kAncestorKinds) ? ancestor : nullptr;
}

// For V2, a variant of V1, itself a variant of constant C, V1 has the same kind, so the search
// goes on and returns C, whose kind differs. For classes A, B, C in a chain, the call for C finds
// nothing, so B answers C. In a cycle the search stops before a guarded entity.
VEntity* VUnit::GetFirstAncestor(VEntity* member) {
  if (!member) return nullptr;
  VGuarded guarded(guard_, member->GetPath());
  VEntity* ancestor = GetAncestor(member);
  if (!ancestor || IsGuarded(ancestor->GetPath())) return nullptr;
  if (ancestor->GetEntityID() != member->GetEntityID()) return ancestor;
  VEntity* first = GetFirstAncestor(ancestor);
  return first ? first : ancestor;
}

// Null means that the unit has no loadable definition of that name. An existing view member is
// then left as it was, and PostReloadMembers deletes it.
VEntity* VUnit::ReloadMember(const VString& name, VEntity* unit, int pending) {
  VEntity* definition = ChildEntity(unit, name, 0);
  std::unique_ptr<VEntity> fresh(definition ? LoadMember(definition) : nullptr);
  if (!fresh) return nullptr;
  VEntity* member = Member(name);
  if (member) {
    // The panels hold on to the member: refill it rather than replace it.
    member->DeleteAll();
    while (VTag* child = fresh->GetFirst()) {
      // Remove only detaches the child, so it can pass to the member; taking the first one each
      // time keeps the order.
      fresh->Remove(child);
      member->Add(child, nullptr);
    }
    member->SetEntityID(fresh->GetEntityID());
    member->SetMemberFlags(fresh->GetMemberFlags());
  } else {
    member = fresh.release();
    Add(member, nullptr);
  }
  SetMarks(member, mdPending, pending ? mdPending : mdReloaded);
  return member;
}

namespace {

VString Written(VTag* tag) {
  VMemoryStream text(1024);
  VWriter writer(&text, nullptr);
  writer.Write(tag);
  text.SetPosition(0);
  return text.ReadString();
}

}  // namespace

VEntity* VUnit::ExtractMember(const VString& name, VEntity* unit) {
  VEntity* stored = ChildEntity(unit, name, 0);
  VEntity* member = Member(name);
  if (!stored || !member) return nullptr;
  // Presets, values and items are made anew: where they would be written
  // as they stand they are left alone, or a value set to the text it has
  // would count as a change of the unit. The other kinds only set
  // attributes, which a text they hold leaves as they are (a class is
  // large, and written out at each value change it would cost).
  constexpr int kRemade[] = {IdAUOB, IdVAUO, IdCONS, IdVCON, IdRESO, IdVRES, 0};
  if (member->IsEntityID(kRemade)) {
    std::unique_ptr<VEntity> again(static_cast<VEntity*>(stored->CloneTree()));
    ExtractMember(again.get(), member);
    if (Written(again.get()) == Written(stored)) return stored;
  }
  ExtractMember(stored, member);
  return stored;
}

void VUnit::ExtractMember(VEntity* stored, VEntity* member) {
  if (!member->IsEntityID(kTableKinds)) return;
  // Goes by the attributes the stored entity has: one found only in the view is not added, and one
  // the view lacks becomes empty.
  for (VAttribute* attribute = VAttribute::FindNext(stored, nullptr); attribute;
       attribute = VAttribute::FindNext(stored, attribute))
    attribute->SetValue(VAttribute::Attribute(member, attribute->GetName(), VString::Empty));
  const int kind = member->GetEntityID();
  if (kind == IdAUOB || kind == IdVAUO) ExtractPresets(stored, member);
  if (kind == IdCONS || kind == IdVCON) ExtractValues(stored, member, ValueNames(stored));
  if (kind == IdRESO || kind == IdVRES) ExtractItems(stored, member);
}

void VUnit::ExtractPresets(VEntity* stored, VEntity* member) {
  DeleteEntities(stored, IdOBJP);
  for (VEntity* property = VEntity::FindNext(member, IdPROP, nullptr); property;
       property = VEntity::FindNext(member, IdPROP, property)) {
    // A property without a value of its own has nothing to preset.
    auto* value = dynamic_cast<VValue*>(property->Find(AttrDefault));
    if (!value || !value->GetModified()) continue;
    auto* preset = new VEntity(property->GetName(), IdOBJP, 0, 0);
    preset->Add(value->Clone(), nullptr);
    stored->Add(preset, nullptr);
  }
}

void VUnit::ExtractValues(VEntity* stored, VEntity* member, std::vector<VString> order) {
  // The values the file had keep their places, a value for a language the
  // project no longer has among them; new ones follow.
  DeleteEach(stored, [&](const VTag* child) { return VValue::FindNext(stored, child); });
  // With the stored order de, fr and modified view values en, de, fr, this loop adds de and fr,
  // and the next one adds en. Values that are not modified are left out.
  for (const VString& name : order)
    for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value))
      if (value->GetName() == name && value->GetModified()) stored->Add(value->Clone(), nullptr);
  for (VValue* value = VValue::FindNext(member, nullptr); value; value = VValue::FindNext(member, value))
    if (value->GetModified() && std::find(order.begin(), order.end(), value->GetName()) == order.end())
      stored->Add(value->Clone(), nullptr);
  // A member that overrides nothing ends up with a default, empty if need be. An overriding one
  // may stay without values, which ExtractItems uses to drop it.
  if (!(member->GetMemberFlags() & mdOverriden) && !stored->Find(AttrDefault))
    stored->Add(new VValue(AttrDefault, VString::Empty, 0), nullptr);
}

void VUnit::ExtractItems(VEntity* stored, VEntity* member) {
  // The value order of each stored item is noted here, because DeleteEntities below removes the
  // items with their values.
  std::vector<std::pair<VString, std::vector<VString>>> orders;
  for (VEntity* item = VEntity::FindNext(stored, IdRESI, nullptr); item; item = VEntity::FindNext(stored, IdRESI, item))
    orders.emplace_back(item->GetName(), ValueNames(item));
  DeleteEntities(stored, IdRESI);
  for (VEntity* item = VEntity::FindNext(member, IdRESI, nullptr); item; item = VEntity::FindNext(member, IdRESI, item)) {
    std::unique_ptr<VEntity> copy(new VEntity(item->GetName(), IdRESI, 0, 0));
    if (!(member->GetMemberFlags() & mdOverriden))
      if (VTag* meta = item->Find(AttrMeta)) copy->Add(meta->Clone(), nullptr);
    std::vector<VString> order;
    for (auto& [name, names] : orders)
      if (name == item->GetName()) order = names;
    ExtractValues(copy.get(), item, std::move(order));
    // An inherited item without a modified value comes out empty and is freed with copy instead of
    // being written. An item without mdOverriden has at least the default from ExtractValues.
    if (VValue::FindNext(copy.get(), nullptr)) stored->Add(copy.release(), nullptr);
  }
}

void VUnit::PostReloadMembers(VEntity* unit) {
  for (VEntity* member = VEntity::FindNext(this, 0, nullptr); member;) {
    VEntity* next = VEntity::FindNext(this, 0, member);
    if (member->GetMemberFlags() & mdPending) {
      if (VEntity* reloaded = ReloadMember(member->GetName(), unit, 0))
        SetMarks(reloaded, 0, mdInvalid);
      else
        Delete(member);  // its definition is gone
    }
    member = next;
  }
  // Runs once the pending members carry mdReloaded, the mark VerifyMember looks for. Reloading
  // refills a view entity in place, so stepping on from member stays valid.
  for (VEntity* member = VEntity::FindNext(this, 0, nullptr); member; member = VEntity::FindNext(this, 0, member))
    VerifyMember(member, unit);
}

// Returns 1 when the member was reloaded, now or before, or when an entity outside the view
// depends on one that was. The ancestor is asked first: for a variant V of a reloaded constant C,
// the call for C finds mdReloaded and returns 1, so V is reloaded too. A chain that ends without a
// reloaded member gives 0 and V stays as it is.
int VUnit::VerifyMember(VEntity* member, VEntity* unit) {
  // Only a member of this unit has a view member that can be refreshed.
  VEntity* view = member->GetOwner() == this ? member : member->GetOwner() == unit ? Member(member->GetName()) : nullptr;
  if (view && (view->GetMemberFlags() & mdReloaded)) return 1;
  VEntity* examined = view ? view : member;
  VAncestorRule rule = AncestorRule(examined);
  if (!rule.attribute) return 0;
  VEntity* ancestor = FindStored(AttributeText(examined, *rule.attribute));
  // An ancestor that is missing, of the wrong kind or already guarded does not stop the reload:
  // the member is rebuilt and LoadMember decides its error mark anew.
  if (IsKind(ancestor, rule.kinds)) {
    VString path = ancestor->GetPath();
    if (!IsGuarded(path)) {
      VGuarded guarded(guard_, path);
      if (!VerifyMember(ancestor, unit)) return 0;
    }
  }
  if (view)
    if (VEntity* reloaded = ReloadMember(view->GetName(), unit, 0)) SetMarks(reloaded, 0, mdInvalid);
  return 1;
}
