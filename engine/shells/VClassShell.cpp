#include "shells/VClassShell.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "build/VClass.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "prototyper/VPrototyper.h"
#include "shells/VAttrAdapter.h"
#include "shells/VAttrItem.h"
#include "shells/VCourier.h"
#include "shells/VMemberCmds.h"

namespace {

const VString False = u"false";
const VString VariantCond = u"VariantCond";

// The member kinds a class takes from a paste.
const int memberKinds[] = {IdVARI, IdPROP, IdARRA, IdOBJE, IdMETH, IdONGE, IdONSE,
                           IdSLOT, IdAUOB, IdNOGR, IdNOLE, IdNOAR, 0};
const int classKinds[] = {IdCLAS, 0};
const int valueKinds[] = {IdPROP, IdVARI, IdARRA, IdOBJE, 0};

VString TextOf(const VTag* tag, const VString& name) { return VAttribute::Attribute(tag, name, VString::Empty); }

void AddAttr(VEntity* entity, const VString& name, const VString& value) {
  entity->Add(new VAttribute(name, value), nullptr);
}

// "OnGet" or "OnSet" in front of the name of the property of an accessor.
constexpr int kAccessorPrefix = 5;

int IsCode(int kind) {
  return kind == IdMETH || kind == IdONGE || kind == IdONSE || kind == IdSLOT;
}

// Whether the step chose a name for a member: which names the class's own
// members may take, its super classes decide.
bool NamesMembers(const VCmd* cmd) {
  if (dynamic_cast<const VMembersEnumIfc::VRenameMember*>(cmd) ||
      dynamic_cast<const VMembersEnumIfc::VInsertMember*>(cmd) ||
      dynamic_cast<const VMembersEnumIfc::VPasteCourier*>(cmd) || dynamic_cast<const VMembersEnumIfc::VPasteFiles*>(cmd))
    return true;
  for (const VNode* step = cmd->GetFirst(); step; step = step->GetNext())
    if (auto* sub = dynamic_cast<const VCmd*>(step); sub && NamesMembers(sub)) return true;
  return false;
}

}  // namespace

const VString VClassMembersEnum::ThisComment =
    u"'this' member is an alias to this currently edited class. Using 'this' the class properties can be inspected "
    u"and modified directly. It is not possible to delete, copy, rename, restack, etc. 'this' member.";

const VString VClassShell::OverridingMessage =
    u"Overriding member '%0' due to the modification of this members attribute or property.";
const VString VClassShell::KeepsNameMessage =
    u"Can not rename '%0' in '%1'. The methods 'Init', 'ReInit' and 'Done' keep their names: Korvane calls them when "
    u"an object is initialized, re-initialized and released.";
const VString VClassShell::NoProfileMessage =
    u"the project has no profile, and a class is resolved for a profile. Add a profile to the project first.";
const VString VClassShell::OverrideKeepsNameMessage =
    u"Can not rename '%0' in '%1'. '%0' overrides a member the class does not inherit now, and keeps its name until "
    u"the class inherits it again.";
const VString VClassShell::KindKeptMessage =
    u"Can not rename '%0' in '%1'. The class inherits the %2 '%1', and an inherited member keeps its kind: the %3 "
    u"'%0' can not take its name. Try another identifier.";
const VString VClassShell::KindKeptPutMessage =
    u"the class inherits the %0 '%1' now, and an inherited member keeps its kind: the %2 '%1' can not come back "
    u"under its name.";
const VString VClassShell::AccessorNameMessage =
    u"Can not rename '%0' in '%1'. The %2 method of a property is named '%3' followed by the name of a property of "
    u"this class. To rename a property together with its methods, rename the property.";
const VString VClassShell::NoOriginMessage =
    u"Can not paste the member '%0' into the class '%1'. The member is signed as inherited, but the class has no "
    u"%2 '%0' whose definition it could take over.";
const VString VClassShell::RestoringMessage =
    u"Restoring the inherited state of the member '%0' due to the UNDO after the modification of this members "
    u"attribute or property.";

// --- Members of the resolved class -----------------------------------------------

VMemberDescr VClassMembersEnum::GetThisMember() { return VMemberDescr(AttrThis, IdTHIS, VString(), VMemberDescr::mdNew, 0); }

VMemberDescr VClassMembersEnum::GetMemberDescr(const VString& name) {
  if (name == AttrThis) return GetThisMember();
  return VMembersEnum::GetMemberDescr(name);
}

VMemberDescr VClassMembersEnum::GetMemberDescr(int index) {
  if (index == -1) return GetThisMember();
  VEntity* member = GetEntity(index);
  if (!member) return VMemberDescr();
  const int kind = member->GetEntityID();
  VMemberDescr descr(member->GetName(), kind, GetDataTypeText(member), 0, 0);
  const uint32_t flags = member->GetMemberFlags();
  descr.state = static_cast<int>(flags & (VClass::mdNew | VClass::mdInherited | VClass::mdOverriden |
                                          VClass::mdCoreView | VClass::mdError | VClass::mdInternal));
  int p = 0;
  const bool own = flags & (VClass::mdNew | VClass::mdOverriden);
  if (own)
    p = VMemberDescr::permCopy | VMemberDescr::permReshape | VMemberDescr::permRestack | VMemberDescr::permRename |
        VMemberDescr::permDelete;
  if (flags & VClass::mdInherited)
    p = VMemberDescr::permOverride | VMemberDescr::permDerive | VMemberDescr::permCopy | VMemberDescr::permRestack;
  if (flags & VClass::mdCoreView) p |= VMemberDescr::permReshape;
  if (IsCode(kind) && own) p |= VMemberDescr::permOpen;
  if (kind == IdNOGR || kind == IdNOLE) p |= VMemberDescr::permOpen;
  if (member->IsEntityID(valueKinds))
    p |= VMemberDescr::permOpen;
  else if (p & VMemberDescr::permOpen)
    p |= VMemberDescr::permEnter;
  if (flags & VClass::mdError) {
    if (flags & VClass::mdOverriden) p &= ~VMemberDescr::permCopy;
    p |= VMemberDescr::permDelete;
  }
  if (IsLifeCycleName(member->GetName())) p &= ~VMemberDescr::permRename;
  descr.permissions = p;
  return descr;
}

const VString& VClassMembersEnum::GetMemberComment(const VString& name) {
  return name == AttrThis ? ThisComment : VMembersEnum::GetMemberComment(name);
}

int VClassMembersEnum::IsAttrIdentifier(const VString& name) {
  return VMembersEnum::IsAttrIdentifier(name) || name == AttrDescription || name == AttrBricksRect ||
         name == AttrClass || name == AttrSuperClass || name == AttrMultiLingual || name == AttrGenerator;
}

int VVariantClassShell::IsAttrIdentifier(const VString& name) {
  return VClassShell::IsAttrIdentifier(name) || name == AttrVariantOf || name == VariantCond;
}

// --- Life ------------------------------------------------------------------------

