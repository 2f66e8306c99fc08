/*
 * Keeps a list of selected member names and applies commands that name no member to it. The
 * members themselves belong to an enumeration that is looked up anew for each task, so the list
 * holds names, not entities. Selecting and deselecting go through Tell, which sends an event and,
 * through OnSelect, counts a change; GetPermissions calculates again after such a count and
 * otherwise returns its kept result. Events about removed, renamed and pasted members keep the
 * list in step, and Update drops names that no longer lead to a member.
 */
#include "shells/VSelectShell.h"

#include <memory>

#include "build/VClass.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VEntityShell.h"
#include "shells/VMemberCmds.h"
#include "shells/VShellLocator.h"

// The callers change selection_ first, so a listener that asks during the event finds the new
// state. followUp is 1 when the name itself stays selected while a member behind it came or went.
void VSelectShell::Tell(const VString& name, int selected, int followUp) {
  VOnSelectMember event(name, selected, followUp);
  Event(&event);
  OnSelect(name, selected, followUp);
}

void VSelectShell::OnSelect(const VString&, int, int) { ++changes_; }

int VSelectShell::Select(const VString& name, int mark) {
  if (IsSelected(name)) return 0;
  selection_.Add(name);
  Tell(name, 1, 0);
  if (mark) {
    VOnMarkMember event(name);
    Event(&event);
  }
  return 1;
}

void VSelectShell::SelectAll() {
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return;
  for (int i = 0; i < members->GetMembersCount(); ++i) {
    VString name = members->GetMemberDescr(i).name;
    if (IsSelected(name)) continue;
    selection_.Add(name);
    Tell(name, 1, 0);
  }
}

int VSelectShell::Deselect(const VString& name) {
  int index = selection_.IndexOf(name);
  if (index < 0) return 0;
  selection_.Remove(index);
  Tell(name, 0, 0);
  return 1;
}

void VSelectShell::DeselectAll() {
  while (selection_.GetCount() > 0) {
    VString name = selection_.GetString(0);
    selection_.Remove(0);
    Tell(name, 0, 0);
  }
}

int VSelectShell::OnEvent(VEvent* event) {
  using Ifc = VMembersEnumIfc;
  if (auto* removed = dynamic_cast<Ifc::VOnRemoveMember*>(event)) {
    // An empty identity marks an announcement ahead of the removal and changes nothing here. With
    // cover set the name stays in the list, and just a follow-up is told.
    const VString name = removed->descr.name;
    if (removed->entity && !removed->cover)
      Deselect(name);
    else if (removed->entity && IsSelected(name))
      Tell(name, 0, 1);
  } else if (auto* inserted = dynamic_cast<Ifc::VOnInsertMember*>(event)) {
    if (inserted->cover && IsSelected(inserted->descr.name)) Tell(inserted->descr.name, 1, 1);
  } else if (auto* renamed = dynamic_cast<Ifc::VOnRenameMember*>(event)) {
    // The member stays selected under its new name, so no selection event goes out. A new name
    // that is in the list already is not added twice.
    int index = selection_.IndexOf(renamed->name);
    if (index >= 0) {
      selection_.Remove(index);
      if (!IsSelected(renamed->descr.name)) selection_.Add(renamed->descr.name);
    }
  } else if (auto* pasted = dynamic_cast<Ifc::VOnPasteMembers*>(event)) {
    DeselectAll();
    for (int i = 0; pasted->names && i < pasted->names->GetCount(); ++i) Select(pasted->names->GetString(i), 0);
  }
  return VShell::OnEvent(event);
}

int VSelectShell::Cmd(VCmd* cmd) {
  if (auto* remove = dynamic_cast<VMembersEnumIfc::VRemoveMember*>(cmd)) return CmdRemoveMembers(remove);
  if (auto* restack = dynamic_cast<VMembersEnumIfc::VRestackMember*>(cmd)) return CmdRestackMembers(restack);
  return VShell::Cmd(cmd);
}

