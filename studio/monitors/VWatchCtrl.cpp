/*
 * Shows a tree of named values and lets the mouse, the keys, a menu and command ids open and close
 * its rows. The rows live in the control's own VWatchShell; the view holds just their number,
 * which Recount copies after a toggle and after a refresh event. The gestures meet in Toggle,
 * while the context menu gets there through a command id and OnCommand. Whether a row can open or
 * close is read from the last character of its glyph string. AttachShell and DetachShell link the
 * model to the source of its variables.
 */
#include "monitors/VWatchCtrl.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/ControlEvents.h"
#include "controls/VPopupMenu.h"
#include "controls/VSplitter.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VQtText.h"
#include "monitors/VDebugMonitor.h"
#include "shells/VWatchShell.h"

namespace {

constexpr int TextFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs;

// Draws the text elided at the end within the box; returns its width.
int DrawElided(QPainter& painter, const QFont& font, QColor colour, const QRect& box, const QString& text,
               int align = Qt::AlignLeft) {
  if (box.width() <= 0 || text.isEmpty()) return 0;
  const QFontMetrics metrics(font);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width(), TextFlags);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(box, TextFlags | align, shown);
  // Measured on the elided text and capped at the box, since DrawItem places the next part of a
  // value by this width.
  return std::min(box.width(), metrics.horizontalAdvance(shown));
}

}  // namespace

