// Loading the view, the default methods and the queries.
#include "build/VClass.h"

#include <memory>

#include "build/VTagEdit.h"
#include "foundation/VIndexVector.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"

// Builds a flat view of a class in which own and inherited members stand side by side as child
// tags. Loading climbs to the topmost superclass first and then comes down: at each level the
// members gathered so far are marked inherited, the definitions of that level are merged over them
// and its order tags applied. The queries further down climb the stored classes instead. Loading
// and queries share walk_, the list of class paths in progress, which stops circular inheritance
// and tells how deep the recursion is. Property lists for objects are resolved separately and
// cached.
V_TAG_POOL_DEFINE(VClass)

constinit const VString VClass::InitDescription{
    u"The method Init() is invoked automatically during the creation of a new object of the class to complement "
    u"and finalize its initialization. It serves as the so-called 'constructor'."};
constinit const VString VClass::ReInitDescription{
    u"The method ReInit() is invoked automatically when the language selection changes at the runtime. "
    u"Accordingly the object may re-evaluate its initialization code and update itself to the newly selected "
    u"language. It serves as the so-called 're-constructor'."};
constinit const VString VClass::DoneDescription{
    u"The method Done() is invoked automatically during the disposal of unused objects to complement and finalize "
    u"their de-initialization. It serves as the so-called 'destructor'."};

namespace {

const VString kVoid(u"void");
const VString kFalse(u"false");
const VString kHandle(u"handle");
const VString kArg(u"aArg");
const VString kDefaultBrick(u"<0,0,200,40>");
const VString kDefault(u"Default");

// The 0 ends the list for VEntity::FindNext().
constexpr int kNotes[] = {IdNOGR, IdNOLE, IdNOAR, 0};

void AddAttribute(VTag* tag, const VString& name, const VString& value) {
  tag->Add(new VAttribute(name, value), nullptr);
}

VEntity* Entity(VTag* tag) { return dynamic_cast<VEntity*>(tag); }

// The child entity of that name, or null.
VEntity* ChildEntity(const VTag* owner, const VString& name) {
  return owner ? dynamic_cast<VEntity*>(owner->Find(name)) : nullptr;
}

int IsClassOrVariant(const VEntity* entity) {
  // Null gives 0, so callers can pass the result of a failed lookup.
  return entity && (entity->GetEntityID() == IdCLAS || entity->GetEntityID() == IdVCLA);
}

// Builds a method as if it had been declared with an empty body. The unique_ptr holds it while its
// parts are added; the caller receives ownership.
VEntity* DefaultMethod(const VString& name, const VString& description, int withArgument) {
  auto method = std::make_unique<VEntity>(name, IdMETH);
  AddAttribute(method.get(), AttrReturnType, kVoid);
  AddAttribute(method.get(), AttrBricksRect, kDefaultBrick);
  AddAttribute(method.get(), AttrGenerator, kFalse);
  AddAttribute(method.get(), AttrNative, kFalse);
  AddAttribute(method.get(), AttrDescription, description);
  method->Add(new VLogic(AttrLogic, VString::Empty), nullptr);
  if (withArgument) {
    auto* argument = new VEntity(kArg, IdARGU);
    AddAttribute(argument, AttrType, kHandle);
    method->Add(argument, nullptr);
  }
  return method.release();
}


VEntity* NewProperty(const VString& name) {
  auto* property = new VEntity(name, IdPROP);
  AddAttribute(property, AttrType, VString::Empty);
  AddAttribute(property, AttrDescription, VString::Empty);
  // The type stays empty: a property made here stands in for one that was set without a
  // declaration being found.
  property->Add(new VValue(kDefault, VString::Empty, 0), nullptr);
  return property;
}

}  // namespace

