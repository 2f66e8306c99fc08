#pragma once

#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "frame/VCommandTarget.h"
#include "foundation/VGeometry.h"

class QWidget;
class VSession;
class VShell;
class VStorage;
class VViewsAttrs;

// What the frame asks of the panels it embeds. Each panel implements its
// side; until a panel is plugged in (VMainFrame::SetPanels) the frame goes
// on without it.

// The code editor window.
class VCodeInspectorIfc {
public:
  virtual ~VCodeInspectorIfc() = default;
  virtual QWidget* GetWindow() = 0;
  virtual VShell* GetShell() const = 0;
  virtual void AttachShell(VShell* shell) = 0;
  // Lets go of every shell, its editors' included, while the project's
  // shells still live.
  virtual void ReleaseShells() { AttachShell(nullptr); }
  // The editor's own view attributes (scroll position, selection).
  virtual void SaveViewAttrs(VViewsAttrs& attrs) = 0;
  virtual void RestoreViewAttrs(const VViewsAttrs& attrs) = 0;
  virtual void ShowFindPanel() {}
  virtual void ShowReplacePanel() {}
  virtual void HideSearchPanel() {}
  virtual bool CanFind() const { return false; }
  virtual bool CanReplace() const { return false; }
  virtual void ToggleShowWhiteSpace() {}
  virtual bool IsShowWhiteSpace() const { return false; }
  virtual void SetVirtualSpace(bool on) { (void)on; }
  virtual bool IsVirtualSpace() const { return false; }
  // Marks the statement the debugger halted at; line -1 clears the mark.
  virtual void MarkCurrentStatement(int line, int column, int kind) {
    (void)line;
    (void)column;
    (void)kind;
  }
};

// The Inspector.
class VInspectorIfc {
public:
  virtual ~VInspectorIfc() = default;
  virtual QWidget* GetWindow() = 0;
  virtual VShell* GetAttrShell() const = 0;
  virtual void AttachShell(VShell* shell) = 0;
  virtual void BeginRename() {}
};

// The log window.
class VLogBarIfc {
public:
  virtual ~VLogBarIfc() = default;
  virtual void ShowMainLog() {}
  virtual void ShowSearchLog() {}
  virtual void ClearFilter() {}
  virtual void ShowNextMessage() {}
  virtual void ShowPreviousMessage() {}
  virtual bool CanShowNextMessage() const { return false; }
  virtual bool CanShowPreviousMessage() const { return false; }
};

// The gallery of templates and the browser.
class VGalleryIfc {
public:
  virtual ~VGalleryIfc() = default;
  virtual void SetStorage(VStorage* storage) = 0;
  virtual void ShowTemplates() {}
  virtual void ShowBrowser() {}
};

// The tab row of open views: second in the routing, it passes commands to
// the current editor.
class VEditorTabIfc : public VCommandTarget {
public:
  virtual void SetSession(VSession* session) = 0;
  virtual void ActivateEditor() {}
  virtual void SetPixelAccurate(bool on) { (void)on; }
  virtual void SetMagneticSnap(bool on) { (void)on; }
  // Clears the tab highlighted during a preview walk.
  virtual void ClearSelectedTab() {}
  // The canvas area the current editor shows when it is a composer, else empty.
  virtual VRect GetVisibleComposerArea() const { return VRect(); }
};

class VCallFrame;
class VMachineFiber;

// The four debugger monitors (memory, objects, call stack, variables).
class VDebuggerMonitorsIfc {
public:
  virtual ~VDebuggerMonitorsIfc() = default;
  // Each monitor attaches to the new prototyper shell; null detaches them.
  virtual void AttachShell(VShell* shell) = 0;
  // The prototype halted at the frame (may be null) or runs again.
  virtual void OnDebuggerHalt(VMachineFiber* fiber, VCallFrame* frame) {
    (void)fiber;
    (void)frame;
  }
  virtual void OnDebuggerResume() {}
  // The objects window, already shown and focused, selects the first
  // object of the class.
  virtual void ShowObjectsOfClass(const VString& className) { (void)className; }
};

struct VFramePanels {
  VCodeInspectorIfc* codeInspector = nullptr;
  VInspectorIfc* inspector = nullptr;
  VLogBarIfc* logBar = nullptr;
  VGalleryIfc* gallery = nullptr;
  VEditorTabIfc* editorTab = nullptr;
  VDebuggerMonitorsIfc* monitors = nullptr;
};