VClassShell::VClassShell(VEntity* cls)
    : VEntityShell(cls),
      VClassMembersEnum(nullptr),
      VProtoIfc(this, nullptr, 0, 0, 0),
      VRefactoring(this),
      origin_(cls) {
  Attach(&mainShell_);
}

VClassShell::~VClassShell() {
  // The instance's end reaches the composer and the shell through events:
  // it must run while every part is still alive.
  running_ = 0;
  VProtoIfc::Done();
  delete pendingViews_;
  pendingViews_ = nullptr;
  DropClass();
  if (mainShell_.GetOwner() == this) Detach(&mainShell_);
}

void VClassShell::DropClass() {
  SetMembersEnumTag(nullptr);
  delete class_;
  class_ = nullptr;
}

void VClassShell::ReloadClass() {
  DropClass();
  VStorage* storage = GetStorage();
  if (!storage || !ClassEntity()) return;
  // A project may have no profile at all (its last one removed): the class
  // is resolved for none then and shows no members until one comes.
  try {
    class_ = new VClass(storage, ClassEntity(), GetProfile(), nullptr);
  } catch (const VProfile::VInvalidProfile&) {
    class_ = nullptr;
  }
  SetMembersEnumTag(class_);
}

VString VClassShell::GetIdleReason() {
  VStorage* storage = GetStorage();
  return !class_ && storage && !VEntity::FindNext(storage->GetTree(), IdPROF, nullptr) ? NoProfileMessage : VString();
}

void VClassShell::ClearCurrent() {
  CountMembers();
  VMembersEnum::ClearCurrent();
}

int VClassShell::Running() { return running_ && class_ && class_->IsCoreGroup(); }

void VClassShell::Touch() {
  if (VEntity* entity = ClassEntity()) entity->AddModified();
}

uint32_t VClassShell::FlagsOf(const VString& name) {
  VEntity* member = class_ ? GetEntity(name) : nullptr;
  return member ? member->GetMemberFlags() : 0;
}

void VClassShell::Load() {
  ReloadClass();
  if (class_ && class_->IsCoreGroup()) {
    Init(GetPath());
    running_ = 1;
    AdjustSize();
    dependencies_ = Dependencies();
  }
}

void VClassShell::Focus(int on) {
  VOwnWork own(this);
  VEntityShell::Focus(on);
  if (on) {
    if (focusCount_++ == 0 && !class_) Load();
  } else {
    if (focusCount_-- == 1 && class_) {
      FlushClass();
      DropClass();
      if (running_) {
        running_ = 0;
        VProtoIfc::Done();
      }
    }
  }
}

void VClassShell::FlushClass() {
  if (!class_ || !ClassEntity()) return;
  class_->ExtractOrderTags(ClassEntity());
  origin_.SetMembersEnumTag(ClassEntity());
}

void VClassShell::Flush() {
  VEntityShell::Flush();
  FlushClass();
}

int VClassShell::FollowPath() {
  if (!running_ || !IsReady()) return 0;
  if (GetClassPath() == GetPath()) {
    if (!instanceStale_ || !class_) return 0;
    // Anew, not only reloaded: what the instance knows of other members
    // may have changed with the class.
    instanceStale_ = 0;
    Restart();
    groupReloadPending_ = 0;
    return 1;
  }
  // The class or its unit has a new name: a reload would look for the class
  // under the old one and leave no instance, so it starts again.
  instanceStale_ = 0;
  running_ = 0;
  VProtoIfc::Done();
  if (!class_ || !class_->IsCoreGroup()) return 1;
  Init(GetPath());
  running_ = 1;
  AdjustSize();
  return 1;
}

VClassShell::VOwnWork::VOwnWork(VClassShell* shell) : shell_(shell) { ++shell_->ownWork_; }

VClassShell::VOwnWork::~VOwnWork() {
  if (--shell_->ownWork_ == 0) shell_->NoteStoredClass();
}

void VClassShell::NoteStoredClass() { storedState_ = ClassEntity() ? ClassEntity()->GetModifiedState() : 0; }

void VClassShell::OnOutsideChange(bool surely, bool shown) {
  VEntity* cls = ClassEntity();
  if (ownWork_ || !class_ || !cls || !IsReady()) return;
  // Every change of the model raises a modified count.
  if (!surely && cls->GetModifiedState() == storedState_) return;
  FlushClass();
  ReloadClass();
  if (shown) instanceStale_ = running_;
  NoteStoredClass();
}

int VClassShell::OnEvent(VEvent* event) {
  // An attribute of the class changed in the unit's editor; its description
  // and brick do not reach the instance.
  if (auto* change = dynamic_cast<VAttrsEnumIfc::VOnChangeValue*>(event))
    if (change->phase == 1 && ClassEntity() && change->member == ClassEntity()->GetName()) {
      const VString attribute = change->name.GetTopName();
      OnOutsideChange(true, attribute != AttrDescription && attribute != AttrBricksRect);
    }
  return VEntityShell::OnEvent(event);
}

void VClassShell::Update() {
  OnOutsideChange(false, true);
  VEntityShell::Update();
}

void VClassShell::SelectProfile(const VString& profile) {
  VOwnWork own(this);
  VEntityShell::SelectProfile(profile);
  // A profile again after none: the class shows as when its view opened.
  if (!class_) {
    if (focusCount_ > 0 && !running_) {
      Load();
    } else if (focusCount_ > 0) {
      ReloadClass();
      if (Running() && !FollowPath()) Restart();
      dependencies_ = Dependencies();
    }
    return;
  }
  // The order the resolved class holds would go with it.
  FlushClass();
  ReloadClass();
  Update();
  if (Running() && !FollowPath()) Restart();
}

void VClassShell::SelectLanguage(const VString& language) {
  VOwnWork own(this);
  VEntityShell::SelectLanguage(language);
  if (!Running()) return;
  if (!FollowPath()) {
    if (VPrototyper* prototyper = GetPrototyper()) prototyper->SetLanguage(GetLanguage());
    Reload();
  }
  groupReloadPending_ = 0;
}

void VClassShell::SelectStyles(const VStringVector& styles) {
  VOwnWork own(this);
  VEntityShell::SelectStyles(styles);
  if (!Running()) return;
  if (!FollowPath()) {
    if (VPrototyper* prototyper = GetPrototyper()) prototyper->SetStyles(GetStyles());
    Reload();
  }
  groupReloadPending_ = 0;
}

int VClassShell::ReloadGroupClass() {
  if (!class_ || !class_->IsCoreGroup()) return 0;
  VOwnWork own(this);
  const int followed = FollowPath();
  FlushClass();
  if (running_ && !followed) Reload();
  Update();
  groupReloadPending_ = 0;
  return 1;
}