// Puts the class on walk_ for the lifetime of this object. A null class or one already on the list
// is not entered, and callers must then stop.
VClass::VWalk::VWalk(VClass* view, VEntity* cls) : view_(view), path_(cls ? VString(cls->GetPath()) : VString()) {
  if (!cls || view_->walk_.IndexOf(path_) >= 0) return;
  view_->walk_.Add(path_);
  entered_ = 1;
}

VClass::VWalk::~VWalk() {
  // Without this test a refused walk would take away the entry that belongs to the outer one.
  if (!entered_) return;
  int index = view_->walk_.IndexOf(path_);
  if (index >= 0) view_->walk_.Remove(index);
}

// A null class leaves an empty view. The kind is taken over from the class at the end, so a view
// of a variant reports itself as a variant.
VClass::VClass(VStorage* storage, VEntity* cls, const VString& profile, VLogSink* sink)
    : VEntity(VString::Empty, IdCLAS), storage_(storage), profile_(storage, profile, nullptr), sink_(sink),
      baseClassPath_(VPath::Root) {
  if (!cls) return;
  LoadClass(cls);
  SetEntityID(cls->GetEntityID());
}

VClass::~VClass() {
  // The members first: they may refer to nothing else, but the caches go last.
  DeleteAll();
}

VEntity* VClass::FindViewMember(const VString& name) const { return ChildEntity(this, name); }

// --- Loading ---------------------------------------------------------------------

int VClass::LoadClass(VEntity* cls) {
  VWalk walk(this, cls);
  if (!walk.Entered()) return 0;
  const VPath path = cls->GetPath();
  if (VEntity* super = GetSuperClass(cls)) {
    LoadClass(super);
  } else {
    // Only the topmost class adds the three default methods. Subclasses find them in the view like
    // other inherited members.
    Add(LoadReInitMethod(), nullptr);
    Add(LoadDoneMethod(), nullptr);
    Add(LoadInitMethod(), nullptr);
  }
  // These kinds are not inherited. The search starts over each time because the tag it would
  // continue from has just been deleted.
  for (VEntity* note = VEntity::FindNext(this, kNotes, nullptr); note; note = VEntity::FindNext(this, kNotes, nullptr))
    delete note;
  // Must run before InheriteClass(), so that the stored copies keep the flags the members have in
  // the superclass.
  if (walk_.GetCount() == 1) StoreBaseMembers();
  if (walk_.GetCount() == 2) baseClassPath_ = path;
  InheriteClass();
  OverrideClass(cls);
  ReorderClass(cls);
  if (walk_.GetCount() == 1) PostOverrideClass();
  // Set last, so objects defined in ClassGroup itself do not receive mdCoreView in NewObject(),
  // while those of classes derived from it can.
  if (path == ClassGroup) coreGroup_ = 1;
  return 1;
}

VEntity* VClass::LoadInitMethod() { return DefaultMethod(AttrUserConstructor, InitDescription, 1); }
VEntity* VClass::LoadReInitMethod() { return DefaultMethod(AttrUserReConstructor, ReInitDescription, 0); }
VEntity* VClass::LoadDoneMethod() { return DefaultMethod(AttrUserDestructor, DoneDescription, 0); }

void VClass::InheriteMember(VEntity* member) {
  // A member that was mdNew one level up becomes mdInherited with mdHasAncestor. One with neither
  // mdNew nor mdOverriden gets no mdHasAncestor here.
  uint32_t flags = member->GetMemberFlags();
  if (flags & (mdNew | mdOverriden)) flags |= mdHasAncestor;
  member->SetMemberFlags((flags & ~(mdNew | mdOverriden)) | mdInherited);
  member->ClearModified();
}

void VClass::InheriteClass() {
  for (VEntity* member = VEntity::FindNext(this, 0, nullptr); member; member = VEntity::FindNext(this, 0, member))
    InheriteMember(member);
}

