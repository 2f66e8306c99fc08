#include "shells/VCmd.h"

#include <memory>

#include "foundation/VLocator.h"
#include "shells/VShell.h"

constinit const VString VCmd::VUnhandledCmd::Msg{u"No shell can handle the command '%0'"};

namespace {

VUndoNode* Sub(VNode* node) { return static_cast<VUndoNode*>(node); }

// Takes back the sub-commands before failed, last to first. A step that
// cannot be taken back does not keep the others from it.
void Rollback(VNode* failed) {
  for (VNode* step = failed->GetPrev(); step; step = step->GetPrev()) {
    try {
      Sub(step)->Undo();
    } catch (const VException&) {
    }
  }
}

// Each sub-command of a compound, first to last.
template <class F>
void ForEachSub(const VCmd* compound, F f) {
  for (const VNode* step = compound->GetFirst(); step; step = step->GetNext())
    if (auto* cmd = dynamic_cast<const VCmd*>(step)) f(cmd);
}

}  // namespace

void VCmd::Add(VCmd* cmd) {
  if (cmd) VUndoNode::Add(static_cast<VUndoNode*>(cmd));
}

void VCmd::CollectKept(std::vector<VEntity*>& kept) const {
  ForEachSub(this, [&](const VCmd* cmd) { cmd->CollectKept(kept); });
}

void VCmd::GetShifts(std::vector<uint64_t>& serials) const {
  ForEachSub(this, [&](const VCmd* cmd) { cmd->GetShifts(serials); });
}

void VCmd::GetContext(std::vector<uint64_t>& serials) const {
  ForEachSub(this, [&](const VCmd* cmd) { cmd->GetContext(serials); });
}

void VCmd::GetNames(VNamedTargets& names) const {
  ForEachSub(this, [&](const VCmd* cmd) { cmd->GetNames(names); });
}

void VCmd::GetTouched(std::vector<VString>& names) const {
  ForEachSub(this, [&](const VCmd* cmd) { cmd->GetTouched(names); });
}

VString VCmd::Refusal(int redo, bool& cannot) {
  for (VNode* step = redo ? GetFirst() : GetLast(); step; step = redo ? step->GetNext() : step->GetPrev())
    if (auto* cmd = dynamic_cast<VCmd*>(step))
      if (VString why = cmd->Refusal(redo, cannot); why.Length()) return why;
  return VString();
}

int VCmd::Redo() {
  if (!GetFirst()) throw VNothingToDo(VNothingToDo::Msg2);
  for (VNode* step = GetFirst(); step; step = step->GetNext()) {
    int done;
    try {
      done = Sub(step)->Redo();
    } catch (const VException&) {
      Rollback(step);
      throw;
    }
    if (!done) {
      Rollback(step);
      return 0;
    }
  }
  return 1;
}

VShell* VCmd::GetShell() const { return static_cast<VShell*>(const_cast<VCmd*>(this)->GetStackOwner()); }

void VCmd::Event(VEvent* event) {
  if (VShell* shell = GetShell()) shell->Event(event);
}

void VCmd::Log(LogOperation log, const VString& message, VLocator* locator) const {
  if (VShell* shell = GetShell())
    (shell->*log)(message, locator);
  else
    delete locator;
}

void VCmd::LogError(const VString& message, VLocator* locator) const { Log(&VShell::LogError, message, locator); }

void VCmd::LogFatalError(const VString& message, VLocator* locator) const {
  Log(&VShell::LogFatalError, message, locator);
}

void VCmd::LogInformation(const VString& message, VLocator* locator) const {
  Log(&VShell::LogInformation, message, locator);
}

void VCmd::LogSuccess(const VString& message, VLocator* locator) const {
  Log(&VShell::LogSuccess, message, locator);
}

void VCmd::LogWarning(const VString& message, VLocator* locator) const {
  Log(&VShell::LogWarning, message, locator);
}
