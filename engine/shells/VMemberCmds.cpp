/*
 * Runs and undoes the commands that insert, override, remove, restack and rename one member of a
 * shell. A run fetches the shell's member interface, makes the change through it, and sends events
 * that tell listeners what changed; a result of 0 means the step did not take place. A removal is
 * announced while the member still exists and told again once it is gone, so that order must be
 * kept. A rename changes the member first and then, where asked, the references to it, and it
 * keeps state from the first run that later undos and redos rely on.
 */
#include "shells/VMemberCmds.h"

#include <algorithm>

#include "foundation/VScanner.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VCodeScope.h"
#include "shells/VCore.h"
#include "shells/VShell.h"

namespace {

// RenameRefusal fills these messages: %0 is the present name, %1 the wanted one and %2 the text of
// the kind that GetEnumEntityId gives.
const VString MsgInvalidIdentifier =
    u"Can not rename '%0' in '%1'. '%1' is not a valid identifier. Ruvavede expects that an identifier must start "
    u"with a character 'a'..'z' or 'A'..'Z' followed by any number of characters, digits and the '_' underscore "
    u"signs.";
const VString MsgTooLong =
    u"Can not rename '%0' in '%1'. '%1' is too long. Korvane expects that an identifier has at most 255 "
    u"characters.";
const VString MsgNoFileName =
    u"Can not rename '%0' in '%1'. '%1' is too long for a unit: the unit file and its backup copy would have names "
    u"longer than the file system allows. Try a shorter identifier.";
const VString MsgReservedAttr = u"Can not rename '%0' in '%1'. The identifier '%1' is a reserved attribute name.";
// Chosen over the shorter message above when there is a kind text to fill %2.
const VString MsgReservedAttrOf =
    u"Can not rename '%0' in '%1'. The identifier '%1' is a reserved attribute name of the '%2' definition.\nThe "
    u"value of the '%1' attribute can be evaluated and modified directly in the Inspector window when the affected "
    u"'%2' brick is selected.";
const VString MsgReserved =
    u"Can not rename '%0' in '%1'. '%1' is a reserved identifier. Reserved identifiers are used internally by the "
    u"Korvane or they are reserved for the target system.";
const VString MsgExists = u"Can not rename '%0' in '%1'. The member '%1' already exists. Try another identifier.";
const VString MsgExistsIn =
    u"Can not rename '%0' in '%1'. The member '%1' already exists within this '%2' definition. Try another "
    u"identifier.";

VMembersEnumIfc* Members(const VCmd* cmd) { return FindMembersEnumIfc(cmd->GetShell()); }

// The refactoring runs the walk of one rename command while this lives.
class VRunning {
public:
  // The run must outlive this object, since the refactoring holds a bare pointer to it. The
  // destructor clears that pointer on every way out of the scope. Two of these must not nest on
  // one refactoring: the inner one would clear the run of the outer.
  VRunning(VRefactoringIfc* refactoring, VRenameRun* run) : refactoring_(refactoring) { refactoring->Run(run); }
  ~VRunning() { refactoring_->Run(nullptr); }
  VRunning(const VRunning&) = delete;
  VRunning& operator=(const VRunning&) = delete;

private:
  VRefactoringIfc* refactoring_;
};

// An override of a member that the class inherits; one in error overrides
// nothing.
bool Overrides(const VMemberDescr& descr) {
  return (descr.state & VMemberDescr::mdOverriden) && !(descr.state & VMemberDescr::mdError);
}

// A project keeps one profile at least: the environment resolves every
// class for one.
bool IsLastProfile(VMembersEnumIfc* members, const VString& name) {
  // Any other kind of member passes at once. For a profile the loop adds one for each profile:
  // with two the sum is 2 and the removal may go on, with one it is refused.
  if (members->GetMemberDescr(name).kind != IdPROF) return false;
  int profiles = 0;
  for (int i = 0; i < members->GetMembersCount(); ++i) profiles += members->GetMemberDescr(i).kind == IdPROF;
  return profiles == 1;
}

// Whether the references to the member follow its rename: it is the
// class's own, no inherited one nor an override. One in error is so still:
// a class whose super class names no class is renamed with its references.
bool OwnOnly(const VMemberDescr& descr) {
  // The core view and error bits are masked out and the rest must equal mdNew exactly, so any
  // further bit makes this false.
  return (descr.state & ~(VMemberDescr::mdCoreView | VMemberDescr::mdError)) == VMemberDescr::mdNew;
}

}  // namespace