// A name in the command wins over the selection. The command is owned here: it is either passed on
// or deleted, and several selected members become one compound.
int VSelectShell::CmdRemoveMembers(VMembersEnumIfc::VRemoveMember* cmd) {
  if (cmd->name.Length() == 0 && selection_.GetCount() == 1) cmd->name = selection_.GetString(0);
  if (cmd->name.Length() != 0) return VShell::Cmd(cmd);
  delete cmd;
  if (selection_.GetCount() == 0) return 0;
  auto* compound = new VCmd;
  for (int i = 0; i < selection_.GetCount(); ++i)
    compound->Add(new VMembersEnumIfc::VRemoveMember(selection_.GetString(i)));
  return VShell::Cmd(compound);
}

int VSelectShell::CmdRestackMembers(VMembersEnumIfc::VRestackMember* cmd) {
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) {
    delete cmd;
    return 0;
  }
  if (cmd->name.Length() == 0 && selection_.GetCount() == 1) cmd->name = selection_.GetString(0);
  if (cmd->name.Length() != 0) return VShell::Cmd(cmd);
  int offset = cmd->distance;
  delete cmd;
  if (selection_.GetCount() == 0 || offset == 0) return 0;

  auto* compound = new VCmd;
  const int n = members->GetMembersCount();
  const bool top = offset == VMembersEnumIfc::roTopMost;
  const bool back = offset == VMembersEnumIfc::roBackMost;
  // The member farthest in the direction of the move moves first, so the
  // moves never pass each other.
  const bool backwards = back || (offset > 0 && !top);
  const int step = backwards ? -1 : 1;
  int i = backwards ? n - 1 : 0;
  // The offset is limited by the first selected member met, so that the selection moves as a
  // block. With 5 members, 1 and 3 selected and an offset of 3, i stops at 3 and the offset
  // becomes 5 - 1 - 3 = 1; then 3 moves by 1, and 1 by 1. roTopMost and roBackMost are markers,
  // not distances, and must not be limited.
  if (!top && !back) {
    while (i >= 0 && i < n && !IsSelected(members->GetMemberDescr(i).name)) i += step;
    if (offset < -i) offset = -i;
    if (offset > n - 1 - i) offset = n - 1 - i;
  }
  for (; i >= 0 && i < n; i += step) {
    VString name = members->GetMemberDescr(i).name;
    if (IsSelected(name)) compound->Add(new VMembersEnumIfc::VRestackMember(name, offset));
  }
  return VShell::Cmd(compound);
}

int VSelectShell::CopyToCourier(VCourier* courier) {
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members || selection_.GetCount() == 0) return 0;
  if (selection_.GetCount() == 1) return members->CopyToCourier(selection_.GetString(0), courier);
  // In the enumeration's order, not the names'.
  for (int i = 0; i < members->GetMembersCount(); ++i) {
    VString name = members->GetMemberDescr(i).name;
    if (IsSelected(name) && !members->CopyToCourier(name, courier)) return 0;
  }
  return 1;
}

int VSelectShell::GetPermissions() {
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return 0;
  const int count = selection_.GetCount();
  // The selection may have been emptied without a notification.
  if (permissions_ != 0 && count == 0) ++changes_;
  if (changes_ == 0) return permissions_;
  changes_ = 0;
  // Starts with all bits set, so that the loop leaves the permissions the selected members share;
  // an empty selection gives 0.
  int bits = count > 0 ? -1 : 0;
  int profiles = 0;
  for (int i = 0; i < count; ++i) {
    VMemberDescr descr = members->GetMemberDescr(selection_.GetString(i));
    bits &= descr.permissions;
    profiles += descr.kind == IdPROF;
  }
  if (count > 1) bits &= ~(VMemberDescr::permOpen | VMemberDescr::permRename | VMemberDescr::permEnter |
                           VMemberDescr::permOverride);
  if (count >= members->GetMembersCount()) bits &= ~VMemberDescr::permRestack;
  if ((bits & VMemberDescr::permDelete) && profiles > 0) {
    // The last profile of a project cannot be deleted.
    int rest = profiles;
    // Counts down the selected profiles over all members. With 2 of 3 profiles selected, rest goes
    // 1, 0, -1, and the third proves that one would remain; with 2 of 2 it ends at 0 and deleting
    // is withdrawn.
    bool unselectedProfile = false;
    for (int i = 0; i < members->GetMembersCount() && !unselectedProfile; ++i)
      if (members->GetMemberDescr(i).kind == IdPROF) unselectedProfile = --rest < 0;
    if (!unselectedProfile) bits &= ~VMemberDescr::permDelete;
  }
  permissions_ = bits;
  return bits;
}

