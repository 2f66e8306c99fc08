/*
 * Binds a core to one entity and copes with that entity going away. Commands are refused before
 * the core runs them when the entity's unit is protected. A removal drops the entity pointer and
 * ends the shell at once, after the running dispatch, or after the running step if the entity has
 * not come back by then.
 */
#include "shells/VEntityShell.h"

#include "build/VClass.h"
#include "frontend/VBreakpoints.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VMemberCmds.h"

constinit const VString VEntityShell::MsgProgramUnit{
    u"Can not change the unit '%0'. The unit lies in the program's folder: it belongs to the framework installed "
    u"with Korvane and is protected against modifications."};

VEntityShell::VEntityShell(VEntity* entity)
    : entity_(entity), identity_(entity), path_(entity ? entity->GetPath(0) : VPath()) {}

VString VEntityShell::ProgramUnitRefusal(const VStorage* storage, const VPath& path) {
  return storage && storage->IsProgramUnit(path) ? MsgProgramUnit.Format(path.Scope(0)) : VString();
}

// Takes the command over only when there is a reason: after true it is deleted, after false it is
// still the caller's. Null is accepted, for changes made without a command.
bool VEntityShell::Refuse(VCore* core, VCmd* cmd, const VString& why) {
  if (why.Length() == 0) return false;
  delete cmd;
  core->LogError(why);
  VCore::VOnRefused event(why, 1);
  core->Event(&event);
  return true;
}

bool VEntityShell::InProgramUnit() const { return GetStorage() && GetStorage()->IsProgramUnit(GetPath()); }

bool VEntityShell::RefusedInProgramUnit(VCmd* cmd) {
  return Refuse(this, cmd, ProgramUnitRefusal(GetStorage(), GetPath()));
}

bool VEntityShell::RefusedCodeInProgramUnit(const VString& now, const VString& code) {
  auto unmarked = [](const VString& text) {
    std::u16string plain;
    for (char16_t c : text.View())
      if (c != VBreakpoints::Marker) plain += c;
    return plain;
  };
  // Refuse logs and sends an event, so it must come last, once both tests hold.
  return InProgramUnit() && unmarked(now) != unmarked(code) &&
         Refuse(this, nullptr, ProgramUnitRefusal(GetStorage(), GetPath()));
}

int VEntityShell::Cmd(VCmd* cmd) { return RefusedInProgramUnit(cmd) ? 0 : VCore::Cmd(cmd); }

int VEntityShell::OnEvent(VEvent* event) {
  if (auto* renamed = dynamic_cast<VMembersEnumIfc::VOnRenameMember*>(event)) {
    if (renamed->entity && renamed->entity == entity_) Update();
  } else if (auto* removed = dynamic_cast<VMembersEnumIfc::VOnRemoveMember*>(event)) {
    if (removed->entity && removed->entity == identity_) {
      // Cleared first, so that nothing reads the removed entity while the shell waits for its end.
      entity_ = nullptr;
      // An undo or redo that is taken back puts the entity back.
      if (InStep())
        AfterStep();
      else if (dispatching_)
        doomed_ = true;
      else
        Discard();
    }
  }
  return 0;
}

void VEntityShell::Event(VEvent* event) {
  const bool outer = !dispatching_;
  dispatching_ = true;
  VCore::Event(event);
  // A nested call leaves flag and deletion to the outermost one, as VCore::Event is still running
  // on this object further up.
  if (!outer) return;
  dispatching_ = false;
  if (doomed_) Discard();
}

void VEntityShell::OnStepEnded() {
  VStorage* storage = GetStorage();
  // A step taken back may have put the entity back as another object, so it is found by its serial
  // and not by the old pointer.
  entity_ = storage && identity_ ? VEntity::FindSerial(storage->GetTree(), identity_.GetSerial()) : nullptr;
  if (!entity_) Discard();
}

// The shell is gone afterwards: callers must not touch a member once this returns.
void VEntityShell::Discard() {
  if (auto* owner = static_cast<VHandler*>(GetOwner()))
    owner->Detach(this);  // a core deletes itself when detached
  else
    delete this;
}

VPath VEntityShell::GetPath() const {
  if (!entity_) return path_.Length() ? path_ : VCore::GetPath();
  const VPath path = entity_->GetPath(0);
  const VTag* top = entity_;
  while (top->GetOwner()) top = top->GetOwner();
  // Only a path under a root is remembered; an entity cut out of the project must not replace the
  // last path it had there.
  if (dynamic_cast<const VRoot*>(top)) path_ = path;
  return path;
}

void VEntityShell::GetHelpContext(VString& keyword, VString& path) {
  keyword = path = VString();
  if (!entity_) return;
  keyword = GetEntityIdText(entity_) + u" member";
  const int id = entity_->GetEntityID();
  const bool isClass = id == IdCLAS || id == IdVCLA;
  const bool isMethod = id == IdMETH || id == IdSLOT || id == IdONGE || id == IdONSE;
  VStorage* storage = GetStorage();
  // Other kinds keep their keyword and an empty path.
  if (!storage || !(isClass || isMethod)) return;
  try {
    VClass view(storage, nullptr, GetProfile(), nullptr);
    VEntity* found = isClass ? view.GetWevraClass(entity_)
                             : view.GetWevraMember(entity_->GetName(), dynamic_cast<VEntity*>(entity_->GetOwner()));
    if (found) path = found->GetPath();
  } catch (const VException&) {
    // An unknown profile leaves the path empty.
  }
}
