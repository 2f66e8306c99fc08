/*
 * Measures and draws the two-line tabs and turns clicks, menu commands and drags into requests.
 * Opening, closing and placing the editor are left to virtual methods, which take a path where a
 * tab is meant. An empty path marks a tab without a close button, drawn on one line. Menu ids
 * carry the tab's index in the row, so sorting the menu changes nothing for OnCommand. While a
 * file is dragged, OnDragOver records the tab and arrow under it, and OnDragHover scrolls, or
 * opens that tab, as the drag rests.
 */
#include "editors/VSessionCtrl.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include "controls/DrawingHelpers.h"
#include "controls/core/TabRow.h"
#include "foundation/VFile.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "panels/VToons.h"

namespace {

constexpr int IconSize = 32;
constexpr int IconLeft = 4;
constexpr int TextGap = 5;
constexpr int TextRight = 5;
constexpr int CloseSpace = 16;
constexpr int MenuIconLeft = 5;
constexpr int MenuItemHeight = 18;
constexpr int HoverDelay = 300;
constexpr int HoverPeriod = 50;
constexpr int DropCopy = 1;

}  // namespace

VSessionCtrl::VSessionCtrl() : dropTarget_(this, HoverDelay, HoverPeriod) {}

VSessionCtrl::~VSessionCtrl() { dropTarget_.Revoke(); }

bool VSessionCtrl::Create(QWidget* parent) {
  classFont_ = CreateControlFont(FaceText);
  pathFont_ = CreateControlFont(FaceEmphasis);
  if (!VTabList::Create(parent, TabHeight)) return false;
  setAcceptDrops(true);
  dropTarget_.Register(this);
  return true;
}

int VSessionCtrl::FindItem(const VString& path) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->path == path) return i;
  return -1;
}

// Call it again after a change of path or view class. The class line keeps 16 free beside it when
// the tab can be closed. Unscaled, a path 100 wide and a class name 90 wide give 32 + max(100,
// 106) + 14 = 152. Both are measured in pathFont_, which draws the class name too when there is no
// path.
void VSessionCtrl::MeasureItem(VItem* item) const {
  const QFontMetrics metrics(pathFont_, const_cast<VSessionCtrl*>(this));
  const bool hasPath = item->path.Length() > 0;
  const int pathWidth = metrics.horizontalAdvance(ToQString(item->path));
  const int classWidth = metrics.horizontalAdvance(ToQString(item->viewClass)) + (hasPath ? VDpi::ScaleX(this, CloseSpace) : 0);
  item->width = VDpi::ScaleX(this, IconSize) + std::max(pathWidth, classWidth) + VDpi::ScaleX(this, TextGap + IconLeft + TextRight);
  item->close = hasPath ? 1 : 0;
}

// Lower ranks come first in the menu. class and vclass share rank 3 and so mix by path, and a
// class not listed here gets 5 and goes last.
int VSessionCtrl::GetViewClassRank(const VString& viewClass) {
  static const struct {
    const char16_t* name;
    int rank;
  } ranks[] = {{u"Project", 0}, {u"profile", 1}, {u"unit", 2}, {u"class", 3}, {u"vclass", 3}, {u"enum", 4}, {u"set", 4}};
  for (const auto& r : ranks)
    if (viewClass == VString(r.name)) return r.rank;
  return 5;
}

// Returns tab indices in menu order. The row is cut to MenuTabs before sorting, so a tab further
// right is left out whatever its rank. With Project, unit b, class a and unit a at 0 to 3 the
// result is 0, 3, 1, 2.
std::vector<int> VSessionCtrl::GetMenuOrder() const {
  std::vector<int> order;
  for (int i = 0; i < std::min(GetCount(), MenuTabs); ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    const VItem* x = GetItem(a);
    const VItem* y = GetItem(b);
    const int rx = GetViewClassRank(x->viewClass), ry = GetViewClassRank(y->viewClass);
    if (rx != ry) return rx < ry;
    // Compare is positive when the text sorts before the other.
    return x->path.Compare(y->path) > 0;
  });
  return order;
}

void VSessionCtrl::OnContextMenu(const QPoint& global) {
  VSessionPopupMenu menu;
  for (int index : GetMenuOrder()) {
    const VItem* item = GetItem(index);
    menu.AppendTab(CmdFirstTab + index, ToQString(item->viewClass + VString(u" ") + item->path), item->icon);
  }
  menu.AppendSeparator();
  menu.AppendItem(CmdCloseThis, "&Close this Composer\tCtrl+F4");
  menu.AppendItem(CmdCloseAll, "Close &all Composers");
  menu.AppendItem(CmdCloseOthers, "Close ot&her Composers");
  menu.Track(this, global.x(), global.y());
}

