/*
 * Lets the user pick a colour with alpha from a wheel, a luminance strip, an alpha strip and four
 * number fields, and shows the result over a checkerboard. Colours are 32-bit values with red in
 * the lowest byte and alpha in the highest. The parts emit Changed for mouse input only, not from
 * their setters, so VColorCtrl can update the others without starting a loop. The wheel holds hue
 * and saturation, the luminance strip scales them, and VColorCtrl joins the result with the alpha.
 * Painting and mouse positions are worked out in 96-DPI units and converted at the widget's edge.
 */
#include "controls/VColorCtrl.h"

#include <algorithm>

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "controls/DrawingHelpers.h"
#include "controls/VSpinButtonCtrl.h"
#include "controls/core/ColorMath.h"
#include "controls/core/StaticImages.h"

namespace {

// The strip inside its frame: 206 plus a border of 7 at top and bottom makes the 220 the control
// gives it, just as 21 plus 14 makes 35 and the preview's 61 plus 14 makes 75.
constexpr int GradientHeight = 206;
constexpr int StripInnerWidth = 21;
constexpr int PreviewInner = 61;
constexpr uint32_t CheckerLight = 0xFFFFFFFF;
constexpr uint32_t CheckerDark = 0xFFCCCCCC;

// Several controls share one picture; a width above 0 means it is already loaded.
void LoadOnce(VBitmap& bitmap, int id) {
  if (bitmap.GetWidth() == 0) LoadPngResource(bitmap, id);
}

// QImage only wraps these pixels and copies nothing, so the bitmap must outlive the image and keep
// its buffer. Rows are taken as 4 bytes per pixel without padding.
QImage ToImage(const VBitmap& bitmap) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.GetPixel()), bitmap.GetWidth(), bitmap.GetHeight(),
                bitmap.GetWidth() * 4, QImage::Format_RGBA8888);
}

// A 96-DPI surface of the picture's size on button face: the caller draws
// the inside, the picture goes over it (or under, for the wheel), and the
// result is scaled to the widget.
template <class Draw>
void PaintSurface(QWidget* widget, const VBitmap& picture, bool pictureFirst, Draw draw) {
  // At least 1 by 1, because a painter cannot work on an empty image.
  QImage surface(std::max(1, picture.GetWidth()), std::max(1, picture.GetHeight()), QImage::Format_ARGB32);
  surface.fill(ToQColor(GetSysColor(widget, ColorButtonFace)));
  {
    // The inner block ends this painter before the surface is drawn to the widget.
    QPainter painter(&surface);
    if (pictureFirst) painter.drawImage(0, 0, ToImage(picture));
    draw(painter);
    if (!pictureFirst) painter.drawImage(0, 0, ToImage(picture));
  }
  QPainter painter(widget);
  // A surface 220 wide covers 330 pixels at 144 DPI.
  painter.drawImage(QRect(0, 0, VDpi::ScaleX(widget, surface.width()), VDpi::ScaleY(widget, surface.height())),
                    surface);
}

// The inverse of the scaling in PaintSurface: at 144 DPI y = 150 becomes 100.
int StripY96(const QWidget* widget, const QMouseEvent* event) {
  return MulDiv(event->position().toPoint().y(), 96, VDpi::Y(widget));
}

uint32_t Opaque(uint32_t color) { return color | 0xFF000000; }
// Index 0 is red, 1 green, 2 blue, 3 alpha: for 0x80FF4020 channel 0 is 0x20 and channel 3 is
// 0x80.
int Channel(uint32_t color, int index) { return static_cast<int>((color >> (8 * index)) & 0xFF); }

}  // namespace

VColorWheelCtrl::VColorWheelCtrl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VColorWheelCtrl"));
  LoadOnce(StaticImages::ColorWheel, PictureColorWheel);
  LoadOnce(StaticImages::ColorWheelMarker, PictureColorWheelMarker);
}

// Sends no Changed, so the owner can call it while handling another part's change.
void VColorWheelCtrl::SetColor(uint32_t color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void VColorWheelCtrl::paintEvent(QPaintEvent*) {
  PaintSurface(this, StaticImages::ColorWheel, true, [this](QPainter& painter) {
    const VColorPoint p = ColorToPoint(color_);
    // ColorToPoint gives an offset from the wheel's centre at 110, 110, half of 220; the 5 puts
    // the marker's middle, not its corner, on that point.
    painter.drawImage(110 + p.x - 5, 110 + p.y - 5, ToImage(StaticImages::ColorWheelMarker));
  });
}

void VColorWheelCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Must be set before the call below, which returns at once without it; the call makes a plain
  // click pick a colour.
  tracking_ = true;
  mouseMoveEvent(event);
}

void VColorWheelCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return;
  const QPoint at = event->position().toPoint();
  // First to 96 DPI, then relative to the centre: at 144 DPI x = 240 becomes 160 and then 50.
  const uint32_t c = PointToColor(MulDiv(at.x(), 96, VDpi::X(this)) - 110, MulDiv(at.y(), 96, VDpi::Y(this)) - 110);
  if (c != color_) {
    // Stored before the signal, because the owner's slot reads it back through GetColor.
    color_ = c;
    emit Changed();
    update();
  }
}

void VColorWheelCtrl::mouseReleaseEvent(QMouseEvent*) { tracking_ = false; }

VColorLuminCtrl::VColorLuminCtrl(QWidget* parent) : QWidget(parent), gradient_(StripInnerWidth, GradientHeight, Rgba8888) {
  setObjectName(QStringLiteral("VColorLuminCtrl"));
  LoadOnce(StaticImages::LuminanceFrame, PictureStripFrame);
  LoadOnce(StaticImages::LuminanceArrow, PictureStripArrow);
  // Runs between the full colour and opaque black; it depends on the colour alone, so moving the
  // arrow needs no refill.
  FillGradient(gradient_, color_, 0xFF000000);
}

void VColorLuminCtrl::SetColor(uint32_t color) {
  if (color == color_) return;
  color_ = color;
  FillGradient(gradient_, color_, 0xFF000000);
  update();
}

void VColorLuminCtrl::SetValue(double value) {
  // Clamped before the comparison, so repeated values beyond an end cause no repaint.
  value = std::clamp(value, 0.0, 1.0);
  if (value == value_) return;
  value_ = value;
  update();
}

// The strip starts 7 below the surface's top and the arrow points with its row 4. Value 1 gives 3,
// 0.5 gives 106 and 0 gives 209.
int VColorLuminCtrl::GetArrowTop() const { return GradientHeight - 4 - static_cast<int>(GradientHeight * value_) + 7; }

void VColorLuminCtrl::paintEvent(QPaintEvent*) {
  // The frame is drawn over the picture last; the surface is the frame's size.
  QImage gradient = ToImage(gradient_);
  QImage arrow = ToImage(StaticImages::LuminanceArrow);
  const int top = GetArrowTop();
  PaintSurface(this, StaticImages::LuminanceFrame, false, [&](QPainter& painter) {
    painter.drawImage(7, 7, gradient);
    painter.drawImage(3, top, arrow);
  });
}

void VColorLuminCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  tracking_ = true;
  mouseMoveEvent(event);
}

void VColorLuminCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return;
  // The inverse of GetArrowTop: y = 7 gives 1, y = 110 gives 103 / 206 = 0.5 and y = 213 gives 0.
  // The clamp holds the value at an end when the mouse is dragged past it.
  const double value = std::clamp(static_cast<double>(GradientHeight - StripY96(this, event) + 7) / GradientHeight, 0.0, 1.0);
  if (value != value_) {
    value_ = value;
    emit Changed();
    update();
  }
}

void VColorLuminCtrl::mouseReleaseEvent(QMouseEvent*) { tracking_ = false; }

VColorAlphaCtrl::VColorAlphaCtrl(QWidget* parent)
    : QWidget(parent), gradient_(StripInnerWidth, GradientHeight, Rgba8888), checker_(StripInnerWidth, GradientHeight, Rgba8888) {
  setObjectName(QStringLiteral("VColorAlphaCtrl"));
  LoadOnce(StaticImages::AlphaFrame, PictureStripFrame);
  LoadOnce(StaticImages::AlphaArrow, PictureStripArrow);
  // Both ends have the same red, green and blue and differ in alpha only, so the checkerboard
  // shows through towards the transparent end.
  FillGradient(gradient_, color_, color_ & 0x00FFFFFF);
  FillChecker(checker_, CheckerLight, CheckerDark, 0, 5);
}