VString VClassShell::GetResolution(const VCmd* cmd, std::vector<uint64_t>& serials) {
  VStorage* storage = GetStorage();
  if (!storage || !class_) return VString();
  std::vector<VString> touched;
  cmd->GetTouched(touched);
  constexpr uint32_t inheriting = VClass::mdInherited | VClass::mdOverriden | VClass::mdHasAncestor;
  const bool inherits =
      std::any_of(touched.begin(), touched.end(), [&](const VString& name) { return FlagsOf(name) & inheriting; });
  if (!inherits && !NamesMembers(cmd) && !SetsBrick(cmd)) return VString();
  // Whether a brick shows as a view, the class chain alone decides; what an
  // inherited member is, the profile's package too.
  VString key;
  if (VEntity* profile = inherits ? dynamic_cast<VEntity*>(storage->FindTag(VPath(GetProfile()))) : nullptr) {
    serials.push_back(profile->GetSerial());
    key = VAttribute::Attribute(profile, AttrPlatform, VString()).Trim();
  }
  const std::vector<uint64_t> chain = Chain();
  serials.insert(serials.end(), chain.begin(), chain.end());
  for (uint64_t serial : chain) key = key + VString(u" ") + VString::Int(static_cast<unsigned long>(serial));
  return key;
}

// A brick row sets the member's own brick, or nothing stored where the
// member shows as a view: which, the class's super class decides.
bool VClassShell::SetsBrick(const VCmd* cmd) {
  auto* change = dynamic_cast<const VAttrsEnumIfc::VChangeValue*>(cmd);
  auto* restore = dynamic_cast<const VAttrsEnumIfc::VRestoreValue*>(cmd);
  if ((change ? change->name : restore ? restore->name : VAttrName()).GetTopName() == AttrBricksRect) return true;
  for (const VNode* step = cmd->GetFirst(); step; step = step->GetNext())
    if (auto* sub = dynamic_cast<const VCmd*>(step); sub && SetsBrick(sub)) return true;
  return false;
}

std::vector<uint64_t> VClassShell::Chain() {
  std::vector<uint64_t> serials;
  VStorage* storage = GetStorage();
  if (!storage) return serials;
  // The class and its super classes in the project, as far as they go.
  for (auto* cls = ClassEntity(); cls && serials.size() < 64;) {
    if (std::find(serials.begin(), serials.end(), cls->GetSerial()) != serials.end()) break;
    serials.push_back(cls->GetSerial());
    const VString of = VAttribute::Attribute(cls, cls->GetEntityID() == IdVCLA ? AttrVariantOf : AttrSuperClass,
                                             VString()).Trim();
    cls = dynamic_cast<VEntity*>(storage->FindTag(VPath(of)));
    if (cls && cls->GetEntityID() != IdCLAS && cls->GetEntityID() != IdVCLA) break;
  }
  return serials;
}

void VClassShell::OnCmdDone() {
  if (Running()) ForceUpdate();
}

// --- Commands --------------------------------------------------------------------

int VClassShell::Cmd(VCmd* cmd) {
  // Before a rename's own checks: nothing of the class may change.
  if (RefusedInProgramUnit(cmd)) return 0;
  int result;
  {
    VOwnWork own(this);
    FollowPath();
    auto* rename = dynamic_cast<VMembersEnumIfc::VRenameMember*>(cmd);
    result = rename ? CmdRename(rename) : VEntityShell::Cmd(cmd);
  }
  // Once, after the property and its accessors have their new names.
  CatchUp(true);
  return result;
}

void VClassShell::Undo() {
  {
    VOwnWork own(this);
    FollowPath();
    VEntityShell::Undo();
  }
  CatchUp(true);
}

void VClassShell::Redo() {
  {
    VOwnWork own(this);
    FollowPath();
    VEntityShell::Redo();
  }
  CatchUp(true);
}

void VClassShell::AfterCommand(VShell* core) {
  VEntityShell::AfterCommand(core);
  // The shell's own commands catch up when they are over.
  if (core != this && !ownWork_) CatchUp(false);
}

int VClassShell::CmdRename(VMembersEnumIfc::VRenameMember* cmd) {
  // The command belongs to the stack once it ran.
  const VString oldName = cmd->oldName;
  const VString newName = cmd->newName;
  const int refactor = cmd->refactor;
  // An onget or onset method is named by its property: its text holds only
  // the property's name.
  if (VEntity* accessor = class_ ? GetEntity(oldName) : nullptr;
      accessor && (accessor->GetEntityID() == IdONGE || accessor->GetEntityID() == IdONSE)) {
    const VString prefix = oldName.Left(kAccessorPrefix);
    const VString property = newName.Left(kAccessorPrefix) == prefix ? newName.Middle(kAccessorPrefix, newName.Length())
                                                                     : VString();
    VEntity* owner = property.Length() ? GetEntity(property) : nullptr;
    // An inherited property, overridden or not, has its accessors in the
    // class that defines it: the loader refuses them anywhere else.
    constexpr uint32_t notOwn = VClass::mdInherited | VClass::mdOverriden | VClass::mdReallyOverriden;
    if (!owner || owner->GetEntityID() != IdPROP || (owner->GetMemberFlags() & notOwn)) {
      LogError(
          AccessorNameMessage.Format(oldName, newName, accessor->GetEntityID() == IdONGE ? u"onget" : u"onset", prefix));
      delete cmd;
      return 0;
    }
  }
  VString accessors[2];
  int count = 0;
  VEntity* property = class_ ? GetEntity(oldName) : nullptr;
  if (property && property->GetEntityID() == IdPROP && !(property->GetMemberFlags() & VClass::mdInherited)) {
    for (const char16_t* prefix : {u"OnGet", u"OnSet"}) {
      const VString name = VString(prefix) + oldName;
      VEntity* accessor = GetEntity(name);
      // A method that merely has such a name is no accessor and keeps it.
      if (accessor && (accessor->GetEntityID() == IdONGE || accessor->GetEntityID() == IdONSE) &&
          !(accessor->GetMemberFlags() & VClass::mdInherited))
        accessors[count++] = prefix;
    }
  }
  if (!VEntityShell::Cmd(cmd)) return 0;
  if (!count) return 1;
  VCmd* step = nullptr;
  if (count == 2) {
    step = new VCmd();
    for (const VString& prefix : accessors)
      step->Add(new VMembersEnumIfc::VRenameMember(prefix + oldName, prefix + newName, refactor));
  } else {
    step = new VMembersEnumIfc::VRenameMember(accessors[0] + oldName, accessors[0] + newName, refactor);
  }
  if (VEntityShell::Cmd(step)) return 1;
  // A taken accessor name: the property goes back too, so that property and
  // accessors keep matching names.
  VEntityShell::Undo();
  return 0;
}

// --- Values ----------------------------------------------------------------------

VEntity* VClassShell::ChangedMember(const VString& member, const VAttrName& name) {
  if (!class_) return nullptr;
  if (member != AttrThis) return GetEntity(member);
  VString prefix = name.GetPrefix();
  if (prefix.Length() == 0) prefix = name.GetText();
  return GetEntity(prefix);
}

