#include "shells/VCore.h"

#include <algorithm>

#include "model/VEntity.h"

VCore::VObserver* VCore::observer[VCore::MaxObservers] = {};

constinit const VString VCore::MsgCannotUndo{u"This step can not be undone now: %0"};
constinit const VString VCore::MsgCannotRedo{u"This step can not be redone now: %0"};
constinit const VString VCore::MsgUndoFirst{u" Undo the later steps of %0 first."};
constinit const VString VCore::MsgRedoFirst{u" Redo the earlier steps of %0 first."};
constinit const VString VCore::MsgResolvedOtherwise{
    u"it depends on what a step of another editor changes: the super class of a class, the platform package of "
    u"the profile, or a member it was made for."};

int IsCoreShell(const VShell* shell) { return dynamic_cast<const VCore*>(shell) != nullptr; }

namespace {

// Counts the commands of all cores as they first run.
uint64_t births = 0;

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

void VCore::CollectKept(VKeptMembers& kept) const {
  std::vector<VEntity*> members;
  for (const VNode* step = stack_.GetFirst(); step; step = step->GetNext())
    if (auto* cmd = dynamic_cast<const VCmd*>(step)) cmd->CollectKept(members);
  const VPath path = const_cast<VCore*>(this)->GetPath();
  for (VEntity* member : members) kept.push_back({path, member});
}

VKeptMembers VCore::KeptMembers(VShell* shell) {
  VKeptMembers kept;
  auto walk = [&kept](auto& self, const VNode* node) -> void {
    if (auto* core = dynamic_cast<const VCore*>(node)) core->CollectKept(kept);
    if (!dynamic_cast<const VShell*>(node)) return;
    for (const VNode* child = node->GetFirst(); child; child = child->GetNext()) self(self, child);
  };
  if (VShell* root = shell ? shell->GetRootShell() : nullptr) walk(walk, root);
  return kept;
}

VNamedTargets VCore::KeptNames(VShell* shell) {
  VNamedTargets names;
  auto walk = [&names](auto& self, const VNode* node) -> void {
    if (auto* core = dynamic_cast<const VCore*>(node))
      for (const VNode* step = core->stack_.GetFirst(); step; step = step->GetNext())
        if (auto* cmd = dynamic_cast<const VCmd*>(step)) cmd->GetNames(names);
    if (!dynamic_cast<const VShell*>(node)) return;
    for (const VNode* child = node->GetFirst(); child; child = child->GetNext()) self(self, child);
  };
  if (VShell* root = shell ? shell->GetRootShell() : nullptr) walk(walk, root);
  return names;
}

VString VCore::KeptPath(const VKeptMembers& kept, uint64_t serial) {
  auto below = [serial](auto& self, const VTag* tag, const VString& path) -> VString {
    for (const VTag* child = tag->GetFirst(); child; child = child->GetNext()) {
      auto* entity = dynamic_cast<const VEntity*>(child);
      if (!entity) continue;
      const VString at = path + VPath::Point + entity->GetName();
      if (entity->GetSerial() == serial) return at;
      if (VString found = self(self, child, at); found.Length()) return found;
    }
    return VString();
  };
  for (const VKeptMember& member : kept) {
    const VString& owner = member.owner;
    const VString path = owner.Length() == 0 ? member.entity->GetName()
                         : owner.Find(u':', 0) < 0 ? owner + VPath::DoubleColon + member.entity->GetName()
                                                   : owner + VPath::Point + member.entity->GetName();
    if (member.entity->GetSerial() == serial) return path;
    if (VString found = below(below, member.entity, path); found.Length()) return found;
  }
  return VString();
}

VString VCore::UnitMemberPath(const VKeptMember& kept) {
  if (kept.owner.Length() == 0 || kept.owner.Find(u':', 0) >= 0) return VString();
  return kept.owner + VPath::DoubleColon + kept.entity->GetName();
}

VString VCore::GetEditorName() const {
  const VPath path = const_cast<VCore*>(this)->GetPath();
  return path.Length() ? VString(u"the editor of '%0'").Format(path) : VString(u"the project's editor");
}

void VCore::OnDetach(VHandler*) { delete this; }

int VCore::Cmd(VCmd* cmd) {
  cmd->birth_ = ++births;
  stack_.Add(cmd);
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnRedoCommand(this, cmd); });
  int result;
  try {
    result = cmd->Redo();
  } catch (const VException& e) {
    LogFatalError(e);
    result = 0;
  }
  if (result) NoteResolution(cmd);
  OnCmdDone();
  TellRoot();
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnDoneCommand(this, cmd); });
  if (!result) stack_.Cancel();
  return result;
}