void VClass::OverrideClass(VEntity* cls) {
  for (VEntity* definition = VEntity::FindNext(cls, 0, nullptr); definition;
       definition = VEntity::FindNext(cls, 0, definition)) {
    VEntity* inherited = FindViewMember(definition->GetName());
    VEntity* member = DeriveMember(inherited, definition);
    // An override in place comes back as the same pointer and is already in the view, so adding it
    // again would be wrong. Other results are new and have no owner yet.
    if (member && member != inherited) Add(member, nullptr);
  }
}

// Merges one stored definition into the view. An override of the same kind changes the inherited
// member where it stands; otherwise a new member is built and the inherited one deleted, so the
// caller must not use that pointer except to compare it.
VEntity* VClass::DeriveMember(VEntity* inherited, VEntity* definition) {
  if (!definition) return inherited;
  const int kind = definition->GetEntityID();
  // In a stored definition, flags of 0 mark a fresh declaration and other values an override.
  const int overriding = definition->GetMemberFlags() != 0;
  if (inherited && overriding && inherited->GetEntityID() == kind) {
    // Only attributes are merged here, so an overriding method keeps the arguments of the
    // inherited one.
    OverrideMember(inherited, definition);
    if (kind == IdARRA)
      OverrideValues(inherited, definition);
    else if (kind == IdOBJE)
      OverridePresets(inherited, definition);
    else if (kind == IdVARI || kind == IdPROP)
      OverrideDefault(inherited, definition);
    return inherited;
  }
  VEntity* member = nullptr;
  if (!overriding) {
    if (kind == IdARRA)
      member = OverrideValues(NewArray(definition), definition);
    else if (kind == IdMETH)
      member = NewMethod(definition);
    else if (kind == IdNOGR || kind == IdNOLE || kind == IdNOAR || kind == IdONGE || kind == IdONSE || kind == IdSLOT)
      member = NewMember(definition);
    else if (kind == IdOBJE)
      member = OverridePresets(NewObject(definition), definition);
    else if (kind == IdVARI || kind == IdPROP)
      member = OverrideDefault(NewMember(definition), definition);
    if (member) {
      // The owner of a definition is its class, and the owner of that is the unit. Undocumented
      // members of Wevra units are marked internal.
      VTag* unit = definition->GetOwner() ? definition->GetOwner()->GetOwner() : nullptr;
      if (unit && VStorage::IsWevraUnit(unit->GetName(), 1) &&
          VAttribute::Attribute(definition, AttrDescription, VString::Empty).Length() == 0)
        member->SetMemberFlags(member->GetMemberFlags() | mdInternal);
      // A fresh declaration whose name is already inherited. PostDeriveMember() reads this flag
      // together with mdNew.
      if (inherited) member->SetMemberFlags(member->GetMemberFlags() | mdError);
    }
  } else {
    // Marked inherited without an origin of its kind.
    member = OverrideValues(NewMember(definition), definition);
    member->SetMemberFlags((member->GetMemberFlags() & ~mdNew) | mdOverriden | mdError);
  }
  // The replacement was created while this member still existed, so their addresses differ and the
  // comparison in OverrideClass() holds.
  delete inherited;
  return member;
}

// Copies the name, kind and attributes only. Arguments, values and presets are left to the
// callers.
VEntity* VClass::NewMember(VEntity* definition) {
  auto* member = new VEntity(definition->GetName(), definition->GetEntityID(), mdNew);
  const int overriding = definition->GetMemberFlags() != 0;
  for (VAttribute* attribute = VAttribute::FindNext(definition, nullptr); attribute;
       attribute = VAttribute::FindNext(definition, attribute)) {
    VTag* copy = attribute->Clone();
    // An empty attribute of a fresh declaration says nothing and stays unmodified, whereas an
    // override with an empty value is a deliberate setting.
    if (overriding || attribute->GetValue().Length() > 0) copy->SetModified(1);
    member->Add(copy, nullptr);
  }
  return member;
}

