// Loaders of enumerations, sets and classes.
#include "build/EnvFlags.h"
#include "build/VBuilderModule.h"
#include "build/VEnvironment.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"

// Turns stored definitions of enumerations, sets, classes, resources and auto objects into the
// checked copies the environment works with. Except for classes, the copies are filled inside a
// callback handed to AddCopy. A class starts in InheriteClass as a copy of its base, gets its own
// definitions from LoadClassMembers, is added to its owner and then receives its constructor and
// variants. loadingClasses_ holds the paths of the classes under construction across nested calls,
// and flags left on the results record variants and pending initialisation.
constinit const VString VEnvironment::MsgInvalidItemValue{u"Invalid initialization value '%1' in the item '%0'. %2"};
constinit const VString VEnvironment::MsgEmptyEnum{
    u"No enumerator items found in the enumeration '%0'. The enumeration is empty. Empty enumerations are not "
    u"allowed. An enumeration has to contain at least 1 enumerator item."};
constinit const VString VEnvironment::MsgEnumNotConsecutive{
    u"Not consecutive numbering '%1' in the enumeration item '%0'. The initialization value of the affected item "
    u"should be greater than the value of the immediately preceding item '%2'."};
constinit const VString VEnvironment::MsgEnumMaximum{
    u"Can not continue with the consecutive numbering of the enumeration item '%0'. The numbering has reached the "
    u"maximum value 4294967295 (0xFFFFFFFF)."};
constinit const VString VEnvironment::MsgEnumNoZero{
    u"The enumeration '%0' does not contain any item representing the value '0' (zero). Add a new item to the "
    u"enumeration and set its attribute 'Default' to the value '0'. Alternatively edit one of the existing items."};
constinit const VString VEnvironment::MsgSetNotPowerOfTwo{
    u"Invalid initialization value '%1' in the set item '%0'. The value should be a power of 2 (e.g. 1, 2, 4, ... "
    u"512, ...) and should lie in the range 1 .. 0x80000000."};
constinit const VString VEnvironment::MsgSetNotConsecutive{
    u"Not consecutive numbering '%1' in the set item '%0'. The initialization value of the affected item should be "
    u"greater than the value of the immediately preceding item '0x%2'."};
constinit const VString VEnvironment::MsgSetMaximum{
    u"Can not continue with the consecutive numbering of the set item '%0'. The numbering has reached the maximum "
    u"value 0x80000000."};
constinit const VString VEnvironment::MsgEndlessRecursion{
    u"Endless recursion in class inheritance detected. The class '%0' can not be derived from itself recursively."};
constinit const VString VEnvironment::MsgInvalidSuperClass{
    u"Invalid super class name '%1' in the definition of the class '%0'."};
constinit const VString VEnvironment::MsgClassVariantFailed{
    u"The loading of the class '%0' is failed due to an error in one of this class variants."};

constinit const VString VEnvironment::MsgInvalidResourceClass{
    u"Invalid resource class name '%1' in the resource '%0'. The resource expects a valid name of an existing "
    u"resource class."};
constinit const VString VEnvironment::MsgNoConverter{
    u"Can not convert resource '%0'. The currently selected platform package '%2' does not contain resource "
    u"converters for the resource class '%1'. The Korvane doesn't know what to do with this resource."};
constinit const VString VEnvironment::MsgInvalidAutoObjectClass{
    u"Invalid class name '%1' in the auto object '%0'. The auto object expects a valid name of an existing class."};

namespace {


// Name of the child whose presence, once variants have been loaded and eliminated, makes
// LoadClass, LoadResource and LoadAutoObject set kVariantsApply.
const VString kVariantsTag(u"_variants");

// The item's value as uint32; a negative int32 literal counts as unsigned.
uint32_t ItemValue(const VString& text) {
  try {
    // Unsigned is tried first, so 4294967295 is read directly. For -1 the signed reading in the
    // handler gives 4294967295 after the cast. Text that is neither throws out of the handler, so
    // LoadItem has to check it beforehand.
    return ToUInt32(text);
  } catch (const VException&) {
    return static_cast<uint32_t>(ToInt32(text));
  }
}

// Gives null when the value is absent or of another type. The loaders use the result for a copied
// item without a check, so CopyValue must have put the value there.
VValue* DefaultOf(VEntity* entity) { return dynamic_cast<VValue*>(entity->Find(AttrDefault)); }


}  // namespace

