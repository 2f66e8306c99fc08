/*
 * Lets the studio edit the code, return type and arguments of one method, event or slot, and in a
 * smaller second shell the code alone. Gaining focus, an update or a profile change runs LoadDecl,
 * which for a derived method builds a VClass and takes the declaration from it. From then on decl_
 * and the member enumeration may point into class_, so both must let go before it is freed. The
 * body's edit number ties the code to the saved edit history, which is loaded again only under the
 * same number.
 */
#include "shells/VMethodShell.h"

#include "build/VClass.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VCourier.h"
#include "shells/VShellLocator.h"

namespace {

// Null when no such child exists; the code then reads as empty and changing it returns 0.
VLogic* FindBody(VEntity* entity) { return entity ? dynamic_cast<VLogic*>(entity->Find(AttrLogic)) : nullptr; }

int Kind(const VEntity* entity) { return entity ? entity->GetEntityID() : 0; }

VEntity* OwnerEntity(const VEntity* entity) {
  return entity ? dynamic_cast<VEntity*>(entity->GetOwner()) : nullptr;
}

// Sends the mark event the locator asks for; the member names an argument.
template <class Shell>
int SendMark(Shell* shell, const VShellLocator& locator, bool arguments) {
  // A member name wins over the attribute. VInlineShell passes false, so there the code is marked
  // whatever else the locator names.
  if (arguments && locator.GetMember().Length() > 0) {
    VArgsEnumIfc::VOnMarkArg event(locator.GetMember());
    shell->Event(&event);
  } else if (arguments && locator.GetAttr() == AttrReturnType) {
    VDeclSourceIfc::VOnMarkDeclType event(locator.GetCursor());
    shell->Event(&event);
  } else {
    VCodeSourceIfc::VOnMarkCode event(locator.GetCursor());
    shell->Event(&event);
  }
  return 1;
}

}  // namespace

// --- Method shell ----------------------------------------------------------------

VMethodShell::VMethodShell(VEntity* method)
    : VEntityShell(method), VMembersEnum(method), VRefactoring(this), body_(FindBody(method)), decl_(method) {}

VMethodShell::~VMethodShell() {
  // An editor hands its history back on detach: it must find the shell whole.
  DetachAll();
  // The arguments may live in the resolved class: forget them first.
  SetMembersEnumTag(nullptr);
  class_.reset();
}

int VMethodShell::IsDerived() const { return GetEntity() && GetEntity()->GetMemberFlags() != 0; }

// The enumeration and decl_ are turned away before the class they may point into is freed. Without
// a class this does nothing, not even to the enumeration, so callers set its tag themselves.
void VMethodShell::DropResolvedClass() {
  if (!class_) return;
  SetMembersEnumTag(nullptr);
  decl_ = GetEntity();
  class_.reset();
}

void VMethodShell::LoadDecl() {
  VEntity* method = GetEntity();
  DropResolvedClass();
  decl_ = method;
  // Only a derived method with a storage is resolved. decl_ moves once ReloadMethod has succeeded,
  // so a miss or an exception keeps the stored method; class_ then keeps alive what decl_ points
  // to.
  if (IsDerived() && GetStorage()) {
    try {
      auto resolved = std::make_unique<VClass>(GetStorage(), nullptr, GetProfile(), nullptr);
      if (VEntity* reloaded = resolved->ReloadMethod(method->GetName(), OwnerEntity(method))) {
        decl_ = reloaded;
        class_ = std::move(resolved);
      }
    } catch (const VException&) {
      // An unknown profile: the method is declared as stored.
    }
  }
  SetMembersEnumTag(decl_);
}

void VMethodShell::Focus(int focus) {
  if (focus) {
    LoadDecl();
  } else {
    DropResolvedClass();
    // Needed besides the drop, which leaves the enumeration on the stored method when no class was
    // resolved.
    SetMembersEnumTag(nullptr);
  }
  VEntityShell::Focus(focus);
}

void VMethodShell::Update() {
  VEntityShell::Update();
  LoadDecl();
  VOnChangeCode event(GetCode(), VString());
  Event(&event);
}

void VMethodShell::SelectProfile(const VString& profile) {
  // The resolved declaration depends on the profile, so the new one must be set before Update
  // reloads it.
  VEntityShell::SelectProfile(profile);
  Update();
}

