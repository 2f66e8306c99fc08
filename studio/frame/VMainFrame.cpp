#include "frame/VMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/DrawingHelpers.h"
#include "controls/HelpDocumentation.h"
#include "controls/VPopupMenu.h"
#include "controls/VTabList.h"
#include "controls/VToolBar.h"
#include "editors/VEditorTab.h"
#include "foundation/VLogSink.h"
#include "model/VStorage.h"
#include "shells/VSession.h"
#include "gallery/VGallery.h"
#include "monitors/VMonitorSet.h"
#include "windows/VLogBar.h"
#include "frame/VApplication.h"
#include "frame/VEventPump.h"
#include "frame/VLoadIntrinsicDialog.h"
#include "frame/VMenuBar.h"
#include "frame/VMenuTable.h"
#include "frame/VPrompter.h"
#include "frame/VStatusBar.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "frame/VWindowPlacement.h"
#include "splash/VSplash.h"

namespace {

struct ToolBarDef {
  int id;
  const char* title;
  std::vector<int> buttons;
  bool newRow;
};

const std::vector<ToolBarDef>& DefaultToolBars() {
  static const std::vector<ToolBarDef> bars = {
      {59409, "Project", {32772, 32773, 33400}, true},
      {59412, "Edit", {57635, 57634, 57637, 32798, 0, 57643, 57644, 0, 32879, 32880, 32878, 0, 32887, 32809}, false},
      {59415,
       "Arrange",
       {32810, 32811, 32812, 32813, 0, 33235, 33237, 33236, 0, 33238, 33240, 33239, 0, 33244, 33243, 33242, 33241, 0,
        45009, 45049},
       false},
      {59413, "Search", {32801, 0, 258, 259}, false},
      {59416, "Navigate", {32842, 32845, 33194, 32846, 32848, 32847, 32850, 0, 32839, 32838, 0, 33207, 33208}, false},
      {59417, "Help", {107, 57671}, false},
      {59418, "Extras", {32860, 32854, 103, 32856, 32857, 32858, 0, 32862, 0, 33233}, true},
      {59410, "Build", {33300, 33303, 101, 102, 106, 32886, 0, 32881, 33230, 33214, 0, 33216, 33305}, false},
      {59408,
       "Debug",
       {33153, 33152, 33154, 33150, 33148, 33149, 33161, 0, 33160, 33158, 0, 33175, 33229, 0, 33163},
       false},
  };
  return bars;
}

struct ToolWindowDef {
  const char* className;
  const char* title;
  int controlId;
  Qt::DockWidgetArea area;  // NoDockWidgetArea: floating and hidden
  int x, y;                 // floating place at 96 DPI
};

const ToolWindowDef toolWindowDefs[] = {
    {"VCodeInspector", "Editor", 59524, Qt::BottomDockWidgetArea, 0, 0},
    {"VLogBar", "Log", 59522, Qt::BottomDockWidgetArea, 0, 0},
    {"VGallery", "Gallery", 59521, Qt::LeftDockWidgetArea, 0, 0},
    {"VInspector", "Inspector", 59523, Qt::RightDockWidgetArea, 0, 0},
    {"VCallStackMonitor", "Callstack", 59525, Qt::NoDockWidgetArea, 13, 662},
    {"VHeapMonitor", "Tulan Objects", 59526, Qt::NoDockWidgetArea, 646, 662},
    {"VProfilerMonitor", "Memory (RAM) usage", 59527, Qt::NoDockWidgetArea, 646, 207},
    {"VWatchMonitor", "Variables", 59528, Qt::NoDockWidgetArea, 13, 207},
};

// Where a floating window goes that covers the main window: the nearest
// place beside it in the work area; where it is when there is none.
QRect PlaceBeside(const QRect& window, const QRect& frame, const QRect& work) {
  if (!window.intersects(frame)) return window;
  auto within = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
  const int x = within(window.left(), work.left(), work.right() + 1 - window.width());
  const int y = within(window.top(), work.top(), work.bottom() + 1 - window.height());
  const QPoint places[] = {{frame.left() - window.width(), y},
                           {frame.right() + 1, y},
                           {x, frame.top() - window.height()},
                           {x, frame.bottom() + 1}};
  QRect best = window;
  int distance = -1;
  for (const QPoint& place : places) {
    const QRect moved(place, window.size());
    const int d = (place - window.topLeft()).manhattanLength();
    if (work.contains(moved) && (distance < 0 || d < distance)) {
      best = moved;
      distance = d;
    }
  }
  return best;
}

}  // namespace

