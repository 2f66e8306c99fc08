#include "shells/VCmd.h"

#include <memory>

#include "foundation/VLocator.h"
#include "shells/VShell.h"

constinit const VString VCmd::VUnhandledCmd::Msg{u"No shell can handle the command '%0'"};

int VCmd::exact_ = 0;
int VCmd::back_ = 0;

VCmd::~VCmd() {
  if (birth_) Live().erase(birth_);
}

std::unordered_map<uint64_t, VCmd*>& VCmd::Live() {
  // Never destroyed: a core may outlive the statics.
  static auto* live = new std::unordered_map<uint64_t, VCmd*>;
  return *live;
}

namespace {

// Each pasted member by the serial of the one it was cut from; serials
// are never given twice, so what a closed project left does no harm.
std::unordered_map<uint64_t, uint64_t>& Moves() {
  static auto* moves = new std::unordered_map<uint64_t, uint64_t>;
  return *moves;
}

// The member a line of moves started with.
uint64_t FirstOf(uint64_t serial) {
  for (auto at = Moves().find(serial); at != Moves().end(); at = Moves().find(serial)) serial = at->second;
  return serial;
}

}  // namespace

void VCmd::NoteMoved(uint64_t pasted, uint64_t cut) {
  if (pasted != cut && FirstOf(cut) != pasted) Moves()[pasted] = cut;
}

bool VCmd::SameMember(uint64_t a, uint64_t b) { return a == b || FirstOf(a) == FirstOf(b); }

namespace {

VUndoNode* Sub(VNode* node) { return static_cast<VUndoNode*>(node); }

// Takes back the sub-commands run before failed, in the reverse order. A
// step that cannot be taken back does not keep the others from it.
void Rollback(VNode* failed, int redo) {
  for (VNode* step = redo ? failed->GetPrev() : failed->GetNext(); step;
       step = redo ? step->GetPrev() : step->GetNext()) {
    try {
      if (redo)
        Sub(step)->Undo();
      else
        Sub(step)->Redo();
    } catch (const VException&) {
    }
  }
}

}  // namespace

// Runs the sub-commands in the direction given, all or none. Once it has
// run, a later sub-command is asked whether it can run as the project
// stands after the ones before it, not as it stood before the first.
int VCmd::RunAll(int redo) {
  using VNothing = VUndoNode::VNothingToDo;
  if (!GetFirst()) throw VNothing(redo ? VNothing::Msg2 : VNothing::Msg1);
  VNode* const start = redo ? GetFirst() : GetLast();
  for (VNode* step = start; step; step = redo ? step->GetNext() : step->GetPrev()) {
    int done;
    try {
      auto* cmd = dynamic_cast<VCmd*>(step);
      if (VString why = ran_ && !exact_ && cmd && step != start ? cmd->Refusal(redo) : VString(); why.Length())
        throw VException(why);
      done = redo ? Sub(step)->Redo() : Sub(step)->Undo();
    } catch (const VException&) {
      Rollback(step, redo);
      throw;
    }
    if (!done) {
      Rollback(step, redo);
      return 0;
    }
  }
  ran_ = true;
  return 1;
}

namespace {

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

VString VCmd::Refusal(int redo) {
  // The later sub-commands are asked as the run reaches them.
  auto* first = dynamic_cast<VCmd*>(redo ? GetFirst() : GetLast());
  return first ? first->Refusal(redo) : VString();
}

int VCmd::Redo() { return RunAll(1); }

int VCmd::Undo() { return RunAll(0); }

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
