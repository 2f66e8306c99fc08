/*
 * Measures and paints the rows of an assistant list and moves previews that are too large for
 * their box. The list asks Measure for a row's size and later passes Draw the row's rectangle, so
 * both must agree on gaps, icon size and preview width. Kinds with a preview let the base class
 * paint the left part and keep the right end for themselves. StartAnimation sets offset, step and
 * limit, Animate moves the offset and returns the area to repaint, and the next Draw reads that
 * offset. Fonts and pictures are shared through one static object.
 */
#include "assistants/VAssistantItem.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include "assistants/VAssistantEntries.h"
#include "assistants/core/VThumbnails.h"
#include "controls/DrawingHelpers.h"
#include "controls/core/StaticImages.h"
#include "frame/VQtText.h"
#include "operators/VConvert.h"
#include "panels/VToons.h"

namespace {
// Loaded with the first item and kept until the program ends.
struct VItemResources {
  QFont nameFont = CreateControlFont(FaceText);
  QFont commentFont = CreateControlFont(FaceNumbers);
  VBitmap entryImage;
  VBitmap checkImage;
  VItemResources() {
    // A failed load is swallowed here, so the rows still work with their text. The entry picture
    // comes first: if it throws, the check picture is not tried either.
    try {
      LoadPngResource(entryImage, EntryPicture);
      LoadPngResource(checkImage, PictureCheckListMarks);
    } catch (const VException&) {
    }
  }
  static constexpr int EntryPicture = 256;
};

// A function static is built at the first call, not at program start, because the fonts need a
// running QApplication.
VItemResources& Resources() {
  static VItemResources resources;
  return resources;
}

int Sx(const QWidget* w, int n) { return VDpi::ScaleX(w, n); }
int Sy(const QWidget* w, int n) { return VDpi::ScaleY(w, n); }
int Right(const QRect& r) { return r.left() + r.width(); }

// Draws the part of the picture that fits the box: centred along an axis
// where it is smaller, from the offset where it is larger.
void DrawPreview(QPainter& painter, const VDib* picture, const QRect& box, int offsetX, int offsetY) {
  // Without a picture the preview frame stays empty.
  if (!picture) return;
  const QImage image = ToQImage(*picture);
  const int tw = image.width(), th = image.height();
  int dx, sx, w, dy, sy, h;
  // Each axis is decided on its own. With a box 32 wide starting at 100, a picture 20 wide is
  // drawn whole at 106, while one 50 wide with offset 10 shows its columns 10 to 41 at 100.
  if (tw <= box.width()) {
    dx = box.left() + (box.width() - tw) / 2, sx = 0, w = tw;
  } else {
    dx = box.left(), sx = offsetX, w = box.width();
  }
  if (th <= box.height()) {
    dy = box.top() + (box.height() - th) / 2, sy = 0, h = th;
  } else {
    dy = box.top(), sy = offsetY, h = box.height();
  }
  painter.drawImage(QPoint(dx, dy), image, QRect(sx, sy, w, h));
}

// One step of a panning offset that swings between 0 and the limit.
void Swing(int& offset, int& step, int limit) {
  // A step of 0 marks an axis that does not pan. Otherwise the direction turns when an end is
  // reached: with limit 3 the offset runs 1, 2, 3, 2, 1, 0, 1.
  if (step == 0) return;
  offset += step;
  if ((step < 0 && offset <= 0) || (step > 0 && offset >= limit)) step = -step;
}
}  // namespace

VAssistantItem::VAssistantItem(const VAssistantEntry& entry, bool checkable, bool ticked)
    : VListBoxItem(0), checkable_(checkable), name_(entry.Name), code_(entry.Code),
      comment_(entry.Description.ConvertNL2Para()) {
  // Builds the shared fonts and pictures with the first item, before a row is measured or drawn.
  Resources();
  state = ticked ? 1 : 0;
  // An entry without a kind keeps the null icon, and Draw then falls back to the shared entry
  // picture.
  if (entry.Kind.Length() > 0) icon_ = VToons::Get().FindToon(entry.Kind, entry.Type, VString());
}

VAssistantItem::~VAssistantItem() = default;

