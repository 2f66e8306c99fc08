#pragma once

#include <QFont>

#include "controls/VListCtrl.h"
#include "foundation/VHandler.h"
#include "frame/VCommandTarget.h"
#include "monitors/EngineProfiler.h"

class VShell;
struct VMonitorLinks;

// The profiler of a shell: the first shell up the super-shell chain that
// offers one, never beyond the core; null when none does.
VProfilerIfc* FindProfiler(VShell* shell);

// The memory monitor's table: object counts and memory per class at the last
// collection, the total row last, each with its trend mark.
class VProfilerCtrl : public VListCtrl, public VHandler, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int CmdShowObjects = 33170, CmdInspectClass = 33178;
  static constexpr int ColumnCount = 8;
  static constexpr const char* TotalText = "TOTAL";

  explicit VProfilerCtrl(QWidget* parent = nullptr);
  ~VProfilerCtrl() override;

  VProfilerIfc* GetProfiler() const { return ifc_; }
  VProfilerList::SortFunction GetSortOrder() const { return sort_; }
  static VProfilerList::SortFunction ColumnOrder(int column);
  void SetLinks(const VMonitorLinks* links) { links_ = links; }

  // k = sign(t) * ceil(|t| / 8): 1 to 4 upward triangles, -1 to -4 downward
  // open ones, else a dashed line.
  static QString TrendMark(int trend);
  // The texts the row shows in columns 0 to 6; column 7 is "XXXXXX".
  static QString CellText(const VProfilerItem& item, int column);

  void SortByColumn(int column);
  // Whether the row is the total row, the last one.
  bool IsTotalRow(int row) const;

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
  VProfilerItem* Item(int row) const;
  void ShowObjects(int row);
  void InspectClass(int row);

  VShell* shell_ = nullptr;
  VProfilerIfc* ifc_ = nullptr;
  VProfilerList::SortFunction sort_ = VProfilerIfc::SortByTrend;
  QFont nameFont_;
  QFont numberFont_;
  QFont symbolFont_;
  const VMonitorLinks* links_ = nullptr;
};