void VClassShell::OnChangeValue(const VString& member, const VAttrName& name, int* info) {
  VEntity* changed = ChangedMember(member, name);
  VEntity* cls = ClassEntity();
  if (!changed || !cls) return;
  const VString memberName = changed->GetName();
  const int changedKind = changed->GetEntityID();
  if (changed->GetMemberFlags() & VClass::mdInherited) {
    if (VEntity* copy = class_->OverrideMember(changed)) {
      class_->OverrideMember(memberName);
      origin_.InsertMember(copy, origin_.GetMembersCount(), VString(), dmCopy, nullptr);
      LogInformation(OverridingMessage.Format(memberName));
      VMembersEnumIfc::VOnInsertMember event(GetMemberDescr(memberName), 1);
      Event(&event);
      if (info) *info = 1;
    }
  }
  class_->ExtractMember(memberName, cls);
  Touch();
  const int kind = changed->GetEntityID();
  if ((kind == IdOBJE && name.GetName() == AttrClass) || (kind == IdARRA && name.GetName() == AttrDimension)) {
    class_->ReloadMember(memberName, cls);
    ClearCurrent();
  }
  PassToInstance(member, name, memberName, changedKind);
}

void VClassShell::OnRestoreValue(const VString& member, const VAttrName& name, int info) {
  VEntity* changed = ChangedMember(member, name);
  VEntity* cls = ClassEntity();
  if (!changed || !cls) return;
  const VString memberName = changed->GetName();
  // The removal of an override below deletes the member.
  const int changedKind = changed->GetEntityID();
  // The change made the override: its undo takes it out whatever the super
  // class offers now.
  const VEntity* stored = info ? origin_.GetEntity(memberName) : nullptr;
  if (stored && stored->GetMemberFlags() != 0) {
    VMembersEnumIfc::VOnRemoveMember before(GetMemberDescr(memberName), VMemberIdentity(), 0);
    Event(&before);
    const VMemberIdentity removed = origin_.RemoveMember(memberName, nullptr);
    class_->ReloadMember(memberName, cls);
    ClearCurrent();
    LogInformation(RestoringMessage.Format(memberName));
    VMembersEnumIfc::VOnRemoveMember after(GetMemberDescr(memberName), removed, 1);
    Event(&after);
  }
  if (!class_) return;
  class_->ExtractMember(memberName, cls);
  class_->ReloadMember(memberName, cls);
  ClearCurrent();
  Touch();
  PassToInstance(member, name, memberName, changedKind);
}

void VClassShell::PassToInstance(const VString& member, const VAttrName& name, const VString& memberName, int kind) {
  if (!Running() || !IsValid()) return;
  VString row = name.GetPrefix();
  if (row.Length() == 0) row = name.GetText();
  // A property's own value row holds the value its row on "this" shows.
  if (member != AttrThis && kind == IdPROP && row == AttrDefault)
    ReassignProperty(AttrThis, VAttrName(memberName));
  else
    ReassignProperty(member, name);
}

void VClassShell::ReassignProperty(const VString& member, const VAttrName& name) {
  VEntity* object = class_ && member != AttrThis ? GetEntity(member) : nullptr;
  if (member != AttrThis && (!object || object->GetEntityID() != IdOBJE)) return;
  VString property = name.GetPrefix();
  if (property.Length() == 0) property = name.GetText();
  VString value;
  std::unique_ptr<VAttrAdapter> adapter(GetAdapter(member));
  if (adapter) {
    std::unique_ptr<VAttrItem> row(adapter->GetAttrItem(property));
    if (row && row->isAttribute) return;
    if (row) value = row->value;
  }
  if (groupReloadPending_) ReloadGroupClass();
  SetProperty(member, property, value);
}

// --- Shapes, paths, ancestors ----------------------------------------------------

VShape VClassShell::GetMemberShape(int index) {
  VEntity* member = class_ ? GetEntity(index) : nullptr;
  if (!member) return VShape();
  const uint32_t flags = member->GetMemberFlags();
  if (flags & VClass::mdCoreView) return Running() ? GetViewShape(member->GetName()) : VShape();
  if (flags & VClass::mdInherited) return VShape();
  return VMembersEnum::GetMemberShape(index);
}

VPath VClassShell::GetContent(const VString& name) {
  VEntity* member = class_ ? GetEntity(name) : origin_.GetEntity(name);
  if (!member) return VPath();
  const int kind = member->GetEntityID();
  if (kind == IdARRA || kind == IdPROP || kind == IdVARI) {
    VString type = TextOf(member, AttrType).Trim();
    if (type.Length() && type[0] == u'^') type = type.Middle(1, type.Length()).Trim();
    return VPath(type);
  }
  if (IsCode(kind)) return GetEntityPath(name);
  if (kind == IdOBJE) return VPath(TextOf(member, AttrClass).Trim());
  return VPath();
}

VPath VClassShell::GetEntityPath(const VString& name) { return origin_.GetEntityPath(name); }

VString VClassShell::GetUniqueName(const VString& name, const VStringVector& avoid, int flag, int longest) {
  if (flag && (FlagsOf(name) & VClass::mdInherited)) return name;
  return VMembersEnum::GetUniqueName(name, avoid, 0, longest);
}

int VClassShell::CanRenameMemberTo(const VString&, const VString& newName) {
  VEntity* member = class_ ? GetEntity(newName) : nullptr;
  if (!member) return 1;
  return (member->GetMemberFlags() & VClass::mdInherited) && !IsLifeCycleName(newName) ? 1 : 0;
}

VPath VClassShell::GetAncestor(const VString& name) {
  if (!class_) return VPath();
  if (name.Length() == 0) return class_->GetBaseClassPath();
  VEntity* found = class_->GetAncestor(name, ClassEntity());
  return found ? found->GetPath() : VPath();
}

VPath VClassShell::GetFirstAncestor(const VString& name) {
  if (!class_ || name.Length() == 0) return VPath();
  VEntity* found = class_->GetFirstAncestor(name, ClassEntity());
  return found ? found->GetPath() : VPath();
}

int VClassShell::HasAncestor(const VString& name) {
  if (name.Length()) return FlagsOf(name) & VClass::mdHasAncestor ? 1 : 0;
  return class_ && class_->GetBaseClassPath().Length() ? 1 : 0;
}

int VClassShell::RefactorOnRename(const VString& newName, const VString& oldName, int kind) {
  FlushClass();
  const int result = VRefactoring::RefactorOnRename(newName, oldName, kind);
  if (result && class_) ReloadClass();
  return result;
}

// --- Paste and copy --------------------------------------------------------------

int VClassShell::CanPaste(VFiles*) { return 0; }

VEntity* VClassShell::NewMemberFromFile(const VFile&) { return nullptr; }

int VClassShell::TakesKinds(VCourier* courier, int mode) {
  if (!courier) return 0;
  switch (mode) {
    case dmCopy:
      return courier->IsAllowed(memberKinds) ? 1 : 0;
    case dmVariant:
      return 0;
    default:
      return courier->IsAllowed(classKinds) ? 1 : 0;
  }
}

int VClassShell::CanPaste(VCourier* courier, int mode) {
  if (TakesKinds(courier, mode)) return 1;
  // An inherited member dragged here in derive mode becomes an override.
  if (mode != dmDerive || !class_ || !courier || !courier->IsAllowed(memberKinds)) return 0;
  return class_->GetInheritance(courier->GetNames()) & VClass::mdInherited ? 1 : 0;
}