// Adds up the same parts that Draw lays out: optional check box, icon, text and gaps. A row
// without a comment gets one text line, others two.
QSize VAssistantItem::Measure(const QWidget* widget) const {
  const QFontMetrics nameMetrics(Resources().nameFont, const_cast<QWidget*>(widget));
  const int line1 = nameMetrics.boundingRect(QStringLiteral("Yy")).height();
  const int nameWidth = nameMetrics.horizontalAdvance(ToQString(name_));
  int line2 = 0, commentWidth = 0;
  if (comment_.Length() > 0) {
    const QFontMetrics commentMetrics(Resources().commentFont, const_cast<QWidget*>(widget));
    line2 = commentMetrics.boundingRect(QStringLiteral("Yy")).height();
    commentWidth = commentMetrics.horizontalAdvance(ToQString(comment_));
  }
  // A text line counts at least 16 scaled units and the row must hold the 18 unit icon plus 2
  // pixels. Unscaled, a name 15 high gives 16, raised to 20; with a comment of the same height the
  // row is 32.
  int height = std::max(line1, Sy(widget, 16)) + (line2 == 0 ? 0 : std::max(line2, Sy(widget, 16)));
  if (height < Sy(widget, 18) + 2) height = Sy(widget, 18) + 2;
  // The three gaps of 4 lie before the icon, between icon and text, and after the text. Unscaled,
  // a text of 100 with a check box needs 100 + 15 + 18 + 12 = 145.
  const int width = std::max(nameWidth, commentWidth) + (checkable_ ? Sx(widget, 13) + Sx(widget, 2) : 0) +
                    Sx(widget, 18) + 3 * Sx(widget, 4);
  return QSize(width, height);
}

void VAssistantItem::Draw(QPainter& painter, const QWidget* widget, const QRect& r, int, bool selected) {
  const int cw = Sx(widget, 13), ch = Sy(widget, 13);
  const int iw = Sx(widget, 18), ih = Sy(widget, 18);
  const VColorRef window = GetSysColor(widget, ColorWindow);
  int x = r.left();
  painter.fillRect(r, ToQColor(window));
  if (checkable_) {
    const QPoint at(r.left() + Sx(widget, 2), r.top() + (r.height() - ch) / 2);
    // The check image holds an empty and a crossed box side by side.
    DrawPictureCell(painter, widget, Resources().checkImage, state != 0 ? 1 : 0, 0, 13, 13, window, at);
    x = r.left() + Sx(widget, 2) + cw;
  }
  const QPoint iconAt(x + Sx(widget, 4), r.top() + (r.height() - ih) / 2);
  const int textLeft = x + Sx(widget, 4) + iw + Sx(widget, 4);
  // A QRect made from two points includes both corners, so this leaves one pixel free at the top
  // and bottom of the row.
  QRect nameRect(QPoint(textLeft, r.top() + 1), QPoint(r.right(), r.bottom() - 1));
  QRect commentRect;
  if (comment_.Length() > 0) {
    // The lines share the height without overlapping. For a row from 0 to 31, the name rectangle
    // spans 1 to 30 and the middle is 16, so the name gets 1 to 15 and the comment 16 to 30.
    const int middle = nameRect.top() + nameRect.height() / 2;
    nameRect.setBottom(middle - 1);
    commentRect = QRect(QPoint(textLeft, middle), QPoint(r.right(), r.bottom() - 1));
  }
  // The highlight starts just left of the text, so check box and icon keep the plain window colour
  // they are drawn against.
  if (selected)
    painter.fillRect(QRect(QPoint(textLeft - Sx(widget, 2), r.top()), r.bottomRight()),
                     ToQColor(GetSysColor(widget, ColorHighlight)));
  if (icon_)
    icon_->Draw(painter, iconAt.x(), iconAt.y(), 0);
  else
    DrawPictureCell(painter, widget, Resources().entryImage, 0, 0, 16, 16, window, iconAt);
  const QFont old = painter.font();
  const QColor text = ToQColor(GetSysColor(widget, selected ? ColorHighlightText : ColorWindowText));
  painter.setFont(Resources().nameFont);
  painter.setPen(text);
  const QFontMetrics nameMetrics(Resources().nameFont, const_cast<QWidget*>(widget));
  // In a very narrow row the rectangle's width can turn negative, hence the lower bound of 0 for
  // the elided text.
  painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   nameMetrics.elidedText(ToQString(name_), Qt::ElideRight, std::max(nameRect.width(), 0)));
  if (comment_.Length() > 0) {
    painter.setFont(Resources().commentFont);
    painter.setPen(selected ? text : ToQColor(ShadeColor(GetSysColor(widget, ColorWindowText), 128)));
    const QFontMetrics commentMetrics(Resources().commentFont, const_cast<QWidget*>(widget));
    painter.drawText(commentRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     commentMetrics.elidedText(ToQString(comment_), Qt::ElideRight, std::max(commentRect.width(), 0)));
  }
  painter.setFont(old);
}

