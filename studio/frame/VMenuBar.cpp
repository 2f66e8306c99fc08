/*
 * Draws the menu bar and its drop-down menus through one shared proxy style, which VMenuBar sets
 * on itself and Adopt sets on a menu. Qt first asks the style for metrics and item sizes and later
 * has it paint into the resulting rectangles, so the distances in ItemWidth and ItemHeight have to
 * agree with those in DrawMenuItem. Backgrounds, highlights and lines are shades of the one menu
 * color. Whatever the style does not handle itself goes on to QProxyStyle.
 */
#include "frame/VMenuBar.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "controls/DrawingHelpers.h"
#include "controls/core/VToolImages.h"

namespace {

// Qt may call a style without a widget. This helper and the ones below then fall back to unscaled
// values and fixed colors.
int ScaleX(const QWidget* widget, int value) { return widget ? VDpi::ScaleX(widget, value) : value; }
int ScaleY(const QWidget* widget, int value) { return widget ? VDpi::ScaleY(widget, value) : value; }
VColorRef MenuColor(const QWidget* widget) { return widget ? GetSysColor(widget, ColorMenu) : 0xF0F0F0; }
VColorRef MenuTextColor(const QWidget* widget) { return widget ? GetSysColor(widget, ColorWindowText) : 0; }
QColor Shade(VColorRef color, int step) { return ToQColor(ShadeColor(color, step)); }

// Measuring and painting both take the picture size from here, which keeps the picture column
// equally wide in both.
QSize ImageSize(const QWidget* widget) {
  const VToolImages& images = VToolImages::Instance();
  return QSize(ScaleX(widget, images.GetImageWidth()), ScaleY(widget, images.GetImageHeight()));
}

// Drop-down texts hide the mnemonic sign, in line with sizeFromContents, which removes '&' before
// measuring.
constexpr int TextFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic;

}  // namespace

// If the picture cannot be loaded, check_ stays null and DrawMenuItem shows a checked item by its
// frame alone.
VMenuBarFeature::VMenuBarFeature() { check_.load(QStringLiteral(":/pictures/1088.png")); }

// At 96 DPI a text height of 13 and a picture height of 16 give max(13 + 4, 16 + 15 / 5) = 19. The
// 15 is scaled before the integer division by 5.
int VMenuBarFeature::ItemHeight(int textHeight, int imageHeight, int dpiY) {
  return std::max(textHeight + MulDiv(4, dpiY, 96), imageHeight + MulDiv(15, dpiY, 96) / 5);
}

// The 25 pixels are the 5 before the picture, the 10 between picture and text and the 10 at the
// right edge, as DrawMenuItem uses them. A text of 100 with a picture of 16 needs 141 at 96 DPI.
int VMenuBarFeature::ItemWidth(int textWidth, int imageWidth, int dpiX) {
  return textWidth + MulDiv(25, dpiX, 96) + imageWidth;
}

QSize VMenuBarFeature::ButtonSize(const QSize& text, int dpiY) {
  return QSize(text.width() + MulDiv(20, dpiY, 96), text.height() + MulDiv(6, dpiY, 96));
}

int VMenuBarFeature::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_MenuBarPanelWidth:
    case PM_MenuBarItemSpacing:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
      // The item sizes already contain their spacing, so Qt is to add none of its own.
      return 0;
    case PM_MenuBarHMargin:
      return ScaleX(widget, 3);
    case PM_MenuBarVMargin:
      return ScaleY(widget, 3);
    case PM_MenuPanelWidth:
      return 1;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int VMenuBarFeature::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                               QStyleHintReturn* data) const {
  // Alt alone moves into the menu bar, as users of the studio expect.
  if (hint == SH_MenuBar_AltKeyNavigation) return 1;
  return QProxyStyle::styleHint(hint, option, widget, data);
}

QSize VMenuBarFeature::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const {
  auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (!item) return QProxyStyle::sizeFromContents(type, option, size, widget);
  const QFontMetrics& metrics = item->fontMetrics;
  const int dpiX = widget ? VDpi::X(widget) : 96, dpiY = widget ? VDpi::Y(widget) : 96;
  if (type == CT_MenuBarItem) {
    // The rectangle supplies only the height; the width is measured without '&', so "&EDIT" counts
    // as "EDIT".
    const QRect text = metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, item->text);
    return ButtonSize(QSize(metrics.horizontalAdvance(QString(item->text).remove('&')), text.height()), dpiY);
  }
  if (type != CT_MenuItem) return QProxyStyle::sizeFromContents(type, option, size, widget);
  // The width hardly matters, since a menu stretches its items to the widest one.
  if (item->menuItemType == QStyleOptionMenuItem::Separator) return QSize(1, MulDiv(3, dpiY, 96));
  const QSize image = ImageSize(widget);
  QFont font = item->font;
  // DrawMenuItem paints the default item in bold; measured in the normal font, its text could be
  // cut off.
  if (item->menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
  const QFontMetrics fm(font);
  // Two spaces stand in for the tab, so the width has room for the text, a gap and the shortcut.
  const QString text = QString(item->text).remove('&').replace('\t', "  ");
  return QSize(ItemWidth(fm.horizontalAdvance(text), image.width(), dpiX),
               ItemHeight(fm.height(), image.height(), dpiY));
}

void VMenuBarFeature::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
  if (element == PE_PanelMenuBar) {
    painter->fillRect(option->rect, ToQColor(MenuColor(widget)));
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void VMenuBarFeature::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  switch (element) {
    case CE_MenuBarEmptyArea:
      painter->fillRect(option->rect, ToQColor(MenuColor(widget)));
      return;
    case CE_MenuBarItem:
      return DrawBarButton(option, painter, widget);
    case CE_MenuItem:
      return DrawMenuItem(option, painter, widget);
    case CE_MenuEmptyArea:
      painter->fillRect(option->rect, ToQColor(MenuColor(widget)));
      return;
    default:
      QProxyStyle::drawControl(element, option, painter, widget);
  }
}