int VClassShell::CopyToCourier(const VString& name, VCourier* courier) {
  if (!courier || !class_) return 0;
  std::unique_ptr<VEntity> copy(class_->CopyMember(name, ClassEntity()));
  if (!copy) return 0;
  courier->SetScope(ClassEntity()->GetPath());
  courier->Add(copy.get());
  return 1;
}

VEntity* VClassShell::StoreMember(const VString& name, VCourier* courier) {
  VEntity* stored = origin_.StoreMember(name, courier);
  if (!stored) return nullptr;
  VEntity* next = VEntity::FindNext(ClassEntity(), 0, stored);
  const int at = class_ ? FindMember(name) : -1;
  VEntity* after = at >= 0 ? GetEntity(at + 1) : nullptr;
  // The first member after it whose place does not depend on the super
  // class: a definition of its own, not an override.
  VString ownNext;
  for (int i = at + 1; at >= 0 && i < GetMembersCount() && ownNext.Length() == 0; ++i) {
    VEntity* shown = GetEntity(i);
    auto* own = shown ? dynamic_cast<VEntity*>(ClassEntity()->Find(shown->GetName())) : nullptr;
    if (own && own->GetMemberFlags() == 0) ownNext = own->GetName();
  }
  storedAt_[courier] = {next ? next->GetName() : VString(), origin_.FindMember(name),
                        after ? after->GetName() : VString(), at >= 0 && !after,
                        (FlagsOf(name) & VClass::mdReallyOverriden) != 0, Chain(), ownNext};
  return stored;
}

// --- Member changes --------------------------------------------------------------

void VClassShell::InsertViewCopy(const VString& name) {
  if (!Running()) return;
  try {
    std::unique_ptr<VEntity> copy(class_->CopyMember(name, ClassEntity()));
    if (copy) InsertView(copy.get(), class_->GetViewOrder(name));
  } catch (const VException&) {
    // The model change stands; the instance catches up on its next reload.
  }
}

int VClassShell::InsertMember(VEntity* entity, int position, const VString& text, int mode, int* cover) {
  VEntity* cls = ClassEntity();
  // Refused before reshaping: on failure the caller still owns its entity.
  if (!entity || !cls || !class_) return 0;
  const VString name = entity->GetName();
  const bool existed = GetEntity(name) != nullptr;
  const uint32_t before = FlagsOf(name);
  if (existed && !(before & VClass::mdInherited)) return 0;
  const int kind = entity->GetEntityID();
  if (mode == dmCopy && kind == IdAUOB) entity->SetEntityID(IdOBJE);
  if ((mode == dmDerive || mode == dmInstantiate) && kind == IdCLAS) {
    auto* object = new VEntity(name, IdOBJE);
    AddAttr(object, AttrClass, text);
    AddAttr(object, AttrDescription, VString());
    AddAttr(object, AttrBricksRect, TextOf(entity, AttrBricksRect));
    AddAttr(object, AttrGenerator, False);
    delete entity;
    entity = object;
    mode = dmCopy;
  } else if (mode == dmDerive) {
    VEntity* copy = class_->OverrideMember(entity);
    if (!copy) return 0;
    delete entity;
    entity = copy;
    mode = dmCopy;
  } else if ((entity->GetMemberFlags() & VEntity::Inherited) &&
             !(existed && (before & VClass::mdInherited) && GetEntity(name)->GetEntityID() == kind)) {
    // Signed as inherited but overriding nothing here, it would fail the
    // class at its next load: it becomes a member of its own.
    VEntity* own = OwnCopy(entity, text.Length() ? text : name);
    if (!own) {
      LogFatalError(NoOriginMessage.Format(name, cls->GetPath(), GetEntityIdText(kind)));
      return 0;
    }
    delete entity;
    entity = own;
  }
  origin_.InsertMember(entity, position, text, mode, cover);
  VEntity* member = class_->ReloadMember(name, cls);
  ClearCurrent();
  if (existed && cover) *cover |= coCovered;
  const uint32_t flags = member ? member->GetMemberFlags() : 0;
  if (entity->IsEntityID(valueKinds) || entity->GetEntityID() == IdSLOT) {
    if (!(flags & VClass::mdCoreView)) groupReloadPending_ = 1;
  }
  if (flags & VClass::mdCoreView) {
    if ((flags & VClass::mdReallyOverriden) && Running()) {
      try {
        RemoveView(name);
      } catch (const VException&) {
      }
    }
    if (std::unique_ptr<VEntity> copy{class_->CopyMember(name, cls)}) {
      if (!pendingViews_) pendingViews_ = new VTag(VString::Empty);
      pendingViews_->Add(copy.release(), nullptr);
    }
  }
  return 1;
}

VEntity* VClassShell::OwnCopy(const VEntity* pasted, const VString& name) {
  VEntity* member = GetEntity(name);
  if (!member || member->GetEntityID() != pasted->GetEntityID()) return nullptr;
  std::unique_ptr<VEntity> own(class_->CopyMember(name, ClassEntity()));
  if (!own || own->GetEntityID() != pasted->GetEntityID()) return nullptr;
  for (VTag* child = pasted->GetFirst(); child; child = child->GetNext()) {
    delete own->Find(child->GetName());
    own->Add(child->CloneTree(), nullptr);
  }
  own->SetName(pasted->GetName());
  own->SetMemberFlags(0);
  return own.release();
}

void VClassShell::CompleteInsert() {
  std::unique_ptr<VTag> views(pendingViews_);
  pendingViews_ = nullptr;
  if (!views || !Running()) return;
  if (groupReloadPending_) {
    ReloadGroupClass();
    return;
  }
  for (VEntity* view = VEntity::FindNext(views.get(), 0, nullptr); view; view = VEntity::FindNext(views.get(), 0, view)) {
    try {
      InsertView(view, class_->GetViewOrder(view->GetName()));
    } catch (const VException&) {
    }
  }
}

VMemberIdentity VClassShell::RemoveMember(const VString& name, int* cover) {
  std::unique_ptr<VEntity> member(TakeMember(name, cover));
  return VMemberIdentity(member.get());
}

VEntity* VClassShell::TakeMember(const VString& name, int* cover) {
  VEntity* cls = ClassEntity();
  VEntity* member = class_ ? GetEntity(name) : nullptr;
  if (!member || !cls) return nullptr;
  const uint32_t flags = member->GetMemberFlags();
  VEntity* taken = origin_.TakeMember(name, nullptr);
  if (!taken) return nullptr;
  // The class's code may still use it.
  memberTaken_ = 1;
  if (flags & VClass::mdReallyOverriden) {
    class_->ReloadMember(name, cls);
    if (cover) *cover |= coUncovered;
  } else {
    delete member;
  }
  ClearCurrent();
  if ((flags & VClass::mdCoreView) && Running()) {
    try {
      RemoveView(name);
    } catch (const VException&) {
    }
    if (flags & VClass::mdReallyOverriden) InsertViewCopy(name);
  }
  return taken;
}