VMainFrame::VMainFrame() : fonts_(VLogSink::TheLog) {
  setObjectName("VMainFrame2");
  RegisterComboButtons();
  toolBarManager_ = std::make_unique<VToolBarManager>(this);
  connect(toolBarManager_.get(), &VToolBarManager::Command, this, [this](int id) { RunCommand(id); });
  UpdateTitle();
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen* gone) { OnScreenRemoved(gone); });
  // Help that cannot be opened beeps as every other refusal of the studio.
  SetHelpBeep([] { VPrompter::Current().Beep(); });
}

VMainFrame::~VMainFrame() {
  if (VApplication* app = VApplication::Instance(); app && app->GetMainFrame() == this) app->SetMainFrame(nullptr);
  if (panels_.gallery) panels_.gallery->SetStorage(nullptr);
  if (panels_.editorTab) panels_.editorTab->SetSession(nullptr);
  DeleteProject();
  fonts_.Deinstall();
}

QAction* VMainFrame::GetAction(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

VDockable* VMainFrame::GetToolWindow(int controlId) const {
  const auto it = toolWindows_.find(controlId);
  return it == toolWindows_.end() ? nullptr : it->second;
}

QTimer* VMainFrame::GetTimer(int id) const {
  const auto it = timers_.find(id);
  return it == timers_.end() ? nullptr : it->second;
}

void VMainFrame::CreateMenu() {
  menuBar_ = new VMenuBar(this);
  setMenuBar(menuBar_);
  VMenuBar* bar = menuBar_;
  for (const VMenuPopup& popup : MainMenu()) {
    QMenu* menu = bar->addMenu(popup.title);
    menu->setObjectName("VPopupMenu");
    bar->Adopt(menu);
    // A menu shows its commands as they are now, not as at the last idle time.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
    if (!projectMenu_) {
      projectMenu_ = menu;
      connect(menu, &QMenu::aboutToShow, this, [this] { FillRecentFiles(projectMenu_); });
    }
    for (const VMenuEntry& entry : popup.entries) {
      if (entry.id == 0) {
        menu->addSeparator();
        continue;
      }
      auto* action = new QAction(entry.text, this);
      action->setObjectName(QString("cmd_%1").arg(entry.id));
      action->setData(entry.id);
      action->setEnabled(!entry.grayed);
      action->setShortcuts(AcceleratorKeys(entry.id));
      action->setShortcutContext(Qt::WindowShortcut);
      connect(action, &QAction::triggered, this, [this, id = entry.id] { RunCommand(id); });
      menu->addAction(action);
      actions_[entry.id] = action;
    }
  }
  // Accelerators of commands the menu does not show (find next and previous).
  for (const VAccelerator& accelerator : MainAccelerators()) {
    if (actions_.count(accelerator.id)) continue;
    auto* action = new QAction(this);
    action->setObjectName(QString("cmd_%1").arg(accelerator.id));
    action->setData(accelerator.id);
    action->setShortcuts(AcceleratorKeys(accelerator.id));
    connect(action, &QAction::triggered, this, [this, id = accelerator.id] { RunCommand(id); });
    addAction(action);
    actions_[accelerator.id] = action;
  }
}

bool VMainFrame::CreateToolBars() {
  if (VToolImages::Instance().GetStripCount() == 0 && !VToolBarManager::AddStartupImages()) return false;
  for (const ToolBarDef& def : DefaultToolBars()) {
    if (def.newRow && !toolBars_.empty()) addToolBarBreak(Qt::TopToolBarArea);
    VCustomToolBar* bar = toolBarManager_->CreateToolBar(def.title, def.buttons);
    if (!bar) return false;
    // Unique names let the saved layout find each bar again.
    bar->setObjectName(QString("VCustomToolBar%1").arg(def.id));
    toolBars_.push_back(bar);
  }
  return true;
}

bool VMainFrame::CreateToolWindows() {
  for (const ToolWindowDef& def : toolWindowDefs) {
    VDockable* window;
    if (def.controlId == VLogBar::ControlId) {
      auto* log = new VLogBar(VLogSink::TheLog, this);
      log->SetLocate([this](const VLocator* locator) { ShowLocation(locator); });
      if (!panels_.logBar) panels_.logBar = log;
      window = log;
    } else if (def.controlId == VGallery::ControlId) {
      auto* gallery = new VGallery(VLogSink::TheLog, this);
      gallery->SetInspect([this](const VString& path) { OpenOrigin(path); });
      if (!panels_.gallery) panels_.gallery = gallery;
      window = gallery;
    } else if (VDockable* monitor = CreateMonitor(def.controlId)) {
      window = monitor;
    } else if (VDockable* made = MakeToolWindow(def.controlId)) {
      window = made;
    } else {
      window = new VDockable(def.className, def.title, def.controlId, this);
    }
    toolWindows_[def.controlId] = window;
    connect(window, &QDockWidget::topLevelChanged, this, [this, window = QPointer<VDockable>(window)](bool floating) {
      if (floating || !window) return;
      // Once the drop is done: one dropped by a drag gets the room its drop
      // place showed, one docked otherwise its default room where it has none.
      QMetaObject::invokeMethod(
          this,
          [this, window] {
            if (!window || window->isFloating()) return;
            VDockContext::VDropPlace drop = window->GetDockContext()->TakeDropPlace();
            if (drop.place.isValid())
              KeepDropPlace(window, drop);
            else if (!window->GetDockContext()->IsDragging())
              KeepDockedRoom(window);
          },
          Qt::QueuedConnection);
    });
    if (def.area == Qt::NoDockWidgetArea) {
      window->setAllowedAreas(Qt::NoDockWidgetArea);
      addDockWidget(Qt::BottomDockWidgetArea, window);
      window->setFloating(true);
      window->move(MulDiv(def.x, dpiX_, 96), MulDiv(def.y, dpiY_, 96));
      window->hide();
    } else {
      window->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
      // A docked pane keeps its caption and a few rows of its content.
      window->setMinimumSize(GetDockedMinimum());
      addDockWidget(def.area, window);
    }
  }
  splitDockWidget(GetToolWindow(59524), GetToolWindow(59522), Qt::Horizontal);
  PlugMonitors();
  return true;
}

int VMainFrame::LayoutDpi() const {
  // A scale factor leaves the logical resolution at 96 and makes the device
  // pixels smaller: the key carries the resolution in device pixels, so that
  // each scale keeps a layout of its own.
  const QScreen* on = screen();
  return qRound(dpiX_ * (on ? on->devicePixelRatio() : 1.0));
}

void VMainFrame::PlaceDefault() {
  // Never larger than the screen: at a high scale the default size would
  // push the lower docks out of sight.
  QSize size(MulDiv(1280, dpiX_, 96), MulDiv(860, dpiY_, 96));
  if (const QScreen* shown = screen()) {
    const QRect work = shown->availableGeometry();
    size = size.boundedTo(work.size() - (frameGeometry().size() - geometry().size()));
    resize(size);
    move(work.topLeft() + QPoint((work.width() - size.width()) / 2, (work.height() - size.height()) / 2));
  } else {
    resize(size);
  }
}

QSize VMainFrame::GetComposerMinimum() const {
  return QSize(MulDiv(ComposerMinWidth, dpiX_, 96), MulDiv(ComposerMinHeight, dpiY_, 96));
}

QSize VMainFrame::GetDockedMinimum() const {
  return QSize(MulDiv(DockedPaneExtent, dpiX_, 96), MulDiv(DockedPaneExtent, dpiY_, 96));
}

bool VMainFrame::LayoutFits() const {
  // Every pane shown in the window keeps room for its caption and a few
  // lines: a layout made for a larger screen squeezes some to a sliver.
  const QSize least(MulDiv(MinPaneExtent, dpiX_, 96), MulDiv(MinPaneExtent, dpiY_, 96));
  auto roomy = [&least](const QWidget* pane) {
    return pane->width() >= least.width() && pane->height() >= least.height();
  };
  if (const QWidget* central = centralWidget(); central && central->isVisible() && !roomy(central)) return false;
  // Panes that keep their least sizes may make the window larger than its
  // screen.
  if (const QScreen* on = screen(); on && !isMaximized() && !isFullScreen()) {
    const QSize work = on->availableGeometry().size();
    if (frameGeometry().width() > work.width() + 2 || frameGeometry().height() > work.height() + 2) return false;
  }
  for (const auto& [id, window] : toolWindows_)
    if (window->isVisible() && !window->isFloating() && !roomy(window)) return false;
  return true;
}

void VMainFrame::KeepLayoutUsable() {
  if (!checkPending_ || !isVisible() || isMinimized() || LayoutFits()) return;
  checkPending_ = false;
  GiveWayToDefaultLayout();
}

void VMainFrame::ApplyDefaultSizes() {
  VDockable* editor = GetToolWindow(59524);
  VDockable* log = GetToolWindow(59522);
  const int row = width() - MulDiv(260, dpiY_, 96) - MulDiv(320, dpiX_, 96);
  resizeDocks({editor, log}, {row * 60 / 100, row * 40 / 100}, Qt::Horizontal);
  resizeDocks({editor, log}, {MulDiv(240, dpiY_, 96), MulDiv(240, dpiY_, 96)}, Qt::Vertical);
  resizeDocks({GetToolWindow(59521)}, {MulDiv(260, dpiY_, 96)}, Qt::Horizontal);
  resizeDocks({GetToolWindow(59523)}, {MulDiv(320, dpiX_, 96)}, Qt::Horizontal);
}

bool VMainFrame::Create() {
  dpiX_ = VDpi::X(this);
  dpiY_ = VDpi::Y(this);
  CreateMenu();
  if (!CreateToolBars()) return false;
  // In place before any prototype can start.
  InstallIntrinsicsConfirmation();
  statusBar_ = new VStatusBar(this);
  setStatusBar(statusBar_);
  auto* tabRow = new VEditorTab();
  if (!tabRow->Create(this)) return false;
  tabList_ = tabRow;
  ownTabRow_ = tabRow;
  if (!panels_.editorTab) panels_.editorTab = tabRow;
  setCentralWidget(tabRow);
  // However the docks are dragged and sized, the views keep their tab row
  // and a part of the canvas.
  tabRow->setMinimumSize(GetComposerMinimum());
  // Owned by the frame; only the frame itself paints its dock gaps.
  setStyle(dockStyle_.get());
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  // The right side runs down beside the Editor and the Log: the Inspector's
  // members list and grid need the height for their rows on a small screen.
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
  if (!CreateToolWindows()) return false;

  layoutGroup_ = VStudioSettings::LayoutGroup(LayoutDpi());
  autoSavePeriod_ = VStudioSettings::GetAutoSavePeriod();
  const struct {
    int id;
    int interval;
    bool once;
  } timers[] = {{TimerSecond, 1000, false}, {TimerAutoSave, autoSavePeriod_, false}, {TimerUpdateCheck, 15000, true}};
  for (const auto& t : timers) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QString("timer%1").arg(t.id));
    timer->setInterval(t.interval);
    timer->setSingleShot(t.once);
    connect(timer, &QTimer::timeout, this, [this, id = t.id] { OnTimer(id); });
    timer->start();
    timers_[t.id] = timer;
  }

  // The layout without a saved one, for a saved one that turns out not to
  // fit the screen.
  defaultState_ = saveState();
  if (LoadWorkspace()) {
    checkPending_ = true;
  } else {
    PlaceDefault();
    defaultsPending_ = true;
  }
  if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);

  AddBanner();
  // The splash stays up at least this long; start-up goes on meanwhile.
  QTimer::singleShot(SplashHold, this, [] { HideSplashScreen(); });

  magneticSnap_ = VStudioSettings::GetProfileInt("MagneticSnap", 1) != 0;
  pixelAccurate_ = VStudioSettings::GetProfileInt("PixelAccurate", 0) != 0;
  if (panels_.editorTab) {
    panels_.editorTab->SetPixelAccurate(pixelAccurate_);
    panels_.editorTab->SetMagneticSnap(magneticSnap_);
  }
  if (VCodeInspectorIfc* editor = panels_.codeInspector) {
    editor->SetVirtualSpace(VStudioSettings::GetProfileInt("VirtualSpace", 1) != 0);
    if (VStudioSettings::GetProfileInt("ShowWhiteSpace", 0)) editor->ToggleShowWhiteSpace();
  }
  // A panel's context menu runs its choice as the menu bar would: routed
  // from the focus window, only when enabled.
  VPopupMenu::SetCommandSink([frame = QPointer<VMainFrame>(this)](int id) {
    if (frame) frame->RunCommand(id);
  });
  // Its items are asked the same way, so that each shows what its choice
  // would do; a command nobody answers would not run.
  VPopupMenu::SetUpdateSink([frame = QPointer<VMainFrame>(this)](int id) {
    if (!frame) return -1;
    VCmdUI ui(id);
    return frame->OnCmdMsg(id, &ui) && ui.IsHandled() && ui.IsEnabled() ? 1 : 0;
  });
  if (VApplication* app = VApplication::Instance(); app && app->GetIdleUpdater())
    connect(app->GetIdleUpdater(), &VIdleUpdater::Idle, this, [this] { UpdateCommandUI(); });
  UpdateCommandUI();
  return true;
}