int VSelectShell::AnySelected(int views) {
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members) return 0;
  for (int i = 0; i < selection_.GetCount(); ++i) {
    bool view = members->GetMemberDescr(selection_.GetString(i)).state & VMemberDescr::mdCoreView;
    if (view == bool(views)) return 1;
  }
  return 0;
}

int VSelectShell::AreViewsSelected() { return AnySelected(1); }
int VSelectShell::AreBricksSelected() { return AnySelected(0); }

int VSelectShell::Locate(const VLocator* locator) {
  auto* place = dynamic_cast<const VShellLocator*>(locator);
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  // A place that names a member replaces the selection, and leaves it empty when the member is not
  // found; a place without a name leaves it alone.
  if (place && members && place->GetMember().Length() != 0) {
    DeselectAll();
    if (members->FindMember(place->GetMember()) != -1) {
      Select(place->GetMember(), 0);
      VOnMarkMember event(place->GetMember());
      Event(&event);
    }
  }
  return VShell::Locate(locator);
}

void VSelectShell::Update() {
  if (VMembersEnumIfc* members = FindMembersEnumIfc(this)) {
    // Runs from the end, so that a removal does not shift names still to be checked. No event goes
    // out, which is why GetPermissions compares the count itself.
    for (int i = selection_.GetCount() - 1; i >= 0; --i)
      if (members->GetMemberDescr(selection_.GetString(i)).name.Length() == 0) selection_.Remove(i);
  }
  VShell::Update();
}

namespace {

bool IsClass(const VEntity* entity) {
  return entity && (entity->GetEntityID() == IdCLAS || entity->GetEntityID() == IdVCLA);
}

VString WithoutBlanks(const VString& text) {
  VString result;
  for (int i = 0; i < text.Length(); ++i)
    if (text[i] != u' ') result += VString(text[i], 1);
  return result;
}

}  // namespace

void VSelectShell::GetHelpContext(VString& kind, VString& framework, VString& type) {
  kind = framework = type = VString();
  VMembersEnumIfc* members = FindMembersEnumIfc(this);
  if (!members || selection_.GetCount() == 0) return;
  const VString name = selection_.GetString(0);
  VMemberDescr descr = members->GetMemberDescr(name);
  VEntity* member = members->GetEntity(name);
  VEntityShell* editor = FindEntityShell(this);
  VEntity* owner = editor ? editor->GetEntity() : nullptr;
  VStorage* storage = GetStorage();
  const VString profile = GetProfile();

  if (member) kind = GetEntityIdText(member) + u" member";
  type = WithoutBlanks(descr.type);
  // When the edited entity is a class, its member is looked up in it. Otherwise, when the member
  // is itself a class, the class is looked up by a path of both names, such as "Owner.Member".
  if (storage && IsClass(owner)) {
    VClass view(storage, owner, profile, GetLogSink());
    if (VEntity* found = view.GetWevraMember(name, owner)) framework = found->GetPath();
  } else if (storage && IsClass(member) && owner) {
    VClass view(storage, member, profile, GetLogSink());
    auto* cls = dynamic_cast<VEntity*>(storage->FindTag(VPath(owner->GetName() + u"." + member->GetName())));
    if (VEntity* found = cls ? view.GetWevraClass(cls) : nullptr) framework = found->GetPath();
  }
  // The '^' is tested first, so a type that also contains "::" still gives "reference type". A
  // class type becomes the path of the class found for it, or stays as written when there is none;
  // "int32" becomes "int32 type".
  if (type.Length() != 0 && type[0] == u'^') {
    type = u"reference type";
  } else if (type.Find(VString(u"::")) >= 0) {
    auto* cls = storage ? dynamic_cast<VEntity*>(storage->FindTag(VPath(type))) : nullptr;
    if (IsClass(cls)) {
      VClass view(storage, cls, profile, GetLogSink());
      if (VEntity* found = view.GetWevraClass(cls)) type = found->GetPath();
    }
  } else if (type.Length() != 0) {
    type += u" type";
  }
}
