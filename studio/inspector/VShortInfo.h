#pragma once

#include <QAbstractScrollArea>
#include <QFont>

#include "foundation/VString.h"

// The Inspector's description pane: a read-only title and description,
// word-wrapped, scrolled vertically by the bar, the wheel and the keys.
class VShortInfo : public QAbstractScrollArea {
  Q_OBJECT

public:
  explicit VShortInfo(QWidget* parent = nullptr);

  bool Create(QWidget* parent);
  // Stores the title and the prepared text and repaints.
  void SetText(const VString& title, const VString& text);

  const VString& GetTitle() const { return title_; }
  const VString& GetText() const { return text_; }
  // The height of everything shown, scrolled or not.
  int GetContentHeight() const;
  int GetScrollPos() const;

  // "@" removed, line feeds at both ends removed, single line feeds doubled.
  static VString PrepareText(const VString& text);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  // The paragraphs of the text; empty ones are left out.
  QStringList Paragraphs() const;
  int Scaled(int value) const;
  int LineHeight() const;
  void UpdateScrollRange();
  void ScrollTo(int position);

  VString title_;
  VString text_;
  QFont titleFont_;
  QFont textFont_;
};
