#pragma once

#include <vector>

#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <QTreeWidget>

#include "controls/VOleCourier.h"
#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "frame/VCommandTarget.h"
#include "shells/VMemberDescr.h"

class QItemSelection;
class VCmd;
class VCourier;
class VFiles;
class VMembersEnumIfc;
class VSearchEdit;
class VSelectShellIfc;
class VShell;
class VShortInfo;
class VToon;

// One row of the members list.
struct VMemberRow {
  VString name;
  // The kind's keyword, a blank and the type.
  VString kindType;
  // The member's index in the enumeration; -1 when it does not know it.
  int order = -1;
  int flags = 0;
  // From the icon cache; null for none.
  VToon* icon = nullptr;

  bool operator==(const VMemberRow& other) const = default;
};

// The members of the active view as a report list: name, kind and type,
// stacking order. It knows rows, painting, keys, the name editor and the
// commands, and leaves every model operation to the derived list.
class VMembersList : public QTreeWidget, public VCommandTarget, public VDropTarget::VHandler {
  Q_OBJECT

public:
  // Row flags.
  enum : int {
    RowInherited = 0x1,
    RowOverridden = 0x2,
    RowCoreView = 0x4,
    RowSelected = 0x8,
    RowError = 0x10,
    RowNotEnumerated = 0x20,
    RowInternal = 0x100
  };
  // Capability bits of the list, mapped from the engine's permissions.
  enum : int {
    CanDelete = 0x1,
    CanRename = 0x2,
    CanRestack = 0x4,
    CanDerive = 0x10,
    CanVariant = 0x20,
    CanInstantiate = 0x40,
    CanOverride = 0x80,
    CanOpen = 0x100,
    CanEnter = 0x200,
    CanCopy = 0x400
  };
  static constexpr int OrderPeriod = 50;
  // Paste modes.
  enum : int { PasteCopy = 0, PasteDerive = 16, PasteVariant = 32, PasteInstance = 64 };
  // Drag key state bits.
  enum : int { KeyShift = 4, KeyCtrl = 8, KeyAlt = 32 };
  static constexpr int StatusPaneId = 32817;

  explicit VMembersList(QWidget* parent = nullptr);
  ~VMembersList() override;

  int GetRowCount() const { return topLevelItemCount(); }
  const VMemberRow* GetRow(int index) const;
  // Scans from the last row to the first, case-sensitively; -1 when none.
  int FindRow(const VString& name) const;
  // The rows in place of the current ones, changing only what differs.
  void ReplaceRows(const std::vector<VMemberRow>& rows);
  void SetRow(int index, const VMemberRow& row);
  void InsertRow(int position, const VMemberRow& row);
  void DeleteRow(int index);
  // "%d" above 0, "bottom" for 0, nothing below.
  static QString OrderText(int order);
  // The texts as the list shows them: name, kind and type, order.
  QString GetCellText(int index, int column) const;
  QColor GetRowColor(int index) const;
  QFont GetRowFont(int index) const;

  const VString& GetFilter() const { return filter_; }
  // A new filter text: the rows are rebuilt and the member to select selected.
  void SetFilter(const VString& filter);
  // Whether the name matches the filter (both compared in lower case).
  static bool MatchesFilter(const VString& filter, const VString& name);

  bool IsEditingName() const;
  // The name editor on the row; false when renaming is not allowed.
  bool EditName(int index);
  // After a refused F2 the name typed next goes nowhere, up to Enter or
  // Escape, a key that is no part of a name, a click or the focus leaving.
  bool IsHoldingName() const { return holdingName_; }
  // The order timers: the order cells, then with sorting the row order.
  QTimer& GetOrderTimer() { return orderTimer_; }
  QTimer& GetSortTimer() { return sortTimer_; }
  void StartOrderTimer(bool sort, const VString& pending = VString());
  void SortByColumn(int column);

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  // The model operations.
  virtual int GetCapabilities() = 0;
  virtual void Select(const VString& name, bool on) = 0;
  virtual void SelectAll(bool on) = 0;
  virtual void DeleteSelection() = 0;
  virtual void RestackSelection(int how) = 0;
  virtual void RenameMember(const VString& oldName, const VString& newName, int refactor) = 0;
  // The member F2 renames: the one selected, or a property selected with
  // its accessors; empty when the selection is none of these.
  virtual VString GetRenameTarget() = 0;
  // Whether that member may be renamed.
  virtual bool CanRenameTarget() = 0;
  // Tells why the member keeps its name; an empty name: why the selection
  // can not be renamed.
  virtual void RefuseRename(const VString& name) = 0;
  // Says why Delete or Cut, whose command is off, does not take the
  // selection; false when there is nothing to say.
  virtual bool RefuseDelete(bool cut) = 0;
  virtual void OpenMember(int flag) = 0;
  virtual void OverrideMember(const VString& name) = 0;
  virtual void ShowDescription(int row) = 0;
  virtual void CopyMemberToCourier(const VString& name, VCourier* courier) = 0;
  virtual void CopySelectionToCourier(VCourier* courier) = 0;
  virtual bool CanDropFiles(const VFiles& files) = 0;
  virtual bool CanDropCourier(VCourier* courier, int mode) = 0;
  // Each true when the model took the drop.
  virtual bool DropFilesHere(const VFiles& files) = 0;
  virtual bool PasteCourier(VCourier* courier, int mode) = 0;
  // Around a drag started here: before it (no shell) the shell to come back
  // to; after it the members of the courier leave that shell when moved.
  virtual VShell* RemoveCourierMembers(VShell* shell, bool moved, VCourier* courier) = 0;

