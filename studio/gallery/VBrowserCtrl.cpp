/*
 * Shows the rows of an abstract owner as a tree and turns mouse, keys and commands into calls on
 * that owner. A row's tree string holds one letter per column, and drawing and hit areas both step
 * through it with the same offsets, so a change to one has to be made in the other. The selected
 * row is what keys, menu and commands act on. A press on a name selects the row and arms
 * dragStart_; a move far enough from there starts a drag with the effects the owner allows.
 */
#include "gallery/VBrowserCtrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VOleCourier.h"
#include "controls/VPopupMenu.h"
#include "controls/core/PictureCell.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VQtText.h"
#include "gallery/VCourierDrag.h"
#include "panels/VToons.h"

namespace {

QFont MakeFont(const char* face, bool italic) {
  QFont font = CreateControlFont(face);
  font.setItalic(italic);
  return font;
}

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

}  // namespace

VBrowserCtrl::VBrowserCtrl(QWidget* parent)
    : VListCtrl(parent, false, false, IconSize, IconSize), normal_(MakeFont(FaceText, false)),
      bold_(MakeFont(FaceEmphasis, false)), plain_(MakeFont(FaceText, false)), italic_(MakeFont(FaceText, true)) {
  setObjectName(QStringLiteral("VBrowserCtrl"));
  // The bold face may be missing: the emphasis stays visible by weight.
  bold_.setWeight(QFont::DemiBold);
  // A single wide column holds the whole row; tree lines, icon, name and bracket are laid out
  // inside it by DrawItem.
  InsertColumn(0, QStringLiteral("Name"), VDpi::ScaleX(this, 1024));
  try {
    LoadPngResource(treeLines_, PictureTreeLines);
    LoadPngResource(marker_, PictureMarker);
  } catch (const VException&) {
    // Artwork that does not decode leaves the rows without lines.
  }
}

VBrowserCtrl::~VBrowserCtrl() = default;

VBrowserCtrl::XItemInfo VBrowserCtrl::GetInfo(int index) {
  XItemInfo info;
  // The negative index is caught before the owner is asked. When the owner refuses the index, a
  // fresh XItemInfo is returned, so nothing it may have filled in by then gets through.
  if (index < 0 || !GetItemInfo(index, &info.name, &info.icon, &info.bracket, &info.tree, &info.marker, &info.plain,
                                &info.dim, &info.italic))
    return XItemInfo();
  return info;
}

// Feeds the base list from the owner's longer overload, which is not const, hence the cast. A
// refused row leaves text untouched.
void VBrowserCtrl::GetItemInfo(int row, int, QString* text, int*) const {
  VString name;
  if (text && const_cast<VBrowserCtrl*>(this)->GetItemInfo(row, &name, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr))
    *text = ToQString(name);
}

// The order decides: a row without an icon is bold even if it is italic or plain, and italic wins
// over plain.
const QFont& VBrowserCtrl::GetRowFont(const XItemInfo& info) const {
  if (info.icon.Length() == 0) return bold_;
  if (info.italic) return italic_;
  if (info.plain) return plain_;
  return normal_;
}

int VBrowserCtrl::RowHeight() const {
  if (GetItemCount() == 0) return 0;
  return visualRect(model()->index(0, 0)).height();
}

QRect VBrowserCtrl::GetRowRect(int index) const {
  if (index < 0 || index >= GetItemCount()) return QRect();
  const QRect cell = visualRect(model()->index(index, 0));
  // Spans the full header length, shifted left by the horizontal scroll, so the hit areas built on
  // it scroll along with the text.
  return QRect(-header()->offset(), cell.top(), header()->length(), cell.height());
}

QRect VBrowserCtrl::GetToggleRect(int index) {
  const QRect row = GetRowRect(index);
  if (row.isEmpty() || (!IsCollapsed(index) && !IsExpanded(index))) return QRect();
  const int n = GetInfo(index).tree.Length();
  if (n == 0) return QRect();
  const int t = row.height();
  // The toggle is the last tile of the tree, behind n gaps and n - 1 tiles. At scale 1 with three
  // letters and a row height of 19, it starts at 3 * 4 + 2 * 19 = 50 and ends where the tree does,
  // at 69.
  return QRect(row.left() + n * VDpi::ScaleX(this, 4) + (n - 1) * t, row.top(), t, t);
}