// Reads the descriptor by name, so it has to run before the member leaves the list.
void VMembersEnumIfc::AnnounceRemoval(VCmd* cmd, VMembersEnumIfc* members, const VString& name) {
  VOnRemoveMember event(members->GetMemberDescr(name), VMemberIdentity(), 0);
  cmd->Event(&event);
}

// Does not announce the removal; the caller does that first. The descriptor is read before the
// removal because the name may stand for nothing, or for another member, afterwards.
int VMembersEnumIfc::RemoveAndTell(VCmd* cmd, VMembersEnumIfc* members, const VString& name) {
  VMemberDescr descr = members->GetMemberDescr(name);
  int cover = 0;
  const VMemberIdentity removed = members->RemoveMember(name, &cover);
  if (!removed) return 0;
  // An inherited member of the name has come to light.
  if (cover) descr = members->GetMemberDescr(name);
  VOnRemoveMember event(descr, removed, cover);
  cmd->Event(&event);
  return 1;
}

// Keeps the member in two forms: the entity, which the caller then owns, and its text in the
// courier. The index is read before the member goes, so that it can return to its place.
VEntity* VMembersEnumIfc::TakeAndTell(VCmd* cmd, VMembersEnumIfc* members, const VString& name, VCourier* courier,
                                      int* index) {
  courier->Reset();
  // Storing comes before the announcement, so a failure here ends the step before any event is
  // sent.
  if (!members->StoreMember(name, courier)) return nullptr;
  *index = members->FindMember(name);
  AnnounceRemoval(cmd, members, name);
  VMemberDescr descr = members->GetMemberDescr(name);
  int cover = 0;
  VEntity* taken = members->TakeMember(name, &cover);
  if (!taken) return nullptr;
  // An inherited member of the name has come to light.
  if (cover) descr = members->GetMemberDescr(name);
  VOnRemoveMember event(descr, VMemberIdentity(taken), cover);
  cmd->Event(&event);
  return taken;
}

// With an entity, that very object goes back; with null, the member is rebuilt from the courier.
int VMembersEnumIfc::PutAndTell(VCmd* cmd, VMembersEnumIfc* members, VEntity* entity, VCourier* courier, int index) {
  const VString name = entity ? entity->GetName() : VString();
  int cover = 0;
  VEntity* put = entity ? members->PutMember(entity, courier, index, &cover) : members->RestoreMember(courier, index, &cover);
  if (!put) return 0;
  // The name is asked of the member put back, which also serves the courier case, where no entity
  // was handed in.
  VOnInsertMember event(members->GetMemberDescr(put->GetName()), cover);
  cmd->Event(&event);
  return 1;
}

const VString VMembersEnumIfc::MsgNotInherited = u"the class does not inherit the member '%0' now.";
const VString VMembersEnumIfc::MsgLastProfile =
    u"Can not delete the profile '%0'. It is the last profile of the project, and a project needs one profile at "
    u"least.";

// An empty text means no objection.
VString VMembersEnumIfc::GetPutRefusal(const VEntity*) { return VString(); }

// --- Insert ------------------------------------------------------------------

