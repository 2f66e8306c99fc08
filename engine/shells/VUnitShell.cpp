/*
 * Edits a unit through two views of its members: the stored ones, reached through origin_, and the
 * resolved unit in unit_, which is built when the shell gains focus and dropped when the last
 * focus goes. Member changes go to the stored unit and are repeated in the resolved one if it
 * exists. Commands, undo and redo raise ownWork_, which keeps Update from rebuilding a resolved
 * unit that the member methods already keep in step. OnCmdDone then announces the members marked
 * invalid and clears their marks. Dropped entities and image files are turned into unit members
 * before they are stored.
 */
#include "shells/VUnitShell.h"

#include <memory>

#include "build/VUnit.h"
#include "foundation/VFile.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "shells/VCourier.h"
#include "shells/VMemberCmds.h"
#include "shells/VUnitAdapters.h"

namespace {

const VString False = u"false";
const VString True = u"true";

// Lower case only: IsImageExtension lowers its argument before comparing, so an entry with a
// capital would never match.
const char16_t* const imageExtensions[] = {u"png", u"jpg", u"jpeg", u"bmp", u"gif", u"mjpeg", u"avi"};

// The settings of a new bitmap resource after its file name: name, "Meta",
// "Default".
const char16_t* const bitmapItems[][3] = {
    {u"Dithering", u"bitmapdithering", u"Auto"},
    {u"FrameSize", u"framesize", u""},
    {u"FrameDelay", u"framedelay", u""},
    {u"Format", u"bitmapformat", u"Native"},
    {u"Mode", u"bitmapmode", u"Default"},
};

VString TextOf(const VTag* tag, const VString& name) { return VAttribute::Attribute(tag, name, VString::Empty); }

void AddAttr(VEntity* entity, const VString& name, const VString& value) {
  entity->Add(new VAttribute(name, value), nullptr);
}

// Builds one attribute of a resource: its kind of value goes into the "Meta" attribute, its text
// into a value tag named "Default", the one the adapters look for. The caller must add the result
// to a resource or delete it.
VEntity* NewResourceItem(const VString& name, const VString& meta, const VString& value) {
  auto* item = new VEntity(name, IdRESI);
  AddAttr(item, AttrMeta, meta);
  item->Add(new VValue(AttrDefault, value, 0), nullptr);
  return item;
}

// A unit member's name made of a file name.
VString MemberNameOf(const VString& fileName) {
  // Each character outside ASCII letters, digits and the underscore becomes one underscore, so the
  // length stays the same and i remains valid. "2 cats" turns into "2_cats" and then, because of
  // the leading digit, into "Bmp_2_cats".
  VString name = fileName;
  for (int i = 0; i < name.Length(); ++i) {
    const char16_t c = name[i];
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (!ok) name = name.Left(i) + u"_" + name.Middle(i + 1, name.Length());
  }
  // The length is tested first because name[0] needs a character. An empty name ends up as "Bmp_",
  // and a reserved identifier becomes usable through the same prefix.
  if (name.Length() == 0 || name[0] == u'_' || (name[0] >= u'0' && name[0] <= u'9') || IsReservedIdentifier(name))
    name = VString(u"Bmp_") + name;
  return name;
}

// The kinds each drop mode accepts.
const int copyKinds[] = {IdCONS, IdRESO, IdENUM, IdSET,  IdCLAS, IdINLI, IdVCON, IdVRES,
                         IdVCLA, IdAUOB, IdVAUO, IdOBJE, IdNOGR, IdNOLE, IdNOAR, 0};
// Like the other lists it ends with 0, since IsAllowed is given no count.
const int deriveKinds[] = {IdCLAS, 0};
// Must match the kinds that the variant branch of Reshape maps. A kind listed only here would pass
// the paste check and then be inserted unchanged instead of as a variant.
const int variantKinds[] = {IdCONS, IdRESO, IdCLAS, IdVCON, IdVRES, IdVCLA, IdAUOB, IdVAUO, 0};
// Reshape turns a class into an auto object that names it, while an object is itself changed into
// an auto object.
const int instantiateKinds[] = {IdCLAS, IdOBJE, 0};

}  // namespace