bool VMainFrame::LoadWorkspace() {
  QSettings settings;
  settings.beginGroup(layoutGroup_ + "/" + VStudioSettings::WorkspaceName);
  const QByteArray state = settings.value("State").toByteArray();
  const QByteArray geometry = settings.value("Geometry").toByteArray();
  if (state.isEmpty() && geometry.isEmpty()) return false;
  // The docks first, while the window is neither maximized nor full
  // screen. Qt keeps the docks of a hidden window that is to show
  // maximized for later, and that copy shares the layout's items: once a
  // tool window's flags changed meanwhile, it pointed at freed ones and the
  // first layout pass crashed. A damaged layout leaves the defaults. The
  // debugger windows are never restored as visible: they come with the
  // next halt.
  const std::optional<VWindowPlacement> placement = VWindowPlacement::Read(geometry);
  const bool restored = placement && restoreState(state);
  HideMonitors();
  if (!restored) {
    WarnLayout(MsgLayoutDamaged);
    return false;
  }
  RestorePlacement(*placement);
  return true;
}

void VMainFrame::RestorePlacement(const VWindowPlacement& placement) {
  QScreen* on = QGuiApplication::screenAt(placement.normal.center());
  if (!on) on = screen();
  const QRect normal = on ? placement.FitTo(on->availableGeometry()) : placement.normal;
  savedFrame_ = placement.maximized || placement.fullScreen ? QRect() : placement.normal.marginsAdded(placement.frame);
  if (!on || !(placement.maximized || placement.fullScreen)) {
    setGeometry(normal);
    return;
  }
  // The docks are first laid out at the size the window shows with: a
  // maximized one at the size of its screen, not at its normal size,
  // which would squeeze the docks for good. It stays at its normal place
  // meanwhile: mapped where the window manager's frame goes, Qt could miss
  // that the window manager moved it into the frame.
  setGeometry(QRect(normal.topLeft(), (placement.fullScreen ? on->geometry() : on->availableGeometry()).size()));
  setWindowState(placement.fullScreen ? Qt::WindowFullScreen : Qt::WindowMaximized);
  // Qt took that size for the normal one.
  normalPending_ = normal;
  normalSaved_ = placement.normal;
}

