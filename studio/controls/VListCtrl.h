#pragma once

#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>

class QPainter;
class VListModel;

// The owner-painted column header: a pressed look while a press stays over
// its column, a semibold caption on the list's sort column.
class VHeaderCtrl : public QHeaderView {
  Q_OBJECT

public:
  explicit VHeaderCtrl(QWidget* parent = nullptr);
  int GetPressedColumn() const { return pressed_; }
  int GetHotColumn() const { return hot_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void EndPress();

  QFont normalFont_;
  QFont sortFont_;
  int pressed_ = -1;
  int hot_ = -1;
};

// The report list: holds no rows, asks its owner for each cell and paints
// every row through DrawItem off-screen; single selection; Enter and double
// click open the selected row.
class VListCtrl : public QTreeView {
  Q_OBJECT

public:
  VListCtrl(QWidget* parent, bool showHeader, bool fullRow, int iconWidth, int iconHeight);
  ~VListCtrl() override;

  // The caption is centred unless the alignment says otherwise.
  void InsertColumn(int column, const QString& caption, int width, Qt::Alignment alignment = Qt::AlignHCenter);
  void SetItemCount(int count);
  int GetItemCount() const;
  int GetSelectedItem() const;
  void SetCurSel(int row);
  // The row at a viewport point, or -1 (no row there, or no rows at all).
  int ItemFromPoint(int x, int y) const;
  // "%d total" with rows, "" without.
  QString GetTotalText() const;
  QSize GetIconSize() const { return iconSize_; }

  virtual void OnSelect(int /*row*/) {}
  virtual void OnOpen(int /*row*/) {}
  virtual void GetItemInfo(int /*row*/, int /*column*/, QString* /*text*/, int* /*indent*/) const {}
  virtual void DrawItem(int /*row*/, QPainter& /*painter*/, QRect /*rect*/, bool /*focused*/, bool /*selected*/) {}
  virtual bool IsColumnSorted(int /*column*/) const { return false; }

signals:
  void TotalChanged(const QString& text);

protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  void OpenSelected();

  VListModel* model_;
  bool fullRow_;
  QSize iconSize_;
  // The press of the right button asked for the menu already.
  bool menuAtPress_ = false;
};

// The label editor an owner places over a list row; it never ends left of
// the list's first column's right edge.
class VInplaceEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit VInplaceEdit(QWidget* parent = nullptr);

protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void Widen();
};