QRect VBrowserCtrl::GetNameRect(int index) {
  const QRect row = GetRowRect(index);
  if (row.isEmpty()) return QRect();
  const XItemInfo info = GetInfo(index);
  const int t = row.height();
  // Repeats the horizontal steps of DrawItem. At scale 1 with three letters and a height of 19,
  // the tree ends at 69 and the text starts at 75, or at 97 behind an icon.
  int left = row.left() + info.tree.Length() * (t + VDpi::ScaleX(this, 4)) + VDpi::ScaleX(this, 6);
  const bool icon = info.icon.Length() > 0;
  if (icon) left += VDpi::ScaleX(this, 4 + IconSize);
  const QFontMetrics metrics(GetRowFont(info));
  const int width = metrics.horizontalAdvance(ToQString(info.name));
  const int height = metrics.height();
  QRect name(left, row.top() + (t - height) / 2, width, height);
  // Moves only the left edge, so the icon counts as part of the name: 97 - 24 = 73 is where
  // DrawItem puts the icon.
  if (icon) name.setLeft(name.left() - VDpi::ScaleX(this, 6 + IconSize));
  return name;
}

void VBrowserCtrl::DrawTile(QPainter& painter, int letter, int x, int y, int size) const {
  // Tiles lie side by side, so letter 2 needs a strip at least 57 pixels wide; a narrower one
  // draws nothing.
  if (treeLines_.GetWidth() < (letter + 1) * TileSize) return;
  const VDib cell = BuildPictureCell(treeLines_, letter, 0, TileSize, TileSize, GetSysColor(this, ColorWindow), 96, 96);
  QImage image = ToQImage(cell);
  if (size != TileSize) image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  painter.drawImage(QPoint(x, y), image);
}

void VBrowserCtrl::DrawItem(int row, QPainter& painter, QRect rect, bool focused, bool selected) {
  const VColorRef window = GetSysColor(this, ColorWindow);
  painter.fillRect(rect, ToQColor(window));
  const XItemInfo info = GetInfo(row);
  const int t = rect.height();
  int x = rect.left();
  for (int i = 0; i < info.tree.Length(); ++i) {
    x += VDpi::ScaleX(this, 4);
    // The letter a is tile 0 and t is tile 19. Another character, or a tile that would cross the
    // right edge, is not drawn but still takes its width, so what follows stays in its column.
    const int letter = info.tree[i] - u'a';
    if (letter >= 0 && letter < 20 && x + t < rect.right() + 1) DrawTile(painter, letter, x, rect.top(), t);
    x += t;
  }
  if (info.marker && marker_.GetWidth() > 0)
    DrawPictureCell(painter, this, marker_, 0, 0, MarkerSize, MarkerSize, window,
                    QPoint(rect.left() + VDpi::ScaleX(this, 2),
                           rect.top() + (t - VDpi::ScaleY(this, MarkerSize)) / 2));
  const bool hasIcon = info.icon.Length() > 0;
  if (hasIcon) {
    // The icon text is a kind, optionally followed by a blank and a path. Only the first blank
    // splits, so "k a b" gives kind "k" and path "a b".
    const int blank = info.icon.Find(u' ');
    const VString kind = blank < 0 ? info.icon : info.icon.Left(blank);
    const VString path = blank < 0 ? VString() : info.icon.Middle(blank + 1, info.icon.Length() - blank - 1);
    if (VToon* toon = VToons::Get().FindToon(kind, path, VString()))
      toon->Draw(painter, x + VDpi::ScaleX(this, 4), rect.top() + (t - VDpi::ScaleY(this, IconSize)) / 2, window);
    // The space is taken even when no picture was found, which keeps names aligned and in step
    // with GetNameRect.
    x += VDpi::ScaleX(this, 4 + IconSize);
  }
  const QFont& font = GetRowFont(info);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const QRect box(x + VDpi::ScaleX(this, 6), rect.top(), std::max(0, rect.right() - x), t);
  const QString name = metrics.elidedText(ToQString(info.name), Qt::ElideRight, box.width());
  // The bounds of the text after eliding; both the highlight and the start of the bracket are
  // measured from them.
  const QRect extent = metrics.boundingRect(box, TextFlags, name);
  VColorRef colour = GetSysColor(this, ColorWindowText);
  // Without the focus, a selected row gets no highlight and falls through to the normal colours.
  if (selected && focused) {
    painter.fillRect(extent.adjusted(-VDpi::ScaleX(this, 3), 0, VDpi::ScaleX(this, 3), 0),
                     ToQColor(GetSysColor(this, ColorHighlight)));
    colour = GetSysColor(this, ColorHighlightText);
  } else if (!hasIcon || ((info.dim || info.italic) && !info.plain)) {
    colour = ShadeColor(colour, 128);
  }
  painter.setPen(ToQColor(colour));
  painter.drawText(box, TextFlags, name);
  if (info.bracket.Length()) {
    painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorWindowText), 128)));
    const QRect rest(extent.right() + 1 + VDpi::ScaleX(this, 10), rect.top(),
                     std::max(0, rect.right() - extent.right() - VDpi::ScaleX(this, 10)), t);
    const QString bracket = QStringLiteral("[%1]").arg(ToQString(info.bracket));
    painter.drawText(rest, TextFlags, metrics.elidedText(bracket, Qt::ElideRight, rest.width()));
  }
}