void VSessionPopupMenu::AppendTab(int id, const QString& text, const VToon* icon) {
  AppendItem(id, text);
  if (!icon) return;
  // Icons sit at the item's left, centred in the standard item height.
  const int width = VDpi::ScaleX(this, MenuIconLeft + MenuItemHeight);
  const int height = VDpi::ScaleY(this, MenuItemHeight);
  // Unscaled this is 23 wide and 18 high, with the first 5 columns left transparent before the
  // icon.
  QPixmap picture(width, height);
  picture.fill(Qt::transparent);
  {
    // The block ends the painter before the pixmap is turned into an icon.
    QPainter painter(&picture);
    icon->Draw(painter, VDpi::ScaleX(this, MenuIconLeft), 0, 0);
  }
  actions().last()->setIcon(QIcon(picture));
}

// --- commands ---

bool VSessionCtrl::OnCommand(int id) {
  const VItem* active = GetItem(GetActiveTab());
  // A copy, as CloseViews still compares with it while tabs are closing and their items may be
  // gone.
  const VString path = active ? active->path : VString();
  switch (id) {
    case CmdCloseThis:
      if (path.Length()) CloseView(path);
      return true;
    case CmdCloseAll:
      NewView();
      return true;
    case CmdCloseOthers:
      CloseViews(path);
      return true;
    default:
      break;
  }
  if (id >= CmdFirstTab && id < CmdFirstTab + 256) {
    const int index = id - CmdFirstTab;
    if (VItem* item = GetItem(index)) {
      SetActiveTab(index);
      OnTabClick(index, item);
    }
    return true;
  }
  return false;
}

bool VSessionCtrl::OnUpdateCommand(VCmdUI& ui) {
  const int id = ui.GetId();
  const VItem* active = GetItem(GetActiveTab());
  const bool hasPath = active && active->path.Length() > 0;
  switch (id) {
    case CmdCloseThis:
      ui.Enable(hasPath);
      return true;
    case CmdCloseAll:
      ui.Enable(GetCount() > 1);
      return true;
    case CmdCloseOthers:
      // CloseViews keeps the first tab and the active one. With a path active that makes two, so a
      // third is needed; with no path active a second is enough.
      ui.Enable(GetCount() >= (hasPath ? 3 : 2));
      return true;
    default:
      break;
  }
  if (id >= CmdFirstTab && id < CmdFirstTab + 256) {
    ui.Enable(id - CmdFirstTab < GetCount());
    return true;
  }
  return false;
}

void VSessionCtrl::OnTabClick(int, VTabItem* item) { OpenView(static_cast<VItem*>(item)->path); }

void VSessionCtrl::OnTabClose(int, VTabItem* item) { CloseView(static_cast<VItem*>(item)->path); }

// --- drop of a project file ---

bool VSessionCtrl::IsProjectFile(const VFiles& files) {
  // Exactly one file is accepted, and the extension is compared in lower case, so KVP passes as
  // well.
  if (files.GetCount() != 1) return false;
  const VFile file = files.At(0);
  return file.Exists() && !file.IsDirectory() && file.GetExtension().LowerCase() == VString(u"kvp");
}

int VSessionCtrl::DragOverFiles(const VFiles& files, int, int, int) { return IsProjectFile(files) ? DropCopy : 0; }

int VSessionCtrl::DropFiles(const VFiles& files, int, int, int) {
  OnDragLeave();
  if (!IsProjectFile(files)) return 0;
  OpenDroppedProject(files.At(0));
  return DropCopy;
}

void VSessionCtrl::OpenDroppedProject(const VString& path) {
  auto* frame = dynamic_cast<VMainFrame*>(window());
  // The row's own top-level window may not be the main frame; the application's frame is then
  // used. With neither, the drop has no effect.
  if (!frame && VApplication::Instance()) frame = VApplication::Instance()->GetMainFrame();
  if (frame) frame->PostOpenProject(path);
}

void VSessionCtrl::OnDragOver(int, int x, int y) {
  const int code = HitTest(QPoint(x, y));
  // Just the two arrows are marked; -1 means none. Comparing with the last state saves a repaint
  // on each move of the drag.
  const int highlight = code == TabHitLeftArrow || code == TabHitRightArrow ? code : -1;
  if (highlight != arrowHighlight_) {
    arrowHighlight_ = highlight;
    update();
  }
  SetSelectedTab(TabFromPoint(x, y));
}

void VSessionCtrl::OnDragLeave() {
  SetSelectedTab(-1);
  if (arrowHighlight_ != -1) {
    arrowHighlight_ = -1;
    update();
  }
}