void VColorAlphaCtrl::SetColor(uint32_t color) {
  if (color == color_) return;
  color_ = color;
  FillGradient(gradient_, color_, color_ & 0x00FFFFFF);
  update();
}

void VColorAlphaCtrl::SetAlpha(int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == alpha_) return;
  alpha_ = alpha;
  update();
}

int VColorAlphaCtrl::GetArrowTop() const {
  // Whole-number scaling with rounding: alpha 100 gives 20600, which is 80 times 255 with 200 left
  // over, so q is 81 and the top is 128. Alpha 255 gives 3 and alpha 0 gives 209.
  const int scaled = GradientHeight * alpha_;
  const int q = scaled / 255 + (scaled % 255 > 126 ? 1 : 0);
  return GradientHeight - 4 - q + 7;
}

void VColorAlphaCtrl::paintEvent(QPaintEvent*) {
  const int top = GetArrowTop();
  PaintSurface(this, StaticImages::AlphaFrame, false, [&](QPainter& painter) {
    // The checkerboard has to lie under the gradient, whose alpha blends with it.
    painter.drawImage(7, 7, ToImage(checker_));
    painter.drawImage(7, 7, ToImage(gradient_));
    painter.drawImage(3, top, ToImage(StaticImages::AlphaArrow));
  });
}

void VColorAlphaCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  tracking_ = true;
  mouseMoveEvent(event);
}

void VColorAlphaCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return;
  // y = 110 gives 103 * 255 = 26265, which is 127 times 206 with 103 left over, and so rounds up
  // to 128. Below the strip t turns negative and the clamp makes it 0. The strip has fewer rows
  // than there are alpha values, so some can only be set as numbers.
  const int t = (GradientHeight - StripY96(this, event) + 7) * 255;
  int alpha = t / GradientHeight + (t % GradientHeight >= GradientHeight / 2 ? 1 : 0);
  alpha = std::clamp(alpha, 0, 255);
  if (alpha != alpha_) {
    alpha_ = alpha;
    emit Changed();
    update();
  }
}

void VColorAlphaCtrl::mouseReleaseEvent(QMouseEvent*) { tracking_ = false; }

VColorPreview::VColorPreview(QWidget* parent) : QWidget(parent), checker_(PreviewInner, PreviewInner, Rgba8888) {
  setObjectName(QStringLiteral("VColorPreview"));
  LoadOnce(StaticImages::ColorPreviewFrame, PictureColorPreviewFrame);
  FillChecker(checker_, CheckerLight, CheckerDark, 0, 0);
}