VString VClassShell::GetRenameRefusal(const VString& oldName, const VString& newName) {
  VEntity* member = class_ ? GetEntity(oldName) : nullptr;
  if (!member) return VString();
  if (IsLifeCycleName(oldName)) return KeepsNameMessage.Format(oldName, newName);
  // An override of a member the class no longer inherits waits for it
  // under its name: renamed, it would become a member of its own for good.
  if (auto* stored = ClassEntity() ? dynamic_cast<VEntity*>(ClassEntity()->Find(oldName)) : nullptr;
      stored && (stored->GetMemberFlags() & VEntity::Inherited) && (member->GetMemberFlags() & VClass::mdError) &&
      !IsFormerForm(stored, newName))
    return OverrideKeepsNameMessage.Format(oldName, newName);
  VEntity* other = GetEntity(newName);
  if (other && (other->GetMemberFlags() & VClass::mdInherited) && other->GetEntityID() != member->GetEntityID())
    return KindKeptMessage.Format(oldName, newName, GetEntityIdText(other), GetEntityIdText(member));
  return VString();
}

VString VClassShell::GetPutRefusal(const VEntity* entity) {
  if (!class_ || !entity) return VString();
  // An own member may cover an inherited one of its kind only.
  if (!(entity->GetMemberFlags() & VEntity::Inherited)) {
    VEntity* shown = GetEntity(entity->GetName());
    if (!shown || !(shown->GetMemberFlags() & VClass::mdInherited) || shown->GetEntityID() == entity->GetEntityID())
      return VString();
    return KindKeptPutMessage.Format(GetEntityIdText(shown->GetEntityID()), entity->GetName(),
                                     GetEntityIdText(entity->GetEntityID()));
  }
  // An override goes back over the member it overrode: the class must still
  // inherit it, of the same kind.
  VEntity* shown = GetEntity(entity->GetName());
  if (shown && (shown->GetMemberFlags() & VClass::mdInherited) && shown->GetEntityID() == entity->GetEntityID())
    return VString();
  return MsgNotInherited.Format(entity->GetName());
}

VEntity* VClassShell::RenameMember(const VString& oldName, const VString& newName, int* cover) {
  VEntity* cls = ClassEntity();
  VEntity* member = class_ ? GetEntity(oldName) : nullptr;
  if (!member || !cls || GetRenameRefusal(oldName, newName).Length()) return nullptr;
  const uint32_t flags = member->GetMemberFlags();
  if (flags & VClass::mdInherited) return nullptr;
  const bool reallyNew = flags & VClass::mdReallyNew;
  const bool override = flags & VClass::mdReallyOverriden;
  VEntity* stored = origin_.GetEntity(oldName);
  // Stored in the inherited form: it has no type of its own.
  const bool inheritedForm = stored && stored->GetMemberFlags() != 0;
  VEntity* result = nullptr;
  VEntity* other = GetEntity(newName);
  if (other && !(other->GetMemberFlags() & VClass::mdInherited)) return nullptr;
  if (stored && IsFormerForm(stored, newName) && (!other || other->GetEntityID() == member->GetEntityID())) {
    // Back to the form it had, as it was stored: the class it was made in
    // is what counts, not what the super class offers now.
    FlushClass();
    result = ToFormerForm(stored, oldName, newName);
    ReloadClass();
    if (cover) *cover |= inheritedForm ? coUncovered : coCovered;
  } else if (other) {
    if (reallyNew) {
      delete other;
      result = origin_.RenameMember(oldName, newName, nullptr);
      member->SetName(newName);
      class_->ReloadMember(newName, cls);
      if (cover) *cover |= coCovered;
    } else if (override) {
      FlushClass();
      result = origin_.RenameMember(oldName, newName, nullptr);
      ReloadClass();
      if (cover) *cover |= coCovered | coUncovered;
    }
  } else if (reallyNew) {
    result = origin_.RenameMember(oldName, newName, nullptr);
    member->SetName(newName);
    if ((flags & VClass::mdCoreView) && Running()) {
      try {
        if (RenameView(oldName, newName)) {
          ClearCurrent();
          return result;
        }
      } catch (const VException&) {
      }
    }
  } else if (override) {
    FlushClass();
    // Under another name an override has no member to override: it becomes
    // a member of its own with the type and value it had.
    result = inheritedForm ? OverrideToOwn(stored, oldName, newName) : origin_.RenameMember(oldName, newName, nullptr);
    ReloadClass();
    if (cover) *cover |= coUncovered;
  }
  // Only a member that stands under the old name now comes to light.
  if (result && cover && (*cover & coUncovered) && !GetEntity(oldName)) *cover &= ~coUncovered;
  // The instance knows the member by its old name: it starts anew before it
  // is used again.
  if (result) instanceStale_ = running_;
  ClearCurrent();
  return result;
}

namespace {

// The texts the member holds now go into the form it is given back: what
// another editor adapted in them meanwhile stays.
void CarryTexts(const VTag* from, VTag* into) {
  for (VTag* child = into->GetFirst(); child; child = child->GetNext()) {
    const VTag* source = from->Find(child->GetName());
    VString text;
    if (!source || typeid(*source) != typeid(*child)) continue;
    if (VRefactoring::TagText(source, text))
      VRefactoring::SetTagText(child, text);
    else
      CarryTexts(source, child);
  }
}

// Whether a child may stay and take over what the other holds.
bool SameSort(const VTag* kept, const VTag* other) {
  if (typeid(*kept) != typeid(*other)) return false;
  if (auto* entity = dynamic_cast<const VEntity*>(kept))
    return entity->GetEntityID() == static_cast<const VEntity*>(other)->GetEntityID();
  if (auto* typed = dynamic_cast<const VTypedAttribute*>(kept))
    return typed->GetType() == static_cast<const VTypedAttribute*>(other)->GetType();
  return !dynamic_cast<const VMultiAttribute*>(kept);
}

// The children of `into` become those of `with`, in its order; a child of
// the same name and sort stays and takes the other's text, so that an open
// editor that holds it (a method's body) goes on with a live one.
void MergeChildren(VTag* into, const VTag* with) {
  VTag* at = into->GetFirst();
  for (const VTag* child = with->GetFirst(); child; child = child->GetNext()) {
    VTag* kept = into->Find(child->GetName());
    if (!kept || !SameSort(kept, child)) {
      into->Add(child->CloneTree(), at);
      continue;
    }
    VString text, now;
    if (VRefactoring::TagText(child, text) && VRefactoring::TagText(kept, now) && text != now) {
      VRefactoring::SetTagText(kept, text);
      if (auto* logic = dynamic_cast<VLogic*>(kept)) logic->SetNumber(logic->GetNumber() + 1);
    }
    if (auto* entity = dynamic_cast<VEntity*>(kept))
      entity->SetMemberFlags(static_cast<const VEntity*>(child)->GetMemberFlags());
    kept->SetModified(child->GetModified());
    MergeChildren(kept, child);
    if (kept == at) {
      at = at->GetNext();
    } else {
      into->Remove(kept);
      into->Add(kept, at);
    }
  }
  while (at) {
    VTag* next = at->GetNext();
    delete at;
    at = next;
  }
}

}  // namespace