int VMethodShell::OnEvent(VEvent* event) {
  // Only phase 1 of an attribute change reloads; the event goes on to the base class either way.
  if (auto* changed = dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event))
    if (changed->phase == 1) Update();
  return VEntityShell::OnEvent(event);
}

int VMethodShell::Reclaim() {
  // While a saved history still fits the body's edit number, the base class is not asked and the
  // answer is 0.
  if (!history_.IsEmpty() && body_ && version_ == body_->GetNumber()) return 0;
  return VEntityShell::Reclaim();
}

int VMethodShell::Locate(const VLocator* locator) {
  auto* place = dynamic_cast<const VShellLocator*>(locator);
  return place ? SendMark(this, *place, true) : 0;
}

// --- Code ----------------------------------------------------------------------

VString VMethodShell::GetCode() { return body_ ? body_->GetText() : VString(); }

int VMethodShell::ChangeCode(const VString& code) {
  if (!body_ || body_->GetText() == code) return 0;
  body_->SetText(code);
  body_->AddModified();
  // Outdates histories saved for the former text: one kept at number 7 is skipped by
  // LoadEditHistory once the number is 8.
  body_->SetNumber(body_->GetNumber() + 1);
  return 1;
}

void VMethodShell::RestoreModified() {
  // A mark taken back for a change that raised none must not cancel another
  // change of the unit.
  if (body_ && body_->GetModified() > 0) body_->AddModified(-1);
}

void VMethodShell::SaveEditHistory(VStream& stream) {
  version_ = body_ ? body_->GetNumber() : 0;
  history_.Save(stream);
}

void VMethodShell::LoadEditHistory(VStream& stream) {
  if (body_ && version_ == body_->GetNumber()) history_.Load(stream);
}

// --- Declaration -----------------------------------------------------------------

VString VMethodShell::GetDeclName() { return GetEntity() ? GetEntity()->GetName() : VString(); }

VString VMethodShell::GetDeclType() {
  auto* type = decl_ ? dynamic_cast<VAttribute*>(decl_->Find(AttrReturnType)) : nullptr;
  return type ? type->GetValue() : VString();
}

// Compares and writes the stored method, whereas GetDeclType reads decl_, which may belong to the
// resolved class.
int VMethodShell::ChangeDeclType(const VString& type) {
  auto* attribute = GetEntity() ? dynamic_cast<VAttribute*>(GetEntity()->Find(AttrReturnType)) : nullptr;
  if (!attribute || attribute->GetValue() == type) return 0;
  attribute->SetValue(type);
  attribute->AddModified();
  return 1;
}

// Joins the keyword, return type, owner path and name, then arguments as in ( arg int32 x, arg
// int32 y ), or () without any. Events and slots end after the name; other kinds give an empty
// text.
VString VMethodShell::GetDeclaration() {
  VEntity* method = GetEntity();
  const char16_t* word = nullptr;
  switch (Kind(method)) {
    case IdMETH: word = u"method "; break;
    case IdONGE: word = u"onget "; break;
    case IdONSE: word = u"onset "; break;
    case IdSLOT: word = u"slot "; break;
    default: return VString();
  }
  const bool isMethod = Kind(method) == IdMETH;
  VString text;
  if (IsDerived()) text += u"inherited ";
  text += word;
  if (VAttribute::Attribute(method, AttrNative, VString()) == u"true") text += u"native ";
  if (isMethod) text += GetDeclType() + u" ";
  if (VEntity* owner = OwnerEntity(method)) text += owner->GetPath() + VPath::Point;
  const VString& name = method->GetName();
  // The keyword already tells get from set, so the five-letter prefix goes: OnGetWidth has 10
  // characters, and Middle(5, 5) leaves Width.
  text += isMethod || Kind(method) == IdSLOT ? name : name.Middle(5, name.Length() - 5);
  if (!isMethod) return text;
  VString args;
  // Read from decl_, so a derived method shows the arguments of the resolved class once it is
  // loaded.
  for (VEntity* arg = VEntity::FindNext(decl_, IdARGU, nullptr); arg; arg = VEntity::FindNext(decl_, IdARGU, arg)) {
    if (args.Length() > 0) args += u", ";
    args += VString(u"arg ") + VAttribute::Attribute(arg, AttrType, VString()) + u" " + arg->GetName();
  }
  text += args.Length() > 0 ? u"( " + args + u" )" : VString(u"()");
  return text;
}

