#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QLineEdit>
#include <QWidget>

#include "controls/VAssistantTarget.h"
#include "controls/VListBox.h"
#include "controls/VOleCourier.h"
#include "foundation/VHandler.h"
#include "foundation/VString.h"
#include "frame/VCommandTarget.h"
#include "imaging/VBitmap.h"

class VAttrShell;
class VAttrShellList;
class VPath;
class VShell;
class VPropertiesList;
class VShortInfo;

// One row of the property grid.
struct VPropertyRow {
  // Row flags.
  enum : int {
    Collapsed = 0x1,
    Expanded = 0x2,
    DialogAssistant = 0x4,
    ListAssistant = 0x8,
    Dimmed = 0x40,
    OwnValue = 0x80,
    ReadOnly = 0x100,
    Error = 0x200
  };

  // The dotted attribute name.
  VString name;
  // One line: line feeds shown as pilcrows.
  VString value;
  VString type;
  VString label;
  int flags = 0;
  int indent = 0;
};

// The value edit of the selected row: one line in the value font; a commit
// turns the typed text into a value change of the row.
class VPropertyEdit : public QLineEdit, public VCommandTarget, public VAssistantTarget {
  Q_OBJECT

public:
  static constexpr int CaretPaneId = 32814;

  explicit VPropertyEdit(QWidget* parent);

  // The edit commands act on the text; 32871 hands it to the code editor.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  // When modified: the flag is cleared and the row's value changes. An
  // assistant's choice arrives the same way.
  void Commit() override;
  // When modified the row's value comes back; the whole text is selected.
  void Revert() override;
  bool IsModified() const { return isModified(); }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
};

// A value button: opens its assistant when released over itself.
class VPropertyButton : public QWidget {
  Q_OBJECT

public:
  VPropertyButton(int id, int row, QWidget* parent);
  int GetId() const { return id_; }
  bool IsPressed() const { return pressed_; }

signals:
  void Clicked(int id);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int id_;
  int row_;
  bool tracking_ = false;
  bool pressed_ = false;
  VBitmap strip_;
};

// The value cell over the selected row: the label in the selected look, the
// value edit and up to two assistant buttons.
class VPropertyPanel : public QWidget {
  Q_OBJECT

public:
  static constexpr int DialogButtonId = 32800;
  static constexpr int ListButtonId = 32802;

  VPropertyPanel(VPropertiesList* grid, QWidget* parent);

  // Commits a pending edit first, then shows the row.
  void SetRow(const VPropertyRow& row);
  const VPropertyRow& GetRow() const { return row_; }
  VPropertyEdit* GetEdit() const { return edit_; }
  VPropertyButton* GetButton(int id) const { return id == DialogButtonId ? dialog_ : id == ListButtonId ? list_ : nullptr; }
  int GetSplitPos() const { return split_; }
  void SetSplitPos(int x);
  void Layout();
  VPropertiesList* GetGrid() const { return grid_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void OnButton(int id);
  QRect GlyphRect() const;

  VPropertyRow row_;
  VPropertiesList* grid_;
  VPropertyEdit* edit_;
  VPropertyButton* dialog_;
  VPropertyButton* list_;
  int split_ = 0;
};

// The split line between labels and values.
class VPropertyTracker : public QWidget {
  Q_OBJECT

public:
  static constexpr int Width = 5;
  explicit VPropertyTracker(VPropertiesList* grid, QWidget* parent);
  // Clamped to 2 .. the grid's width - 5; an unchanged x does nothing.
  // The line stays where it was moved; Place leaves it free to follow the
  // grid's middle.
  void MoveTo(int x);
  void Place(int x);
  bool IsPlaced() const { return placed_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  VPropertiesList* grid_;
  bool dragging_ = false;
  bool placed_ = false;
};

// The property grid: a row per attribute with its label and value, a split
// line between them and the value cell over the selected row. Every model
// operation is left to the derived grid.
class VPropertiesList : public VListBox, public VCommandTarget, public VDropTarget::VHandler {
  Q_OBJECT

public:
  static constexpr int RestoreDefaultId = 32809;
  // Pixels beside the split line that take it as well.
  static constexpr int SplitGrabMargin = 3;

  explicit VPropertiesList(QWidget* parent = nullptr);
  ~VPropertiesList() override;