// A plain row has nothing to pan. The false result keeps the list from starting its timer, and the
// empty rectangles ask for no repaint.
bool VAssistantItem::StartAnimation(const QWidget*, int, int) { return false; }
QRect VAssistantItem::StopAnimation(const QWidget*, int, int) { return QRect(); }
QRect VAssistantItem::Animate(const QWidget*, int, int, int) { return QRect(); }

// Three nested fills leave a one pixel shaded line between two window coloured ones. The box loses
// 3 pixels on each side, which is where the 6 in the size calculations of the preview rows comes
// from. These pixels are not scaled.
void VAssistantItem::DrawPreviewFrame(QPainter& painter, const QWidget* widget, const QRect& p, QRect& box) {
  const VColorRef window = GetSysColor(widget, ColorWindow);
  painter.fillRect(p, ToQColor(window));
  painter.fillRect(p.adjusted(1, 1, -1, -1), ToQColor(ShadeColor(window, -32)));
  painter.fillRect(p.adjusted(2, 2, -2, -2), ToQColor(window));
  box = p.adjusted(3, 3, -3, -3);
}

// Colour constants

VColorAssistantItem::VColorAssistantItem(const VAssistantEntry& entry) : VAssistantItem(entry, false, false) {
  int red = 0, green = 0, blue = 0, alpha = 0;
  try {
    ToColor(entry.Preview, &red, &green, &blue, &alpha);
    // Red goes into the lowest byte and alpha into the highest: red 255, green 128, blue 0, alpha
    // 255 becomes 0xFF0080FF.
    color_ = static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
             static_cast<uint32_t>(blue & 0xFF) << 16 | static_cast<uint32_t>(alpha & 0xFF) << 24;
  } catch (const VException&) {
    // A preview text that cannot be converted gives a fully transparent colour, so the swatch
    // shows just the chess pattern.
    color_ = 0;
  }
}

QSize VColorAssistantItem::Measure(const QWidget* widget) const {
  const QSize size = VAssistantItem::Measure(widget);
  // The swatch sits in a square as wide as the row is high. Draw cuts the same square off the
  // right end.
  return QSize(size.width() + size.height(), size.height());
}

void VColorAssistantItem::Draw(QPainter& painter, const QWidget* widget, const QRect& r, int index, bool selected) {
  const QRect p(Right(r) - r.height(), r.top(), r.height(), r.height());
  VAssistantItem::Draw(painter, widget, QRect(r.left(), r.top(), r.width() - r.height(), r.height()), index, selected);
  const VColorRef window = GetSysColor(widget, ColorWindow);
  painter.fillRect(p, ToQColor(window));
  const QRect q = p.adjusted(1, 1, -1, -1);
  // The side is rounded down to a multiple of 5 after keeping 4 pixels for the two outlines. A row
  // 32 high gives q a height of 30, then 26 / 5 * 5 = 25, placed 2 pixels from the top and left of
  // q.
  const int side = std::max((q.height() - 4) / 5 * 5, 0);
  if (side <= 0) return;
  const QRect s(q.left() + (q.width() - side) / 2, q.top() + ((q.height() - 4) % 5 + 4) / 2, side, side);
  painter.fillRect(s.adjusted(-2, -2, 2, 2), ToQColor(ShadeColor(window, -32)));
  painter.fillRect(s.adjusted(-1, -1, 1, 1), ToQColor(window));
  const QColor color(color_ & 0xFF, (color_ >> 8) & 0xFF, (color_ >> 16) & 0xFF, color_ >> 24);
  if ((color_ >> 24) == 0xFF) {
    painter.fillRect(s, color);
    return;
  }
  // A translucent colour is blended over a chess pattern, which makes its alpha visible. The
  // pattern must be drawn first.
  VDib chess(side, side);
  chess.ClearChessPattern(0xFFCCCCCC, 0xFFFFFFFF, 0, 0, side, side);
  painter.drawImage(s.topLeft(), ToQImage(chess));
  painter.fillRect(s, color);
}

// Bitmap resources

VBitmapAssistantItem::VBitmapAssistantItem(const VAssistantEntry& entry)
    : VAssistantItem(entry, false, false), key_(entry.Preview) {
  const VString description = BitmapThumbnails.GetDescription(key_);
  // Appended after the base constructor has converted the line breaks of the entry's own text. It
  // also gives a second line to a row whose comment was empty.
  if (description.Length() > 0) comment_ = comment_ + u" " + description;
}

QSize VBitmapAssistantItem::Measure(const QWidget* widget) const {
  QSize size = VAssistantItem::Measure(widget);
  // The height is settled before the width because the preview is square. Unscaled, a row of 20
  // grows to 38 and therefore becomes 38 wider.
  size.setHeight(std::max(size.height(), Sy(widget, 32) + 6));
  return QSize(size.width() + size.height(), size.height());
}