void VMainFrame::GiveWayToDefaultLayout() {
  restoreState(defaultState_);
  HideMonitors();
  if (!isMaximized() && !isFullScreen()) PlaceDefault();
  ApplyDefaultSizes();
  WarnLayout(MsgLayoutDoesNotFit);
}

void VMainFrame::WarnLayout(const char* text) {
  layoutWarning_ = text;
  if (welcomeDecided_) FlushLayoutWarning();
}

void VMainFrame::FlushLayoutWarning() {
  if (const char* text = std::exchange(layoutWarning_, nullptr))
    VLogSink::TheLog->Add(new VLogWarning(ToVString(QString(text))), 0);
}

void VMainFrame::SaveWorkspace() {
  QSettings settings;
  settings.beginGroup(layoutGroup_ + "/" + VStudioSettings::WorkspaceName);
  settings.setValue("State", saveState());
  // A window that came back maximised and was never restored keeps the
  // normal geometry it was saved with, for a larger screen as well.
  if (normalPending_.isValid() && (isMaximized() || isFullScreen())) {
    VWindowPlacement placement{normalSaved_, QMargins(), isMaximized(), isFullScreen()};
    const QScreen* on = screen();
    settings.setValue("Geometry", placement.Write(frameGeometry(), geometry(), QGuiApplication::screens().indexOf(on),
                                                  on ? on->geometry().width() : 0));
  } else {
    settings.setValue("Geometry", saveGeometry());
  }
}

void VMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (defaultsPending_) {
    defaultsPending_ = false;
    ApplyDefaultSizes();
  }
  if (!floatersShown_) QTimer::singleShot(0, this, [this] { KeepFloatingAbove(); });
  // The restored layout is checked once laid out, and again once the window
  // manager has had time to size the window.
  if (checkPending_)
    for (int delay : {0, LayoutSettleTime})
      QTimer::singleShot(delay, this, [this, last = delay == LayoutSettleTime] {
        KeepLayoutUsable();
        if (last) checkPending_ = false;
      });
}

void VMainFrame::KeepFloatingAbove() {
  if (floatersShown_ || !isVisible()) return;
  // Wait for the window manager to show the frame.
  if (!windowHandle() || !windowHandle()->isExposed()) {
    QTimer::singleShot(FloaterRetry, this, [this] { KeepFloatingAbove(); });
    return;
  }
  floatersShown_ = true;
  // The floating windows restored with the layout waited for the frame, so
  // that the window manager keeps them above it. One saved beside the frame
  // that the frame covers now, fitted to a smaller screen, goes beside it
  // again where there is room; one left over the frame stays.
  const QRect work = screen() ? screen()->availableGeometry() : QRect();
  for (const auto& [id, window] : toolWindows_) {
    if (savedFrame_.isValid() && window->IsShowDeferred() && work.isValid() &&
        !window->geometry().intersects(savedFrame_))
      window->setGeometry(PlaceBeside(window->geometry(), frameGeometry(), work));
    window->ShowDeferred();
  }
}

