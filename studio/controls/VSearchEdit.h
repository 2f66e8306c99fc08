#pragma once

#include <QLineEdit>
#include <QWidget>

#include "imaging/VBitmap.h"

class VSearchEdit;

// The inner edit of the search box: the shared edit menu, Escape clearing
// the box when asked, Delete kept from the frame's shortcuts.
class VSearchEditCtrl : public QLineEdit {
  Q_OBJECT

public:
  explicit VSearchEditCtrl(VSearchEdit* owner);

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  VSearchEdit* owner_;
};

// The studio's search field: a cue text while empty and unfocused, a clear
// button while there is text; every change notifies with the box's own id.
class VSearchEdit : public QWidget {
  Q_OBJECT

public:
  static constexpr int InnerEditId = 1369;

  explicit VSearchEdit(const QString& cue);
  bool Create(const QRect& rect, QWidget* parent, int id, bool clearOnEscape);

  QString GetText() const;
  void SetText(const QString& text);
  void Clear() { SetText(QString()); }
  void SelectAll();
  int GetPreferredHeight() const;
  int GetId() const { return id_; }
  bool ClearsOnEscape() const { return clearOnEscape_; }
  // Empty while there is no text.
  QRect GetButtonRect() const;
  bool IsButtonPressed() const { return pressed_; }
  VSearchEditCtrl* GetEdit() const { return edit_; }
  void Layout();

signals:
  // EN_CHANGE of the box: its id and the inner edit.
  void EditChanged(int id, QLineEdit* edit);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  VSearchEditCtrl* edit_;
  VBitmap button_;
  QFont textFont_;
  QFont cueFont_;
  QString cue_;
  bool pressed_ = false;
  bool tracking_ = false;
  bool clearOnEscape_ = false;
  int id_ = 0;
};