VWatchCtrl::VWatchCtrl(int mode, QWidget* parent)
    : VListCtrl(parent, true, true, 18, 18), shell_(std::make_unique<VWatchShell>(mode)),
      nameFont_(MonitorFont(FaceText)), valueFont_(MonitorFont(FaceNumbers)),
      glyphs_(QStringLiteral(":/pictures/%1.png").arg(GlyphPicture)) {
  setObjectName(QStringLiteral("VWatchCtrl"));
  // From here on the model's refresh events arrive in OnEvent.
  shell_->Attach(this);
  InsertColumn(0, QStringLiteral("Name"), VDpi::ScaleX(this, 200), Qt::AlignLeft);
  InsertColumn(1, QStringLiteral("Value"), VDpi::ScaleX(this, 10000), Qt::AlignLeft);
  // With this policy Qt delivers menu requests to contextMenuEvent.
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

VWatchCtrl::~VWatchCtrl() {
  // The control leaves the model before the model leaves its source, so the unhooking does not
  // come back as an event to a control being destroyed.
  shell_->Detach(this);
  Unhook(shell_.get());
}

// Null is ignored here, so it does not unlink the current source; that takes DetachShell.
void VWatchCtrl::AttachShell(VShell* shell) {
  if (shell) Rehook(shell_.get(), shell);
}

void VWatchCtrl::DetachShell(VShell* shell) {
  if (shell) Unhook(shell_.get(), shell);
}

bool VWatchCtrl::Toggle(int row) {
  // When the model refuses, the row count and the selection stay untouched.
  if (!shell_->Toggle(row)) return false;
  Recount();
  return true;
}

void VWatchCtrl::Recount() {
  // The selected row stays selected, as far as it still exists.
  const int selected = GetSelectedItem();
  SetItemCount(shell_->GetCount());
  // The selection is kept as a row number, not as a variable. With row 5 selected and 4 rows left,
  // nothing is selected again.
  if (selected >= 0 && selected < GetItemCount()) SetCurSel(selected);
}

VColorRef VWatchCtrl::AgeColor(VColorRef window, int age) {
  if (age < 0 || age > 3) return window;
  // The weight of the green in 256ths, mixed per colour channel. For a window channel of 255 and a
  // green's channel of 111, age 0 gives 111, age 1 (weight 192) gives 147 and age 3 (weight 64)
  // gives 219.
  const int g = (4 - age) * 64;
  const auto mix = [g](int w, int c) { return (w * (256 - g) + c * g) / 256; };
  return MakeColorRef(mix(window & 0xFF, Green & 0xFF), mix((window >> 8) & 0xFF, (Green >> 8) & 0xFF),
                      mix((window >> 16) & 0xFF, (Green >> 16) & 0xFF));
}

std::vector<VWatchCtrl::VValuePart> VWatchCtrl::SplitValue(const QString& text) {
  std::vector<VValuePart> parts;
  // Empty pieces are kept, because the position decides the kind: a text that starts with BEL
  // yields an empty secondary part and then a main one.
  const QStringList pieces = text.split(QChar(Bel));
  for (int i = 0; i < pieces.size(); ++i) {
    QString piece = pieces[i];
    // The override keeps right-to-left letters inside a literal in their stored order when Qt lays
    // out the text.
    if (piece.startsWith(QChar('\'')) || piece.startsWith(QChar('"'))) piece.prepend(QChar(LeftToRightOverride));
    // Without BEL the whole value is a main part; with them the parts
    // alternate, starting with a secondary one.
    parts.push_back({piece, pieces.size() == 1 || i % 2 == 1});
  }
  return parts;
}

QString VWatchCtrl::GetGlyphs(int row) const {
  // Callers pass the selected row unchecked, so this counts on a null item when there is no
  // selection.
  const VWatchItem* item = shell_->GetItem(row);
  return item ? ToQString(item->tree) : QString();
}

QRect VWatchCtrl::GetNodeGlyphRect(int row) const {
  const QString glyphs = GetGlyphs(row);
  if (glyphs.isEmpty() || row >= GetItemCount()) return {};
  const QRect rowRect = visualRect(model()->index(row, 0));
  const int tile = TileSize(rowRect.height());
  // Must agree with the glyph positions in DrawItem. The node is the last glyph: with three
  // glyphs, a tile of 19, 96 dpi and no scrolling it starts at 4 + 2 * 19 = 42.
  const int left = -header()->offset() + VDpi::ScaleX(this, 4) + tile * (static_cast<int>(glyphs.size()) - 1);
  return QRect(left, rowRect.top(), tile, rowRect.height());
}

int VWatchCtrl::OnEvent(VEvent* event) {
  if (dynamic_cast<VWatchShell::VOnRefresh*>(event)) Recount();
  return VHandler::OnEvent(event);
}

bool VWatchCtrl::OnCommand(int id) {
  if (id != CmdExpand && id != CmdCollapse) return false;
  const int row = GetSelectedItem();
  if (row >= 0) Toggle(row);
  // The command counts as handled even without a selection, so the search for a target ends here.
  return true;
}

bool VWatchCtrl::OnUpdateCommand(VCmdUI& ui) {
  if (ui.GetId() != CmdExpand && ui.GetId() != CmdCollapse) return false;
  const QString glyphs = GetGlyphs(GetSelectedItem());
  // Without a selection the null character is neither expanded nor collapsed, which disables both
  // commands.
  const QChar node = glyphs.isEmpty() ? QChar() : glyphs.back();
  ui.Enable(ui.GetId() == CmdExpand ? IsCollapsed(node) : IsExpanded(node));
  return true;
}

void VWatchCtrl::GetItemInfo(int row, int column, QString* text, int* indent) const {
  const VWatchItem* item = shell_->GetItem(row);
  // For an unknown row the outputs keep what the caller put there.
  if (!item) return;
  if (column == 0) {
    *text = ToQString(item->label);
    *indent = item->tree.Length();
  } else if (column == 1) {
    *text = ToQString(item->text);
  }
}

void VWatchCtrl::DrawItem(int row, QPainter& painter, QRect rect, bool /*focused*/, bool selected) {
  const VWatchItem* item = shell_->GetItem(row);
  if (!item) return;
  const int dpi = VDpi::X(this);
  const int gap4 = MulDiv(4, dpi, 96), gap6 = MulDiv(6, dpi, 96);
  const int rowHeight = rect.height();
  const int tile = TileSize(rowHeight);
  // Values start behind the deepest indent, so they line up whatever the depth of their row: a
  // column at 200 with an indent of 3 and a tile of 19 gives 257.
  const int valueStart = rect.left() + header()->sectionPosition(1) + tile * shell_->GetMaxIndent();

  const VColorRef window = GetSysColor(this, ColorWindow);
  const VColorRef background = selected ? GetSysColor(this, ColorHighlight) : AgeColor(window, item->wastage);
  painter.fillRect(rect, ToQColor(background));

  // The tree glyphs, composed over the row's colour and scaled to its height.
  const QString glyphs = ToQString(item->tree);
  int x = rect.left() + gap4;
  for (QChar glyph : glyphs) {
    if (x + tile > valueStart) break;
    // The letter picks the tile: 'c' gives 2 and so the source position 38. A character without a
    // tile draws nothing but still takes its space.
    const int k = glyph.unicode() - 'a';
    if (k >= 0 && k * TileWidth < glyphs_.width()) {
      QImage cell(TileWidth, TileHeight, QImage::Format_RGB32);
      cell.fill(ToQColor(background));
      {
        // The block ends this painter before the cell it paints on is drawn.
        QPainter compose(&cell);
        compose.drawImage(0, 0, glyphs_, k * TileWidth, 0, TileWidth, TileHeight);
      }
      painter.drawImage(QRect(x, rect.top(), tile, rowHeight), cell);
    }
    x += tile;
  }

  const QColor text = ToQColor(GetSysColor(this, selected ? ColorHighlightText : ColorWindowText));
  const QColor nameColour = !selected && item->label == VString(u"this") ? ToQColor(ThisColor) : text;
  const int nameLeft = rect.left() + gap4 + tile * static_cast<int>(glyphs.size()) + gap6;
  DrawElided(painter, nameFont_, nameColour, QRect(nameLeft, rect.top(), valueStart - nameLeft, rowHeight),
             ToQString(item->label));

  const QColor secondary =
      selected ? text : ToQColor(ShadeColor(GetSysColor(this, ColorWindowText), 128));
  int left = valueStart + gap6;
  for (const VValuePart& part : SplitValue(ToQString(item->text))) {
    const QRect box(left, rect.top(), rect.right() + 1 - left, rowHeight);
    const int width = DrawElided(painter, part.main ? valueFont_ : nameFont_, part.main ? text : secondary, box,
                                 part.text);
    // An empty part adds no gap, so a value that begins with BEL still starts at the left edge.
    if (!part.text.isEmpty()) left += width + gap6;
  }
}

void VWatchCtrl::OnOpen(int row) { Toggle(row); }

bool VWatchCtrl::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    VString member, type, element;
    const int row = GetSelectedItem();
    if (row >= 0) {
      shell_->GetHelpContext(row, member, type, element);
      VHelpKeywords* keywords = static_cast<VHelpKeywordsEvent*>(event)->GetKeywords();
      keywords->Add(element);
      keywords->Add(member);
      keywords->Add(type);
    }
    return true;
  }
  return VListCtrl::event(event);
}

void VWatchCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    const int row = ItemFromPoint(at.x(), at.y());
    if (row >= 0 && GetNodeGlyphRect(row).contains(at)) {
      Toggle(row);
      // The base class does not see a press on the node glyph.
      return;
    }
  }
  VListCtrl::mousePressEvent(event);
}

void VWatchCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
    const int row = GetSelectedItem();
    const QString glyphs = GetGlyphs(row);
    if (!glyphs.isEmpty()) {
      const QChar node = glyphs.back();
      if (event->key() == Qt::Key_Left ? IsExpanded(node) : IsCollapsed(node)) Toggle(row);
    }
    // Both keys are consumed even when the node has nothing to open or close, so the base class
    // never acts on them.
    event->accept();
    return;
  }
  VListCtrl::keyPressEvent(event);
}

void VWatchCtrl::contextMenuEvent(QContextMenuEvent* event) {
  // The menu is for the selected row, not for the point of the click.
  const QString glyphs = GetGlyphs(GetSelectedItem());
  if (glyphs.isEmpty()) return;
  const QChar node = glyphs.back();
  VPopupMenu menu;
  if (IsExpanded(node))
    menu.AppendItem(CmdCollapse, CollapseText);
  else if (IsCollapsed(node))
    menu.AppendItem(CmdExpand, ExpandText);
  else
    return;
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  menu.Track(this, keyboard ? -1 : event->globalPos().x(), keyboard ? -1 : event->globalPos().y());
}

void VWatchCtrl::focusInEvent(QFocusEvent* event) {
  VListCtrl::focusInEvent(event);
  // The notice goes out just when the list sits directly in a splitter; elsewhere the focus change
  // needs no more than the base class.
  if (auto* splitter = dynamic_cast<VSplitter*>(parentWidget())) {
    VPaneFocusedEvent notice(this);
    QApplication::sendEvent(splitter, &notice);
  }
}
