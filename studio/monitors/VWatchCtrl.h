#pragma once

#include <memory>
#include <vector>

#include <QFont>
#include <QImage>

#include "controls/DrawingHelpers.h"
#include "controls/VListCtrl.h"
#include "foundation/VHandler.h"
#include "frame/VCommandTarget.h"

class VShell;
class VWatchShell;

// The list of variables: an expandable tree of names and values over its own
// variables model, drawn with the tree glyphs of picture 248 scaled to the
// row height and with values that changed recently on a fading green.
class VWatchCtrl : public VListCtrl, public VHandler, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int GlyphPicture = 248;
  static constexpr int TileWidth = 19, TileHeight = 19;
  static constexpr int CmdExpand = 33166, CmdCollapse = 33167;
  static constexpr const char* ExpandText = "E&xpand\tReturn";
  static constexpr const char* CollapseText = "C&ollapse\tReturn";
  static constexpr VColorRef Green = MakeColorRef(111, 255, 111);
  static constexpr VColorRef ThisColor = MakeColorRef(0, 0, 240);
  static constexpr char16_t Bel = 7;
  static constexpr char16_t LeftToRightOverride = 0x202D;

  // One run of a value: main parts in the value font and colour, the others
  // in the name font, shaded.
  struct VValuePart {
    QString text;
    bool main;
  };

  // Mode 0: locals of a frame or fields of an object; mode 1: the operands
  // of the current statement.
  explicit VWatchCtrl(int mode, QWidget* parent = nullptr);
  ~VWatchCtrl() override;

  // The model's source: the prototyper, call stack or heap shell.
  void AttachShell(VShell* shell);
  // Detaches the model from the shell when it is attached there.
  void DetachShell(VShell* shell);
  // Opens or closes the row; true when the rows changed.
  bool Toggle(int row);
  VWatchShell* GetWatchShell() const { return shell_.get(); }

  // The window colour blended with the green by the age: green at 0, a
  // quarter less each halt, the window colour from 4 on.
  static VColorRef AgeColor(VColorRef window, int age);
  // The value split at BEL characters; a part that begins a quoted literal
  // gets a left-to-right override in front.
  static std::vector<VValuePart> SplitValue(const QString& text);
  // Node glyphs: 'c', 'f', 'i' expanded; 'd', 'g', 'j' collapsed.
  static bool IsExpanded(QChar glyph) { return glyph == 'c' || glyph == 'f' || glyph == 'i'; }
  static bool IsCollapsed(QChar glyph) { return glyph == 'd' || glyph == 'g' || glyph == 'j'; }
  // The row's glyph string; empty for an unknown row.
  QString GetGlyphs(int row) const;
  // Where the node glyph of the row lies, in viewport coordinates.
  QRect GetNodeGlyphRect(int row) const;

  int OnEvent(VEvent* event) override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(VCmdUI& ui) override;

  void GetItemInfo(int row, int column, QString* text, int* indent) const override;
  void DrawItem(int row, QPainter& painter, QRect rect, bool focused, bool selected) override;
  void OnOpen(int row) override;

protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

private:
  void Recount();
  int TileSize(int rowHeight) const { return MulDiv(TileWidth, rowHeight, TileHeight); }

  std::unique_ptr<VWatchShell> shell_;
  QFont nameFont_;
  QFont valueFont_;
  QImage glyphs_;
};