void VColorPreview::SetColor(uint32_t color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void VColorPreview::paintEvent(QPaintEvent*) {
  PaintSurface(this, StaticImages::ColorPreviewFrame, false, [&](QPainter& painter) {
    painter.drawImage(7, 7, ToImage(checker_));
    // The swatch carries the alpha, so the checkerboard drawn before it shows through a colour
    // that is not opaque.
    const QColor swatch(Channel(color_, 0), Channel(color_, 1), Channel(color_, 2), Channel(color_, 3));
    painter.fillRect(QRect(7, 7, PreviewInner, PreviewInner), swatch);
  });
}

VColorCtrl::VColorCtrl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VColorCtrl"));
  // The control accepts the focus only to pass it on to a number field in focusInEvent.
  setFocusPolicy(Qt::StrongFocus);
  auto sx = [this](int v) { return VDpi::ScaleX(this, v); };
  auto sy = [this](int v) { return VDpi::ScaleY(this, v); };
  wheel_ = new VColorWheelCtrl(this);
  wheel_->setGeometry(sx(5), sy(5), sx(220), sy(220));
  lumin_ = new VColorLuminCtrl(this);
  lumin_->setGeometry(sx(230), sy(5), sx(35), sy(220));
  alpha_ = new VColorAlphaCtrl(this);
  alpha_->setGeometry(sx(270), sy(5), sx(35), sy(220));
  preview_ = new VColorPreview(this);
  preview_->setGeometry(sx(230), sy(230), sx(75), sy(75));
  const QFont labelFont = CreateControlFont(FaceText);
  const QFont numberFont = CreateControlFont(FaceNumbers);
  const int labelHeight = QFontMetrics(labelFont).boundingRect(QStringLiteral("Yy")).height() + 3;
  const int editHeight = QFontMetrics(numberFont).boundingRect(QStringLiteral("Yy")).height();
  const char* captions[] = {"&Red", "&Green", "&Blue", "&Alpha"};
  for (int k = 0; k < 4; ++k) {
    const int top = sy(232) + (sy(75) - editHeight) / 2;
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("VColorCtrlEdit%1").arg(k));
    edit->setFrame(false);
    edit->setFont(numberFont);
    edit->setValidator(nullptr);
    // Fields start at 9, 64, 119 and 174; the last ends at 221, left of the preview at 230.
    edit->setGeometry(sx(9 + 55 * k), top, sx(47), editHeight);
    edit->installEventFilter(this);
    auto* spin = new VSpinButtonCtrl(this);
    spin->SetRange(0, 255);
    spin->SetBuddy(edit);
    spin->SetPos(255);
    const QSize spinSize = spin->sizeHint();
    // Uses the edit's full width, so it must come before the resize below. With an edit at 9, 47
    // wide, and a spin 16 wide, the spin starts at 40 and the edit shrinks to 31, ending at 39.
    spin->setGeometry(edit->geometry().right() + 1 - spinSize.width(), top, spinSize.width(), editHeight);
    edit->resize(edit->width() - spinSize.width(), editHeight);
    auto* label = new QLabel(QString::fromLatin1(captions[k]), this);
    label->setFont(labelFont);
    // Makes Alt with the underlined letter jump to the number field.
    label->setBuddy(edit);
    label->setGeometry(sx(9 + 55 * k), top - 3 - labelHeight, sx(47), labelHeight);
    edits_[k] = edit;
    spins_[k] = spin;
    labels_[k] = label;
    // Connected after the first SetPos, because OnRgbEditChanged reads the red, green and blue
    // fields, and the later ones do not exist yet on the first passes.
    connect(edit, &QLineEdit::textChanged, this, k == Alpha ? &VColorCtrl::OnAlphaEditChanged : &VColorCtrl::OnRgbEditChanged);
    connect(spin, &VSpinButtonCtrl::PosChanged, this, [this, k] {
      if (k == Alpha)
        OnAlphaEditChanged();
      else
        OnRgbEditChanged();
    });
  }
  connect(wheel_, &VColorWheelCtrl::Changed, this, &VColorCtrl::OnHueOrValueChanged);
  connect(lumin_, &VColorLuminCtrl::Changed, this, &VColorCtrl::OnHueOrValueChanged);
  connect(alpha_, &VColorAlphaCtrl::Changed, this, &VColorCtrl::OnAlphaChanged);
  // Gives focusInEvent a target before any field has had the focus.
  lastFocused_ = edits_[Red];
  resize(GetDefaultSize(this));
}

QSize VColorCtrl::GetDefaultSize(const QWidget* widget) {
  // The preview ends at 230 + 75 = 305 in both directions, and 5 more repeat the margin of the
  // wheel.
  return QSize(VDpi::ScaleX(widget, 310), VDpi::ScaleY(widget, 310));
}

// Text that is not a number, an empty field included, counts as 0.
int VColorCtrl::EditValue(int channel) const { return edits_[channel]->text().toInt(); }

void VColorCtrl::SetSpins(uint32_t color, bool rgb, bool alpha) {
  // The spins rewrite their edits; those changes are ours, not the user's.
  for (int k = 0; k < 4; ++k) {
    if ((k == Alpha && !alpha) || (k != Alpha && !rgb)) continue;
    // Blocked, the two send no textChanged or PosChanged; otherwise the handlers would feed
    // rounded numbers back into the wheel and the strips.
    const QSignalBlocker edit(edits_[k]);
    const QSignalBlocker spin(spins_[k]);
    spins_[k]->SetPos(Channel(color, k));
    edits_[k]->setText(QString::number(Channel(color, k)));
  }
}

// Scales the wheel's colour by the luminance and drops the fraction: 255 at 0.5 becomes 127. The
// wheel is not set from the result, so at luminance 0 the colour is black but the hue is still
// there when the strip is raised again.
void VColorCtrl::OnHueOrValueChanged() {
  const uint32_t w = wheel_->GetColor();
  lumin_->SetColor(w);
  const double v = lumin_->GetValue();
  const uint32_t c = (w & 0xFF000000) | static_cast<uint32_t>(Channel(w, 0) * v) |
                     static_cast<uint32_t>(Channel(w, 1) * v) << 8 | static_cast<uint32_t>(Channel(w, 2) * v) << 16;
  alpha_->SetColor(c);
  color_ = static_cast<uint32_t>(alpha_->GetAlpha()) << 24 | (c & 0x00FFFFFF);
  preview_->SetColor(color_);
  SetSpins(color_, true, false);
}