  // The drop target's side.
  void OnDragEnter() override;
  void OnDragLeave() override;
  void OnDragOver(int keys, int x, int y) override;
  int DragOverFiles(const VFiles& files, int keys, int x, int y) override;
  int DragOverCourier(VOleCourier& courier, int keys, int x, int y) override;
  int DropFiles(const VFiles& files, int effect, int x, int y) override;
  int DropCourier(VOleCourier& courier, int effect, int x, int y) override;
  void OnDragHover(int count, int x, int y) override;
  VDropTarget& GetDropTarget() { return dropTarget_; }
  int GetDragHoverRow() const { return hoverRow_; }
  // The effect for a courier dragged over the list with the keys.
  int CourierEffect(VOleCourier& courier, int keys);
  // Starts the drag of the selection; the effect it ended with.
  int StartDrag();

protected:
  // The rows for the current filter; the derived list knows the members.
  virtual void Rebuild() = 0;
  // The first selected member of the model; empty when none.
  virtual VString GetFirstSelected() = 0;
  // The current order of the member; -1 when unknown.
  virtual int FindOrder(const VString& name) = 0;

  // Updates of the control's selection are not the user's while above 0.
  int updating_ = 0;
  void ScrollToRow(int index);
  int FirstSelectedRow() const;

  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

private:
  // Whether the name editor may open on the row: the rename target's.
  bool MayEditName(int index);
  void Paste(int mode);
  bool CanPaste(int mode);
  void SetHoverRow(int row);
  friend class VMemberNameDelegate;
  void FillItem(QTreeWidgetItem* item, const VMemberRow& row, const VMemberRow* old);
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void OnOrderTimer(bool sort);
  void CancelNameEditor();

  QFont regular_, inheritedFont_, semibold_, italic_;
  int nameSort_ = 0;
  VString pending_;
  VString filter_;
  QTimer orderTimer_;
  QTimer sortTimer_;
  VDropTarget dropTarget_{this, 200, 30};
  QPoint dragStart_;
  bool dragArmed_ = false;
  int hoverRow_ = -1;
  bool holdingName_ = false;
  // Since the last double click; invalid when none.
  QElapsedTimer doubleClick_;
};

// The members list over the engine: rows from the members enumeration,
// selection through the selection shell, following the shell's events.
class VMembersListEx : public VMembersList, public ::VHandler {
  Q_OBJECT

public:
  static const VString MsgInternal;
  static const VString MsgRenameInherited;
  static const VString MsgRenameKept;
  static const VString MsgRenameSeveral;
  static const VString MsgDeleteOnlyProfile;
  static const VString MsgDeleteEveryProfile;

  VMembersListEx(VShortInfo* info, VSearchEdit* search, QWidget* parent = nullptr);
  ~VMembersListEx() override;

  VShell* GetShell() const { return shell_; }

  // The member a rename of the selection names: the one selected, or a
  // property selected with its onget and onset methods; empty for any other
  // selection. The composer's F2 asks the same.
  static VString FindRenameTarget(VSelectShellIfc* select, VMembersEnumIfc* members);
  // Whether that member may be renamed: F2 then opens the name editor.
  static bool MayRename(VSelectShellIfc* select, VMembersEnumIfc* members);
  // Why a delete or cut of the selection is off when each member may go on
  // its own but together they are every profile of the project; empty
  // otherwise. The composer's keys ask the same.
  static VString FindDeleteRefusal(VSelectShellIfc* select, VMembersEnumIfc* members, bool cut);

  int GetCapabilities() override;
  void Select(const VString& name, bool on) override;
  void SelectAll(bool on) override;
  void DeleteSelection() override;
  void RestackSelection(int how) override;
  void RenameMember(const VString& oldName, const VString& newName, int refactor) override;
  VString GetRenameTarget() override;
  bool CanRenameTarget() override;
  void RefuseRename(const VString& name) override;
  bool RefuseDelete(bool cut) override;
  void OpenMember(int flag) override;
  void OverrideMember(const VString& name) override;
  void ShowDescription(int row) override;
  void CopyMemberToCourier(const VString& name, VCourier* courier) override;
  void CopySelectionToCourier(VCourier* courier) override;
  bool CanDropFiles(const VFiles& files) override;
  bool CanDropCourier(VCourier* courier, int mode) override;
  bool DropFilesHere(const VFiles& files) override;
  bool PasteCourier(VCourier* courier, int mode) override;
  VShell* RemoveCourierMembers(VShell* shell, bool moved, VCourier* courier) override;

  int OnEvent(VEvent* event) override;
  bool event(QEvent* event) override;
  void OnAttach(::VHandler* owner) override;
  void OnDetach(::VHandler* owner) override;

protected:
  void Rebuild() override;
  VString GetFirstSelected() override;
  int FindOrder(const VString& name) override;

private:
  VMemberRow MakeRow(const VMemberDescr& descr);
  void RebuildRow(const VString& oldName, const VMemberDescr& descr);
  // Empties the search box and the filter.
  void ClearFilter();
  // The pane describes the member, or shows nothing for an empty name.
  void Describe(const VString& name);
  // True when the command did its work.
  bool Execute(VCmd* cmd, VShell* shell = nullptr);

  VShell* shell_ = nullptr;
  VSelectShellIfc* select_ = nullptr;
  VMembersEnumIfc* members_ = nullptr;
  VShortInfo* info_;
  VSearchEdit* search_;
};