void VMainFrame::KeepDropPlace(VDockable* window, const VDockContext::VDropPlace& drop) {
  // The docks as they were shown around the drop place, the window in it:
  // Qt docks it at its own size, or a separator wider.
  QList<QDockWidget*> docks{window};
  QList<int> widths{drop.place.width()}, heights{drop.place.height()};
  for (const auto& [pane, size] : drop.panes)
    if (pane && pane->isVisible() && !pane->isFloating()) {
      docks << pane;
      widths << size.width();
      heights << size.height();
    }
  resizeDocks(docks, widths, Qt::Horizontal);
  resizeDocks(docks, heights, Qt::Vertical);
}

void VMainFrame::KeepDockedRoom(VDockable* window) {
  if (!window || window->isFloating() || window->isHidden()) return;
  if (QLayout* frameLayout = layout()) frameLayout->activate();
  const QSize least(MulDiv(DockedPaneExtent, dpiX_, 96), MulDiv(DockedPaneExtent, dpiY_, 96));
  VDockable* editor = GetToolWindow(59524);
  VDockable* log = GetToolWindow(59522);
  // One that floated in a layout restored from the settings has no docked
  // size to come back to: beside the other, the Editor and the Log share
  // their row as by default.
  if ((window == editor || window == log) && editor && log && !editor->isFloating() && !editor->isHidden() &&
      !log->isFloating() && !log->isHidden()) {
    const QRect a = editor->geometry(), b = log->geometry();
    if (dockWidgetArea(editor) == dockWidgetArea(log) && a.top() <= b.bottom() && b.top() <= a.bottom()) {
      const int row = a.width() + b.width();
      // Each keeps its least size, so the one docked back may still have
      // far less than its share.
      if (std::min(a.width(), b.width()) * 3 >= row) return;
      resizeDocks({editor, log}, {row * 60 / 100, row * 40 / 100}, Qt::Horizontal);
      return;
    }
  }
  // Elsewhere a window squeezed to a sliver gets the default extents of the
  // docks: the width of the Gallery on the left and of the Inspector
  // elsewhere, the height of the bottom row; one with room keeps its size.
  const Qt::DockWidgetArea area = dockWidgetArea(window);
  if (window->width() < least.width())
    resizeDocks({window}, {area == Qt::LeftDockWidgetArea ? MulDiv(260, dpiY_, 96) : MulDiv(320, dpiX_, 96)},
                Qt::Horizontal);
  if (window->height() < least.height()) resizeDocks({window}, {MulDiv(240, dpiY_, 96)}, Qt::Vertical);
}

