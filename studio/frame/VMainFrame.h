#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "foundation/VTTFFiles.h"
#include "frame/VCommandTarget.h"
#include "frame/VDockable.h"
#include "frame/VFramePanels.h"
#include "htmldoc/VHtmlOptions.h"

class QAction;
class QScreen;
class VStatusBar;
class VMenuBar;
class QKeyEvent;
class QMenu;
class VCustomToolBar;
class VFile;
class VCallFrame;
class VLocator;
class VMachineFiber;
class VMonitorSet;
class VPath;
class VProtoFrame;
class VSession;
class VShell;
class VStorage;
class VTabList;
class VToolBarManager;
struct VWindowPlacement;

// The studio's one top-level window: menu, toolbars, status bar, the tab row
// pane, the tool windows, the timers and the layout kept per DPI. It owns the
// open project (storage and session) and hears the session's events.
class VCheckComboButton;

class VMainFrame : public QMainWindow, public VHandler, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr const char* FrameTitle = "Korvane Studio Free";
  static constexpr const char* Banner = "Korvane Studio Free 10.00 (build 4461)";
  static constexpr int TimerSecond = 0, TimerAutoSave = 13, TimerUpdateCheck = 17;
  static constexpr int SplashHold = 2500;
  // At 96 DPI: the least width and height of a pane of a usable layout.
  static constexpr int MinPaneExtent = 64;
  // At 96 DPI: the least extent across its dock of a tool window that docks;
  // one narrower gets the default room of its place.
  static constexpr int DockedPaneExtent = 128;
  // At 96 DPI: the least room of the composer below its tab row's screen
  // line, so that the tab row and a part of the canvas always show.
  static constexpr int ComposerMinWidth = 300, ComposerMinHeight = 150;
  // Logged when a saved layout cannot be taken as it is.
  static constexpr const char* MsgLayoutDamaged = "The saved window layout is damaged; the default layout is used.";
  static constexpr const char* MsgLayoutDoesNotFit =
      "The saved window layout does not fit this screen; the default layout is used.";
  // How long (ms) after showing the window manager may still size the window.
  static constexpr int LayoutSettleTime = 1000;
  // How often the frame looks whether it is shown yet, in milliseconds.
  static constexpr int FloaterRetry = 50;
  // The current file version, as the save questions name it.
  static constexpr const char16_t* FileVersion = u"10.00";

  static const VString MsgProjectModified, MsgUnitModified, MsgChangedOutside, MsgFrameworkClose,
      MsgFrameworkSave, MsgOldProject, MsgOldUnit, MsgAutoSave, MsgAutoSaveOldProject, MsgAutoSaveOldUnit,
      MsgAutoSaveChangedOutside, MsgReload, MsgNewProjectFailed, MsgLoaded, MsgNoProjectFile, MsgMethodsDoNotCompile,
      MsgProjectIsFolder;
  static constexpr const char* OpenTitle = "Choose the Korvane Project to open";
  static constexpr const char* OpenFilter = "Korvane Project (*.kvp)";

  // The units of the framework, which the studio never writes.
  static bool IsFrameworkUnit(const VString& unit);

  VMainFrame();
  ~VMainFrame() override;

  // Builds menu, bars and tool windows, starts the timers and restores the
  // layout; false when a part could not be made.
  bool Create();

  QAction* GetAction(int id) const;
  VDockable* GetToolWindow(int controlId) const;
  // Tool windows built above the frame: the factory makes the window of its
  // control id (and plugs it into the panels) when Create builds the tool
  // windows. Set before Create; an empty factory removes it.
  using ToolWindowFactory = std::function<VDockable*(VMainFrame& frame)>;
  static void SetToolWindowFactory(int controlId, ToolWindowFactory factory);
  // A factory making the panel class Window as the tool window, which also
  // becomes the frame's panel in the given slot unless one is there.
  template <class Window, class Ifc>
  static void SetPanelFactory(int controlId, Ifc* VFramePanels::* slot) {
    SetToolWindowFactory(controlId, [slot](VMainFrame& frame) -> VDockable* {
      auto* window = new Window(&frame);
      VFramePanels panels = frame.GetPanels();
      if (!(panels.*slot)) {
        panels.*slot = window;
        frame.SetPanels(panels);
      }
      return window;
    });
  }
  const std::vector<VCustomToolBar*>& GetToolBars() const { return toolBars_; }
  VTabList* GetTabList() const { return tabList_; }
  VStatusBar* GetStatusBar() const { return statusBar_; }
  QTimer* GetTimer(int id) const;
  // The settings group of this layout ("10.00/Free/4461/DPI<n>").
  const QString& GetLayoutGroup() const { return layoutGroup_; }
  // The resolution the layout is kept for: the screen's in device pixels.
  int LayoutDpi() const;
  // Whether the panes shown in the window, docked tool windows and views,
  // each have room to be used.
  bool LayoutFits() const;
  // The least size of the composer and of a docked tool window on this
  // screen.
  QSize GetComposerMinimum() const;
  QSize GetDockedMinimum() const;
  int GetAutoSavePeriod() const { return autoSavePeriod_; }
  bool IsMagneticSnap() const { return magneticSnap_; }
  bool IsPixelAccurate() const { return pixelAccurate_; }

  // The embedded panels, as far as they exist.
  // Without a tab row of their own the panels keep the frame's.
  void SetPanels(const VFramePanels& panels) {
    panels_ = panels;
    if (!panels_.editorTab) panels_.editorTab = ownTabRow_;
  }
  const VFramePanels& GetPanels() const { return panels_; }

  // The open project; null between projects. The session exists only while
  // the storage does.
  VStorage* GetStorage() const { return storage_.get(); }
  VSession* GetSession() const { return session_.get(); }
  // The project file that is open; empty when none.
  const VString& GetProjectFile() const { return projectFile_; }
  // The previous project must have been closed; false when it did not load.
  virtual bool OpenProject(const VString& path);
  // Translates the stored bodies of the method, or of every method of the
  // class, for the selected profile; their diagnostics go to the main log,
  // located. The number of bodies that do not compile.
  int CheckCode(const VPath& path);
  // Takes the errors and warnings located in a method body out of the log.
  void DropDiagnosticsOf(const VPath& body);
  // Takes what the class's last start said of its body out of the log: its
  // failed constructor and the runtime messages located in the body.
  void DropRunMessagesOf(const VPath& classPath, const VPath& body);
  // False after telling the log and the welcome screen that the path is no
  // project file (missing or a folder).
  bool CheckProjectFile(const VString& path);
  // False when a running prototype refuses to end.
  virtual bool CloseProject();
  void CommitEdits();
  void StoreProjectAttrs();
  // The save questions before the project goes: 1 to go on, 0 to cancel.
  int QuerySave();
  void SaveAll();
  void AutoSave();
  // Opens the project once the current event (a drop) is over.
  void PostOpenProject(const VString& path);
  bool ReloadUnit(const VString& unitPath);
  // The checks before a command replaces or closes the project: commits,
  // stores the attributes and asks the save questions; false cancels.
  bool CanLeaveProject();

  // Long runs (build, documentation, colour table) keep autosave off.
  void BeginModalWork() { ++modalWork_; }
  void EndModalWork() { --modalWork_; }
  int GetModalWork() const { return modalWork_; }
  // "Build this profile" and "Build in batch mode": the build runs in the
  // modal progress dialog with the main log locked.
  void BuildProfile();
  void BuildBatch();
  const VStringVector& GetBuildSelection() const { return buildSelection_; }
  // "Extract documentation" and "Generate CLUT file": the option dialog, then
  // the run with autosave held; the options are kept only after OK.
  void ExtractDocumentation();
  void GenerateClut();
  const VHtmlOptions& GetDocOptions() const { return htmlOptions_; }
  // The colour statistic check before a prototyper run with colour
  // statistic: an existing file is kept or deleted as the user says; false
  // ends the command.
  bool PrepareColorStatistic();

  // Navigation offered to the panels; each beeps when it cannot be done.
  bool IsEditorLinkedToInspector() const;
  void LinkEditorToInspector(bool link, bool focus);
  void ShowLocation(const VLocator* locator);
  void RenameInInspector();
  void NavigateTo(const VString& path, bool fallBackToEditor);
  // The canvas area the current composer shows, where pasted views land;
  // empty when the current editor is no composer.
  VRect GetVisibleComposerArea() const;
  void OpenOrigin(const VString& path);
  void OpenUnit(const VString& path);

  // The windows of the dialogs that are not part of the frame; empty hooks
  // leave their commands without effect.
  struct Dialogs {
    // The template project file and the destination folder; false: Cancel.
    std::function<bool(VFile& templateFile, VFile& destination)> newProject;
    // The example project to open; false: Cancel.
    std::function<bool(VFile& project)> openExample;
    // The new-version dialog: -1 switches the check off, 1 asks for the
    // download page.
    std::function<int(uint32_t running, uint32_t newest)> newVersion;
    // Closes the welcome screen; whether one was open.
    std::function<bool()> closeWelcome;
    // Why a project could not be opened, for the welcome screen to show.
    std::function<void(const VString& text)> welcomeMessage;
  };
  Dialogs& GetDialogs() { return dialogs_; }

  // The result of the update check, announced at most once per run.
  void OnUpdateCheckResult(uint32_t running, uint32_t newest);

  // Given the recent files, once at the first tick when no project is open.
  using WelcomeHook = std::function<void(const QStringList& recentFiles)>;
  void SetWelcomeHook(WelcomeHook hook) { welcomeHook_ = std::move(hook); }
  bool IsWelcomeDecided() const { return welcomeDecided_; }

  // Floats the tool window at (x, y), kept reachable on its screen.
  void FloatControlBar(VDockable* window, const QPoint& place);
  // The place of a floating window of size at place: at least 20 pixels
  // stay inside the work area to the left and right, the top stays inside.
  static QPoint ReachablePlace(const QPoint& place, const QSize& size, const QRect& work);
  // Brings floating tool windows that lie on no remaining screen into the
  // work area of the nearest one.
  void OnScreenRemoved(QScreen* gone);

  // Routes a command (ui null) or its update: the focus window and its
  // parents, the tab row, then the frame; true when someone took it.
  virtual bool OnCmdMsg(int id, VCmdUI* ui);
  // Runs the command when its update leaves it enabled.
  void RunCommand(int id);
  // The frame's own commands and updates.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;
  // Updates every menu item and toolbar button at once.
  void UpdateCommandUI();
  static int GetRoutingGuard();

  void OnTimer(int id);
  // Keeps the focus window to give the focus back on activation.
  void RememberFocus();

  // Saves the layout under the layout group.
  void SaveWorkspace();

  // The session's events.
  int OnEvent(VEvent* event) override;

  // The toolbar combos' notifications: fill on drop-down, apply on commit.
  void OnComboNotify(QWidget* button, int controlId, int code);
  static void RegisterComboButtons();

  // The debugger holds a break.
  bool IsHalted() const { return haltedFiber_ != nullptr; }
  VMachineFiber* GetHaltedFiber() const { return haltedFiber_; }
  VCallFrame* GetCurrentCallFrame() const { return callFrame_; }
  bool IsTrackingUpdates() const { return trackUpdates_; }
  // Ends a running prototype, then runs the active view's class (or the
  // profile's application class) in a new prototyper window.
  virtual void StartPrototyper(bool colorStatistic, bool appClass);
  // Halts the prototype and shows the objects window at the first object
  // of the class.
  void ShowObjectsOfClass(const VString& className);
  void UpdateBreakpoints(const VString& method);
  // The prototyper frame made by the last start; null when none lives.
  VProtoFrame* GetProtoFrame() const;

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  virtual void HandleEvent(VEvent* event);
  // The debugger commands; false for other ids.
  bool OnDebuggerCommand(int id);
  bool OnUpdateDebuggerCommand(VCmdUI& ui);
  // VSession::VOnInspect and VProtoIfc::VOnMonitor; true when handled.
  bool HandleDebuggerEvent(VEvent* event);
  // Each halt and resumption of the prototype, after the frame's own
  // handling; the monitors hear them here.
  virtual void OnDebuggerHalt(VMachineFiber* fiber, VCallFrame* frame);
  virtual void OnDebuggerResume();
  void ContinueDebugger();
  // Asks a running prototype to end and closes its shell; false when it refuses.
  bool EndPrototype();
  // Moves the code editor to the call frame's statement.
  void LocateCallFrame(VCallFrame* frame);
  void StartWithColorStatistic();