// --- Attribute enumeration -------------------------------------------------------

VAttrAdapter* VUnitAttrsEnum::NewAdapter(VShell* shell, VEntity* entity) {
  // Hands out a new adapter on each call. Null stands for a missing entity as well as for a kind
  // without attribute rows, so callers need just one test.
  if (!entity) return nullptr;
  switch (entity->GetEntityID()) {
    case IdAUOB:
    case IdVAUO:
      return new VAutoObjectAdapter(shell, entity);
    case IdCLAS:
    case IdENUM:
    case IdINLI:
    case IdSET:
    case IdVCLA:
      return new VUnitMemberAdapter(shell, entity);
    case IdCONS:
    case IdVCON:
      return new VConstAdapter(shell, entity);
    case IdNOAR:
    case IdNOGR:
    case IdNOLE:
      return new VNoteAdapter(shell, entity);
    case IdRESO:
    case IdVRES:
      return new VResourceAdapter(shell, entity);
    default:
      return nullptr;
  }
}

VAttrAdapter* VUnitAttrsEnum::GetAdapter(const VString& member) {
  // The enumeration is a mixin and no VShell itself; the cast across works only when the complete
  // object is a shell too. An unknown member needs no test here, as NewAdapter takes null.
  auto* shell = dynamic_cast<VShell*>(this);
  VMembersEnumIfc* members = shell ? FindMembersEnumIfc(shell) : nullptr;
  return members ? NewAdapter(shell, members->GetEntity(member)) : nullptr;
}

// --- Members of the resolved unit ------------------------------------------------

VString VUnitMembersEnum::GetRenameRefusal(const VString& oldName, const VString& newName) {
  // Only a class found in the storage can be refused; for other members the empty text comes back.
  const auto* shell = dynamic_cast<const VShell*>(this);
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  const VPath path = GetEntityPath(oldName);
  auto* cls = storage ? dynamic_cast<VEntity*>(storage->FindTag(path)) : nullptr;
  if (!cls || cls->GetEntityID() != IdCLAS) return VString();
  // A super class that names nothing now may name the class itself under
  // the new name.
  const VString unit = path.Left(path.Find(VPath::DoubleColon, 0));
  // Builds the path the class would have after the rename: "Main::Old" renamed to "New" is checked
  // as "Main::New" against the super class as it is written now.
  return VMemberAdapter::OwnAncestorRefusal(storage, VPath(unit + VPath::DoubleColon + newName),
                                            VAttribute::Attribute(cls, AttrSuperClass, VString()));
}

VMemberDescr VUnitMembersEnum::GetMemberDescr(int index) {
  VEntity* member = GetEntity(index);
  if (!member) return VMemberDescr();
  const int kind = member->GetEntityID();
  VMemberDescr descr(member->GetName(), kind, GetDataTypeText(member), 0, 0);
  // A class is drawn with its own icon, so the icon type is its path rather than a kind.
  if (kind == IdCLAS) descr.iconType = GetEntityPath(member->GetName());
  const uint32_t flags = member->GetMemberFlags();
  // New and overriding members share one state here; HasAncestor is the call that tells them
  // apart.
  if (flags & (VUnit::mdNew | VUnit::mdOverriden)) descr.state |= VMemberDescr::mdNew;
  if (flags & VUnit::mdError) descr.state |= VMemberDescr::mdError;
  const auto* shell = dynamic_cast<const VShell*>(this);
  // The tag is tested before its name is read, because the enumeration has no tag while no
  // resolved unit exists.
  if (shell && shell->GetStorage() && GetMembersEnumTag() && TextOf(member, AttrDescription).Length() == 0 &&
      VStorage::IsWevraUnit(GetMembersEnumTag()->GetName(), 1))
    descr.state |= VMemberDescr::mdInternal;
  // These hold for any kind; the switch only adds to them. The additions agree with the drop lists
  // above: a class variant, for example, gets neither permDerive nor permInstantiate, and neither
  // list accepts IdVCLA.
  int permissions = VMemberDescr::permCopy | VMemberDescr::permReshape | VMemberDescr::permRestack |
                    VMemberDescr::permRename | VMemberDescr::permDelete;
  switch (kind) {
    case IdAUOB:
    case IdCONS:
    case IdRESO:
    case IdVAUO:
    case IdVCON:
    case IdVRES:
      permissions |= VMemberDescr::permOpen | VMemberDescr::permVariant;
      break;
    case IdCLAS:
      permissions |= VMemberDescr::permEnter | VMemberDescr::permOpen | VMemberDescr::permInstantiate |
                     VMemberDescr::permVariant | VMemberDescr::permDerive;
      break;
    case IdENUM:
    case IdINLI:
    case IdNOGR:
    case IdNOLE:
    case IdSET:
      permissions |= VMemberDescr::permEnter | VMemberDescr::permOpen;
      break;
    case IdVCLA:
      permissions |= VMemberDescr::permEnter | VMemberDescr::permOpen | VMemberDescr::permVariant;
      break;
    default:
      break;
  }
  descr.permissions = permissions;
  return descr;
}