int VMembersEnumIfc::VInsertMember::Redo() {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  // Each Redo makes a new entity, so a redo after an undo does not bring back the earlier object.
  VEntity* member = NewMember(members);
  if (!member) return 0;
  // Undo finds the member by this name.
  name = member->GetName();
  int cover = 0;
  if (!members->InsertMember(member, position, VString(), 0, &cover)) {
    // A failed insertion leaves the entity with this command, which has to free it.
    delete member;
    return 0;
  }
  // Comes before the event, so that its handlers meet a completed insertion.
  members->CompleteInsert();
  VOnInsertMember event(members->GetMemberDescr(name), cover);
  Event(&event);
  return 1;
}

int VMembersEnumIfc::VInsertMember::Undo() {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  AnnounceRemoval(this, members, name);
  return RemoveAndTell(this, members, name);
}

// --- Override ----------------------------------------------------------------

int VMembersEnumIfc::VOverrideMember::Redo() {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  if (VString why = Refusal(1); why.Length()) {
    LogError(why);
    return 0;
  }
  if (!members->OverrideMember(name)) return 0;
  VOnInsertMember event(members->GetMemberDescr(name), coCovered);
  Event(&event);
  return 1;
}

// Asked before the run as well: the reason says more than the order of
// steps made under another super class.
VString VMembersEnumIfc::VOverrideMember::Refusal(int redo) {
  VMembersEnumIfc* members = Members(this);
  // Only a redo is judged: there must be an inherited member of that name to override at this
  // moment.
  if (!redo || !members || (members->GetMemberDescr(name).state & VMemberDescr::mdInherited)) return VString();
  return MsgNotInherited.Format(name);
}

int VMembersEnumIfc::VOverrideMember::Undo() {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  AnnounceRemoval(this, members, name);
  // Follows the announcement, which has to describe the override while it is still there. The
  // descriptor below is read afterwards and so tells what the name stands for then.
  VEntity* inherited = members->InheriteMember(name);
  if (!inherited) return 0;
  VOnRemoveMember event(members->GetMemberDescr(name), VMemberIdentity(inherited), coCovered);
  Event(&event);
  return 1;
}

// --- Remove ------------------------------------------------------------------

int VMembersEnumIfc::VRemoveMember::Redo() {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  if (IsLastProfile(members, name)) {
    LogError(MsgLastProfile.Format(name));
    return 0;
  }
  // Must be read before the member is taken; afterwards the name no longer leads to it. Refusal
  // uses the answer when the member is to come back.
  overrode_ = Overrides(members->GetMemberDescr(name));
  removed_.reset(TakeAndTell(this, members, name, &courier, &index));
  if (!removed_) return 0;
  serial_ = removed_->GetSerial();
  // After an undo, the order goes back as the undo found it: an own member
  // put back under another super class than it went under overrides now,
  // and taking an override would write the order of the inherited ones.
  members->SetMemberOrder(order_);
  return 1;
}

int VMembersEnumIfc::VRemoveMember::Undo() {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  // Asked first: a member the class refuses would be lost.
  if (VString why = Refusal(0); why.Length()) {
    LogError(why);
    return 0;
  }
  order_ = members->GetMemberOrder();
  // Ownership passes on here, so removed_ is empty until the next Redo and CollectKept then
  // reports nothing.
  return PutAndTell(this, members, removed_.release(), &courier, index);
}

VString VMembersEnumIfc::VRemoveMember::Refusal(int redo) {
  VMembersEnumIfc* members = Members(this);
  if (redo || !members || !removed_) return VString();
  // An override that overrode a member when it went overrides it when it
  // comes back; an own member comes back over no inherited one of another
  // kind.
  const bool own = !(removed_->GetMemberFlags() & VEntity::Inherited);
  // The case left out is a member flagged as inherited that overrode nothing when it went, such as
  // an override in error: it goes back without being asked about.
  return overrode_ || own ? members->GetPutRefusal(removed_.get()) : VString();
}