// Inspecting comes first, so a row that can do both is toggled by its tile, the arrow keys or the
// menu instead.
void VBrowserCtrl::OnOpen(int row) {
  if (row < 0) return;
  if (CanInspect(row))
    Inspect(row);
  else if (IsCollapsed(row) || IsExpanded(row))
    Toggle(row);
}

// The courier lives on this stack frame, for the length of the Run call. The result is 0 if the
// owner copies nothing, otherwise the effect of the drag.
int VBrowserCtrl::DragCopy(int index, int allowed) {
  VOleCourier courier(0, 0);
  if (!Copy(index, &courier)) return 0;
  return VCourierDrag::Run(courier, allowed);
}

void VBrowserCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return VListCtrl::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  // A null dragStart_ means that no drag is armed. It is cleared first so that a press beside a
  // name can not continue from an older point.
  dragStart_ = QPoint();
  const QPoint at = event->position().toPoint();
  const int row = ItemFromPoint(at.x(), at.y());
  // Other modifiers, such as the keypad one, are masked out so that they do not spoil the
  // comparison with Alt.
  const Qt::KeyboardModifiers keys = event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
  // Alt drags at once from the press, without a move and without changing the selection, and
  // offers effect 1 alone.
  if (keys == Qt::AltModifier) {
    if (row >= 0 && CanCopy(row)) DragCopy(row, 1);
    return;
  }
  // The tile toggles without selecting the row.
  if (row >= 0 && GetToggleRect(row).contains(at)) {
    Toggle(row);
    return;
  }
  if (row >= 0 && GetNameRect(row).contains(at)) {
    SetCurSel(row);
    if (CanCopy(row)) dragStart_ = at;
    return;
  }
  SetCurSel(-1);
}

void VBrowserCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || dragStart_.isNull()) {
    dragStart_ = QPoint();
    return;
  }
  const QPoint offset = event->position().toPoint() - dragStart_;
  // A move of (3, 3) is still a click, while (4, 0) starts the drag.
  if (std::abs(offset.x()) <= 3 && std::abs(offset.y()) <= 3) return;
  // The press has selected the row under the mouse, so the selection tells which row to drag.
  const int row = GetFocusedRow();
  if (row < 0 || !CanCopy(row)) return;
  // Disarmed before the drag runs, so that later moves of the same press do not start another.
  dragStart_ = QPoint();
  // With both extra effects the mask is 0x01 | 0x54 | 0x24 = 0x75. The two share the bit 0x04, so
  // that bit alone does not tell them apart.
  int allowed = 1;
  if (CanDerive(row)) allowed |= EffectDerive;
  if (CanDeriveVariant(row)) allowed |= EffectVariant;
  DragCopy(row, allowed);
}

void VBrowserCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragStart_ = QPoint();
  VListCtrl::mouseReleaseEvent(event);
}

void VBrowserCtrl::keyPressEvent(QKeyEvent* event) {
  const int row = GetFocusedRow();
  // Left acts only on an expanded row and Right only on a collapsed one; otherwise the key goes to
  // the base list.
  if (row >= 0 && ((event->key() == Qt::Key_Left && IsExpanded(row)) ||
                   (event->key() == Qt::Key_Right && IsCollapsed(row)))) {
    Toggle(row);
    return;
  }
  VListCtrl::keyPressEvent(event);
}

void VBrowserCtrl::FillContextMenu(VPopupMenu& menu, int index) {
  if (index < 0) return;
  const bool expanded = IsExpanded(index), collapsed = IsCollapsed(index);
  // The Return hint goes to Inspect where that is possible and otherwise to the toggle, the same
  // preference as in OnOpen.
  if (CanInspect(index)) {
    menu.AppendItem(CmdInspect, QStringLiteral("&Inspect\tReturn"), true);
    menu.AppendSeparator();
    if (expanded || collapsed) {
      menu.AppendItem(expanded ? CmdCollapse : CmdExpand, expanded ? QStringLiteral("C&ollapse") : QStringLiteral("E&xpand"));
      menu.AppendSeparator();
    }
  } else if (expanded || collapsed) {
    menu.AppendItem(expanded ? CmdCollapse : CmdExpand,
                    expanded ? QStringLiteral("C&ollapse\tReturn") : QStringLiteral("E&xpand\tReturn"), true);
    menu.AppendSeparator();
  }
  menu.AppendItem(CmdCopy, QStringLiteral("&Copy\tCtrl+C"));
}

void VBrowserCtrl::contextMenuEvent(QContextMenuEvent* event) {
  const int row = GetFocusedRow();
  if (row < 0) return;
  VPopupMenu menu;
  FillContextMenu(menu, row);
  // A menu opened by key has no mouse position to go by, so -1 is passed for both coordinates.
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  menu.Track(this, keyboard ? -1 : event->globalPos().x(), keyboard ? -1 : event->globalPos().y());
}

// The browser's own commands count as handled even with no row selected; they then do nothing.
bool VBrowserCtrl::OnCommand(int id) {
  const int row = GetFocusedRow();
  switch (id) {
    case CmdInspect:
      if (row >= 0) Inspect(row);
      return true;
    case CmdExpand:
    case CmdCollapse:
      if (row >= 0) Toggle(row);
      return true;
    case CmdCopy:
      if (row >= 0) {
        VOleCourier courier(0, 0);
        // The courier goes to the clipboard only if the owner put the row into it.
        if (Copy(row, &courier)) courier.Copy(false);
      }
      return true;
    default:
      // Claimed without doing anything, to match OnUpdateCommand, which shows these commands as
      // disabled.
      for (int disabled : DisabledCommands)
        if (id == disabled) return true;
      return false;
  }
}

bool VBrowserCtrl::OnUpdateCommand(VCmdUI& ui) {
  const int row = GetFocusedRow();
  switch (ui.GetId()) {
    case CmdInspect:
      ui.Enable(row >= 0 && CanInspect(row));
      return true;
    case CmdExpand:
    case CmdCollapse:
      ui.Enable(row >= 0 && (IsCollapsed(row) || IsExpanded(row)));
      return true;
    case CmdCopy:
      ui.Enable(row >= 0 && CanCopy(row));
      return true;
    default:
      for (int disabled : DisabledCommands)
        if (ui.GetId() == disabled) {
          ui.Enable(false);
          return true;
        }
      return false;
  }
}

bool VBrowserCtrl::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    // With no row selected the index is -1 and GetInfo gives an empty name, which fails the test
    // below.
    const VString name = GetInfo(GetFocusedRow()).name;
    // Only a name containing "::" becomes a keyword. The event goes on to the base class either
    // way.
    if (name.Find(VString(u"::")) >= 0) static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(name);
    return VListCtrl::event(event);
  }
  return VListCtrl::event(event);
}