int VUnitMembersEnum::IsAttrIdentifier(const VString& name) {
  // No unit member may take the name of a unit attribute.
  return VMembersEnum::IsAttrIdentifier(name) || name == AttrDescription || name == AttrBricksRect ||
         name == AttrUnitDirectory || name == AttrSplit;
}

// --- Life ------------------------------------------------------------------------

VUnitShell::VUnitShell(VEntity* unit)
    : VEntityShell(unit), VUnitMembersEnum(nullptr), VRefactoring(this), origin_(unit) {
  Attach(&mainShell_);
}

VUnitShell::~VUnitShell() {
  delete unit_;
  unit_ = nullptr;
  // The main shell is a member: it must leave before the shell part goes.
  if (mainShell_.GetOwner() == this) Detach(&mainShell_);
}

// Qualified, because the members enumeration brings GetEntity overloads of its own that look up
// members. Null if the shell's entity is no unit.
VUnitEntity* VUnitShell::UnitEntity() const { return dynamic_cast<VUnitEntity*>(VEntityShell::GetEntity()); }

// The enumeration lets go of the tag before it is deleted, or it would keep a dangling pointer.
// Calling this without a resolved unit does no harm.
void VUnitShell::DropUnit() {
  SetMembersEnumTag(nullptr);
  delete unit_;
  unit_ = nullptr;
}

// Drops the old unit even when no new one can be built, so unit_ may be null afterwards. Pointers
// to resolved members do not survive this call.
void VUnitShell::Reload() {
  DropUnit();
  VStorage* storage = GetStorage();
  VUnitEntity* entity = UnitEntity();
  if (!storage || !entity) return;
  unit_ = new VUnit(storage, entity);
  SetMembersEnumTag(unit_);
}

// Counts the members anew first, because the callers have just changed the resolved unit.
// PutMember relies on that fresh count.
void VUnitShell::ClearCurrent() {
  CountMembers();
  VMembersEnum::ClearCurrent();
}

// Counts nested focus, so the resolved unit lives from the first gain to the last loss: with two
// gains, the first loss leaves a count of 1 and keeps it, the second reaches 0 and drops it.
void VUnitShell::Focus(int on) {
  VEntityShell::Focus(on);
  if (on) {
    // The increment stands before the test of unit_, so a gain is counted even if a unit already
    // exists.
    if (++focusCount_ == 1 && !unit_) Reload();
  } else {
    --focusCount_;
    if (unit_ && focusCount_ <= 0) DropUnit();
  }
}

namespace {

// Marks the shell's own work for as long as it lives.
struct OwnWork {
  // A depth instead of a flag, so that nested work does not end the outer mark early. The
  // destructor lowers it on every way out of the scope.
  explicit OwnWork(int32_t& depth) : depth(depth) { ++depth; }
  ~OwnWork() { --depth; }
  int32_t& depth;
};

}  // namespace

int VUnitShell::Cmd(VCmd* cmd) {
  OwnWork own(ownWork_);
  return VEntityShell::Cmd(cmd);
}