void VMembersEnumIfc::VRemoveMember::CollectKept(std::vector<VEntity*>& kept) const {
  // The pointer is only lent; the command still owns the entity.
  if (removed_) kept.push_back(removed_.get());
}

// --- Restack -----------------------------------------------------------------

int VMembersEnumIfc::VRestackMember::Redo() {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  // Noted at each Redo before the move, because Undo measures its way back from it.
  oldIndex = members->FindMember(name);
  const VMemberDescr descr = members->GetMemberDescr(oldIndex);
  if (!members->RestackMember(name, distance)) return 0;
  VOnRestackMember event(descr);
  Event(&event);
  return 1;
}

int VMembersEnumIfc::VRestackMember::Undo() {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  const VMemberDescr descr = members->GetMemberDescr(name);
  // The distance is worked out from where the member stands now, not by negating the first one. A
  // member moved from index 5 to 3 gets 5 - 3 = 2 and returns to 5, and a move that stopped short
  // of the asked distance would be reversed correctly too.
  if (!members->RestackMember(name, oldIndex - members->FindMember(name))) return 0;
  VOnRestackMember event(descr);
  Event(&event);
  return 1;
}

// --- Rename ------------------------------------------------------------------

VString VMembersEnumIfc::GetRenameRefusal(const VString&, const VString&) { return VString(); }

int VMembersEnumIfc::VRenameMember::Redo() {
  VMembersEnumIfc* members = Members(this);
  order_ = members ? members->GetMemberOrder() : VMemberOrder();
  // What refers to an override's name refers to the member it overrides,
  // which keeps that name.
  const bool overrides = members && (members->GetMemberDescr(oldName).state & VMemberDescr::mdOverriden);
  // The references are touched only once the member itself has its new name.
  if (!Rename(oldName, newName)) return 0;
  if (refactor && !overrides) Refactor(oldName, newName);
  return 1;
}

int VMembersEnumIfc::VRenameMember::Undo() {
  if (!Rename(newName, oldName)) return 0;
  // Overrides are not tested here. If Redo skipped the references for one, walks_ is still -1, and
  // Refactor then looks at the member under its old name and settles on no walk if it is an
  // override there.
  if (refactor) Refactor(newName, oldName);
  // Comes last, since the rename above may itself move the order.
  if (VMembersEnumIfc* members = Members(this)) members->SetMemberOrder(order_);
  return 1;
}

VString VMembersEnumIfc::VRenameMember::Refusal(int redo) {
  const VString& from = redo ? oldName : newName;
  const VString& to = redo ? newName : oldName;
  VMembersEnumIfc* members = Members(this);
  VRefactoringIfc* refactoring = FindRefactoringIfc(GetShell());
  if (!refactor || !members || !refactoring) return VString();
  // The member still bears the name it is leaving, so it is looked up by that; Refactor runs after
  // the rename and looks it up by the new one.
  const VMemberDescr descr = members->GetMemberDescr(from);
  if (!OwnOnly(descr)) return VString();
  const VRunning running(refactoring, &run_);
  // The refactoring takes the new name first and the old one second, the reverse of Rename.
  return refactoring->RenameRefusal(to, from, descr.kind);
}

// The first test that fails gives the reason, so an overlong name is reported as too long even if
// it also holds bad characters. The interface's own objection is asked for only when all the
// general tests pass.
VString VMembersEnumIfc::VRenameMember::RenameRefusal(const VString& from, const VString& to) {
  VMembersEnumIfc* members = Members(this);
  if (!members) return VString();
  const int kindId = members->GetEnumEntityId();
  const VString kind = kindId ? GetEntityIdText(kindId) : VString();
  const bool noKind = kind.Length() == 0;
  const VString* refusal = nullptr;
  if (to.Length() > VScanner::MaxToken)
    refusal = &MsgTooLong;
  else if (!IsValidIdentifier(to))
    refusal = &MsgInvalidIdentifier;
  else if (members->IsAttrIdentifier(to))
    refusal = noKind ? &MsgReservedAttr : &MsgReservedAttrOf;
  else if (IsReservedIdentifier(to))
    refusal = &MsgReserved;
  else if (!members->CanRenameMemberTo(from, to))
    refusal = noKind ? &MsgExists : &MsgExistsIn;
  else if (const VStorage* storage = GetShell() ? GetShell()->GetStorage() : nullptr;
           storage && to.Length() > storage->GetLongestName(members->GetEntityPath(from)))
    refusal = &MsgNoFileName;
  if (refusal) return refusal->Format(from, to, kind);
  return members->GetRenameRefusal(from, to);
}