VEntity* VClassShell::OverrideToOwn(VEntity* stored, const VString& oldName, const VString& newName) {
  std::unique_ptr<VEntity> own(class_->CopyMember(oldName, ClassEntity()));
  if (!own) return nullptr;
  // The description of the member it overrode stays with that member.
  const VString description = VAttribute::Attribute(stored, AttrDescription, VString::Empty);
  if (auto* attribute = dynamic_cast<VAttribute*>(own->Find(AttrDescription)))
    attribute->SetValue(description);
  else
    AddAttr(own.get(), AttrDescription, description);
  std::unique_ptr<VEntity> former(static_cast<VEntity*>(stored->CloneTree()));
  if (!origin_.RenameMember(oldName, newName, nullptr)) return nullptr;
  // The same entity, so that what refers to it by its serial still finds it.
  KeepForm(stored->GetSerial(), std::move(former));
  MergeChildren(stored, own.get());
  stored->SetMemberFlags(0);
  stored->AddModified();
  return stored;
}

void VClassShell::KeepForm(uint64_t serial, std::unique_ptr<VEntity> form) {
  auto& forms = formerForms_[serial];
  for (auto& kept : forms)
    if (kept->GetName() == form->GetName()) {
      kept = std::move(form);
      return;
    }
  forms.push_back(std::move(form));
}

VEntity* VClassShell::ToFormerForm(VEntity* stored, const VString& name, const VString& formName) {
  auto& forms = formerForms_[stored->GetSerial()];
  auto former = std::find_if(forms.begin(), forms.end(), [&](const auto& form) { return form->GetName() == formName; });
  if (former == forms.end()) return nullptr;
  std::unique_ptr<VEntity> form(std::move(*former));
  forms.erase(former);
  std::unique_ptr<VEntity> left(static_cast<VEntity*>(stored->CloneTree()));
  CarryTexts(stored, form.get());
  VEntity* result = origin_.RenameMember(name, form->GetName(), nullptr);
  if (!result) {
    KeepForm(stored->GetSerial(), std::move(form));
    return nullptr;
  }
  KeepForm(stored->GetSerial(), std::move(left));
  MergeChildren(stored, form.get());
  stored->SetMemberFlags(form->GetMemberFlags());
  stored->AddModified();
  return stored;
}

bool VClassShell::IsFormerForm(const VEntity* stored, const VString& name) const {
  auto former = formerForms_.find(stored->GetSerial());
  return former != formerForms_.end() &&
         std::any_of(former->second.begin(), former->second.end(),
                     [&](const auto& form) { return form->GetName() == name; });
}

int VClassShell::RestackMember(const VString& name, int distance) {
  const uint32_t flags = FlagsOf(name);
  const bool view = (flags & VClass::mdCoreView) && class_;
  const int before = view ? class_->GetViewOrder(name) : 0;
  if (VEntity* cls = ClassEntity()) cls->AddModified();
  if (!VMembersEnum::RestackMember(name, distance)) return 0;
  if (view && Running()) {
    try {
      RestackView(name, class_->GetViewOrder(name) - before);
    } catch (const VException&) {
    }
  }
  return 1;
}

VEntity* VClassShell::RestoreMember(VCourier* courier, int position, int* cover) {
  if (!class_ || !ClassEntity() || !courier) return nullptr;
  VEntity* entity = courier->GetFirst();
  return entity ? PutMember(entity, courier, position, cover) : nullptr;
}

VEntity* VClassShell::PutMember(VEntity* entity, VCourier* courier, int position, int* cover) {
  std::unique_ptr<VEntity> owned(entity);
  VEntity* cls = ClassEntity();
  if (!class_ || !cls || !entity) return nullptr;
  auto at = storedAt_.find(courier);
  int storedPosition = origin_.GetMembersCount();
  VString resolvedNext;
  bool last = false;
  bool noted = false;
  bool overrode = false;
  if (at != storedAt_.end()) {
    const int next = at->second.next.Length() ? origin_.FindMember(at->second.next) : -1;
    if (next >= 0)
      storedPosition = next;
    else if (at->second.index >= 0 && at->second.index < storedPosition)
      storedPosition = at->second.index;
    resolvedNext = at->second.resolvedNext;
    last = at->second.last;
    overrode = at->second.overrode;
    if (at->second.chain != Chain()) {
      // Resolved anew against another super class: of the places noted only
      // the one among its own definitions still holds.
      resolvedNext = at->second.ownNext;
      last = resolvedNext.Length() == 0;
    }
    noted = true;
    storedAt_.erase(at);
  }
  if (!origin_.PutMember(owned.release(), courier, storedPosition, nullptr)) return nullptr;
  const VString name = entity->GetName();
  VEntity* member = class_->ReloadMember(name, cls);
  if (!member) return nullptr;
  ClearCurrent();
  const uint32_t flags = member->GetMemberFlags();
  // The instance learns of a member that holds a value at its next reload,
  // as of an inserted one: a value given to it before would miss it. An
  // override that comes back holds another value than the instance shows:
  // it reloads once the step is done, as after a member taken.
  if ((member->IsEntityID(valueKinds) || member->GetEntityID() == IdSLOT) && !(flags & VClass::mdCoreView)) {
    groupReloadPending_ = 1;
    if (flags & VClass::mdReallyOverriden) memberTaken_ = 1;
  }
  if ((flags & VClass::mdCoreView) && Running()) {
    if (flags & VClass::mdReallyOverriden) {
      try {
        RemoveView(name);
      } catch (const VException&) {
      }
    }
    InsertViewCopy(name);
  }
  const int index = FindMember(name);
  if (noted && !overrode && (flags & VClass::mdReallyOverriden)) {
    // The super class changed meanwhile and the member overrides now what it
    // did not: the places noted were places in another order of members. It
    // stays where the reload put it, where the super class has the member.
    position = index;
  } else if (const int next = resolvedNext.Length() ? FindMember(resolvedNext) : -1; next >= 0 && index >= 0) {
    // Back before the member it stood before, wherever that stands now.
    position = next > index ? next - 1 : next;
  } else if (last && index >= 0) {
    position = GetMembersCount() - 1;
  }
  if (position >= 0 && index >= 0 && position != index) VMembersEnum::RestackMember(name, position - index);
  // The stored members follow at once: where the member went among them
  // holds only until a write-back of the order moves them.
  FlushClass();
  if ((flags & VClass::mdReallyOverriden) && cover) *cover |= coCovered;
  return entity;
}

int VClassShell::OverrideMember(const VString& name) {
  VEntity* member = class_ ? GetEntity(name) : nullptr;
  if (!member || !(member->GetMemberFlags() & VClass::mdInherited)) return 0;
  VEntity* copy = class_->OverrideMember(member);
  if (!copy) return 0;
  class_->OverrideMember(name);
  if (!origin_.InsertMember(copy, origin_.GetMembersCount(), VString(), dmCopy, nullptr)) {
    delete copy;
    return 0;
  }
  return 1;
}

