#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "foundation/VString.h"

class QAction;
class VCustomToolBar;
class VTabList;
class VToolBarManager;

// The base of every tool window; until a panel is built it holds an empty
// placeholder.
class VDockable : public QDockWidget {
  Q_OBJECT

public:
  VDockable(const QString& className, const QString& title, int controlId, QWidget* parent);
  int GetControlId() const { return controlId_; }

private:
  int controlId_;
};

// The studio's one top-level window: menu, toolbars, status bar, the tab row
// pane, the tool windows, the timers and the layout kept per DPI.
class VMainFrame : public QMainWindow {
  Q_OBJECT

public:
  static constexpr const char* FrameTitle = "Korvane Studio Free";
  static constexpr const char* Banner = "Korvane Studio Free 10.00 (build 4461)";
  static constexpr int TimerSecond = 0, TimerAutoSave = 13, TimerUpdateCheck = 17;
  static constexpr int SplashHold = 2500;

  VMainFrame();
  ~VMainFrame() override;

  // Builds menu, bars and tool windows, starts the timers and restores the
  // layout; false when a part could not be made.
  bool Create();

  QAction* GetAction(int id) const;
  VDockable* GetToolWindow(int controlId) const;
  const std::vector<VCustomToolBar*>& GetToolBars() const { return toolBars_; }
  VTabList* GetTabList() const { return tabList_; }
  QTimer* GetTimer(int id) const;
  // The settings group of this layout ("10.00/Free/4461/DPI<n>").
  const QString& GetLayoutGroup() const { return layoutGroup_; }
  int GetAutoSavePeriod() const { return autoSavePeriod_; }
  bool IsMagneticSnap() const { return magneticSnap_; }
  bool IsPixelAccurate() const { return pixelAccurate_; }

  // The project file that is open; empty when none.
  const VString& GetProjectFile() const { return projectFile_; }
  virtual bool OpenProject(const VString& path);
  virtual bool CloseProject();

  // Given the recent files, once at the first tick when no project is open.
  using WelcomeHook = std::function<void(const QStringList& recentFiles)>;
  void SetWelcomeHook(WelcomeHook hook) { welcomeHook_ = std::move(hook); }
  bool IsWelcomeDecided() const { return welcomeDecided_; }

  // Floats the tool window at (x, y), kept reachable on its screen.
  void FloatControlBar(VDockable* window, const QPoint& place);
  // The place of a floating window of size at place: at least 20 pixels
  // stay inside the work area to the left and right, the top stays inside.
  static QPoint ReachablePlace(const QPoint& place, const QSize& size, const QRect& work);

  // Commands that reach the frame.
  virtual void OnCommand(int id);
  void OnTimer(int id);
  // Keeps the focus window to give the focus back on activation.
  void RememberFocus();

  // Saves the layout under the layout group.
  void SaveWorkspace();

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void CreateMenu();
  bool CreateToolBars();
  bool CreateToolWindows();
  bool LoadWorkspace();
  void ApplyDefaultSizes();
  void UpdateTitle();

  std::unique_ptr<VToolBarManager> toolBarManager_;
  std::map<int, QAction*> actions_;
  std::map<int, VDockable*> toolWindows_;
  std::vector<VCustomToolBar*> toolBars_;
  VTabList* tabList_ = nullptr;
  std::map<int, QTimer*> timers_;
  QString layoutGroup_;
  int dpiX_ = 96, dpiY_ = 96;
  int autoSavePeriod_ = 1200000;
  bool magneticSnap_ = true;
  bool pixelAccurate_ = false;
  bool defaultsPending_ = false;
  bool welcomeDecided_ = false;
  VString projectFile_;
  QPointer<QWidget> focus_;
  WelcomeHook welcomeHook_;
};

// The frame the studio creates: adds the debugger commands and the key
// filtering.
class VMainFrame2 : public VMainFrame {
  Q_OBJECT

public:
  VMainFrame2();
};
