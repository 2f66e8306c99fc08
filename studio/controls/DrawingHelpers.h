#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include "controls/core/ShadeColor.h"
#include "foundation/VGeometry.h"
#include "imaging/VBitmap.h"
#include "imaging/VDib.h"

class QPainter;
class QWidget;

// Window geometry and engine geometry. A QRect's right() and bottom() are
// the last pixel inside; a VRect's right and bottom lie just outside.
VPoint ToVPoint(const QPoint& point);
VRect ToVRect(const QRect& rect);
VPoint& CopyVPoint(VPoint& destination, const QPoint& source);
VRect& CopyVRect(VRect& destination, const QRect& source);
QRect ToQRect(const VRect& rect);

// Loads picture id of the program's resources into the bitmap. A missing or
// empty picture leaves the bitmap as it was; a picture that does not decode
// throws VBitmapReaderGdiPlus::VBitmapError.
void LoadPngResource(VBitmap& bitmap, int id);
// The same for the picture at a resource path.
void LoadPngResource(VBitmap& bitmap, const QString& path);

QColor ToQColor(VColorRef color);
VColorRef ToColorRef(const QColor& color);

// The system colours of the controls, taken from the widget's palette.
enum VSysColor { ColorButtonFace, ColorButtonText, ColorWindow, ColorWindowText, ColorHighlight, ColorHighlightText, ColorMenu };
VColorRef GetSysColor(const QWidget* widget, VSysColor which);

// The logical resolution that scales the controls' 96-DPI sizes. Tests set
// an override to see the controls at another resolution.
class VDpi {
public:
  static int X(const QWidget* widget);
  static int Y(const QWidget* widget);
  static int ScaleX(const QWidget* widget, int value) { return MulDiv(value, X(widget), 96); }
  static int ScaleY(const QWidget* widget, int value) { return MulDiv(value, Y(widget), 96); }
  static void SetOverride(int dpiX, int dpiY);
  static void ClearOverride();
};

// A copy of the surface as an opaque image.
QImage ToQImage(const VDib& dib);

// Draws a sprite sheet cell by the controls' picture rule: composed over the
// background, scaled to the widget's resolution, copied without transparency.
// Returns the rectangle it covered.
QRect DrawPictureCell(QPainter& painter, const QWidget* widget, const VBitmap& sheet, int column, int row,
                      int cellWidth, int cellHeight, VColorRef background, const QPoint& destination);

// The fonts of the controls: 9 pt of the face at normal weight.
inline constexpr const char* FaceText = "Segoe UI";
inline constexpr const char* FaceEmphasis = "Segoe UI Semibold";
inline constexpr const char* FaceNumbers = "Consolas";
QFont CreateControlFont(const char* face);

// Text in lines of the width: a new line at each line break, and breaks at
// blanks and, inside a word wider than the width (a long name or path),
// wherever the width ends: nothing runs past the right edge. The height of
// the lines, and their drawing, clipped to the rectangle.
int GetWrappedTextHeight(const QFont& font, const QString& text, int width);
void DrawWrappedText(QPainter& painter, const QRect& rect, const QString& text);