VEntity* VClass::NewMethod(VEntity* definition) {
  VEntity* member = NewMember(definition);
  for (VEntity* argument = VEntity::FindNext(definition, IdARGU, nullptr); argument;
       argument = VEntity::FindNext(definition, IdARGU, argument))
    member->Add(argument->CloneTree(), nullptr);
  return member;
}

// Adds one empty value per element, named after its index, such as Default[3]. OverrideValues()
// then fills in those the definition sets.
VEntity* VClass::NewArray(VEntity* definition) {
  VEntity* member = NewMember(definition);
  VIndexVector limits;
  try {
    VString dimension = VAttribute::Attribute(definition, AttrDimension, VString::Empty).Trim();
    limits = ToInt32Vector(VStringVector(dimension, -1));
  } catch (const VException&) {
    // A dimension that can't be parsed is treated like a missing one: the array has no elements.
    limits = VIndexVector();
  }
  // The loop below adds a value before it compares with the limits, so a limit of 0 or less, or no
  // limit at all, has to leave here.
  for (int i = 0; i < limits.GetSize(); ++i)
    if (limits.Get(i) <= 0) return member;
  if (limits.GetSize() == 0) return member;
  VIndexVector index(limits.GetSize());
  do {
    VStringVector texts(index.GetSize());
    for (int i = 0; i < index.GetSize(); ++i) texts.Set(i, VString::Int(index.Get(i)));
    member->Add(new VValue(VString(u"%0[%1]").Format(kDefault, texts.CommaList(0)), VString::Empty, 0), nullptr);
  } while (index.IncTo(limits));
  return member;
}

VEntity* VClass::NewObject(VEntity* definition) {
  VEntity* member = NewMember(definition);
  VPath scope = definition->GetPath();
  scope.Ascend(AttrClass);
  // The class name may depend on the profile, so it is preprocessed in the scope of the class
  // attribute.
  VString name = profile_.Preprocess(VAttribute::Attribute(definition, AttrClass, VString::Empty), scope).Trim();
  VEntity* list = name.Length() ? GetObjectClass(name) : nullptr;
  if (!list) return member;
  // The list belongs to the cache, so the object receives copies that its presets may change.
  for (VEntity* property = VEntity::FindNext(list, IdPROP, nullptr); property;
       property = VEntity::FindNext(list, IdPROP, property))
    member->Add(property->CloneTree(), nullptr);
  if (coreGroup_ && (list->GetMemberFlags() & mdCoreView)) member->SetMemberFlags(member->GetMemberFlags() | mdCoreView);
  return member;
}

// Attributes the definition doesn't mention keep their inherited values. The flags change from
// inherited or new to overridden.
VEntity* VClass::OverrideMember(VEntity* member, VEntity* definition) {
  for (VAttribute* attribute = VAttribute::FindNext(definition, nullptr); attribute;
       attribute = VAttribute::FindNext(definition, attribute)) {
    VAttribute* target = NeedAttribute(member, attribute->GetName());
    target->SetValue(attribute->GetValue());
    target->AddModified();
  }
  member->SetMemberFlags((member->GetMemberFlags() & ~(mdNew | mdInherited)) | mdOverriden);
  return member;
}

VEntity* VClass::OverrideValues(VEntity* member, VEntity* definition) {
  for (VValue* value = VValue::FindNext(definition, nullptr); value; value = VValue::FindNext(definition, value)) {
    VValue* target = NeedValue(member, value->GetName());
    target->SetValue(value->GetValue());
    target->AddModified();
  }
  return member;
}

VEntity* VClass::OverrideDefault(VEntity* member, VEntity* definition) {
  auto* value = dynamic_cast<VValue*>(definition->Find(AttrDefault));
  if (!value) return member;
  VValue* target = NeedValue(member, AttrDefault);
  target->SetValue(value->GetValue());
  // An override counts as modified even when it sets an empty default; a fresh declaration only
  // when its default has text.
  if (definition->GetMemberFlags() != 0 || value->GetValue().Length() > 0) target->AddModified();
  return member;
}

