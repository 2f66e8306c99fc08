#pragma once

#include <QFont>
#include <QStatusBar>
#include <QString>

// Draws the six panes of the status bar: the message text and the values
// the focused panel reports, four of them behind a label.
class VStatusBarContent : public QWidget {
  Q_OBJECT

public:
  static constexpr int PaneCount = 6;

  explicit VStatusBarContent(QWidget* parent);

  const QString& GetPaneText(int pane) const { return texts_[pane]; }
  void SetPane(int pane, const QString& text);
  QRect GetPaneRect(int pane) const;
  // The pane's rectangle in a content of the width at the horizontal DPI.
  static QRect PaneRect(int pane, int width, int height, int dpiX);
  static const char* GetLabel(int pane);
  // The whole message when the mouse is on pane 0 and its text ends in an
  // ellipsis there, else nothing.
  QString ToolTipAt(const QPoint& at) const;
  // The pane's text as it is drawn, cut to its width.
  QString ShownText(int pane) const;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  // Where the pane's text goes: after its label.
  QRect TextRect(int pane) const;

  QString texts_[PaneCount];
  QFont messageFont_, labelFont_, valueFont_;
};

// The main window's status bar; its content covers all of it.
class VStatusBar : public QStatusBar {
  Q_OBJECT

public:
  // The update ids whose texts the focused panel gives, in update order.
  static constexpr int PaneIds[4] = {32817, 32814, 32815, 32816};

  explicit VStatusBar(QWidget* parent = nullptr);

  VStatusBarContent* GetContent() const { return content_; }
  // Id 0 is the message; 32814 "line,column" fills LINE and COL.
  void SetPaneText(int id, const QString& text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  VStatusBarContent* content_;
};
