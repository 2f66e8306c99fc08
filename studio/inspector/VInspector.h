#pragma once

#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "frame/VCommandTarget.h"
#include "frame/VDockable.h"
#include "frame/VFramePanels.h"

class VMembersListEx;
class VPropertiesListEx;
class VSearchEdit;
class VShell;
class VShortInfo;
class VSplitter;

// The "Inspector" tool window: a search box over the members of the active
// view, the members list, the property grid and the description pane. The
// frame attaches it to the main shell of the active view; it hangs the list
// and the grid's attribute shell under that shell.
class VInspector : public VDockable, public VInspectorIfc, public VCommandTarget, public ::VHandler {
  Q_OBJECT

public:
  static constexpr int ControlId = 59523;
  static constexpr int SearchBoxId = 4588;
  static constexpr int UndoId = 57643, RedoId = 57644;
  static const VString HelpKeyword;  // "Inspector Window"

  explicit VInspector(QWidget* parent = nullptr);
  ~VInspector() override;

  QWidget* GetWindow() override { return this; }
  VShell* GetAttrShell() const override;
  void AttachShell(VShell* shell) override;
  void BeginRename() override;

  VShell* GetShell() const { return shell_; }
  VSplitter* GetSplitter() const { return splitter_; }
  VSearchEdit* GetSearchBox() const { return search_; }
  VMembersListEx* GetMembersList() const { return members_; }
  VPropertiesListEx* GetPropertiesList() const { return grid_; }
  VShortInfo* GetShortInfo() const { return info_; }

  void OnAttach(::VHandler* owner) override;
  void OnDetach(::VHandler* owner) override;

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  // The panel inside the tool window's margins that holds the parts.
  QWidget* GetPanel() const { return panel_; }
  // Places the search box and the splitter in the panel.
  void Layout();

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // True when the key was routed here and must go no further.
  bool RouteKey(QObject* watched, QKeyEvent* key);

  QWidget* panel_;
  VSplitter* splitter_;
  VSearchEdit* search_;
  VMembersListEx* members_;
  VPropertiesListEx* grid_;
  VShortInfo* info_;
  VShell* shell_ = nullptr;
};

// Lets the frame build its "Inspector" tool window as the Inspector and
// hand it to its panels; called before the frame is made.
void InstallInspector();
