/*
 * Carries requests and notifications through the shell tree. Undo, settings, paths and the log
 * sink are asked of the super shell until an override answers; at the top a neutral value comes
 * back, such as 0, an empty string or the root path. Flush, Update and the Select calls go down
 * instead: a sub-shell gets the virtual call and repeats it for its own children, another handler
 * gets the event object. These descents allow for children that leave the tree while they are
 * being visited.
 */
#include "shells/VShell.h"

#include <memory>

#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"
#include "shells/VCmd.h"

namespace {

// Walks the children of a node first to last, taking the next child only
// after the current one has been handled. A handler may detach itself, or
// the child after it, meanwhile: the walk goes on with the child that
// followed the removed one.
class VChildWalk : public VNode::VRemoveHook {
public:
  explicit VChildWalk(VNode* node) : VRemoveHook(node), current_(node->GetFirst()) {}

  // Null from the removal of the current child until Advance, so that a pointer to a node that may
  // be destroyed is not handed out.
  VNode* Current() const { return removed_ ? nullptr : current_; }
  // False once the walk has passed the last child.
  bool Advance() {
    // After a removal current_ may be gone, so its GetNext must not be read; the successor saved
    // by OnRemove takes its place.
    current_ = removed_ ? successor_ : current_->GetNext();
    removed_ = false;
    return current_ != nullptr;
  }
  bool Done() const { return !removed_ && !current_; }

  void OnRemove(VNode* child) override {
    // With children A, B and C, A leaving during its own visit saves B as the successor. If B
    // leaves in the same visit, the second branch moves the successor to C, and Advance goes on
    // there. GetNext is read before the base class handles the removal, while the child's link can
    // still be followed.
    if (!removed_ && child == current_) {
      removed_ = true;
      successor_ = child->GetNext();
    } else if (removed_ && child == successor_) {
      successor_ = child->GetNext();
    }
    VRemoveHook::OnRemove(child);
  }

private:
  VNode* current_;
  VNode* successor_ = nullptr;
  bool removed_ = false;
};

template <class F>
void ForEachChild(VNode* node, F&& visit) {
  VChildWalk walk(node);
  // An empty node has to leave here, because Advance would dereference the null current_.
  if (walk.Done()) return;
  do {
    if (VNode* child = walk.Current()) visit(child);
  } while (walk.Advance());
}

// Calls the shell form of a descending notification on sub-shells and
// offers the event to any other handler, whatever it answers.
template <class F>
void Descend(VNode* node, VEvent* event, F&& call) {
  ForEachChild(node, [&](VNode* child) {
    if (auto* shell = dynamic_cast<VShell*>(child))
      call(shell);
    else
      static_cast<VHandler*>(child)->OnEvent(event);
  });
}

template <class Item>
void Log(const VShell* shell, const VString& message, VLocator* locator) {
  // Takes the locator over at once, so that it is freed when there is no sink.
  std::unique_ptr<VLocator> owned(locator);
  VLogSink* sink = shell->GetLogSink();
  if (!sink) return;
  std::unique_ptr<VLogItem> item(new Item(message, owned.release()));
  // The item is let go only after Add has returned; if Add throws, it is still deleted here.
  sink->Add(item.get(), -1);
  item.release();
}

}  // namespace

VShell::~VShell() { DetachAll(); }

int VShell::Cmd(VCmd* cmd) {
  if (VShell* super = GetSuperShell()) return super->Cmd(cmd);
  // The hint is read before the command is deleted, as the exception text needs it.
  VString hint = cmd->GetRedoHint();
  delete cmd;
  throw VCmd::VUnhandledCmd(VCmd::VUnhandledCmd::Msg.Format(hint));
}

void VShell::Event(VEvent* event) { OnEvent(event); }

void VShell::Flush() {
  VOnFlush event;
  Descend(this, &event, [](VShell* shell) { shell->Flush(); });
}

void VShell::Update() {
  // The event names this shell, so each level builds its own event instead of passing on the one
  // from above.
  VOnUpdate event(this);
  Descend(this, &event, [](VShell* shell) { shell->Update(); });
}

void VShell::AfterCommand(VShell* core) {
  ForEachChild(this, [core](VNode* child) {
    if (auto* shell = dynamic_cast<VShell*>(child)) shell->AfterCommand(core);
  });
}

void VShell::SelectProfile(const VString& profile) {
  VOnSelectProfile event(profile);
  Descend(this, &event, [&profile](VShell* shell) { shell->SelectProfile(profile); });
}