// --- Arguments -------------------------------------------------------------------

int VMethodShell::CanPaste(VCourier* courier, int mode) {
  // The 0 ends the list. Arguments are the one kind accepted, and only in copy mode.
  static const int kinds[] = {IdARGU, 0};
  return mode == dmCopy && courier && courier->IsAllowed(kinds);
}

// The name may belong to an attribute or another kind of entity; the cast and the kind test turn
// those into null.
VEntity* VMethodShell::FindArgument(const VString& name) const {
  auto* argument = decl_ ? dynamic_cast<VEntity*>(decl_->Find(name)) : nullptr;
  return Kind(argument) == IdARGU ? argument : nullptr;
}

VString VMethodShell::GetArgType(const VString& argument) {
  VEntity* found = FindArgument(argument);
  auto* type = found ? dynamic_cast<VAttribute*>(found->Find(AttrType)) : nullptr;
  return type ? type->GetValue() : VString();
}

int VMethodShell::ChangeArgType(const VString& argument, const VString& type) {
  VEntity* found = FindArgument(argument);
  if (!found) return 0;
  auto* attribute = dynamic_cast<VAttribute*>(found->Find(AttrType));
  // Without a stored type there is nothing the change could be kept in.
  if (!attribute) return 0;
  // An unchanged type counts as success here, while ChangeDeclType answers it with 0.
  if (attribute->GetValue() == type) return 1;
  attribute->SetValue(type);
  attribute->AddModified();
  return 1;
}

int VMethodShell::HasArgs() { return Kind(GetEntity()) == IdMETH; }

int VMethodShell::IsProtected() {
  switch (Kind(GetEntity())) {
    case IdONGE: case IdONSE: case IdSLOT: return 1;
    case IdMETH: return IsDerived();
    default: return 0;
  }
}

// --- Ancestors -------------------------------------------------------------------

namespace {

VPath AncestorPath(VShell* shell, VEntity* method, bool first) {
  if (!method || !shell->GetStorage()) return VPath();
  try {
    VClass view(shell->GetStorage(), nullptr, shell->GetProfile(), nullptr);
    VEntity* found = first ? view.GetFirstAncestor(method->GetName(), OwnerEntity(method))
                           : view.GetAncestor(method->GetName(), OwnerEntity(method));
    // An equal name is not enough, the kinds must match too. The path is returned by value, before
    // the view and what it may own are gone.
    if (found && found->GetEntityID() == method->GetEntityID()) return found->GetPath();
  } catch (const VException&) {
    // An unknown profile has no ancestors to show.
  }
  return VPath();
}

}  // namespace

VPath VMethodShell::GetAncestor(const VString& name) {
  return name.Length() > 0 ? VPath() : AncestorPath(this, GetEntity(), false);
}

VPath VMethodShell::GetFirstAncestor(const VString& name) {
  return name.Length() > 0 ? VPath() : AncestorPath(this, GetEntity(), true);
}

// Goes by the member flags without a search, so it can say yes where GetAncestor returns an empty
// path, for instance without a storage.
int VMethodShell::HasAncestor(const VString& name) { return name.Length() > 0 ? 0 : IsDerived(); }

// --- Inline shell ----------------------------------------------------------------

VInlineShell::VInlineShell(VEntity* code) : VEntityShell(code), body_(FindBody(code)) {}

// An editor hands its history back on detach: it must find the shell whole.
VInlineShell::~VInlineShell() { DetachAll(); }

int VInlineShell::Locate(const VLocator* locator) {
  auto* place = dynamic_cast<const VShellLocator*>(locator);
  return place ? SendMark(this, *place, false) : 0;
}

VString VInlineShell::GetCode() { return body_ ? body_->GetText() : VString(); }

// Leaves the body's edit number as it is, unlike VMethodShell::ChangeCode.
int VInlineShell::ChangeCode(const VString& code) {
  if (!body_ || body_->GetText() == code) return 0;
  body_->SetText(code);
  body_->AddModified();
  return 1;
}

VString VInlineShell::GetDeclaration() {
  VEntity* code = GetEntity();
  return code ? GetEntityIdText(code) + u" " + code->GetPath() : VString();
}