VEntity* VClass::OverridePresets(VEntity* object, VEntity* definition) {
  for (VEntity* preset = VEntity::FindNext(definition, IdOBJP, nullptr); preset;
       preset = VEntity::FindNext(definition, IdOBJP, preset)) {
    VEntity* property = ChildEntity(object, preset->GetName());
    if (!property) {
      // A preset for an unknown property is kept under a property without a type, so its value is
      // not lost.
      property = NewProperty(preset->GetName());
      object->Add(property, nullptr);
    }
    VValue* target = NeedValue(property, AttrDefault);
    auto* value = dynamic_cast<VValue*>(preset->Find(AttrDefault));
    // A preset without a default value clears the one that came from the class.
    target->SetValue(value ? value->GetValue() : VString::Empty);
    target->AddModified();
  }
  return object;
}

void VClass::ReorderClass(VEntity* cls) {
  for (VOrderTag* tag = VOrderTag::FindNext(cls, nullptr); tag; tag = VOrderTag::FindNext(cls, tag)) {
    // Order tags naming a member that is no longer in the view are skipped. The stored order has
    // the opposite sign of what Reorder() takes, so 2 is passed as -2.
    if (VEntity* member = FindViewMember(tag->GetMember())) Reorder(member, -tag->GetOrder(), nullptr);
  }
}

void VClass::StoreBaseMembers() {
  baseMembers_.DeleteAll();
  for (VEntity* member = VEntity::FindNext(this, 0, nullptr); member; member = VEntity::FindNext(this, 0, member))
    baseMembers_.Add(member->Clone(), nullptr);
}

// Runs for the viewed class alone. At a higher level the deletions would strip attributes that the
// levels below still need to inherit.
void VClass::PostDeriveMember(VEntity* member) {
  uint32_t flags = member->GetMemberFlags();
  if (flags & (mdInherited | mdCoreView)) delete member->Find(AttrBricksRect);
  // An own method's return type is edited in its declaration, not here; an
  // overriding one shows the type it must keep.
  if (member->GetEntityID() == IdMETH && !(flags & mdOverriden)) delete member->Find(AttrReturnType);
  const int conflict = (flags & mdError) != 0;
  // The real state follows from the declared one and the conflict flag. An override without an
  // origin of its kind (mdOverriden with mdError) is really new; a fresh declaration that hides an
  // inherited name (mdNew with mdError) is really an override.
  if (((flags & mdOverriden) && !conflict) || ((flags & mdNew) && conflict)) flags |= mdReallyOverriden;
  if (((flags & mdOverriden) && conflict) || ((flags & mdNew) && !conflict)) flags |= mdReallyNew;
  member->SetMemberFlags(flags);
}

void VClass::PostOverrideClass() {
  for (VEntity* member = VEntity::FindNext(this, 0, nullptr); member; member = VEntity::FindNext(this, 0, member))
    PostDeriveMember(member);
}

// Finds the next class up the chain, or null at its end or when the path leads nowhere. A class
// accepts only a class as its base, while a variant may stem from a class or another variant. Only
// the superclass text goes through the preprocessor.
VEntity* VClass::GetSuperClass(VEntity* cls) {
  if (!cls) return nullptr;
  if (cls->GetEntityID() == IdCLAS) {
    VString text = VAttribute::Attribute(cls, AttrSuperClass, VString::Empty);
    VPath scope = cls->GetPath();
    scope.Ascend(AttrSuperClass);
    VString path = profile_.Preprocess(text, scope).Trim();
    if (path.Length() == 0) return nullptr;
    VEntity* super = Entity(storage_->FindTag(VPath(path)));
    return super && super->GetEntityID() == IdCLAS ? super : nullptr;
  }
  if (cls->GetEntityID() == IdVCLA) {
    VString path = VAttribute::Attribute(cls, AttrVariantOf, VString::Empty).Trim();
    if (path.Length() == 0) return nullptr;
    VEntity* origin = Entity(storage_->FindTag(VPath(path)));
    return IsClassOrVariant(origin) ? origin : nullptr;
  }
  return nullptr;
}