void VCore::GetResolution(const VCmd*, std::vector<uint64_t>&) {}

void VCore::NoteResolution(VCmd* cmd) {
  // What a step resolved through once it stays tied to: a run against
  // another resolution would give another text.
  std::vector<uint64_t> context;
  GetResolution(cmd, context);
  cmd->GetContext(context);
  for (uint64_t serial : context)
    if (std::find(cmd->context_.begin(), cmd->context_.end(), serial) == cmd->context_.end())
      cmd->context_.push_back(serial);
  cmd->shifts_.clear();
  cmd->GetShifts(cmd->shifts_);
}

void VCore::Undo() { Step(0); }

void VCore::Redo() { Step(1); }

void VCore::Step(int redo) {
  auto* cmd = dynamic_cast<VCmd*>(redo ? stack_.GetRedo() : stack_.GetUndo());
  if (cmd && Refused(cmd, redo)) return;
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
    if (cmd) NoteResolution(cmd);
  } catch (const VException& e) {
    LogFatalError(e);
  }
  OnCmdDone();
  TellRoot();
  TellObservers([this, cmd](VObserver* watcher) { watcher->OnDoneCommand(this, cmd); });
}

bool VCore::Refused(VCmd* cmd, int redo) {
  bool cannot = false;
  VString why;
  try {
    why = cmd->Refusal(redo, cannot);
  } catch (const VException& e) {
    why = e;
    cannot = true;
  }
  VString others;
  if (why.Length() == 0) {
    // Steps of another editor made against another resolution of a class
    // than this one's wait for each other in the order they were made.
    others = Blockers(cmd, redo, true);
    if (others.Length() == 0) return false;
    why = MsgResolvedOtherwise;
  } else {
    others = Blockers(cmd, redo);
  }
  // Nothing another editor could take back first: the step does what it can.
  if (others.Length() == 0 && !cannot) return false;
  VString text = (redo ? MsgCannotRedo : MsgCannotUndo).Format(why);
  if (others.Length()) text = text + (redo ? MsgRedoFirst : MsgUndoFirst).Format(others);
  LogError(text);
  VOnRefused event(text, redo);
  Event(&event);
  return true;
}

VString VCore::Blockers(const VCmd* cmd, int redo, bool clashing) const {
  auto meets = [](const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    for (uint64_t serial : a)
      if (std::find(b.begin(), b.end(), serial) != b.end()) return true;
    return false;
  };
  // Whether the other editor's step waits for this one or this one for it.
  auto clashes = [&](const VCmd* step) {
    return meets(step->context_, cmd->shifts_) || meets(step->shifts_, cmd->context_);
  };
  std::vector<VString> names;
  auto visit = [&](auto& self, const VNode* node) -> void {
    if (auto* core = dynamic_cast<const VCore*>(node); core && core != this) {
      // Its done steps after the command (undo), its undone ones before it (redo).
      const VNode* current = core->stack_.GetUndo();
      bool done = current != nullptr;
      bool found = false;
      for (const VNode* at = core->stack_.GetFirst(); at && !found; at = at->GetNext()) {
        auto* step = dynamic_cast<const VCmd*>(at);
        const bool waits = step && (redo ? !done && step->GetBirth() < cmd->GetBirth()
                                         : done && step->GetBirth() > cmd->GetBirth());
        found = waits && (!clashing || clashes(step));
        if (at == current) done = false;
      }
      if (found) names.push_back(core->GetEditorName());
    }
    if (!dynamic_cast<const VShell*>(node)) return;
    for (const VNode* child = node->GetFirst(); child; child = child->GetNext()) self(self, child);
  };
  if (VShell* root = const_cast<VCore*>(this)->GetRootShell()) visit(visit, root);
  VString text;
  for (size_t i = 0; i < names.size(); ++i)
    text = text + (i == 0 ? VString() : i + 1 == names.size() ? VString(u" and ") : VString(u", ")) + names[i];
  return text;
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
