#pragma once

#include "foundation/VHistory.h"
#include "frontend/VBreakpoints.h"
#include "shells/VRootShell.h"
#include "shells/VViews.h"

class VEntity;
class VFile;

// The open project: the root of the shell tree and the list of its open
// views. It opens the shell of any model path on demand, one per path, at
// its place in the tree; keeps the active view and the activation history;
// and stores views, session values and breakpoints in the session file.
//
// Shells of members are made by NewShell, one place for every kind; the
// kinds whose shells the engine does not have yet give null there.
class VSession : public VRootShell, public VViews {
public:
  static const VString SessionExt;
  static const VString MsgNoSessionFile;

  // Id 0 opened (or replayed to a new handler), 1 closed, 2 previewed,
  // 3 activated, 4 deactivated, 5 renamed (with the path before).
  class VOnView : public VEvent {
  public:
    VOnView(VView* view, const VString& path, int id) : VEvent(id), view(view), path(path) {}
    VView* view;
    VString path;
  };

  // A method or inline code shell was opened and focused.
  class VOnInspect : public VEvent {
  public:
    explicit VOnInspect(VShell* shell) : VEvent(0), shell(shell) {}
    VShell* shell;
  };

  VSession(VStorage* storage, VLogSink* sink);
  ~VSession() override;

  void Attach(VHandler* handler) override;
  void OnAttachView(VView* view) override;
  void OnDetachView(VView* view) override;
  void OnUpdateView(VView* view, const VPath& oldPath) override;

  void New();
  VView* Open(const VPath& path);
  VView* OpenProject() { return Open(VPath::Root); }
  VView* OpenUnit(const VPath& path);
  VView* OpenOrigin(const VPath& path);
  int Locate(const VLocator* locator) override;
  int Close(const VPath& path);
  int ExchangeWithNext(const VPath& path);
  int ExchangeWithPrev(const VPath& path);
  VView* GetActiveView() const { return active_; }
  int ActivateNext();
  int ActivatePrev();
  int PreActivateNext();
  int PreActivatePrev();
  int PreActivateDone();
  int IsClassView() const;
  VPath GetClassPath();
  VPath GetAppClassPath();

  VShell* OpenShell(const VPath& path);
  int ReloadClass(const VPath& path);
  int ReloadUnit(const VPath& path);

  // The prototyper's shell becomes a child of the session; null for a path
  // that is no class.
  VShell* OpenProtoShell(const VPath& classPath, VHandler* handler, int a, int b, int c);
  virtual VShell* FindProtoShell();
  void CloseProtoShell();

  void ExtractBreakpoints();
  void InjectBreakpoints();
  void RemoveAllBreakpoints();
  void UpdateBreakpoints(const VString& methodPath);
  const VBreakpoints& GetBreakpoints() const { return breakpoints_; }

  int Load(const VFile& projectFile);
  int Save(const VFile& projectFile);

  VViewsAttrs attrs;

protected:
  VShell* OpenClassShell(VEntity* entity);
  VShell* OpenEnumShell(VEntity* entity);
  VShell* OpenInlineShell(VEntity* entity);
  VShell* OpenMethodShell(VEntity* entity);
  VShell* OpenProfileShell(VEntity* entity);
  VShell* OpenSetShell(VEntity* entity);
  VShell* OpenUnitShell(VEntity* entity);

  // The shell over the member, not yet attached; null when there is none
  // for its kind.
  virtual VShell* NewShell(VEntity* entity);
  // The unit shell reloads its unit from disk; its answer.
  virtual int ReloadUnitShell(VShell* unitShell);
  virtual int ReloadClassShell(VShell* classShell);
  // The prototyper shell over the session's settings, not yet attached.
  virtual VShell* NewProtoShell(VHandler* handler, int a, int b, int c);
  // Hands a breakpoint change to the running prototype.
  virtual void RemoveProtoBreakpoints(VShell* protoShell);
  virtual void UpdateProtoBreakpoints(VShell* protoShell, const VString& methodPath);

  // "Project", "unit", "class", "vclass", "set", "enum", "profile" or empty.
  virtual const VString& GetViewClass(VShell* shell);
  // The shell of a member that opens in the code inspector, not as a view.
  virtual int IsCodeShell(VShell* shell);

  int LoadFile(const VFile& file);
  void ActivateView(VView* view);
  VView* AddRootView();
  void CloseAll();

private:
  // The member's shell below the parent, made when missing.
  VShell* OpenSubShell(VShell* parent, VEntity* entity);
  // The kind of the entity at the shell's path; 0 for none.
  int KindOf(VShell* shell) const;
  void Send(VView* view, const VString& path, int id);
  int Preview(int step);

  VHistory history_;
  VView* active_ = nullptr;
  int32_t preview_ = 0;
  VBreakpoints breakpoints_;
};