// Undo and redo run the same member methods as Cmd and need the same mark.
void VUnitShell::Undo() {
  OwnWork own(ownWork_);
  VEntityShell::Undo();
}

void VUnitShell::Redo() {
  OwnWork own(ownWork_);
  VEntityShell::Redo();
}

int VUnitShell::OnEvent(VEvent* event) {
  using M = VMembersEnumIfc;
  // Only a language that is added, removed or renamed matters here, as the resolved unit depends
  // on the languages. Other events, and a removal without an entity, leave the kind at 0. The
  // rebuild comes before the base class handles the event, so that code already meets the new
  // unit.
  int kind = 0;
  if (auto* inserted = dynamic_cast<M::VOnInsertMember*>(event)) kind = inserted->descr.kind;
  if (auto* removed = dynamic_cast<M::VOnRemoveMember*>(event)) kind = removed->entity ? removed->descr.kind : 0;
  if (auto* renamed = dynamic_cast<M::VOnRenameMember*>(event)) kind = renamed->descr.kind;
  if (kind == IdLANG && unit_) Reload();
  return VEntityShell::OnEvent(event);
}

// Outside the shell's own work the change came from elsewhere and its extent is unknown, so the
// whole unit is resolved again. During own work, rebuilding would discard the resolved members
// that are being updated one by one.
void VUnitShell::Update() {
  if (!ownWork_ && unit_) Reload();
  VEntityShell::Update();
}

// The mark covers the whole method: an Update from within the base call does not rebuild, and the
// one at the end does not repeat the Reload just done.
void VUnitShell::SelectProfile(const VString& profile) {
  OwnWork own(ownWork_);
  VEntityShell::SelectProfile(profile);
  if (!unit_) return;
  Reload();
  Update();
}

VStringVector VUnitShell::GetLanguages() {
  VStorage* storage = GetStorage();
  return storage ? storage->GetLanguages() : VStringVector();
}

// Attached shells and the current member go first, since loading replaces the entities they refer
// to. The main shell is attached again at once, even if the load then fails. The stored members
// are counted before the resolved unit is built from them.
int VUnitShell::ReloadUnit() {
  DetachAll();
  Attach(&mainShell_);
  origin_.VMembersEnum::ClearCurrent();
  VStorage* storage = GetStorage();
  if (!storage || !storage->LoadUnit(GetPath())) return 0;
  origin_.CountMembers();
  Reload();
  return 1;
}

// --- Values ----------------------------------------------------------------------

void VUnitShell::OnChangeValue(const VString& member, const VAttrName&, int*) {
  // Any attribute change resolves the whole member again, hence the unused attribute name.
  // Resolved entities of that member fetched earlier must not be used afterwards.
  VUnitEntity* entity = UnitEntity();
  if (!unit_ || !entity) return;
  unit_->ExtractMember(member, entity);
  unit_->ReloadMember(member, entity, 0);
  ClearCurrent();
  entity->SetFileModified(entity->GetFileModified() + 1);
}

// A restore changes the stored text as well, so it takes the same path and raises the file's count
// rather than lowering it.
void VUnitShell::OnRestoreValue(const VString& member, const VAttrName& name, int) {
  OnChangeValue(member, name, nullptr);
}

// Runs after the separate steps of a command, so members that depend on the changed ones are
// brought up to date once. Those marked mdInvalid are then announced with both phases, since no
// value change of their own did so.
void VUnitShell::OnCmdDone() {
  if (!unit_) return;
  if (VUnitEntity* entity = UnitEntity()) unit_->PostReloadMembers(entity);
  ClearCurrent();
  for (VEntity* member = VEntity::FindNext(unit_, 0, nullptr); member; member = VEntity::FindNext(unit_, 0, member)) {
    if (member->GetMemberFlags() & VUnit::mdInvalid) {
      for (int phase = 0; phase < 2; ++phase) {
        VAttrsEnumIfc::VOnChangeValue event(member->GetName(), VAttrName(), 1, phase);
        Event(&event);
        // A panel may have ended the resolved unit meanwhile.
        if (!unit_) return;
      }
    }
    // Cleared only after the events, as the test above reads mdInvalid. Flags such as mdNew,
    // mdOverriden and mdError stay.
    member->SetMemberFlags(member->GetMemberFlags() & ~(VUnit::mdReloaded | VUnit::mdInvalid));
  }
}