// Returns the properties an object of that class has, including inherited ones, as an entry named
// by the class path. The entry stays owned by objectClasses_, so callers must clone what they
// keep.
VEntity* VClass::GetObjectClass(const VString& path) {
  const VString name = path.Trim();
  if (VEntity* cached = ChildEntity(&objectClasses_, name)) return cached;
  VEntity* cls = Entity(storage_->FindTag(VPath(name)));
  // walk_ also holds the classes LoadClass() is working on. An object of such a class gets null
  // here unless its list is cached already, and then has no properties but its presets.
  if (!cls || cls->GetEntityID() != IdCLAS || walk_.IndexOf(name) >= 0) return nullptr;
  VEntity* entry = nullptr;
  {
    walk_.Add(name);
    VEntity* super = nullptr;
    try {
      VPath scope = cls->GetPath();
      scope.Ascend(AttrSuperClass);
      VString superName =
          profile_.Preprocess(VAttribute::Attribute(cls, AttrSuperClass, VString::Empty), scope).Trim();
      if (superName.Length()) super = GetObjectClass(superName);
    } catch (...) {
      // The name must leave walk_ on failure too, or later requests for this class would be
      // refused.
      walk_.Remove(walk_.IndexOf(name));
      throw;
    }
    if (super) {
      entry = static_cast<VEntity*>(super->CloneTree());
      entry->SetName(name);
    } else {
      entry = new VEntity(name, IdCLAS);
    }
    objectClasses_.Add(entry, nullptr);
    walk_.Remove(walk_.IndexOf(name));
  }
  // NewObject() reads this mark to tell which objects are views.
  if (name == ClassView) entry->SetMemberFlags(entry->GetMemberFlags() | mdCoreView);
  for (VEntity* property = VEntity::FindNext(cls, IdPROP, nullptr); property;
       property = VEntity::FindNext(cls, IdPROP, property)) {
    VEntity* existing = ChildEntity(entry, property->GetName());
    if (property->GetMemberFlags() == 0) {
      // The copy goes in front of the successor of the old property, which is deleted afterwards,
      // so a redeclared property keeps its place.
      entry->Add(property->CloneTree(), existing ? existing->GetNext() : nullptr);
      delete existing;
      continue;
    }
    if (!existing) {
      existing = NewProperty(property->GetName());
      entry->Add(existing, nullptr);
    }
    // An overriding property contributes its default and description; the type stays as inherited.
    if (auto* value = dynamic_cast<VValue*>(property->Find(AttrDefault)))
      NeedValue(existing, AttrDefault)->SetValue(value->GetValue());
    if (auto* description = dynamic_cast<VAttribute*>(property->Find(AttrDescription)))
      NeedAttribute(existing, AttrDescription)->SetValue(description->GetValue());
  }
  return entry;
}

// --- Queries -----------------------------------------------------------------------

VEntity* VClass::EnumMembers(VEntity* cls, VCallback callback, void* p1, void* p2, void* p3, void* p4, void* p5) {
  if (!IsClassOrVariant(cls)) return nullptr;
  VWalk walk(this, cls);
  if (!walk.Entered()) return nullptr;
  for (VEntity* member = VEntity::FindNext(cls, 0, nullptr); member; member = VEntity::FindNext(cls, 0, member)) {
    // Overrides are passed over, so a member is reported at the class that declares it.
    if (member->GetMemberFlags() != 0) continue;
    if (callback(member, p1, p2, p3, p4, p5)) return member;
  }
  return EnumMembers(GetSuperClass(cls), callback, p1, p2, p3, p4, p5);
}