// Checks only that a written value fits the int32 or the uint32 range; order and powers of two are
// left to the callers. An empty value is valid and means that LoadEnum or LoadSet numbers the
// item.
VEntity* VEnvironment::LoadItem(VEntity* stored, VTag* owner) {
  VEntity* item = AddCopy(stored, owner, [&](VEntity* copy) {
    CopyDescription(copy, stored);
    CopyValue(copy, stored);
  });
  const VString text = DefaultOf(item)->GetValue();
  if (text.Length() == 0) return item;
  try {
    ToInt32(text);
  } catch (const VException&) {
    try {
      ToUInt32(text);
    } catch (const VException& e) {
      Error(MsgInvalidItemValue.Format(item->GetName(), text, e), DefaultOf(stored));
    }
  }
  return item;
}

// Numbers the items by counting on from the last one: items written as empty, 5, empty become 0,
// 5, 6. A written number may leave a gap but not fall below the expected one, so 5 followed by 3
// is reported.
VEntity* VEnvironment::LoadEnum(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* copy) {
    CopyDescription(copy, stored);
    CopyGenerator(copy, stored);
    if (!VEntity::FindNext(stored, IdENUI, nullptr)) Error(MsgEmptyEnum.Format(stored->GetPath()), stored);
    uint32_t expected = 0;
    bool zero = false;
    bool atMaximum = false;
    for (VEntity* source = VEntity::FindNext(stored, IdENUI, nullptr); source;
         source = VEntity::FindNext(stored, IdENUI, source)) {
      VEntity* item = LoadItem(source, copy);
      VValue* value = DefaultOf(item);
      const VString text = value->GetValue();
      uint32_t number = expected;
      if (text.Length()) {
        number = ItemValue(text);
        if (number < expected)
          Error(MsgEnumNotConsecutive.Format(item->GetName(), text, FromUInt32(expected - 1)), DefaultOf(source));
      } else if (atMaximum) {
        Error(MsgEnumMaximum.Format(item->GetName()), source);
      }
      if (number == 0) zero = true;
      // Needed because expected wraps to 0 after 0xFFFFFFFF. Without the flag the next item with
      // no value would quietly be numbered 0.
      atMaximum = number == 0xFFFFFFFFu;
      value->SetValue(FromUInt32(number));
      expected = number + 1;
    }
    if (!zero) Error(MsgEnumNoZero.Format(stored->GetPath()), stored);
  });
}

// Counts in single bits from 1: items written as empty, 8, empty become 1, 8, 16. Unlike LoadEnum
// it accepts a set without items.
VEntity* VEnvironment::LoadSet(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* copy) {
    CopyDescription(copy, stored);
    CopyGenerator(copy, stored);
    uint32_t expected = 1;
    for (VEntity* source = VEntity::FindNext(stored, IdENUI, nullptr); source;
         source = VEntity::FindNext(stored, IdENUI, source)) {
      VEntity* item = LoadItem(source, copy);
      VValue* value = DefaultOf(item);
      const VString text = value->GetValue();
      if (text.Length()) {
        const uint32_t number = ItemValue(text);
        // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 12 & 11 is 8. Zero
        // would pass that test and is therefore excluded first.
        if (number == 0 || (number & (number - 1)) != 0)
          Error(MsgSetNotPowerOfTwo.Format(item->GetName(), text), DefaultOf(source));
        // expected is twice the previous item's value, so shifting it back names that item: with
        // 16 expected, a 4 is reported against 0x8.
        if (number < expected)
          Error(MsgSetNotConsecutive.Format(item->GetName(), text, VString::Hex(static_cast<unsigned>(expected >> 1), 1)), DefaultOf(source));
        expected = number;
      }
      // The shift below turns 0x80000000 into 0, which marks that no bit is left for an item
      // without a value.
      if (expected == 0) Error(MsgSetMaximum.Format(item->GetName()), source);
      value->SetValue(FromUInt32(expected));
      expected <<= 1;
    }
  });
}

