#pragma once

#include <QImage>
#include <QMenuBar>
#include <QProxyStyle>

// The flat look of the main menu: the bar's buttons (VTBMenuBtn: shaded when
// hot or pressed) and the drop-down items with the command pictures of the
// toolbars, the framed check picture and the shortcut right-aligned.
class VMenuBarFeature : public QProxyStyle {
public:
  VMenuBarFeature();

  // A command item: the larger of the text height + 4 and the picture
  // height + a fifth of 15 pixels; as wide as text, picture and 25 pixels.
  static int ItemHeight(int textHeight, int imageHeight, int dpiY);
  static int ItemWidth(int textWidth, int imageWidth, int dpiX);
  // A top-level button: text + 20 by text + 6, both with the vertical DPI.
  static QSize ButtonSize(const QSize& text, int dpiY);

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
  void DrawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
  void DrawBarButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

  QImage check_;
};

// The main window's menu bar: clicks between its buttons do nothing.
class VMenuBar : public QMenuBar {
  Q_OBJECT

public:
  explicit VMenuBar(QWidget* parent = nullptr);
  // The look shared by the bar and its drop-down menus.
  static VMenuBarFeature* Feature();
  // Gives a drop-down menu the bar's look.
  void Adopt(QMenu* menu);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
