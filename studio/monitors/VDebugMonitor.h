#pragma once

#include <cstdint>
#include <functional>

#include <QFont>
#include <QSize>

#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "frame/VDockable.h"

class VLocator;
class VShell;

// Where the monitors send the user: the code at a locator, a class in the
// Inspector, the objects of a class. Set by the main frame; empty hooks do
// nothing.
struct VMonitorLinks {
  std::function<void(const VLocator*)> showLocation;
  std::function<void(const VString&)> openOrigin;
  std::function<void(const VString&)> showObjectsOfClass;
};

// The debugger windows' shared base: a tool window that hears the prototyper
// shell it is attached to. At a halt it comes back when it was visible
// before the prototype resumed; at a resume it hides through a posted call
// that a new halt (a step) cancels. Shown while the prototype runs, it
// empties its lists first.
class VDebugMonitor : public VDockable, public VHandler {
  Q_OBJECT

public:
  // The posted hide.
  static constexpr int HideMessage = 1040;

  // Default sizes at 96 DPI: docked at the top or bottom, at the left or
  // right, and floating.
  struct VDefaultSizes {
    QSize horizontal, vertical, floating;
  };

  VDebugMonitor(const QString& className, const QString& title, int controlId, const VDefaultSizes& sizes,
                QWidget* parent);
  ~VDebugMonitor() override;

  // Moves the monitor from its current prototyper shell to this one; null
  // only detaches.
  void AttachShell(VShell* shell);
  VShell* GetProtoShell() const { return protoShell_; }
  bool IsHalted() const { return halted_ != 0; }
  bool WasVisibleBefore() const { return visibleBefore_ != 0; }
  bool IsHidePending() const { return hidePending_ > 0; }

  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  int OnEvent(VEvent* event) override;

  void SetLinks(const VMonitorLinks& links) { links_ = links; }
  const VMonitorLinks& GetLinks() const { return links_; }

  // The default size for the docking state, scaled by the screen's DPI: the
  // floating height by the vertical DPI, everything else by the horizontal.
  QSize GetDefaultSize(bool floating, bool horizontal) const;
  QSize sizeHint() const override;

  // The content fills the inside rectangle; while floating it starts one
  // pixel lower and ends bottomInset pixels higher.
  void FitContent();

protected:
  // The models follow the prototyper shell.
  virtual void AttachModels(VShell* shell) { (void)shell; }
  virtual void DetachModels(VShell* shell) { (void)shell; }
  // Empties the lists, so that no stale state shows while running.
  virtual void ClearLists() {}
  // The variables window shows at every halt, whatever the user did.
  virtual bool ShowsAtEveryHalt() const { return false; }
  // The posted message: hides when the prototype has not halted again.
  virtual void OnHideMessage();

  void PostHide();
  bool event(QEvent* event) override;

  int32_t halted_ = 0;
  int32_t visibleBefore_ = 0;
  VShell* protoShell_ = nullptr;
  VMonitorLinks links_;

  int bottomInset_ = 2;

private:
  VDefaultSizes sizes_;
  int hidePending_ = 0;
};

// Adds the keyword to a help keywords event.
void AddHelpKeyword(QEvent* event, const char16_t* keyword);

// Detaches the handler from its owner; with from, only from that owner.
void Unhook(VHandler* handler, VHandler* from = nullptr);
// Moves the handler to the owner; null only detaches.
void Rehook(VHandler* handler, VHandler* owner);

// The monitors' fonts: the face at normal weight, 9 points unless said.
QFont MonitorFont(const char* face, double points = 9.0);