void VSessionCtrl::OnDragHover(int count, int x, int y) {
  // The row scrolls slowly at first, then faster the longer the drag rests.
  if (count == 0 || count == 6 || TabRepeatScrolls(count)) {
    const int code = HitTest(QPoint(x, y));
    if (code == TabHitLeftArrow) ScrollTabs(1);
    else if (code == TabHitRightArrow) ScrollTabs(-1);
  }
  // The single count 10 opens the tab OnDragOver selected, so a longer rest does not open it
  // again.
  if (count == 10)
    if (const VItem* item = GetItem(GetSelectedTab())) OpenView(item->path);
}

// --- drawing ---

void VSessionCtrl::DrawTabContent(QPainter& painter, const QRect& rect, int index, VTabItem* tab) {
  const auto* item = static_cast<VItem*>(tab);
  const VColorRef text = GetSysColor(this, ColorButtonText);
  const bool active = index == GetActiveTab();
  const int iconSize = VDpi::ScaleY(this, IconSize);
  if (item->icon)
    item->icon->DrawLarge(painter, rect.x() + VDpi::ScaleX(this, IconLeft), rect.y() + (rect.height() - iconSize) / 2, 0);
  // Unscaled, the text starts at 32 + 4 + 5 = 41 and stops 5 before the right edge. The 152 wide
  // tab from MeasureItem leaves 106, the wider of its two lines.
  const int left = rect.x() + VDpi::ScaleX(this, IconSize + IconLeft + TextGap);
  const int right = rect.x() + rect.width() - VDpi::ScaleX(this, TextRight);
  // One height from pathFont_ serves both lines, so that their spacing does not depend on the
  // letters shown.
  const int lineHeight = QFontMetrics(pathFont_, this).boundingRect(QString::fromUtf8("YyÄä")).height();
  const QColor pathColor = ToQColor(active ? text : ShadeColor(text, 64));
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  auto drawLine = [&](const VString& line, const QFont& font, const QColor& color, int top) {
    const QRect box(left, top, std::max(right - left, 0), lineHeight);
    painter.setFont(font);
    painter.setPen(color);
    // The tab is measured by the text's advance; only a narrower box elides.
    const QFontMetrics metrics(font, this);
    const QString shown = ToQString(line);
    if (metrics.horizontalAdvance(shown) <= box.width())
      painter.drawText(box, flags | Qt::TextDontClip, shown);
    else
      painter.drawText(box, flags, metrics.elidedText(shown, Qt::ElideRight, box.width()));
  };
  if (item->path.Length()) {
    const int top = rect.y() + (rect.height() - 2 * lineHeight) / 2;
    drawLine(item->viewClass, classFont_, ToQColor(ShadeColor(text, 128)), top);
    drawLine(item->path, pathFont_, pathColor, top + lineHeight);
  } else {
    drawLine(item->viewClass, pathFont_, pathColor, rect.y() + (rect.height() - lineHeight) / 2);
  }
}

void VSessionCtrl::DrawTabBackground(QPainter& painter, const QRect& rect, bool hot, bool selected, bool active,
                                     bool pressed) {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  if (!active && !hot && !selected && !pressed) {
    painter.fillRect(rect, ToQColor(face));
    return;
  }
  // Hot outweighs selected and pressed, but not active: such a tab gets -10, the remaining cases
  // -20.
  painter.fillRect(rect, ToQColor(ShadeColor(face, hot && !active ? -10 : -20)));
  if (!selected && !active && !pressed) return;
  // Left, top and right edge; the tab stays open towards the content.
  const QColor frame = ToQColor(ShadeColor(ShadeColor(face, -20), active ? -12 : 0));
  const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  painter.setPen(frame);
  painter.drawLine(l, b, l, t);
  painter.drawLine(l, t, r, t);
  painter.drawLine(r, t, r, b);
}

void VSessionCtrl::DrawBody(QPainter& painter, const QRect& rect, bool) {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(rect, ToQColor(face));
  painter.setPen(ToQColor(ShadeColor(face, -10)));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(-1, -1, 0, 0));
}

void VSessionCtrl::paintEvent(QPaintEvent* event) {
  VTabList::paintEvent(event);
  if (arrowHighlight_ == -1) return;
  // The arrow a drag would scroll by.
  QPainter painter(this);
  QColor shade = ToQColor(GetSysColor(this, ColorHighlight));
  // The base has already painted the row, so the shade is about a quarter opaque to let the arrow
  // show through.
  shade.setAlpha(64);
  painter.fillRect(GetItemRect(arrowHighlight_), shade);
}

void VSessionCtrl::resizeEvent(QResizeEvent* event) {
  VTabList::resizeEvent(event);
  // Comes after the base has taken the new size, since the content rect depends on it.
  PositionEditor(GetContentRect());
}

void VSessionCtrl::contextMenuEvent(QContextMenuEvent* event) {
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  // A request by keyboard has no click point, so -1, -1 goes to Track instead.
  OnContextMenu(keyboard ? QPoint(-1, -1) : event->globalPos());
}