// --- Member changes --------------------------------------------------------------

VEntity* VUnitShell::Reshape(VEntity* entity, const VString& text, int mode) {
  // Returns either the given entity or a replacement, in which case the given one is deleted; only
  // the result may be used afterwards. The text is the super class, the class or the variant's
  // origin, depending on the mode.
  const int kind = entity->GetEntityID();
  // An object is already an instance, so it goes to the copy branch, which changes its kind in
  // place.
  if (mode == dmInstantiate && kind == IdOBJE) mode = dmCopy;
  const VString brick = TextOf(entity, AttrBricksRect);
  std::unique_ptr<VEntity> made;
  if (mode == dmDerive && kind == IdCLAS) {
    made.reset(static_cast<VEntity*>(entity->Clone()));
    AddAttr(made.get(), AttrSuperClass, text);
    AddAttr(made.get(), AttrDescription, VString());
    AddAttr(made.get(), AttrGenerator, False);
    AddAttr(made.get(), AttrBricksRect, brick);
    AddAttr(made.get(), AttrMultiLingual, False);
  } else if (mode == dmInstantiate && kind == IdCLAS) {
    made.reset(new VEntity(entity->GetName(), IdAUOB));
    AddAttr(made.get(), AttrClass, text);
    AddAttr(made.get(), AttrDescription, VString());
    AddAttr(made.get(), AttrBricksRect, brick);
    AddAttr(made.get(), AttrGenerator, False);
  } else if (mode == dmVariant) {
    // A variant of a variant keeps its kind: both IdCLAS and IdVCLA give IdVCLA. A kind that
    // leaves 0 here has no variant form and comes back unchanged.
    int variant = 0;
    if (kind == IdAUOB || kind == IdVAUO) variant = IdVAUO;
    if (kind == IdCLAS || kind == IdVCLA) variant = IdVCLA;
    if (kind == IdCONS || kind == IdVCON) variant = IdVCON;
    if (kind == IdRESO || kind == IdVRES) variant = IdVRES;
    if (!variant) return entity;
    made.reset(new VEntity(entity->GetName(), variant));
    if (variant == IdVCLA) AddAttr(made.get(), AttrMultiLingual, False);
    AddAttr(made.get(), AttrVariant, True);
    AddAttr(made.get(), AttrVariantOf, text);
    AddAttr(made.get(), AttrDescription, VString());
    AddAttr(made.get(), AttrBricksRect, brick);
  } else if (mode == dmCopy && kind == IdOBJE) {
    // A class's object becomes an auto object of the unit.
    entity->SetEntityID(IdAUOB);
    return entity;
  } else {
    return entity;
  }
  // Deleted last, because the replacement took its name from it.
  delete entity;
  return made.release();
}

int VUnitShell::InsertMember(VEntity* entity, int position, const VString& text, int mode, int* cover) {
  VUnitEntity* unit = UnitEntity();
  // Refused before reshaping: on failure the caller still owns its entity.
  if (!entity || !unit) return 0;
  entity = Reshape(entity, text, mode);
  // The stored unit comes first, as the resolved member is then loaded from it by name.
  if (!origin_.InsertMember(entity, position, text, mode, cover)) return 0;
  if (unit_) {
    unit_->ReloadMember(entity->GetName(), unit, 0);
    ClearCurrent();
  }
  return 1;
}

// The identity is built from the member before the pointer deletes it on return.
VMemberIdentity VUnitShell::RemoveMember(const VString& name, int* cover) {
  std::unique_ptr<VEntity> member(TakeMember(name, cover));
  return VMemberIdentity(member.get());
}