VEntity* VEnvironment::LoadClass(VEntity* stored, VTag* owner, int variants) {
  VProfiler::VCounter watch(&loadClassWatch_);
  const VString path = stored->GetPath();
  auto* superAttribute = dynamic_cast<VAttribute*>(stored->Find(AttrSuperClass));
  if (loadingClasses_.IndexOf(path) >= 0) Error(MsgEndlessRecursion.Format(path), superAttribute);
  loadingClasses_.Add(path);
  VEntity* cls = nullptr;
  try {
    const VString superName = EvalAttribute(superAttribute, 1, 1);
    // If this lookup loads the base in turn, LoadClass is entered again with the present path
    // still listed; that is how a class derived from itself through others is noticed.
    VEntity* base = superName.Length() ? FindEntity(VPath(superName)) : nullptr;
    if (superName.Length() && (!base || base->GetEntityID() != IdCLAS))
      Error(MsgInvalidSuperClass.Format(path, superName), superAttribute);
    cls = InheriteClass(base, stored->GetName(), 0);
    // Until Disarm nobody else holds the copy, so the guard destroys it if one of the steps below
    // throws.
    VAutoDestructor guard(cls);
    CopyDescription(cls, stored);
    CopyGenerator(cls, stored);
    CopyMultiLingual(cls, stored);
    LoadClassMembers(cls, stored, 0);
    guard.Disarm();
  } catch (...) {
    // The path must go on failure too, or a later attempt to load the class would be taken for
    // recursion.
    loadingClasses_.Remove(loadingClasses_.IndexOf(path));
    throw;
  }
  loadingClasses_.Remove(loadingClasses_.IndexOf(path));
  owner->Add(cls, nullptr);
  SyntheseConstructor(cls, stored);
  if (variants) {
    try {
      LoadClassVariants(cls, VPath(path));
      ElimClassVariant(cls, static_cast<VEntity*>(owner), 0);
    } catch (...) {
      // path was copied at the start, so the message can still name the class after it is deleted.
      // The variant's own exception is replaced by this one.
      delete cls;
      FatalError(MsgClassVariantFailed.Format(path), nullptr);
    }
  }
  if (cls->Find(kVariantsTag)) EnvFlags::Add(cls, EnvFlags::kVariantsApply);
  EnvFlags::Add(cls, EnvFlags::kInitPending);
  // Nested loads leave this to the outermost one: dependencies are loaded only once no class is
  // half built.
  if (loadingClasses_.GetCount() == 0) LoadDependencies(VPath(path));
  return cls;
}

// With a base, variant decides whether the copy becomes an IdVCLA entity that names the base in
// AttrVariantOf or a class that names it in AttrSuperClass. Without a base, variant has no effect
// and an empty superclass is recorded.
VEntity* VEnvironment::InheriteClass(VEntity* base, const VString& name, int variant) {
  VEntity* cls;
  if (base) {
    cls = CloneEntity(base);
    if (variant) {
      cls->SetEntityID(IdVCLA);
      AddAttribute(cls, AttrVariantOf, base->GetPath());
    } else {
      AddAttribute(cls, AttrSuperClass, base->GetPath());
    }
  } else {
    cls = new VEntity(VString(), IdCLAS, 0);
    AddAttribute(cls, AttrSuperClass, VString());
  }
  cls->SetName(name);
  // The copied flags may include the base's kVariantsApply, which says nothing about this class;
  // LoadClass sets it afresh when needed.
  cls->SetEnvFlags(cls->GetEnvFlags() & ~EnvFlags::kVariantsApply);
  if (!base) return cls;
  for (VEntity* member = VEntity::FindNext(base, 0, nullptr); member; member = VEntity::FindNext(base, 0, member)) {
    const int id = member->GetEntityID();
    // Members of these kinds are not copied from the base. The others are cloned whole and marked
    // 1 as inherited, while LoadClassMembers looks for 0 to find a variant's own members.
    if (id == IdMETH || id == IdONGE || id == IdONSE || id == IdSLOT) continue;
    auto* copy = static_cast<VEntity*>(member->CloneTree());
    copy->SetMemberFlags(1);
    cls->Add(copy, nullptr);
  }
  return cls;
}

// Hands each definition to the Derive method for its kind and passes over kinds without one. The
// Verify calls follow the loop, so target already holds the derived members when they run.
void VEnvironment::LoadClassMembers(VEntity* target, VEntity* source, int variant) {
  for (VEntity* definition = VEntity::FindNext(source, 0, nullptr); definition;
       definition = VEntity::FindNext(source, 0, definition)) {
    VEntity* member = nullptr;
    switch (definition->GetEntityID()) {
      case IdARRA: member = DeriveArray(target, definition); break;
      case IdMETH: member = DeriveMethod(target, definition); break;
      case IdOBJE: member = DeriveObject(target, definition); break;
      case IdONGE:
      case IdONSE: member = DeriveMethod1(target, definition); break;
      case IdPROP: member = DeriveProperty(target, definition); break;
      case IdVARI: member = DeriveVariable(target, definition); break;
      case IdSLOT: member = DeriveSlot(target, definition); break;
      default: break;
    }
    if (variant && member && member->GetMemberFlags() == 0) EnvFlags::Add(member, EnvFlags::kVariantMember);
  }
  VerifyProperties(target, source);
  VerifyUserInit(target, source);
  VerifyUserDone(target, source);
  VerifyUserReInit(target, source);
}