int VMembersEnumIfc::VRenameMember::Rename(const VString& from, const VString& to) {
  VMembersEnumIfc* members = Members(this);
  if (!members) return 0;
  if (const VString refusal = RenameRefusal(from, to); refusal.Length()) {
    LogError(refusal);
    return 0;
  }

  // Describes whatever has the target name now, perhaps an inherited member that the rename will
  // hide; it can not be read by that name afterwards.
  VMemberDescr before = members->GetMemberDescr(to);
  int cover = 0;
  VEntity* renamed = members->RenameMember(from, to, &cover);
  if (!renamed) return 0;
  // Reported by GetShifts; it stays 0 for other kinds.
  if (renamed->GetEntityID() == IdLANG) language_ = renamed->GetSerial();
  const VMemberDescr after = members->GetMemberDescr(to);
  // Passed as the entity in events about an inherited member rather than the renamed one.
  VEntity placeholder(VString(), 0);
  // The new name hides one inherited member while the old name brings another to light. Say a
  // class inherits A and B and its override of A is renamed to B: the list shows both names before
  // and after. The events then go B to B!, A to B, and B! to A, so no two entries share a name at
  // any point.
  if ((cover & coCovered) && (cover & coUncovered)) {
    // Three renames let a list keyed by name swap its two entries.
    const VString parked = to + u"!";
    before.name = parked;
    VOnRenameMember park(to, before, &placeholder);
    Event(&park);
    VOnRenameMember rename(from, after, renamed);
    Event(&rename);
    before.name = from;
    VOnRenameMember unpark(parked, before, &placeholder);
    Event(&unpark);
    return 1;
  }
  // The hidden entry leaves before the rename is told, or a list keyed by name would briefly hold
  // the target name twice.
  if (cover & coCovered) {
    VOnRemoveMember hidden(before, VMemberIdentity(&placeholder), 0);
    Event(&hidden);
  }
  VOnRenameMember rename(from, after, renamed);
  Event(&rename);
  // Told after the rename, when the old name is free again for the inherited member.
  if (cover & coUncovered) {
    VOnInsertMember shown(members->GetMemberDescr(from), 0);
    Event(&shown);
  }
  return 1;
}

void VMembersEnumIfc::VRenameMember::Refactor(const VString& from, const VString& to) {
  VShell* shell = GetShell();
  VRefactoringIfc* refactoring = FindRefactoringIfc(shell);
  VMembersEnumIfc* members = Members(this);
  if (!refactoring || !members) return;
  const VMemberDescr descr = members->GetMemberDescr(to);
  // The first run decides whether the references follow: a member that took
  // an inherited member's name leaves them, and so do its undo and redo.
  if (walks_ < 0) walks_ = OwnOnly(descr);
  // Later runs obey the stored answer even if the member's state has changed since, so undo and
  // redo treat the references alike.
  if (!walks_) return;
  int count;
  {
    // The inner block ends the run before the shells are updated.
    const VRunning running(refactoring, &run_);
    count = refactoring->RefactorOnRename(to, from, descr.kind);
  }
  // With no reference changed there is nothing to update.
  if (!count) return;
  if (auto* core = dynamic_cast<VCore*>(shell))
    if (VShell* root = core->GetRootShell()) root->Update();
}