VEntity* VUnitShell::TakeMember(const VString& name, int* cover) {
  VUnitEntity* unit = UnitEntity();
  // The resolved unit goes first: if it refuses, the stored member is still untouched.
  if (unit_ && !VMembersEnum::RemoveMember(name, cover)) return nullptr;
  // Fetched before the take for its modified state: a state of 2 lowers the unit's count by 3.
  VEntity* stored = origin_.GetEntity(name);
  if (!unit || !stored) return nullptr;
  // The project file stays as it was; the unit's own file reads as changed.
  unit->AddModified(-(stored->GetModifiedState() + 1));
  unit->SetFileModified(unit->GetFileModified() + 1);
  // From here on the entity belongs to the caller.
  return origin_.TakeMember(name, cover);
}

// Renames the resolved member in place and marks it as reloaded until OnCmdDone. The entity
// returned is the stored one, not the resolved one.
VEntity* VUnitShell::RenameMember(const VString& oldName, const VString& newName, int* cover) {
  if (unit_) {
    if (VEntity* renamed = VMembersEnum::RenameMember(oldName, newName, cover))
      renamed->SetMemberFlags(renamed->GetMemberFlags() | VUnit::mdReloaded);
  }
  return origin_.RenameMember(oldName, newName, cover);
}

int VUnitShell::RestackMember(const VString& name, int distance) {
  if (unit_) VMembersEnum::RestackMember(name, distance);
  return origin_.RestackMember(name, distance);
}

VEntity* VUnitShell::StoreMember(const VString& name, VCourier* courier) { return origin_.StoreMember(name, courier); }

VEntity* VUnitShell::RestoreMember(VCourier* courier, int position, int* cover) {
  // Only the courier's first entity is put back; an empty courier gives null.
  VEntity* entity = courier ? courier->GetFirst() : nullptr;
  return entity ? PutMember(entity, courier, position, cover) : nullptr;
}

VEntity* VUnitShell::PutMember(VEntity* entity, VCourier* courier, int position, int* cover) {
  VEntity* put = origin_.PutMember(entity, courier, position, cover);
  VUnitEntity* unit = UnitEntity();
  if (!put || !unit_ || !unit) return put;
  unit_->ReloadMember(put->GetName(), unit, 1);
  // Also refreshes the count used below. The resolved member was appended, so it sits at count -
  // 1: with 5 members and position 2 the distance is 2 - 5 + 1 = -2, from index 4 to 2. A negative
  // position leaves it at the end.
  ClearCurrent();
  // The stored unit has it at the position already: only the resolved one
  // appended it.
  if (position >= 0) VMembersEnum::RestackMember(put->GetName(), position - GetMembersCount() + 1);
  return put;
}

int VUnitShell::OverrideMember(const VString&) { return 0; }

VEntity* VUnitShell::InheriteMember(const VString&) { return nullptr; }

// --- Paste -----------------------------------------------------------------------

int VUnitShell::IsImageExtension(const VString& extension) {
  const VString lower = extension.LowerCase();
  for (const char16_t* known : imageExtensions)
    if (lower == known) return 1;
  return 0;
}

// All or nothing: a single folder, missing file or unknown extension refuses the whole list, as
// does an empty one.
int VUnitShell::CanPaste(VFiles* files) {
  if (!files || files->GetCount() == 0) return 0;
  for (int i = 0; i < files->GetCount(); ++i) {
    const VFile file = files->At(i);
    if (!file.Exists() || file.IsDirectory() || !IsImageExtension(file.GetExtension())) return 0;
  }
  return 1;
}