void VColorCtrl::OnAlphaChanged() {
  // The alpha strip holds the colour already scaled by the luminance, so the wheel need not be
  // asked again.
  color_ = static_cast<uint32_t>(alpha_->GetAlpha()) << 24 | (alpha_->GetColor() & 0x00FFFFFF);
  preview_->SetColor(color_);
  SetSpins(color_, false, true);
}

// Typed numbers go the other way: the colour is split into a wheel position and a luminance. The
// largest channel sets the luminance, so 64, 128, 32 gives 128 / 255, about 0.5. The fields are
// not rewritten here, which would disturb the typing, and the alpha in color_ is kept.
void VColorCtrl::OnRgbEditChanged() {
  const int r = EditValue(Red) & 0xFF;
  const int g = EditValue(Green) & 0xFF;
  const int b = EditValue(Blue) & 0xFF;
  const uint32_t f = 0xFF000000 | static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
  wheel_->SetColor(NormalizeColor(f));
  lumin_->SetColor(NormalizeColor(f));
  lumin_->SetValue(std::max({r, g, b}) / 255.0);
  alpha_->SetColor(f);
  color_ = (color_ & 0xFF000000) | (f & 0x00FFFFFF);
  preview_->SetColor(color_);
}

// Replaces only the top byte of color_; wheel and luminance do not depend on alpha.
void VColorCtrl::OnAlphaEditChanged() {
  const int a = EditValue(Alpha) & 0xFF;
  color_ = (color_ & 0x00FFFFFF) | static_cast<uint32_t>(a) << 24;
  alpha_->SetAlpha(a);
  preview_->SetColor(color_);
}

void VColorCtrl::SetColor(uint32_t color) {
  if (color == color_) return;
  color_ = color;
  wheel_->SetColor(NormalizeColor(color));
  lumin_->SetColor(NormalizeColor(color));
  lumin_->SetValue(std::max({Channel(color, 0), Channel(color, 1), Channel(color, 2)}) / 255.0);
  // The strip gets the colour as opaque and the alpha separately, so its gradient does not start
  // half transparent.
  alpha_->SetColor(Opaque(color));
  alpha_->SetAlpha(Channel(color, 3));
  preview_->SetColor(color);
  SetSpins(color, true, true);
}

void VColorCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(rect(), ToQColor(face));
  for (int k = 0; k < 4; ++k) {
    // The edits have no frame of their own: one band around edit and spin, 2 wider and 3 higher on
    // each side, makes the pair look like a single field. The window colour inside it leaves a
    // 1-pixel border.
    const QRect band = edits_[k]->geometry().united(spins_[k]->geometry()).adjusted(-2, -3, 2, 3);
    painter.fillRect(band, ToQColor(ShadeColor(face, -20)));
    painter.fillRect(band.adjusted(1, 1, -1, -1), ToQColor(GetSysColor(this, ColorWindow)));
  }
}

void VColorCtrl::focusInEvent(QFocusEvent*) {
  if (lastFocused_ != nullptr) {
    // Sends the focus back to the field used last, with its number selected so that typing
    // replaces it.
    lastFocused_->setFocus();
    lastFocused_->selectAll();
  }
}

bool VColorCtrl::eventFilter(QObject* watched, QEvent* event) {
  for (int k = 0; k < 4; ++k) {
    if (watched != edits_[k]) continue;
    if (event->type() == QEvent::FocusIn) {
      // Remembered for focusInEvent, so coming back to the control returns to this field.
      lastFocused_ = edits_[k];
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving a number shows what the spin holds, within 0..255.
      const int value = std::clamp(EditValue(k), 0, 255);
      const QSignalBlocker edit(edits_[k]);
      const QSignalBlocker spin(spins_[k]);
      spins_[k]->SetPos(value);
      edits_[k]->setText(QString::number(value));
    } else if (event->type() == QEvent::KeyPress) {
      // Enter and Escape belong to the owning dialog.
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // The false below lets the event go on to the edit instead of swallowing it.
        event->ignore();
        return false;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
