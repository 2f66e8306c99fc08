#pragma once

#include <functional>
#include <memory>

#include "foundation/VFile.h"
#include "foundation/VHandler.h"
#include "foundation/VTimer.h"
#include "frame/VCommandTarget.h"
#include "frame/VDockable.h"
#include "frame/VFramePanels.h"
#include "gallery/VBrowserCtrl.h"
#include "gallery/VTemplatesBar.h"

class VBrowserShell;
class VCmd;
class VLogSink;
class VSearchEdit;
class VTabCtrl;
class VTemplatesShell;

// The templates pane over the gallery's model: every change is one command
// of the templates shell, every row comes from the shell's events.
class VTemplatesBarEx : public VTemplatesBar, public ::VHandler {
public:
  explicit VTemplatesBarEx(QWidget* parent = nullptr);
  ~VTemplatesBarEx() override;

  VTemplatesShell* GetShell() const { return shell_; }

  int GetTemplate(const VString& folder, const VString& name, VOleCourier* courier) override;
  int PasteTemplate(const VString& folder, VOleCourier* courier) override;
  void DeleteTemplateCmd(const VString& folder, const VString& name) override;
  void RenameTemplateCmd(const VString& folder, const VString& name, const VTemplateItem& item) override;
  int AddFolderCmd() override;
  void DeleteFolderCmd(const VString& folder) override;
  void RenameFolderCmd(const VString& folder, const VString& newName) override;

  // The paste message: adds the courier's content to the folder and answers
  // the command's result; 0 without a courier.
  int OnPasteMessage(const VString& folder, VOleCourier* courier);

  // A template's row as the model describes it.
  VTemplateItem MakeItem(const VString& folder, const VString& name) const;
  // Its icon: a file after folder and template, one after the template, the
  // class chain, the kind.
  static VToon* FindTemplateToon(const VString& folder, const VString& name, const VString& type);

  int OnEvent(VEvent* event) override;
  void OnAttach(::VHandler* owner) override;
  void OnDetach(::VHandler* owner) override;

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

private:
  int Execute(VCmd* cmd);

  VTemplatesShell* shell_ = nullptr;
};

// The browser pane over the browser shell's rows.
class VBrowserCtrlEx : public VBrowserCtrl, public ::VHandler {
public:
  explicit VBrowserCtrlEx(QWidget* parent = nullptr);
  ~VBrowserCtrlEx() override;

  VBrowserShell* GetShell() const { return shell_; }
  // Where an inspected row's member is opened.
  void SetInspect(std::function<void(const VString& path)> inspect) { inspect_ = std::move(inspect); }

  int CanInspect(int index) override;
  void Inspect(int index) override;
  int CanCopy(int index) override;
  int CanDerive(int index) override;
  int CanDeriveVariant(int index) override;
  int Copy(int index, VOleCourier* courier) override;
  int IsCollapsed(int index) override;
  int IsExpanded(int index) override;
  int Toggle(int index) override;
  int GetItemInfo(int index, VString* name, VString* icon, VString* bracket, VString* tree, int* marker, int* plain,
                  int* dim, int* italic) override;
  using VBrowserCtrl::GetItemInfo;

  int OnEvent(VEvent* event) override;
  void OnAttach(::VHandler* owner) override;
  void OnDetach(::VHandler* owner) override;

private:
  void Reload();
  // The last letter of the row's tree-line text when the row can open.
  char16_t ToggleLetter(int index) const;

  VBrowserShell* shell_ = nullptr;
  std::function<void(const VString& path)> inspect_;
};

// The gallery tool window: the tabs "Templates" and "Browser", the browser's
// search box, and the two shells the panes show.
class VGallery : public VDockable, public VTimer, public VGalleryIfc, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int ControlId = 59521;
  static constexpr int TabsId = 4587, SearchId = 4588;
  static constexpr int SearchDelay = 250;
  static constexpr int CountPaneId = 32817;

  explicit VGallery(VLogSink* log, QWidget* parent = nullptr);
  ~VGallery() override;

  void SetStorage(VStorage* storage) override;
  void ShowTemplates() override { ShowTab(0); }
  void ShowBrowser() override { ShowTab(1); }
  void ShowTab(int tab);
  void SetInspect(std::function<void(const VString& path)> inspect);
  // The installation's gallery folder for the templates shells made from now on.
  void SetInstallationGallery(const VFile& folder) { installation_ = folder; }

  // The search delay ran out.
  void Trigger() override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  VTabCtrl* GetTabs() const { return tabs_; }
  VSearchEdit* GetSearch() const { return search_; }
  VBrowserCtrlEx* GetBrowser() const { return browser_; }
  VTemplatesBarEx* GetTemplates() const { return templates_; }
  VBrowserShell* GetBrowserShell() const { return browserShell_.get(); }
  VTemplatesShell* GetTemplatesShell() const { return templatesShell_.get(); }
  QWidget* GetCurrentPane() const { return current_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

private:
  void Layout();
  // Docked, the browser pane gets a one-pixel frame.
  void PaintBrowserFrame();
  bool OnKey(QObject* watched, QKeyEvent* key);

  VLogSink* log_;
  VFile installation_;
  QWidget* panel_;
  VTabCtrl* tabs_;
  VSearchEdit* search_;
  VBrowserCtrlEx* browser_;
  VTemplatesBarEx* templates_;
  QWidget* current_ = nullptr;
  std::unique_ptr<VBrowserShell> browserShell_;
  std::unique_ptr<VTemplatesShell> templatesShell_;
};