// The extension is not checked here, that is left to CanPaste. The caller owns the new resource.
VEntity* VUnitShell::NewMemberFromFile(const VFile& file) {
  if (!file.Exists() || file.IsDirectory()) return nullptr;
  const VFile full = file.GetFullPath();
  VString path = full.GetPath();
  if (VStorage* storage = GetStorage()) {
    const VFile unitFile = storage->GetUnitFile(GetPath());
    if (unitFile.GetPath().Length()) {
      const VFile folder(VFile(unitFile.GetFullPath()).GetDirectory());
      // A file below the unit's folder is stored relative to it, so both can move together: with
      // the unit in "C:\App", "C:\App\img\a.png" becomes ".\img\a.png". Other files, and units
      // without a file, keep the full path.
      if (full.IsRelativeTo(folder)) path = VString(u".\\") + full.RelativeTo(folder).GetPath();
    }
  }
  auto* resource = new VEntity(MemberNameOf(file.GetFileName()), IdRESO);
  AddAttr(resource, AttrDescription, VString());
  AddAttr(resource, AttrBricksRect, u"<0,0,200,40>");
  AddAttr(resource, AttrGenerator, False);
  AddAttr(resource, AttrResourceClass, u"Resources::Bitmap");
  resource->Add(NewResourceItem(u"FileName", u"bitmapfile", path), nullptr);
  for (const auto& item : bitmapItems) resource->Add(NewResourceItem(item[0], item[1], item[2]), nullptr);
  return resource;
}

int VUnitShell::CanPaste(VCourier* courier, int mode) { return TakesKinds(courier, mode); }

// Any mode other than the three named ones is treated as instantiating.
int VUnitShell::TakesKinds(VCourier* courier, int mode) {
  if (!courier) return 0;
  switch (mode) {
    case dmCopy:
      return courier->IsAllowed(copyKinds) ? 1 : 0;
    case dmDerive:
      return courier->IsAllowed(deriveKinds) ? 1 : 0;
    case dmVariant:
      return courier->IsAllowed(variantKinds) ? 1 : 0;
    default:
      return courier->IsAllowed(instantiateKinds) ? 1 : 0;
  }
}

int VUnitShell::CopyToCourier(const VString& name, VCourier* courier) {
  if (!courier) return 0;
  // The scope is set before the copy, so the courier knows which unit its names come from.
  if (VUnitEntity* unit = UnitEntity()) courier->SetScope(unit->GetPath());
  return origin_.CopyToCourier(name, courier);
}

// --- Paths -----------------------------------------------------------------------

VPath VUnitShell::GetEntityPath(const VString& name) { return origin_.GetEntityPath(name); }

// Prefers the resolved unit, because Reshape writes no class, constant type or resource class into
// a variant: its stored entity may lack the text read here. Notes have no content and give an
// empty path.
VPath VUnitShell::GetContent(const VString& name) {
  VEntity* member = unit_ ? GetEntity(name) : origin_.GetEntity(name);
  if (!member) return VPath();
  switch (member->GetEntityID()) {
    case IdAUOB:
    case IdVAUO:
      return VPath(TextOf(member, AttrClass).Trim());
    case IdCLAS:
    case IdVCLA:
    case IdENUM:
    case IdSET:
    case IdINLI:
      return GetEntityPath(name);
    case IdCONS:
    case IdVCON:
      return VPath(TextOf(member, AttrConstantType).Trim());
    case IdRESO:
    case IdVRES:
      return VPath(TextOf(member, AttrResourceClass).Trim());
    default:
      return VPath();
  }
}

VPath VUnitShell::GetAncestor(const VString& name) {
  // Ancestors are known to the resolved unit only, so without focus the path is empty.
  if (!unit_) return VPath();
  VEntity* found = unit_->GetAncestor(GetEntity(name));
  return found ? found->GetPath() : VPath();
}

VPath VUnitShell::GetFirstAncestor(const VString& name) {
  if (!unit_) return VPath();
  VEntity* found = unit_->GetFirstAncestor(GetEntity(name));
  return found ? found->GetPath() : VPath();
}

int VUnitShell::HasAncestor(const VString& name) {
  VEntity* member = unit_ ? GetEntity(name) : nullptr;
  return member && (member->GetMemberFlags() & VUnit::mdOverriden) ? 1 : 0;
}

// A rename may touch references in any member, so the whole unit is resolved again instead of one
// member.
int VUnitShell::RefactorOnRename(const VString& newName, const VString& oldName, int kind) {
  const int result = VRefactoring::RefactorOnRename(newName, oldName, kind);
  if (result && unit_) Reload();
  return result;
}

int VUnitShell::RefactorOnMove(const VPath&, const VPath&, int) { return 0; }

int VUnitShell::RefactorOnRemove(const VString&, int) { return 0; }