  // Reuses the rows in place and reselects the remembered row (or row 0).
  void ReplaceRows(const std::vector<VPropertyRow>& rows);
  const VPropertyRow* GetRow(int index) const;
  int FindRow(const VString& name) const;
  int GetRowHeight() const { return rowHeight_; }
  VPropertyPanel* GetPanel() const { return panel_; }
  VPropertyTracker* GetTracker() const { return tracker_; }
  int GetTrackerPos() const;
  const VString& GetSelectedName() const { return selectedName_; }

  // Activates the cell's row as Enter in the edit does.
  void ActivateRow();

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  // The model operations.
  virtual void ChangeValue(const VPropertyRow& row) = 0;
  virtual void OpenDialogAssistant(const VPropertyRow& row, VPropertyEdit* edit) = 0;
  virtual void OpenListAssistant(const VPropertyRow& row, VPropertyEdit* edit) = 0;
  virtual void ExpandAttribute(const VPropertyRow& row) = 0;
  virtual void CollapseAttribute(const VPropertyRow& row) = 0;
  virtual void EditInEditor(const VPropertyRow& row) = 0;
  virtual void ShowDescription(const VPropertyRow& row) = 0;
  virtual void RestoreDefaultValue(const VPropertyRow& row) = 0;
  virtual void SetSplitPos(int x);

  // Text dragged onto the grid becomes the selected row's typed value.
  void OnDragEnter() override;
  int DragOverText(const VString& text, int keys, int x, int y) override;
  int DropText(const VString& text, int effect, int x, int y) override;
  void OnDragHover(int count, int x, int y) override;
  VDropTarget& GetDropTarget() { return dropTarget_; }

  // An expand glyph's size on the screen: a third of the glyph picture's
  // width by its height, scaled from 96 DPI.
  QSize GetGlyphSize() const;

  // The label part of a row, in the selected look or not.
  void DrawLabel(QPainter& painter, const QRect& rect, const VPropertyRow& row, bool selected) const;

protected:
  void OnSelectItem(int index, VListBoxItem* item) override;
  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) override;
  void DrawBackground(QPainter& painter, const QRect& rect) override;
  void OnScrolled(int pixels) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void PlacePanel();
  void KeepSplit();
  bool IsNearSplit(int x) const;

  VPropertyTracker* tracker_;
  VPropertyPanel* panel_;
  VString selectedName_;
  int rowHeight_;
  bool splitDragging_ = false;
  VBitmap glyphs_;
  VDropTarget dropTarget_{this, 0, 30};
};

// The property grid over the engine: rows from its own attribute shell,
// which the Inspector hangs under the active view's shell.
class VPropertiesListEx : public VPropertiesList, public ::VHandler {
  Q_OBJECT

public:
  static constexpr int OpenSelectedTextId = 32850;

  explicit VPropertiesListEx(VShortInfo* info, QWidget* parent = nullptr);
  ~VPropertiesListEx() override;

  VAttrShell* GetAttrShell() const { return shell_.get(); }

  // The value assistants live in their own registries, which the program
  // hands in: the lookup answers a provider type with DialogAssistant or
  // ListAssistant (or 0), the opener shows the registered one over the edit.
  struct VAssistantHooks {
    std::function<int(const VString& type, VShell* shell)> lookup;
    std::function<void(int kind, QLineEdit* edit, const VString& type, const VPath& scope, VShell* shell)> open;
  };
  static VAssistantHooks& GetAssistantHooks();

  void ChangeValue(const VPropertyRow& row) override;
  void OpenDialogAssistant(const VPropertyRow& row, VPropertyEdit* edit) override;
  void OpenListAssistant(const VPropertyRow& row, VPropertyEdit* edit) override;
  void ExpandAttribute(const VPropertyRow& row) override;
  void CollapseAttribute(const VPropertyRow& row) override;
  void EditInEditor(const VPropertyRow& row) override;
  void ShowDescription(const VPropertyRow& row) override;
  void RestoreDefaultValue(const VPropertyRow& row) override;

  // 32850 opens the text selected in the value edit as a member path.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  int OnEvent(VEvent* event) override;
  bool event(QEvent* event) override;

  // The rows of the shell's list.
  static std::vector<VPropertyRow> MakeRows(const VAttrShellList& list, VShell* shell = nullptr);

private:
  std::unique_ptr<VAttrShell> shell_;
  VShortInfo* info_;
};