void VMenuBarFeature::DrawBarButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
  auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (!item) return;
  const VColorRef menu = MenuColor(widget);
  QColor back = ToQColor(menu);
  const bool enabled = option->state & State_Enabled;
  // Pressed is tested before hot because a pressed button can carry both states. A disabled button
  // keeps the color of the bar.
  if (enabled && (option->state & State_Sunken))
    back = Shade(menu, -32);
  else if (enabled && (option->state & State_Selected))
    back = Shade(menu, -16);
  painter->fillRect(option->rect, back);
  painter->setPen(ToQColor(MenuTextColor(widget)));
  painter->drawText(option->rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, item->text);
}

// Paints from back to front: background, picture, frame of a checked item, then text and shortcut.
// A separator ends early with its line.
void VMenuBarFeature::DrawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
  auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (!item) return;
  const QRect r = option->rect;
  const VColorRef menu = MenuColor(widget);
  const QSize image = ImageSize(widget);
  const int left = ScaleX(widget, 5);
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    painter->fillRect(r, ToQColor(menu));
    // The line leaves out the picture column. With a 16-pixel picture at 96 DPI and a row from 0
    // to 199, x is 26 and the width 199 - 2 - 26 + 1 = 172, so it ends at pixel 197.
    const int x = r.left() + left + image.width() + left;
    painter->fillRect(QRect(x, r.top() + r.height() / 2, r.right() - ScaleX(widget, 2) - x + 1, 1), Shade(menu, -20));
    return;
  }
  const bool enabled = option->state & State_Enabled;
  const bool selected = option->state & State_Selected;
  const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
  VColorRef back = menu;
  // A disabled item under the selection gets a fainter shade, so keyboard users still see where
  // they are.
  if (selected) back = ShadeColor(menu, enabled ? -32 : -8);
  painter->fillRect(r, ToQColor(back));

  const QRect picture(r.left() + left, r.top() + (r.height() - image.height()) / 2, image.width(), image.height());
  // The style option does not carry the action, so it is looked up at the middle of the row. Id 0
  // means no command picture.
  int id = 0;
  if (auto* menuWidget = qobject_cast<const QMenu*>(widget))
    if (QAction* action = menuWidget->actionAt(r.center())) id = action->data().toInt();
  const VToolImages& images = VToolImages::Instance();
  // A command picture takes precedence over the check picture; a checked command that has one is
  // recognized by the frame around it.
  if (id && images.HasImage(id)) {
    if (enabled)
      images.Draw(*painter, picture.left(), picture.top(), id, picture.width(), picture.height(), back);
    else
      images.DrawDisabled(*painter, picture.left(), picture.top(), id, picture.width(), picture.height(), back,
                          menu);
  } else if (checked && !check_.isNull()) {
    painter->fillRect(picture, ToQColor(back));
    painter->drawImage(picture, check_);
  }
  if (checked) {
    painter->setPen(Shade(menu, -64));
    painter->setBrush(Qt::NoBrush);
    // As many one-pixel rings as fit between picture and row edge: a row of 20 with a picture of
    // 16 gives 2. Each ring lies outside the picture.
    const int frames = (r.height() - image.height()) / 2;
    for (int i = 0; i < frames; ++i) painter->drawRect(picture.adjusted(-i - 1, -i - 1, i, i));
  }

  QFont font = item->font;
  if (item->menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
  painter->setFont(font);
  // What follows the first tab is the shortcut; without a tab the whole text is the label.
  const int tab = item->text.indexOf('\t');
  const QString text = tab < 0 ? item->text : item->text.left(tab);
  const QString keys = tab < 0 ? QString() : item->text.mid(tab + 1);
  const QRect textRect(picture.right() + 1 + ScaleX(widget, 10), r.top(), r.width(), r.height());
  const QColor disabled = Shade(menu, -77);
  painter->setPen(enabled ? ToQColor(MenuTextColor(widget)) : disabled);
  painter->drawText(textRect, Qt::AlignLeft | TextFlags, text);
  if (!keys.isEmpty()) {
    painter->setPen(enabled ? Shade(MenuTextColor(widget), 32) : disabled);
    painter->drawText(r.adjusted(0, 0, -ScaleX(widget, 10), 0), Qt::AlignRight | TextFlags, keys);
  }
}

VMenuBarFeature* VMenuBar::Feature() {
  // Qt deletes a style only when asked; this one lives as long as the program.
  static VMenuBarFeature* feature = new VMenuBarFeature;
  return feature;
}

VMenuBar::VMenuBar(QWidget* parent) : QMenuBar(parent) {
  setObjectName("VMenuBar");
  setStyle(Feature());
}

// A style set on the bar does not pass to other widgets, so each drop-down menu needs this call.
// The menu must not be null.
void VMenuBar::Adopt(QMenu* menu) {
  menu->setStyle(Feature());
}

// Accepting the event here keeps a click beside the buttons from reaching the parent widget.
void VMenuBar::mousePressEvent(QMouseEvent* event) {
  if (!actionAt(event->position().toPoint())) return event->accept();
  QMenuBar::mousePressEvent(event);
}

// Qt sends the second press of a double click as this event, so it needs the same test as
// mousePressEvent.
void VMenuBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!actionAt(event->position().toPoint())) return event->accept();
  QMenuBar::mouseDoubleClickEvent(event);
}