void VMainFrame::RememberFocus() { focus_ = QApplication::focusWidget(); }

void VMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  constexpr Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
  if (event->type() == QEvent::WindowStateChange && normalPending_.isValid() &&
      (static_cast<QWindowStateChangeEvent*>(event)->oldState() & large) &&
      !(windowState() & (large | Qt::WindowMinimized))) {
    // Once the window manager has restored the window as it knows it.
    QTimer::singleShot(0, this, [this, normal = std::exchange(normalPending_, QRect())] {
      if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
      setGeometry(normal);
      // The frame of a normal window may differ from the maximized one's.
      VDockable::KeepOnScreen(this);
    });
  }
  if (event->type() != QEvent::ActivationChange) return;
  if (!isActiveWindow())
    RememberFocus();
  else if (focus_ && !QApplication::focusWidget())
    focus_->setFocus(Qt::ActiveWindowFocusReason);
}

void VMainFrame::UpdateTitle() {
  setWindowTitle(projectFile_.Length() ? ToQString(projectFile_) + " - " + FrameTitle : QString(FrameTitle));
}

QPoint VMainFrame::ReachablePlace(const QPoint& place, const QSize& size, const QRect& work) {
  const int right = work.left() + work.width(), bottom = work.top() + work.height();
  int x = std::min(place.x(), right - 20);
  if (x + size.width() < work.left() + 20) x = work.left() + 20 - size.width();
  const int y = std::max(std::min(place.y(), bottom - 20), work.top());
  return QPoint(x, y);
}

void VMainFrame::FloatControlBar(VDockable* window, const QPoint& place) {
  QRect work(0, 0, 1024, 768);
  QScreen* screen = QGuiApplication::screenAt(QRect(place, window->size()).center());
  if (!screen) screen = this->screen();
  if (screen) work = screen->availableGeometry();
  if (!window->isFloating()) window->setFloating(true);
  window->move(ReachablePlace(place, window->size(), work));
}

void VMainFrame::OnScreenRemoved(QScreen* gone) {
  QList<QScreen*> screens = QGuiApplication::screens();
  screens.removeAll(gone);
  if (screens.isEmpty()) return;
  for (const auto& [id, window] : toolWindows_) {
    if (!window->isFloating()) continue;
    const QRect place = window->frameGeometry();
    const bool shown = std::any_of(screens.begin(), screens.end(),
                                   [&](QScreen* s) { return s->geometry().intersects(place); });
    if (shown) continue;
    QScreen* nearest = screens.first();
    auto distance = [&](QScreen* s) { return (s->geometry().center() - place.center()).manhattanLength(); };
    for (QScreen* s : screens)
      if (distance(s) < distance(nearest)) nearest = s;
    window->move(VDockable::PlaceOnScreen(place, nearest->availableGeometry()).topLeft());
  }
}

void VMainFrame::OnTimer(int id) {
  if (id == TimerAutoSave && storage_ && VStudioSettings::GetProfileInt("AutoSaveEnabled", 0)) {
    storage_->UpdateUnits();
    if (storage_->IsModified()) AutoSave();
  }
  if (id == TimerUpdateCheck) {
    if (QTimer* timer = GetTimer(TimerUpdateCheck)) {
      timer->setInterval(3600000);
      timer->start();
    }
  }
  if (!welcomeDecided_) {
    welcomeDecided_ = true;
    // The start is done: below what it logged (the project it opened), the
    // Log shows why the layout is not the saved one.
    FlushLayoutWarning();
    if (!projectFile_.Length()) ShowWelcome();
  }
}

void VMainFrame::ShowWelcome() {
  if (!welcomeHook_) return;
  setEnabled(false);
  welcomeHook_(VStudioSettings::GetRecentFiles());
  setEnabled(true);
}

void VMainFrame::closeEvent(QCloseEvent* event) {
  if (VLoadIntrinsicDialog::IsRunning()) {
    event->ignore();
    return;
  }
  if (!CanLeaveProject() || !CloseProject()) {
    event->ignore();
    return;
  }
  SaveWorkspace();
  event->accept();
}

