#pragma once

#include <memory>

#include <QFont>

#include "controls/VListCtrl.h"
#include "foundation/VHandler.h"
#include "frame/VCommandTarget.h"
#include "monitors/VDebugMonitor.h"
#include "shells/VHeapShell.h"

class VSplitter;
class VWatchCtrl;

// The objects of the halted prototype: order, path, class, size and where
// each was created; sorted by a header click, embedded objects on request.
class VHeapListCtrl : public VListCtrl, public VHandler, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int CmdShowLocation = 33169, CmdInspectClass = 33177, CmdIncludeEmbedded = 33179;
  static constexpr const char* UnknownLocation = "Unknown -> Instantiated internally by the Prototyper.";
  static constexpr int ColumnCount = 5;

  explicit VHeapListCtrl(QWidget* parent = nullptr);
  ~VHeapListCtrl() override;

  VHeapShell* GetShell() const { return shell_; }
  VHeapList::SortProc GetSortOrder() const { return sort_; }
  static VHeapList::SortProc ColumnOrder(int column);
  void SetLinks(const VMonitorLinks* links) { links_ = links; }

  // A header click: sorts by the column, keeping the focused row in view.
  void SortByColumn(int column);
  // Sorts by class and selects the first object of the class; none clears
  // the selection and the model's focus.
  void SelectFirstObjectOf(const VString& className);

  void OnAttach(VHandler* owner) override;
  void OnDetach(VHandler* owner) override;
  int OnEvent(VEvent* event) override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  void GetItemInfo(int row, int column, QString* text, int* indent) const override;
  void DrawItem(int row, QPainter& painter, QRect rect, bool focused, bool selected) override;
  bool IsColumnSorted(int column) const override { return ColumnOrder(column) == sort_; }
  void OnSelect(int row) override;
  void OnOpen(int row) override;

protected:
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void ShowLocation(int row);
  void InspectClass(int row);

  VHeapShell* shell_ = nullptr;
  VHeapList::SortProc sort_ = VHeapList::ByObjectNo;
  QFont textFont_;
  QFont pathFont_;
  const VMonitorLinks* links_ = nullptr;
};

// The objects window: the fields of the selected object above its list of
// objects, over a heap model of its own.
class VHeapMonitor : public VDebugMonitor {
  Q_OBJECT

public:
  static constexpr int ControlId = 59526;
  static constexpr const char16_t* HelpKeyword = u"Tulan Objects Window";

  explicit VHeapMonitor(QWidget* parent = nullptr);
  ~VHeapMonitor() override;

  void ShowObjectsOfClass(const VString& className);

  VSplitter* GetSplitter() const { return splitter_; }
  VWatchCtrl* GetFields() const { return fields_; }
  VHeapListCtrl* GetObjects() const { return objects_; }
  VHeapShell* GetHeapShell() const { return heapShell_.get(); }

protected:
  void AttachModels(VShell* shell) override;
  void DetachModels(VShell* shell) override;
  void ClearLists() override;
  bool event(QEvent* event) override;

private:
  std::unique_ptr<VHeapShell> heapShell_;
  VSplitter* splitter_;
  VWatchCtrl* fields_;
  VHeapListCtrl* objects_;
};