void VBitmapAssistantItem::Draw(QPainter& painter, const QWidget* widget, const QRect& r, int index, bool selected) {
  VAssistantItem::Draw(painter, widget, QRect(r.left(), r.top(), r.width() - r.height(), r.height()), index, selected);
  QRect box;
  DrawPreviewFrame(painter, widget, QRect(Right(r) - r.height(), r.top(), r.height(), r.height()), box);
  DrawPreview(painter, BitmapThumbnails.GetPreview(key_), box, offsetX_, offsetY_);
}

bool VBitmapAssistantItem::StartAnimation(const QWidget*, int, int rowHeight) {
  offsetX_ = offsetY_ = stepX_ = stepY_ = limitX_ = limitY_ = 0;
  const VDib* picture = BitmapThumbnails.GetPreview(key_);
  if (!picture) return false;
  // The inner side of the square frame. With a row of 38 the box is 32, and a picture 100 wide
  // gets a limit of 68.
  const int box = rowHeight - 6;
  // Width is tested first, so a picture too large both ways pans sideways and stays at its top
  // edge.
  if (box < picture->GetWidth()) {
    stepX_ = 1;
    limitX_ = picture->GetWidth() - box;
  } else if (box < picture->GetHeight()) {
    stepY_ = 1;
    limitY_ = picture->GetHeight() - box;
  } else {
    return false;
  }
  return true;
}

QRect VBitmapAssistantItem::StopAnimation(const QWidget*, int rowWidth, int rowHeight) {
  // Back to the resting view. The returned square is relative to the row, and the caller moves it
  // to the row's position.
  offsetX_ = offsetY_ = 0;
  return QRect(rowWidth - rowHeight, 0, rowHeight, rowHeight);
}

QRect VBitmapAssistantItem::Animate(const QWidget*, int rowWidth, int rowHeight, int tick) {
  // Odd ticks do nothing, so the picture moves one pixel on every second tick. The axis with step
  // 0 is left alone by Swing.
  if (tick % 2 != 0) return QRect();
  Swing(offsetX_, stepX_, limitX_);
  Swing(offsetY_, stepY_, limitY_);
  return QRect(rowWidth - rowHeight, 0, rowHeight, rowHeight);
}

// Font resources

VFontAssistantItem::VFontAssistantItem(const VAssistantEntry& entry)
    : VAssistantItem(entry, false, false), key_(entry.Preview) {}

// Unlike the bitmap row, the preview has a fixed width that does not depend on the row's height,
// and Draw computes the same sum.
QSize VFontAssistantItem::Measure(const QWidget* widget) const {
  QSize size = VAssistantItem::Measure(widget);
  size.setHeight(std::max(size.height(), Sy(widget, 32) + 6));
  return QSize(size.width() + Sy(widget, 64) + 6, size.height());
}

void VFontAssistantItem::Draw(QPainter& painter, const QWidget* widget, const QRect& r, int index, bool selected) {
  const int previewWidth = Sy(widget, 64) + 6;
  VAssistantItem::Draw(painter, widget, QRect(r.left(), r.top(), r.width() - previewWidth, r.height()), index,
                       selected);
  QRect box;
  DrawPreviewFrame(painter, widget, QRect(Right(r) - previewWidth, r.top(), previewWidth, r.height()), box);
  // The vertical offset stays 0, so a sample higher than the box shows its upper part.
  DrawPreview(painter, FontThumbnails.GetPreview(key_), box, offset_, 0);
}

bool VFontAssistantItem::StartAnimation(const QWidget* widget, int, int) {
  offset_ = step_ = limit_ = 0;
  const VDib* picture = FontThumbnails.GetPreview(key_);
  const int box = Sx(widget, 64);
  // A sample that fits needs no timer. One 200 wide in a box of 64 swings between 0 and 136.
  if (!picture || picture->GetWidth() <= box) return false;
  step_ = 1;
  limit_ = picture->GetWidth() - box;
  return true;
}

QRect VFontAssistantItem::StopAnimation(const QWidget* widget, int rowWidth, int rowHeight) {
  offset_ = 0;
  const int left = rowWidth - Sx(widget, 64) - 6;
  return QRect(left, 0, rowWidth - left, rowHeight);
}

QRect VFontAssistantItem::Animate(const QWidget* widget, int rowWidth, int rowHeight, int tick) {
  if (tick % 2 != 0) return QRect();
  Swing(offset_, step_, limit_);
  // The strip to repaint covers the preview with its frame and reaches to the row's right end.
  const int left = rowWidth - Sx(widget, 64) - 6;
  return QRect(left, 0, rowWidth - left, rowHeight);
}
