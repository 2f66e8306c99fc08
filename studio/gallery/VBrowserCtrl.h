#pragma once

#include <QFont>
#include <QPoint>

#include "controls/VListCtrl.h"
#include "foundation/VString.h"
#include "frame/VCommandTarget.h"
#include "imaging/VBitmap.h"

class VOleCourier;
class VPopupMenu;

// The project browser's list: a flat, virtual list drawn like a tree. It
// knows rows only by index and asks its owner for everything else.
class VBrowserCtrl : public VListCtrl, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int CmdInspect = 33195, CmdExpand = 33166, CmdCollapse = 33167, CmdCopy = 57634;
  // Commands of other panels that stay off while the browser has the focus.
  static constexpr int DisabledCommands[] = {57635, 32798, 57637, 32879, 32880, 32808, 32810, 32811, 32812, 32813};
  // Pictures: the tree-line tiles and the marker of a class with variants.
  static constexpr int PictureTreeLines = 248, PictureMarker = 201;
  static constexpr int TileSize = 19, MarkerSize = 18, IconSize = 18;
  // The drag effects beside copy: derive a class, derive a variant.
  static constexpr int EffectDerive = 0x54, EffectVariant = 0x24;

  // One row as the owner describes it.
  struct XItemInfo {
    VString name;
    VString icon;
    VString bracket;
    VString tree;
    int marker = 0;
    int plain = 0;
    int dim = 0;
    int italic = 0;
  };

  explicit VBrowserCtrl(QWidget* parent = nullptr);
  ~VBrowserCtrl() override;

  virtual int CanInspect(int index) = 0;
  virtual void Inspect(int index) = 0;
  virtual int CanCopy(int index) = 0;
  virtual int CanDerive(int index) = 0;
  virtual int CanDeriveVariant(int index) = 0;
  virtual int Copy(int index, VOleCourier* courier) = 0;
  // The row can be expanded.
  virtual int IsCollapsed(int index) = 0;
  virtual int IsExpanded(int index) = 0;
  virtual int Toggle(int index) = 0;
  // 0 for a bad index; every out place may be null.
  virtual int GetItemInfo(int index, VString* name, VString* icon, VString* bracket, VString* tree, int* marker,
                          int* plain, int* dim, int* italic) = 0;
  using VListCtrl::GetItemInfo;

  // Every field, empty for a bad index.
  XItemInfo GetInfo(int index);
  // The focused (selected) row, or -1.
  int GetFocusedRow() const { return GetSelectedItem(); }

  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;
  // The context menu of a row, in its order; nothing for no row.
  void FillContextMenu(VPopupMenu& menu, int index);

  // Hit areas in viewport coordinates; empty when the row has none.
  QRect GetRowRect(int index) const;
  QRect GetToggleRect(int index);
  QRect GetNameRect(int index);
  QPoint GetDragStart() const { return dragStart_; }

  const QFont& GetRowFont(const XItemInfo& info) const;

protected:
  void GetItemInfo(int row, int column, QString* text, int* indent) const override;
  void DrawItem(int row, QPainter& painter, QRect rect, bool focused, bool selected) override;
  void OnOpen(int row) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

private:
  int RowHeight() const;
  int DragCopy(int index, int allowed);
  void DrawTile(QPainter& painter, int letter, int x, int y, int size) const;

  QFont normal_, bold_, plain_, italic_;
  VBitmap treeLines_;
  VBitmap marker_;
  QPoint dragStart_;
};
