#pragma once

#include <functional>
#include <memory>

#include <QFont>

#include "controls/VListBox.h"
#include "foundation/VHandler.h"
#include "frame/VCommandTarget.h"
#include "monitors/VDebugMonitor.h"
#include "shells/VCallStackShell.h"

class VSplitter;
class VWatchCtrl;

// The call frames of the halted interpreter, innermost first: "top" or the
// index, the method path and the arguments. Selecting a frame focuses it in
// the call stack model; inspecting it opens its statement.
class VCallFramesBox : public VListBox, public VHandler, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int CmdShowSource = 33168;
  static constexpr const char* ShowSourceText = "&Show source code\tReturn";
  static constexpr int CountPaneId = 32817;

  class VItem : public VListBoxItem {
  public:
    VItem(const VCallFrameDescr& descr, int width, int height) : VListBoxItem(width, height), descr(descr) {}
    VCallFrameDescr descr;
  };

  explicit VCallFramesBox(QWidget* parent = nullptr);
  ~VCallFramesBox() override;

  // The rows, not the attached handlers.
  using VListBox::DeleteAll;
  using VListBox::GetCount;

  VCallStackShell* GetShell() const { return shell_; }
  void SetLocate(std::function<void(const VLocator*)> locate) { locate_ = std::move(locate); }
  int GetRowHeight() const { return rowHeight_; }

  // "top" for row 0, else the index.
  static QString RowLabel(int index);
  // "( a, b )", or "()" without arguments.
  static QString ArgumentsText(const VCallFrameDescr& descr);

  // Rebuilds the rows from the shell and selects the first.
  void Refill();
  // Opens the selected frame's statement.
  void Inspect();

  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  int OnEvent(VEvent* event) override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

protected:
  void OnSelectItem(int index, VListBoxItem* item) override;
  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) override;
  // Below the rows: the window colour, as the rows have it.
  void DrawBackground(QPainter& painter, const QRect& rect) override;
  void OnOpenItem(int index, VListBoxItem* item) override;
  bool OnKeyDown(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

private:
  void OpenMenu(const QPoint& global);

  VCallStackShell* shell_ = nullptr;
  QFont numberFont_;
  QFont frameFont_;
  QFont argumentFont_;
  int rowHeight_ = 0;
  std::function<void(const VLocator*)> locate_;
};

// The call stack window: the frames below, the locals of the selected frame
// above, over a call stack model of its own.
class VCallStackMonitor : public VDebugMonitor {
  Q_OBJECT

public:
  static constexpr int ControlId = 59525;
  static constexpr const char16_t* HelpKeyword = u"Callstack Window";

  explicit VCallStackMonitor(QWidget* parent = nullptr);
  ~VCallStackMonitor() override;

  VSplitter* GetSplitter() const { return splitter_; }
  VWatchCtrl* GetLocals() const { return locals_; }
  VCallFramesBox* GetFrames() const { return frames_; }
  VCallStackShell* GetCallStackShell() const { return stackShell_.get(); }

protected:
  void AttachModels(VShell* shell) override;
  void DetachModels(VShell* shell) override;
  void ClearLists() override;
  bool event(QEvent* event) override;

private:
  std::unique_ptr<VCallStackShell> stackShell_;
  VSplitter* splitter_;
  VWatchCtrl* locals_;
  VCallFramesBox* frames_;
};

// Both split monitors: the list of fields or locals in the top pane over the
// main list, bordered on the shaded button face.
void PlaceMonitorPanes(VSplitter* splitter, QWidget* top, QWidget* main, int mainBorders);
