/*
 * Declares a colour picker built from small widgets: a wheel, two strips and a preview, each with
 * its own copy of the colour, and a composite that points to them and to four edits, spin buttons
 * and labels. Changed carries no arguments, so a listener reads the new state back through the
 * sender's getters. Since the colour is held in several places, a change has to be passed on to
 * each part that shows it.
 */
#pragma once

#include <array>
#include <cstdint>

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "imaging/VBitmap.h"

class VSpinButtonCtrl;

// The hue and saturation wheel; emits Changed after each mouse change.
class VColorWheelCtrl : public QWidget {
  Q_OBJECT

public:
  explicit VColorWheelCtrl(QWidget* parent);
  uint32_t GetColor() const { return color_; }
  void SetColor(uint32_t color);

signals:
  void Changed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // Starts with all four bytes at 255, the same value as in the strips, the preview and the
  // picker, so they agree before the first SetColor.
  uint32_t color_ = 0xFFFFFFFF;
  bool tracking_ = false;
};

// The value strip from the full-brightness colour down to black.
class VColorLuminCtrl : public QWidget {
  Q_OBJECT

public:
  explicit VColorLuminCtrl(QWidget* parent);
  uint32_t GetColor() const { return color_; }
  void SetColor(uint32_t color);
  double GetValue() const { return value_; }
  void SetValue(double value);
  int GetArrowTop() const;

signals:
  void Changed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  uint32_t color_ = 0xFFFFFFFF;
  // Starts at 1.0 to match the white in color_; kept as a double of its own, since 8-bit channels
  // cannot hold every value exactly.
  double value_ = 1.0;
  VBitmap gradient_;
  bool tracking_ = false;
};

// The alpha strip from the colour down to transparent over a checkerboard.
class VColorAlphaCtrl : public QWidget {
  Q_OBJECT

public:
  explicit VColorAlphaCtrl(QWidget* parent);
  uint32_t GetColor() const { return color_; }
  void SetColor(uint32_t color);
  int GetAlpha() const { return alpha_; }
  void SetAlpha(int alpha);
  int GetArrowTop() const;

signals:
  void Changed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  uint32_t color_ = 0xFFFFFFFF;
  // Starts at 255 to match color_, whose bytes are all 255 whichever of them holds the alpha.
  int alpha_ = 255;
  VBitmap gradient_;
  VBitmap checker_;
  bool tracking_ = false;
};

// The chosen colour over a checkerboard.
class VColorPreview : public QWidget {
  Q_OBJECT

public:
  explicit VColorPreview(QWidget* parent);
  uint32_t GetColor() const { return color_; }
  void SetColor(uint32_t color);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  uint32_t color_ = 0xFFFFFFFF;
  VBitmap checker_;
};

// The picker for colours with alpha: wheel, value and alpha strips, preview
// and red, green, blue and alpha numbers, all kept in step.
class VColorCtrl : public QWidget {
  Q_OBJECT

public:
  enum { Red, Green, Blue, Alpha };

  explicit VColorCtrl(QWidget* parent);
  static QSize GetDefaultSize(const QWidget* widget);
  uint32_t GetColor() const { return color_; }
  void SetColor(uint32_t color);

  VColorWheelCtrl* GetWheel() const { return wheel_; }
  VColorLuminCtrl* GetLumin() const { return lumin_; }
  VColorAlphaCtrl* GetAlphaStrip() const { return alpha_; }
  VColorPreview* GetPreview() const { return preview_; }
  // The channel is not range checked and must be one of the enum values: Red is 0 and Alpha is 3,
  // the last element of edits_.
  QLineEdit* GetEdit(int channel) const { return edits_[channel]; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnHueOrValueChanged();
  void OnAlphaChanged();
  void OnRgbEditChanged();
  void OnAlphaEditChanged();
  void SetSpins(uint32_t color, bool rgb, bool alpha);
  int EditValue(int channel) const;

  // These four have no initialiser, unlike the arrays below, so the constructor has to set them
  // before a getter is used.
  VColorWheelCtrl* wheel_;
  VColorLuminCtrl* lumin_;
  VColorAlphaCtrl* alpha_;
  VColorPreview* preview_;
  std::array<QLineEdit*, 4> edits_{};
  std::array<VSpinButtonCtrl*, 4> spins_{};
  std::array<QLabel*, 4> labels_{};
  uint32_t color_ = 0xFFFFFFFF;
  QLineEdit* lastFocused_ = nullptr;
};