// Starts with the class itself, then climbs. Returns the class at which the callback gave nonzero.
VEntity* VClass::EnumSuperClasses(VEntity* cls, VCallback callback, void* p1, void* p2, void* p3, void* p4,
                                  void* p5) {
  if (!IsClassOrVariant(cls)) return nullptr;
  VWalk walk(this, cls);
  if (!walk.Entered()) return nullptr;
  if (callback(cls, p1, p2, p3, p4, p5)) return cls;
  return EnumSuperClasses(GetSuperClass(cls), callback, p1, p2, p3, p4, p5);
}

// Finds the nearest definition above the class, leaving out its own. If C derives from B and B
// from A, and all three define X, asking from C gives the X of B.
VEntity* VClass::GetAncestor(const VString& name, VEntity* cls) {
  VWalk walk(this, cls);
  if (!walk.Entered()) return nullptr;
  VEntity* super = GetSuperClass(cls);
  if (!super) return nullptr;
  if (VEntity* member = ChildEntity(super, name)) return member;
  return GetAncestor(name, super);
}

VEntity* VClass::GetFirstAncestor(const VString& name, VEntity* cls) {
  VWalk walk(this, cls);
  if (!walk.Entered()) return nullptr;
  VEntity* super = GetSuperClass(cls);
  if (!super) return nullptr;
  // Asking further up before looking at this superclass makes the topmost definition win: in the
  // same chain, the X of A.
  if (VEntity* higher = GetFirstAncestor(name, super)) return higher;
  return ChildEntity(super, name);
}

VEntity* VClass::GetWevraClass(VEntity* cls) {
  if (!cls) return nullptr;
  VWalk walk(this, cls);
  if (!walk.Entered()) return nullptr;
  // The class itself is tested before its superclasses, so the result may be the argument.
  if (storage_->IsWevraMember(cls->GetPath())) return cls;
  return GetWevraClass(GetSuperClass(cls));
}

VEntity* VClass::GetWevraMember(const VString& name, VEntity* cls) {
  if (!cls) return nullptr;
  VWalk walk(this, cls);
  if (!walk.Entered()) return nullptr;
  VEntity* member = ChildEntity(cls, name);
  // A member of that name outside Wevra does not end the search; the superclasses are still asked.
  if (member && storage_->IsWevraMember(member->GetPath())) return member;
  return GetWevraMember(name, GetSuperClass(cls));
}

// Returns the flags that the named members have in common. One unknown name gives 0, and an empty
// list leaves all bits set, which is -1.
int VClass::GetInheritance(const VStringVector& names) const {
  uint32_t flags = ~0u;
  for (int i = 0; i < names.GetSize(); ++i) {
    VEntity* member = FindViewMember(names.Get(i));
    if (!member) return 0;
    flags &= member->GetMemberFlags();
  }
  return static_cast<int>(flags);
}

// Counts the mdCoreView members in front of the named one, which need not be a view itself. With
// view A, variable B and view C, both B and C give 1. An unknown name gives -1.
int VClass::GetViewOrder(const VString& name) const {
  int views = 0;
  for (VEntity* member = VEntity::FindNext(this, 0, nullptr); member; member = VEntity::FindNext(this, 0, member)) {
    if (member->GetName() == name) return views;
    if (member->GetMemberFlags() & mdCoreView) ++views;
  }
  return -1;
}

// A class counts as derived from itself, since the enumeration starts with it.
int VClass::IsDerivedFrom(VEntity* cls, const VPath& path) {
  auto same = [](VEntity* entity, void* wanted, void*, void*, void*, void*) -> int {
    return entity->GetPath() == *static_cast<const VPath*>(wanted) ? 1 : 0;
  };
  // The callback takes untyped pointers without const; it only reads the path behind this one.
  return EnumSuperClasses(cls, same, const_cast<VPath*>(&path), nullptr, nullptr, nullptr, nullptr) ? 1 : 0;
}
