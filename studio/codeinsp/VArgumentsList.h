#pragma once

#include <vector>

#include <QFont>
#include <QLineEdit>
#include <QPointer>

#include "controls/VListBox.h"
#include "controls/VOleCourier.h"
#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "frame/VCommandTarget.h"

class VArgsEnumIfc;
class VArgumentsList;
class VDeclSourceIfc;
class VMembersEnumIfc;
class VShell;

// One row of the arguments list.
struct VArgumentRecord {
  enum : uint32_t { Text = 1, Declaration = 2, Argument = 4, Fixed = 8 };
  VString name;
  VString type;
  VString text;
  uint32_t flags = 0;

  bool IsParenthesis() const { return (flags & Text) != 0; }
  bool operator==(const VArgumentRecord& other) const = default;
};

// The in-place edit of a rename: commits when it loses the focus. While it
// has the focus the edit commands act on its text, not on the list's rows.
class VArgumentEdit : public QLineEdit, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int MaxLength = 4096;
  // The status bar's "line, column" indicator.
  static constexpr int CmdCaretPane = 32814;

  VArgumentEdit(VArgumentsList* list, const VArgumentRecord& record);
  const VArgumentRecord& GetRecord() const { return record_; }
  // The edited text as a record: an argument's type before its last
  // blank and its name after; a declaration's whole text is its type.
  static VArgumentRecord Parse(const VArgumentRecord& record, const QString& text);

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  VArgumentsList* list_;
  VArgumentRecord record_;
  bool done_ = false;
};

// The declaration of the edited method and its arguments, one row each:
// rename and retype in place, insert, delete, copy, paste, restack and drag.
// The model operations are completed by the binding to a shell.
class VArgumentsList : public VListBox, public VCommandTarget, public VDropTarget::VHandler {
  Q_OBJECT

public:
  enum : int {
    CmdRename = 32808,
    CmdUndo = 57643,
    CmdRedo = 57644,
    CmdCut = 57635,
    CmdCopy = 57634,
    CmdPaste = 57637,
    CmdDelete = 32798,
    CmdInsert = 32818,
    CmdRestackUp = 32810,
    CmdRestackDown = 32811,
    CmdRestackTop = 32812,
    CmdRestackBottom = 32813,
    CmdStatus = 32817,
  };

  explicit VArgumentsList(QWidget* parent = nullptr);
  ~VArgumentsList() override;

  // Rows in order; existing rows are overwritten, the selection stays.
  void SetRecords(const std::vector<VArgumentRecord>& records);
  const VArgumentRecord* GetRecord(int row) const;
  void SetRecord(int row, const VArgumentRecord& record);
  void InsertRecord(int row, const VArgumentRecord& record);
  int FindRow(const VString& name) const;
  int GetRowCount() const { return VListBox::GetCount(); }
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  int GetInsertionRow() const { return insertion_; }

  bool IsRenaming() const { return !edit_.isNull(); }
  VArgumentEdit* GetEdit() const { return edit_.data(); }
  bool BeginRename();
  // Called by the edit when it loses the focus.
  void CommitEdit(VArgumentEdit* edit, bool modified);
  void InsertNewArgument();
  QString GetStatusText() const;

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;
  bool IsEnabled(int id) const;
  // The context menu's commands in order, 0 for a separator.
  static const std::vector<std::pair<int, const char16_t*>>& MenuItems();

  // The model operations.
  virtual bool CopyArgumentToCourier(int row, VCourier* courier) = 0;
  virtual void RemoveArgument(int row) = 0;
  virtual bool InsertArgument(int index) = 0;
  virtual void ChangeArgument(const VString& previousName, const VArgumentRecord& record, bool refactor) = 0;
  virtual bool PasteCourier(VCourier* courier, int index) = 0;
  virtual bool CanPasteCourier(VCourier* courier) = 0;
  virtual void RestackArgument(int row, int distance) = 0;

  // The drop target's answers.
  void OnDragEnter() override;
  void OnDragLeave() override;
  int DragOverCourier(VOleCourier& courier, int keys, int x, int y) override;
  int DropCourier(VOleCourier& courier, int effect, int x, int y) override;
  // Starts the drag of the selected argument; the effect it ended with.
  int StartDrag();
  // Removes a moved argument, only after the drop took it.
  void FinishDrag(int row, int effect);

protected:
  virtual VShell* GetUndoShell() const = 0;

  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) override;
  void DrawBackground(QPainter& painter, const QRect& rect) override;
  bool OnKeyDown(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

private:
  int RowHeight() const;
  bool IsArgumentSelected() const;
  bool IsEditableSelected() const;
  void Paste();
  void Restack(int distance);
  void SetInsertionRow(int row);

  QFont nameFont_, labelFont_;
  QPointer<VArgumentEdit> edit_;
  VDropTarget dropTarget_{this, 500, 100};
  int insertion_ = -1;
  bool readOnly_ = true;
  bool dragArmed_ = false;
  QPoint dragStart_;
  int dragSourceId_ = 0;
};

// The arguments list bound to a method shell.
class VArgumentsListEx : public VArgumentsList, public ::VHandler {
  Q_OBJECT

public:
  explicit VArgumentsListEx(QWidget* parent = nullptr);
  ~VArgumentsListEx() override;

  VShell* GetShell() const { return shell_; }
  void AttachShell(VShell* shell);
  void Rebuild();

  bool CopyArgumentToCourier(int row, VCourier* courier) override;
  void RemoveArgument(int row) override;
  bool InsertArgument(int index) override;
  void ChangeArgument(const VString& previousName, const VArgumentRecord& record, bool refactor) override;
  bool PasteCourier(VCourier* courier, int index) override;
  bool CanPasteCourier(VCourier* courier) override;
  void RestackArgument(int row, int distance) override;

  void OnAttach(::VHandler* owner) override;
  void OnDetach(::VHandler* owner) override;
  int OnEvent(VEvent* event) override;

protected:
  VShell* GetUndoShell() const override { return shell_; }

private:
  VShell* shell_ = nullptr;
  VMembersEnumIfc* members_ = nullptr;
  VArgsEnumIfc* args_ = nullptr;
  VDeclSourceIfc* decl_ = nullptr;
};