namespace {

VMemberOrder StoredOrder(const VEntity* cls) {
  VMemberOrder order;
  order.kept = true;
  for (VEntity* member = VEntity::FindNext(cls, 0, nullptr); member; member = VEntity::FindNext(cls, 0, member))
    order.members.push_back(member->GetName());
  for (VOrderTag* tag = VOrderTag::FindNext(cls, nullptr); tag; tag = VOrderTag::FindNext(cls, tag))
    order.reorders.emplace_back(tag->GetMember(), tag->GetOrder());
  return order;
}

}  // namespace

VMemberOrder VClassShell::GetMemberOrder() {
  VEntity* cls = ClassEntity();
  if (!cls) return {};
  FlushClass();
  return StoredOrder(cls);
}

void VClassShell::SetMemberOrder(const VMemberOrder& order) {
  VEntity* cls = ClassEntity();
  if (!order.kept || !cls) return;
  FlushClass();
  const VMemberOrder now = StoredOrder(cls);
  if (now.members == order.members && now.reorders == order.reorders) return;
  int place = 0;
  for (const VString& name : order.members) {
    auto* member = dynamic_cast<VEntity*>(cls->Find(name));
    if (!member) continue;
    member->ReorderEntity(place - member->GetEntityIndex());
    ++place;
  }
  while (VOrderTag* tag = VOrderTag::FindNext(cls, nullptr)) delete tag;
  for (const auto& [name, count] : order.reorders) cls->Add(new VOrderTag(name, count), nullptr);
  cls->AddModified();
  origin_.SetMembersEnumTag(cls);
  if (!class_) return;
  ReloadClass();
  instanceStale_ = running_;
}

VEntity* VClassShell::InheriteMember(const VString& name) {
  VEntity* cls = ClassEntity();
  VEntity* stored = origin_.GetEntity(name);
  if (!cls || !stored || !(FlagsOf(name) & VClass::mdReallyOverriden)) return nullptr;
  // Kept until the next one goes: the caller names the removed override by
  // this pointer.
  cls->AddModified(stored->GetModifiedState() + 1);
  cls->Remove(stored);
  removedOverride_.reset(stored);
  origin_.SetMembersEnumTag(cls);
  class_->ReloadMember(name, cls);
  ClearCurrent();
  return stored;
}

// --- Following changes made elsewhere --------------------------------------------

void VClassShell::CatchUp(bool own) {
  const int taken = memberTaken_;
  memberTaken_ = 0;
  if (!running_ || !class_ || !IsReady()) return;
  VOwnWork work(this);
  if (!FollowPath()) {
    if (DependenciesChanged()) {
      FlushClass();
      Restart();
      groupReloadPending_ = 0;
    } else if (own && (taken || Failed()) && GetPrototyper()) {
      ReloadGroupClass();
    }
  }
  dependencies_ = Dependencies();
}

namespace {

// A digest of what a stored tag and everything below it says, skipping one
// subtree; the same for the same text whatever the modified counts.
class VDigest {
public:
  explicit VDigest(const VTag* skipped) : skipped_(skipped) {}

  uint64_t Of(const VTag* tag) {
    Tag(tag);
    return hash_;
  }

private:
  void Mix(uint64_t unit) { hash_ = (hash_ ^ unit) * 1099511628211u; }
  void Mix(const VString& text) {
    Mix(static_cast<uint64_t>(text.Length()) | 1u << 31);
    for (char16_t unit : text.View()) Mix(unit);
  }
  void Tag(const VTag* tag) {
    if (tag == skipped_) return;
    Mix(tag->GetName());
    if (auto* entity = dynamic_cast<const VEntity*>(tag)) {
      Mix(static_cast<uint64_t>(entity->GetEntityID()));
      Mix(entity->GetMemberFlags());
    } else if (auto* attribute = dynamic_cast<const VAttribute*>(tag)) {
      Mix(attribute->GetValue());
      if (auto* typed = dynamic_cast<const VTypedAttribute*>(tag)) Mix(typed->GetType());
    } else if (auto* value = dynamic_cast<const VValue*>(tag)) {
      Mix(value->GetValue());
    } else if (auto* logic = dynamic_cast<const VLogic*>(tag)) {
      Mix(logic->GetText());
    } else if (auto* values = dynamic_cast<const VMultiAttribute*>(tag)) {
      for (int i = 0; i < values->GetValues().GetSize(); ++i) Mix(values->GetValues().Get(i));
    } else if (auto* order = dynamic_cast<const VOrderTag*>(tag)) {
      Mix(static_cast<uint64_t>(order->GetOrder()));
    }
    Mix(u'{');
    for (const VTag* child = tag->GetFirst(); child; child = child->GetNext()) Tag(child);
    Mix(u'}');
  }

  const VTag* skipped_;
  uint64_t hash_ = 14695981039346656037u;
};

}  // namespace

bool VClassShell::Failed() {
  const VString& primary = GetPrimaryObject();
  return !IsValid() || !GetPrototyper() || primary.Length() == 0 || primary[0] != u'@';
}

std::vector<VClassShell::VDependency> VClassShell::Dependencies() {
  std::vector<VDependency> now;
  VStorage* storage = GetStorage();
  if (!storage) return now;
  auto note = [&](const VPath& path) {
    const auto* stored = dynamic_cast<const VEntity*>(storage->FindTag(path));
    now.push_back({path, VMemberIdentity(stored), stored ? VDigest(ClassEntity()).Of(stored) : 0});
  };
  note(VPath(GetProfile()));
  if (VPrototyper* prototyper = GetPrototyper()) {
    for (VEntity* unit = VEntity::FindNext(prototyper->GetRoot(), IdUNIT, nullptr); unit;
         unit = VEntity::FindNext(prototyper->GetRoot(), IdUNIT, unit)) {
      // The running objects are no members of the project.
      if (unit->GetName()[0] == u'_') continue;
      for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member))
        if (member->GetPath() != GetPath()) note(member->GetPath());
    }
    // A resource loaded its values for the languages known then: one gone
    // since would still have its values checked and used.
    for (VEntity* language = VEntity::FindNext(prototyper->GetRoot(), IdLANG, nullptr); language;
         language = VEntity::FindNext(prototyper->GetRoot(), IdLANG, language))
      note(language->GetPath());
  }
  // Whatever a failed instance did not get to may be what it missed.
  if (Failed())
    for (VUnitEntity* unit = VUnitEntity::FindNext(storage->GetTree(), nullptr); unit;
         unit = VUnitEntity::FindNext(storage->GetTree(), unit))
      note(unit->GetPath());
  return now;
}

bool VClassShell::DependenciesChanged() {
  VStorage* storage = GetStorage();
  if (!storage) return false;
  for (const VDependency& dependency : dependencies_) {
    const auto* stored = dynamic_cast<const VEntity*>(storage->FindTag(dependency.path));
    if (!dependency.identity) {
      if (stored) return true;
      continue;
    }
    if (!dependency.identity.Is(stored) || VDigest(ClassEntity()).Of(stored) != dependency.content) return true;
  }
  return false;
}
