#pragma once

#include <QTimer>
#include <QWidget>

#include "foundation/VHandler.h"
#include "frame/VCommandTarget.h"
#include "frame/VDockable.h"
#include "frame/VFramePanels.h"

class VArgumentsListEx;
class VDeclSourceIfc;
class VAncestorsEnumIfc;
class VSearchPanel;
class VSplitter;
class VTulanEditCtrlEx;

// The "Editor" tool window: the code editor over the followed shell's code,
// the arguments pane of a method above it and the find bar below. It follows
// one shell at a time and moves its editor controls from source to source.
class VCodeInspector : public VDockable, public VCodeInspectorIfc, public VCommandTarget, public ::VHandler {
  Q_OBJECT

public:
  static constexpr int PaneDelay = 10;
  static constexpr int ControlId = 59524;
  // The default size at 96 DPI.
  static constexpr int DefaultWidth = 700, DefaultHeight = 500;
  static const VString HelpKeyword;  // "Code Editor Window"
  enum : int {
    CmdOrigin = 33194,
    CmdAncestor = 32848,
    CmdFirstAncestor = 32847,
    CmdFromText = 32850,
    CmdUnit = 32845,
    CmdSuperClass = 32846,
    CmdFind = 258,
    CmdReplace = 259,
  };

  explicit VCodeInspector(QWidget* parent = nullptr);
  ~VCodeInspector() override;

  // The completion triggers, once per process.
  static void RegisterScopeAssistants();

  QWidget* GetWindow() override { return this; }
  VShell* GetShell() const override { return shell_; }
  void AttachShell(VShell* shell) override;
  void ReleaseShells() override;
  void SaveViewAttrs(VViewsAttrs& attrs) override;
  void RestoreViewAttrs(const VViewsAttrs& attrs) override;
  void ShowFindPanel() override;
  void ShowReplacePanel() override;
  void HideSearchPanel() override;
  bool CanFind() const override;
  bool CanReplace() const override;
  void ToggleShowWhiteSpace() override;
  bool IsShowWhiteSpace() const override;
  void SetVirtualSpace(bool on) override;
  bool IsVirtualSpace() const override;
  void MarkCurrentStatement(int line, int column, int kind) override;

  void OnAttach(::VHandler* owner) override;
  void OnDetach(::VHandler* owner) override;
  int OnEvent(VEvent* event) override;

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  // The retired editor's clean-up at idle time.
  void OnIdle();

  VTulanEditCtrlEx* GetEditor() const { return editor_; }
  VTulanEditCtrlEx* GetRetiredEditor() const { return retired_; }
  VArgumentsListEx* GetArgumentsList() const { return args_; }
  VSplitter* GetSplitter() const { return splitter_; }
  VSearchPanel* GetSearchPanel() const { return search_; }
  QString GetArgumentsCaption() const;
  bool IsArgumentsPaneShown() const;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  VTulanEditCtrlEx* NewEditor();
  void RefreshCaption();
  void CheckArgumentsPane();
  void RecalcLayout();
  void AddHelpKeywords(class VHelpKeywords& keywords);
  QString SearchSelection() const;
  void OnSearchCommand(int id);

  QWidget* panel_ = nullptr;
  VSplitter* splitter_ = nullptr;
  VArgumentsListEx* args_ = nullptr;
  VTulanEditCtrlEx* editor_ = nullptr;
  VTulanEditCtrlEx* retired_ = nullptr;
  VSearchPanel* search_ = nullptr;
  VShell* shell_ = nullptr;
  VDeclSourceIfc* decl_ = nullptr;
  VAncestorsEnumIfc* ancestors_ = nullptr;
  QTimer paneTimer_;
  bool argsShown_ = false;
};

// Lets every main frame built from now on make its "Editor" tool window as a
// code inspector and take it as its code editor panel.
void InstallCodeInspector();
