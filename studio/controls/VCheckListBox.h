#pragma once

#include <QComboBox>
#include <QListWidget>

#include "imaging/VBitmap.h"

class QPainter;

// A list of check items with picture check marks, item heights scaled to the
// screen and a text hook that derived lists replace. Inside a combo box's
// drop-down the selection shows without the focus.
class VCheckListBox : public QListWidget {
  Q_OBJECT

public:
  explicit VCheckListBox(QWidget* parent = nullptr);

  int AddString(const QString& text);
  int GetCheck(int index) const;
  void SetCheck(int index, int check);

  // The item under the point (viewport coordinates), or -1; onCheck tells
  // whether the point lies on its check mark.
  int CheckFromPoint(const QPoint& point, bool& onCheck) const;
  int GetTopIndex() const;

  virtual int GetItemHeight(int index) const;
  // Paints one item: the check column and the text band.
  void DrawCheckItem(QPainter& painter, const QRect& rect, int index, bool selected) const;

protected:
  // Draws the text into the band and narrows its right edge to the text.
  virtual void DrawItemText(QPainter& painter, QRect& rect, int index, bool highlighted) const;
  void InvalidateCheck(int index);
  bool IsComboDropDown() const;

  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  VBitmap marks_;
};

// A combo box with the controls' own font, drawn items and a flat frame with
// a picture arrow.
class VComboBox : public QComboBox {
  Q_OBJECT

public:
  explicit VComboBox(QWidget* parent = nullptr);

  bool Create(const QRect& rect, QWidget* parent, int id);
  int GetControlId() const { return controlId_; }

  virtual int MeasureItem() const;
  virtual void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected, bool enabled) const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  VBitmap arrow_;
  int controlId_ = 0;
};