VEntity* VEnvironment::LoadResource(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* copy) {
    CopyDescription(copy, stored);
    CopyGenerator(copy, stored);
    VAttribute* type = CopyType(copy, stored, AttrResourceClass);
    const VString cls = type->GetValue();
    if (KindOfType(cls) != u"class") Error(MsgInvalidResourceClass.Format(stored->GetPath(), cls), stored, AttrResourceClass);
    VBuilderModule* converter = modules_ ? modules_->FindConverter(cls) : nullptr;
    if (!converter) Error(MsgNoConverter.Format(stored->GetPath(), cls, platform_), stored, AttrResourceClass);
    // The converter judges the stored resource; a refusal ends the load with VTrap and without a
    // message from here. Reaching this line relies on Error not returning when converter is null.
    if (!converter->VerifyResource(this, stored)) throw VTrap();
    LoadResourceItems(copy, stored);
    LoadResourceVariants(copy, stored->GetPath());
    ElimResourceVariant(copy, static_cast<VEntity*>(owner), 0);
    if (copy->Find(kVariantsTag)) EnvFlags::Add(copy, EnvFlags::kVariantsApply);
    if (IsMultiLingualRes(copy)) EnvFlags::Add(copy, EnvFlags::kMultiLingual);
  });
}

// Lays the items of source over those target already has. What is found in target is first marked
// 1 as inherited; a value that source gives then replaces the text and goes back to 0, while the
// others keep 1.
void VEnvironment::LoadResourceItems(VEntity* target, VEntity* source) {
  VBuilderModule* converter =
      modules_ ? modules_->FindConverter(VAttribute::Attribute(target, AttrResourceClass, VString())) : nullptr;
  // By the stored member's path: the copy may stand alone (a variant), and
  // its bare name may name a unit or a language.
  auto* project = dynamic_cast<VEntity*>(storage_ ? storage_->FindTag(source->GetPath()) : nullptr);
  for (VEntity* item = VEntity::FindNext(target, IdRESI, nullptr); item; item = VEntity::FindNext(target, IdRESI, item)) {
    item->SetMemberFlags(1);
    for (VTag* value = item->GetFirst(); value; value = value->GetNext())
      if (auto* v = dynamic_cast<VValue*>(value)) v->SetNumber(1);
  }
  for (VEntity* item = VEntity::FindNext(source, IdRESI, nullptr); item; item = VEntity::FindNext(source, IdRESI, item)) {
    auto* own = dynamic_cast<VEntity*>(target->Find(item->GetName()));
    if (!own) {
      own = new VEntity(item->GetName(), IdRESI, 0);
      target->Add(own, nullptr);
    }
    for (VTag* tag = item->GetFirst(); tag; tag = tag->GetNext()) {
      auto* value = dynamic_cast<VValue*>(tag);
      auto* language = value ? GetEntity(VPath(value->GetName())) : nullptr;
      if (!language || language->GetEntityID() != IdLANG) continue;
      VString text = value->GetValue();
      // A file below the program folder is taken as it is.
      const bool file = text[0] == u'$' && (text.Find(u'/') >= 0 || text.Find(u'\\') >= 0);
      // '$icons/a.png' skips this step, '$Width' does not, for want of a slash. An empty result
      // counts as a failure, whereas blanks alone come through and become an empty string below.
      if (!file) {
        text = Preprocess(text, value->GetPath());
        if (text.Length() == 0) throw VTrap();
      }
      if (text.Trim().Length() == 0) text = VString();
      if (!converter || !converter->VerifyAttribute(this, project ? project : source, item->GetName(), text,
                                                    value->GetPath()))
        throw VTrap();
      if (auto* stored = dynamic_cast<VValue*>(own->Find(value->GetName()))) {
        stored->SetValue(text);
        stored->SetNumber(0);
      } else {
        own->Add(new VValue(value->GetName(), text, 0), nullptr);
      }
    }
  }
}

VEntity* VEnvironment::LoadAutoObject(VEntity* stored, VTag* owner) {
  return AddCopy(stored, owner, [&](VEntity* copy) {
    CopyDescription(copy, stored);
    CopyGenerator(copy, stored);
    auto* attribute = dynamic_cast<VAttribute*>(stored->Find(AttrClass));
    const VString cls = EvalAttribute(attribute, 1, 1);
    if (KindOfType(cls) != u"class") Error(MsgInvalidAutoObjectClass.Format(stored->GetPath(), cls), stored, AttrClass);
    // The evaluated class name is stored, not the expression written in the definition.
    AddAttribute(copy, AttrClass, cls);
    LoadAutoObjectVariants(copy, stored->GetPath());
    SyntheseAutoObjectInit(copy, stored);
    ElimAutoObjectVariant(copy, static_cast<VEntity*>(owner), 0);
    if (copy->Find(kVariantsTag)) EnvFlags::Add(copy, EnvFlags::kVariantsApply);
    EnvFlags::Add(copy, EnvFlags::kAutoInitPending);
  });
}