void VShell::SelectLanguage(const VString& language) {
  VOnSelectLanguage event(language);
  Descend(this, &event, [&language](VShell* shell) { shell->SelectLanguage(language); });
}

void VShell::SelectStyles(const VStringVector& styles) {
  VOnSelectStyles event(styles);
  Descend(this, &event, [&styles](VShell* shell) { shell->SelectStyles(styles); });
}

// Combines the answers with a bitwise and, so a single 0 decides the result. The loop still asks
// the remaining sub-shells, because asking is what lets the cores among them delete themselves.
int VShell::Reclaim() {
  int result = 1;
  // A sub-core may delete itself while it is asked.
  VNode* cursor = GetFirst();
  VHandler::VRemoveHandler hook(this, &cursor);
  while (cursor) {
    VNode* child = cursor;
    // Steps on before the child is asked, so that a child that deletes itself is not touched
    // again.
    cursor = cursor->GetNext();
    if (auto* shell = dynamic_cast<VShell*>(child))
      result &= shell->Reclaim();
    else
      result = 0;
  }
  return result;
}

int VShell::Locate(const VLocator* locator) {
  for (VNode* child = GetFirst(); child; child = child->GetNext()) {
    auto* shell = dynamic_cast<VShell*>(child);
    if (!shell || IsCoreShell(shell)) continue;
    if (shell->Locate(locator)) return 1;
  }
  return 0;
}

// A child that does not override GetPath answers with the path of this shell, so a search for that
// path can stop at such a child.
VShell* VShell::FindSubShell(const VPath& path) {
  for (VNode* child = GetFirst(); child; child = child->GetNext()) {
    auto* shell = dynamic_cast<VShell*>(child);
    if (shell && shell->GetPath() == path) return shell;
  }
  return nullptr;
}

// --- Climbing ------------------------------------------------------------------

void VShell::Focus(int focus) {
  if (VShell* super = GetSuperShell()) super->Focus(focus);
}

void VShell::Undo() {
  if (VShell* super = GetSuperShell()) super->Undo();
}

void VShell::Redo() {
  if (VShell* super = GetSuperShell()) super->Redo();
}

int VShell::CanUndo() const {
  VShell* super = GetSuperShell();
  return super ? super->CanUndo() : 0;
}

int VShell::CanRedo() const {
  VShell* super = GetSuperShell();
  return super ? super->CanRedo() : 0;
}

VString VShell::GetUndoHint() const {
  VShell* super = GetSuperShell();
  return super ? super->GetUndoHint() : VString();
}

VString VShell::GetRedoHint() const {
  VShell* super = GetSuperShell();
  return super ? super->GetRedoHint() : VString();
}

VPath VShell::GetPath() const {
  VShell* super = GetSuperShell();
  return super ? super->GetPath() : VPath::Root;
}

// Null for a shell without an owner and for one whose owner is no shell; the climbing methods take
// either as the top of the tree.
VShell* VShell::GetSuperShell() const { return dynamic_cast<VShell*>(GetOwner()); }

VShell* VShell::GetRootShell() {
  VShell* super = GetSuperShell();
  return super ? super->GetRootShell() : this;
}

VShell* VShell::GetMainShell() { return this; }

VStorage* VShell::GetStorage() const {
  VShell* super = GetSuperShell();
  return super ? super->GetStorage() : nullptr;
}

VLogSink* VShell::GetLogSink() const {
  VShell* super = GetSuperShell();
  return super ? super->GetLogSink() : nullptr;
}

VString VShell::GetProfile() {
  VShell* super = GetSuperShell();
  return super ? super->GetProfile() : VString();
}

VString VShell::GetLanguage() {
  VShell* super = GetSuperShell();
  return super ? super->GetLanguage() : VString();
}

VStringVector VShell::GetStyles() {
  VShell* super = GetSuperShell();
  return super ? super->GetStyles() : VStringVector();
}

// --- Logging -------------------------------------------------------------------

void VShell::LogError(const VString& message, VLocator* locator) const { Log<VLogError>(this, message, locator); }

void VShell::LogFatalError(const VString& message, VLocator* locator) const {
  Log<VLogFatalError>(this, message, locator);
}

void VShell::LogInformation(const VString& message, VLocator* locator) const {
  Log<VLogInformation>(this, message, locator);
}

void VShell::LogSuccess(const VString& message, VLocator* locator) const {
  Log<VLogSuccess>(this, message, locator);
}

void VShell::LogWarning(const VString& message, VLocator* locator) const {
  Log<VLogWarning>(this, message, locator);
}