private:
  void CreateMenu();
  bool CreateToolBars();
  bool CreateToolWindows();
  // The debugger window of the control id, or null for other ids.
  VDockable* CreateMonitor(int controlId);
  // The window of a registered factory, or null.
  VDockable* MakeToolWindow(int controlId);
  // Offers the debugger windows to the frame's debugger once all exist.
  void PlugMonitors();
  void HideMonitors();
  bool LoadWorkspace();
  // The main window where the saved layout had it, fitted to the screen.
  void RestorePlacement(const VWindowPlacement& placement);
  // Logs why the saved layout gave way to the default one, once the start
  // is done.
  void WarnLayout(const char* text);
  void FlushLayoutWarning();
  void ApplyDefaultSizes();
  // The default size, centred in the work area and never larger.
  void PlaceDefault();
  // A restored layout that does not fit the screen gives way to the default.
  void KeepLayoutUsable();
  // The default layout in place of a restored one, with a warning.
  void GiveWayToDefaultLayout();
  // Floating tool windows restored with the layout show above the frame
  // once the frame itself shows.
  void KeepFloatingAbove();
  // A tool window docked without room gets its default room: the Editor or
  // the Log beside the other its share of the row, any other the default
  // depth of its side.
  void KeepDockedRoom(VDockable* window);
  // A tool window dropped by a drag gets the room its drop place showed, and
  // the docks beside it keep theirs.
  void KeepDropPlace(VDockable* window, const VDockContext::VDropPlace& drop);
  void UpdateTitle();
  void AddBanner();
  void FillRecentFiles(QMenu* menu);
  void DeleteProject();
  // The welcome screen with the recent files, the frame disabled meanwhile.
  void ShowWelcome();
  // After an open that failed; welcomed: the open closed the welcome screen.
  void WelcomeAfterFailedOpen(bool welcomed);
  void ReadProjectAttrs();
  void RestoreCodeEditor(const VViewsAttrs& attrs, const VString& member);
  void NewProject();
  void OpenWithDialog();
  void OpenExample();
  void FindInProject();
  void OpenRecent(int index);
  void ShowToolWindow(int controlId);
  void ToggleDebuggerWindows();
  bool OpenWebPage(const char* key);
  void Beep();
  void RunBuild(const VStringVector& profiles);
  // The styles combo shows the session's styles checked.
  void ShowSessionStyles(VCheckComboButton* styles);

  std::unique_ptr<VToolBarManager> toolBarManager_;
  std::unique_ptr<VDockBarStyle> dockStyle_ = std::make_unique<VDockBarStyle>();
  std::map<int, QAction*> actions_;
  std::map<int, VDockable*> toolWindows_;
  std::vector<VCustomToolBar*> toolBars_;
  VTabList* tabList_ = nullptr;
  VEditorTabIfc* ownTabRow_ = nullptr;
  VStatusBar* statusBar_ = nullptr;
  VMenuBar* menuBar_ = nullptr;
  QMenu* projectMenu_ = nullptr;
  std::map<int, QTimer*> timers_;
  QString layoutGroup_;
  int dpiX_ = 96, dpiY_ = 96;
  int autoSavePeriod_ = 1200000;
  bool magneticSnap_ = true;
  bool pixelAccurate_ = false;
  bool defaultsPending_ = false;
  bool checkPending_ = false;
  bool floatersShown_ = false;
  // The normal main window of the restored layout as it was saved, its
  // frame included; none for a maximised one.
  QRect savedFrame_;
  // A warning of the layout that waits for the start to end.
  const char* layoutWarning_ = nullptr;
  // The normal geometry of a window restored maximised, until it is
  // restored: the window manager would restore the size it was mapped with,
  // the screen's, and Qt keeps that as its normal one.
  QRect normalPending_;
  // Its normal geometry as saved, before it was fitted to this screen.
  QRect normalSaved_;
  QByteArray defaultState_;
  bool welcomeDecided_ = false;
  bool newVersionShown_ = false;
  VString projectFile_;
  QPointer<QWidget> focus_;
  WelcomeHook welcomeHook_;
  VFramePanels panels_;
  Dialogs dialogs_;

  std::unique_ptr<VStorage> storage_;
  std::unique_ptr<VSession> session_;
  VTTFFiles fonts_;
  // Project-level settings kept in the session file.
  VStringVector buildSelection_;
  VHtmlOptions htmlOptions_;
  // Case sensitive, whole words, ignore descriptions, ignore framework
  // units, limit to the active composer, wild cards.
  bool searchOptions_[6] = {};
  VStringVector searchHistory_;
  VStringVector clutUserColors_;
  int clutReserved_ = 0;
  VString clutStrategy_, clutFile_;
  // Call stack, objects, memory and variables windows to show at the next halt.
  bool debuggerShow_[4] = {};
  bool trackUpdates_ = false;
  int modalWork_ = 0;
  std::unique_ptr<VMonitorSet> monitorSet_;
  VMachineFiber* haltedFiber_ = nullptr;
  VCallFrame* callFrame_ = nullptr;
};

// The frame the studio creates: adds the debugger commands and the key
// filtering.
class VMainFrame2 : public VMainFrame {
  Q_OBJECT

public:
  VMainFrame2();
  ~VMainFrame2() override;

  // While the prototype runs, keys go to this window untouched.
  void SetPrototypeWindow(QWidget* window) { protoWindow_ = window; }

protected:
  // Key filtering before the shortcuts; true consumes the event.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool PreTranslateKey(QWidget* target, QKeyEvent* event);
  bool IsKeyForPrototype() const;
  // The debugger command of F5, Shift+F5, F9 to F12 and their Shift forms; 0 for other keys.
  static int DebuggerKeyCommand(const QKeyEvent* event);
  void RunDebuggerKey(int id, QWidget* target);

  QPointer<QWidget> protoWindow_;
  bool altRepeat_ = false;
};
