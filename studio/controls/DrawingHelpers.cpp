/*
 * Converts points, rectangles, colours and bitmaps between Qt and the engine, and draws with the
 * results: picture cells from a sprite sheet and wrapped text. Sizes that depend on the screen
 * take their resolution from VDpi, whose override is shared by the whole process and stays until
 * it is cleared. Measuring and drawing wrapped text go through one layout function, so both break
 * the lines alike as long as the font and width are the same.
 */
#include "controls/DrawingHelpers.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include "controls/core/PictureCell.h"
#include "imaging/VBitmapReader.h"

namespace {
// Zero means no override; each axis is decided on its own.
int dpiOverrideX = 0;
int dpiOverrideY = 0;
}  // namespace

VPoint ToVPoint(const QPoint& point) { return VPoint(point.x(), point.y()); }

// Uses left plus width, not QRect::right(), which is one less: a QRect at 10 with width 5 has
// right() 14 and becomes a VRect ending at 15.
VRect ToVRect(const QRect& rect) {
  return VRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
}

VPoint& CopyVPoint(VPoint& destination, const QPoint& source) {
  destination.x = source.x();
  destination.y = source.y();
  return destination;
}

VRect& CopyVRect(VRect& destination, const QRect& source) {
  destination.left = source.left();
  destination.top = source.top();
  destination.right = source.left() + source.width();
  destination.bottom = source.top() + source.height();
  return destination;
}

QRect ToQRect(const VRect& rect) { return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top); }

void LoadPngResource(VBitmap& bitmap, int id) { LoadPngResource(bitmap, QStringLiteral(":/pictures/%1.png").arg(id)); }

void LoadPngResource(VBitmap& bitmap, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) return;
  VBitmapReaderGdiPlus reader(&bitmap, bytes.constData(), static_cast<int>(bytes.size()));
  reader.Read();
}

// The lowest byte is red and the third is blue, so 0x0000FF is pure red. Alpha has no place in a
// VColorRef and is lost on the way back.
QColor ToQColor(VColorRef color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

VColorRef ToColorRef(const QColor& color) { return MakeColorRef(color.red(), color.green(), color.blue()); }

VColorRef GetSysColor(const QWidget* widget, VSysColor which) {
  // Indexed by VSysColor, so the order must match that enum; a value added there needs its role
  // here. The Active group is read even if the widget is disabled or its window is inactive.
  static constexpr QPalette::ColorRole roles[] = {QPalette::Button, QPalette::ButtonText,      QPalette::Base,
                                                  QPalette::Text,   QPalette::Highlight,       QPalette::HighlightedText,
                                                  QPalette::Window};
  return ToColorRef(widget->palette().color(QPalette::Active, roles[which]));
}

int VDpi::X(const QWidget* widget) { return dpiOverrideX > 0 ? dpiOverrideX : widget->logicalDpiX(); }
int VDpi::Y(const QWidget* widget) { return dpiOverrideY > 0 ? dpiOverrideY : widget->logicalDpiY(); }

void VDpi::SetOverride(int dpiX, int dpiY) {
  dpiOverrideX = dpiX;
  dpiOverrideY = dpiY;
}

void VDpi::ClearOverride() { SetOverride(0, 0); }

QImage ToQImage(const VDib& dib) {
  // An empty surface gives a null image, which callers can draw without effect.
  if (dib.GetWidth() <= 0 || dib.GetHeight() <= 0) return QImage();
  // Rows are stored bottom-up as blue, green, red bytes.
  const QImage view(dib.GetPixel(), dib.GetWidth(), dib.GetHeight(), dib.GetStride(), QImage::Format_BGR888);
  return view.mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

QRect DrawPictureCell(QPainter& painter, const QWidget* widget, const VBitmap& sheet, int column, int row,
                      int cellWidth, int cellHeight, VColorRef background, const QPoint& destination) {
  const VDib cell =
      BuildPictureCell(sheet, column, row, cellWidth, cellHeight, background, VDpi::X(widget), VDpi::Y(widget));
  const QImage image = ToQImage(cell);
  painter.drawImage(destination, image);
  // The size is that of the scaled cell, not cellWidth by cellHeight.
  return QRect(destination, image.size());
}

QFont CreateControlFont(const char* face) {
  QFont font(QString::fromLatin1(face));
  font.setPointSize(9);
  font.setWeight(QFont::Normal);
  return font;
}

namespace {

// Lays the text out in lines of the width and draws them at the origin when
// a painter is given; the height of the lines.
qreal LayOutWrapped(const QFont& font, const QString& text, int width, QPainter* painter, const QPointF& origin) {
  // The layout breaks lines only at the Unicode line separator.
  QString lines = text;
  // Pairs are replaced first; otherwise the single \n rule would leave a stray \r at the end of
  // each such line.
  lines.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  lines.replace(QChar(u'\n'), QChar::LineSeparator);
  QTextLayout layout(lines, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Has to come before height() is read, which otherwise leaves the font's leading out and packs
    // the lines closer.
    line.setLeadingIncluded(true);
    // A zero or negative width is laid out as 1.
    line.setLineWidth(std::max(1, width));
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  if (painter) layout.draw(painter, origin);
  return height;
}

}  // namespace

int GetWrappedTextHeight(const QFont& font, const QString& text, int width) {
  // Rounded up, so that a height of 30.2 reserves 31 pixels and the last line is not cut.
  return static_cast<int>(std::ceil(LayOutWrapped(font, text, width, nullptr, QPointF())));
}

void DrawWrappedText(QPainter& painter, const QRect& rect, const QString& text) {
  painter.save();
  // Narrows the caller's clip instead of replacing it; restore brings the old one back. The text
  // uses the painter's font, so a height measured beforehand fits only if it was taken with that
  // font.
  painter.setClipRect(rect, Qt::IntersectClip);
  LayOutWrapped(painter.font(), text, rect.width(), &painter, rect.topLeft());
  painter.restore();
}
