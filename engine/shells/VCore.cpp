#include "shells/VCore.h"

VCore::VObserver* VCore::observer[VCore::MaxObservers] = {};

int IsCoreShell(const VShell* shell) { return dynamic_cast<const VCore*>(shell) != nullptr; }

namespace {

template <class F>
void TellObservers(F&& tell) {
  for (VCore::VObserver* watcher : VCore::observer)
    if (watcher) tell(watcher);
}

}  // namespace

// --- Observers -----------------------------------------------------------------

void VCore::VObserver::OnRedoCommand(VShell*, VCmd*) {}
void VCore::VObserver::OnUndoCommand(VShell*, VCmd*) {}
void VCore::VObserver::OnDoneCommand(VShell*, VCmd*) {}
void VCore::VObserver::OnShellEvent(VShell*, VEvent*) {}

int VCore::AttachObserver(VObserver* added) {
  for (VObserver*& slot : observer) {
    if (!slot) {
      slot = added;
      return 1;
    }
  }
  return 0;
}

void VCore::DetachObserver(VObserver* removed) {
  for (VObserver*& slot : observer) {
    if (slot == removed) {
      slot = nullptr;
      return;
    }
  }
}

// --- Core ----------------------------------------------------------------------

// The stack's owner is the shell, so that a command finds it as a shell.
VCore::VCore() : stack_(VString(), VString(), static_cast<VShell*>(this)) {}

VCore::~VCore() = default;

int VCore::OnEvent(VEvent*) { return 0; }

void VCore::CollectKept(std::vector<VEntity*>& kept) const {
  for (const VNode* step = stack_.GetFirst(); step; step = step->GetNext())
    if (auto* cmd = dynamic_cast<const VCmd*>(step)) cmd->CollectKept(kept);
}

void VCore::OnDetach(VHandler*) { delete this; }

int VCore::Cmd(VCmd* cmd) {
  stack_.Add(cmd);
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnRedoCommand(this, cmd); });
  int result;
  try {
    result = cmd->Redo();
  } catch (const VException& e) {
    LogFatalError(e);
    result = 0;
  }
  OnCmdDone();
  TellRoot();
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnDoneCommand(this, cmd); });
  if (!result) stack_.Cancel();
  return result;
}

void VCore::Undo() { Step(0); }

void VCore::Redo() { Step(1); }

void VCore::Step(int redo) {
  auto* cmd = dynamic_cast<VCmd*>(redo ? stack_.GetRedo() : stack_.GetUndo());
  TellObservers([this, cmd, redo](VObserver* watcher) {
    if (redo)
      watcher->OnRedoCommand(this, cmd);
    else
      watcher->OnUndoCommand(this, cmd);
  });
  try {
    if (redo)
      stack_.Redo();
    else
      stack_.Undo();
  } catch (const VException& e) {
    LogFatalError(e);
  }
  OnCmdDone();
  TellRoot();
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnDoneCommand(this, cmd); });
}

void VCore::TellRoot() {
  if (VShell* root = GetRootShell()) root->AfterCommand(this);
}

void VCore::Event(VEvent* event) {
  VHandler::OnEvent(event);
  OnEvent(event);
  TellObservers([this, event](VObserver* watcher) { watcher->OnShellEvent(this, event); });
}

int VCore::Reclaim() {
  int result = VShell::Reclaim();
  if (!result) return 0;
  delete this;
  return result;
}

void VCore::Focus(int) {}

int VCore::CanUndo() const { return stack_.CanUndo(); }

int VCore::CanRedo() const { return stack_.CanRedo(); }

VString VCore::GetUndoHint() const { return stack_.GetUndoHint(); }

VString VCore::GetRedoHint() const { return stack_.GetRedoHint(); }

void VCore::OnCmdDone() {}
