#pragma once

#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "model/VPath.h"

class VCmd;
class VLocator;
class VLogSink;
class VStorage;

// The model side of one studio panel or part of one. Shells form a tree: a
// shell's children are its sub-shells and the handlers (panels) attached to
// it, in the order of attaching. Requests climb to the super shells (commands
// stop at the nearest core); notifications descend to every sub-shell and
// every attached handler.
class VShell : public VHandler {
public:
  // Write every pending edit of the panel into the model now.
  class VOnFlush : public VEvent {
  public:
    VOnFlush() : VEvent(0) {}
  };

  // The model may have changed; names the shell whose Update sent it, which
  // is the shell the receiving handler is attached to.
  class VOnUpdate : public VEvent {
  public:
    explicit VOnUpdate(VShell* shell) : VEvent(0), shell_(shell) {}
    VShell* GetShell() const { return shell_; }

  private:
    VShell* shell_;
  };

  class VOnSelectProfile : public VEvent {
  public:
    explicit VOnSelectProfile(const VString& profile) : VEvent(0), profile_(profile) {}
    const VString& GetProfile() const { return profile_; }

  private:
    VString profile_;
  };

  class VOnSelectLanguage : public VEvent {
  public:
    explicit VOnSelectLanguage(const VString& language) : VEvent(0), language_(language) {}
    const VString& GetLanguage() const { return language_; }

  private:
    VString language_;
  };

  class VOnSelectStyles : public VEvent {
  public:
    explicit VOnSelectStyles(const VStringVector& styles) : VEvent(0), styles_(styles) {}
    const VStringVector& GetStyles() const { return styles_; }

  private:
    VStringVector styles_;
  };

  VShell() = default;
  VShell(const VShell&) = delete;
  VShell& operator=(const VShell&) = delete;
  // Detaches every child while this is still a shell, so that each learns
  // of it with a shell; then leaves the owner.
  ~VShell() override;

  // Takes the command in every case: the nearest core keeps or deletes it;
  // a tree without a core deletes it and throws VCmd::VUnhandledCmd.
  virtual int Cmd(VCmd* cmd);
  // Offers the event to the handlers below; the result is dropped.
  virtual void Event(VEvent* event);
  virtual void Flush();
  virtual void Update();
  // A command, undo or redo of the core has ended: a shell that holds what
  // it built from the model outside its own editing catches up now. Passed
  // on to every sub-shell; the core that ran it tells its root shell.
  virtual void AfterCommand(VShell* core);
  // 1 when nothing but shells lies below; cores below without panels delete
  // themselves on the way.
  virtual int Reclaim();
  virtual void Focus(int focus);
  virtual void Undo();
  virtual void Redo();
  virtual int CanUndo() const;
  virtual int CanRedo() const;
  virtual VString GetUndoHint() const;
  virtual VString GetRedoHint() const;
  virtual VPath GetPath() const;
  virtual VShell* GetSuperShell() const;
  virtual VShell* GetRootShell();
  // The shell that stands for the whole editor; itself unless overridden.
  virtual VShell* GetMainShell();
  virtual VStorage* GetStorage() const;
  virtual VLogSink* GetLogSink() const;
  virtual VString GetProfile();
  virtual VString GetLanguage();
  virtual VStringVector GetStyles();
  virtual void SelectProfile(const VString& profile);
  virtual void SelectLanguage(const VString& language);
  virtual void SelectStyles(const VStringVector& styles);
  // Asks the sub-shells that are no cores; 1 as soon as one shows the place.
  virtual int Locate(const VLocator* locator);

  // The first direct sub-shell whose path is the given one.
  VShell* FindSubShell(const VPath& path);

  // Each takes the locator (may be null); without a log sink above, both the
  // message and the locator are dropped.
  void LogError(const VString& message, VLocator* locator = nullptr) const;
  void LogFatalError(const VString& message, VLocator* locator = nullptr) const;
  void LogInformation(const VString& message, VLocator* locator = nullptr) const;
  void LogSuccess(const VString& message, VLocator* locator = nullptr) const;
  void LogWarning(const VString& message, VLocator* locator = nullptr) const;
};

// The interface lookup walk: the starting shell and its super shells up to
// and including the nearest core, the first that is a T. The result belongs
// to the shell tree.
template <class T>
T* FindShellIfc(VShell* shell);

// Whether the shell is a core; lets the walk stop there without VCore.
int IsCoreShell(const VShell* shell);

// Every shell of the tree the shell belongs to, from its root down.
template <class F>
void ForEachShell(VShell* shell, F&& visit) {
  auto walk = [&visit](auto& self, VNode* node) -> void {
    auto* each = dynamic_cast<VShell*>(node);
    if (!each) return;
    visit(each);
    for (VNode* child = node->GetFirst(); child; child = child->GetNext()) self(self, child);
  };
  if (VShell* root = shell ? shell->GetRootShell() : nullptr) walk(walk, root);
}

template <class T>
T* FindShellIfc(VShell* shell) {
  for (;;) {
    if (T* found = dynamic_cast<T*>(shell)) return found;
    if (!shell || IsCoreShell(shell)) return nullptr;
    shell = shell->GetSuperShell();
  }
}

// The walk for each capability interface and shell class of the engine. The
// targets are declared by their own headers, which a caller includes; the
// defaulted parameter defers the type test to the point of the call.
#define V_FIND_SHELL_IFC(Function, Target)     \
  class Target;                                \
  template <class T = Target>                  \
  T* Function(VShell* shell) {                 \
    return FindShellIfc<T>(shell);             \
  }

V_FIND_SHELL_IFC(FindMembersEnumIfc, VMembersEnumIfc)
V_FIND_SHELL_IFC(FindAttrsEnumIfc, VAttrsEnumIfc)
V_FIND_SHELL_IFC(FindCodeSourceIfc, VCodeSourceIfc)
V_FIND_SHELL_IFC(FindDeclSourceIfc, VDeclSourceIfc)
V_FIND_SHELL_IFC(FindArgsEnumIfc, VArgsEnumIfc)
V_FIND_SHELL_IFC(FindRefactoringIfc, VRefactoringIfc)
V_FIND_SHELL_IFC(FindProtoIfc, VProtoIfc)
V_FIND_SHELL_IFC(FindProfilerIfc, VProfilerIfc)
V_FIND_SHELL_IFC(FindEntityShell, VEntityShell)
V_FIND_SHELL_IFC(FindSelectShell, VSelectShell)

#undef V_FIND_SHELL_IFC
