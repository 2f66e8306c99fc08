#pragma once

#include <QEvent>
#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "controls/VOleCourier.h"
#include "imaging/VBitmap.h"

// The focus notice: a pane window that got the focus sends it to its parent.
class VPaneFocusedEvent : public QEvent {
public:
  static constexpr int Type = 1034;
  explicit VPaneFocusedEvent(QWidget* window) : QEvent(static_cast<QEvent::Type>(Type)), window_(window) {}
  QWidget* GetWindow() const { return window_; }

private:
  QWidget* window_;
};

// Stacks up to three windows: the main pane 0 in the middle, side pane 2 on
// top and side pane 1 at the bottom, each side pane with a share of the
// height, an 8-pixel bar to drag and an optional caption that opens and
// closes it.
class VSplitter : public QWidget, public VDropTarget::VHandler {
public:
  static constexpr int BarHeight = 8;
  enum { BorderTop = 1, BorderLeft = 2, BorderRight = 4, BorderBottom = 8 };

  explicit VSplitter(QWidget* parent = nullptr);
  ~VSplitter() override;

  void SetPane(int index, QWidget* window, int borders = 0, QColor borderColor = Qt::black, int noCopy = 0);
  void SetPaneRatio(int index, double ratio);
  void SetPaneCaption(int index, const QString& caption);
  void ShowPane(int index, int show);
  void ExpandPane(int index, int expand);
  void SetPaneTabStop(int index, int tabStop);
  void SetActivePane(int index);
  void ActivateNextPane();
  void ActivatePrevPane();

  int GetActivePane() const { return active_; }
  double GetPaneRatio(int index) const { return panes_[index].ratio; }
  int IsPaneExpanded(int index) const { return panes_[index].expanded; }
  int IsPaneAutoExpanded(int index) const { return panes_[index].autoExpanded; }
  int GetHoveredCaption() const { return hovered_; }

  double ClampRatio(int index, double value) const;
  QRect GetCaptionRect(int index) const;
  QRect GetCaptionButtonRect(int index) const;
  QRect GetContentRect() const;
  QRect GetPaneRect(int index) const;
  // The bar above pane 1 or below pane 2; empty when that pane is not open.
  QRect GetBarRect(int index) const;
  void Relayout();

  // Drag and drop: a courier resting on a caption opens or closes its pane.
  int DragOverCourier(VOleCourier& courier, int keys, int x, int y) override;
  void OnDragLeave() override;
  void Trigger();

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

private:
  struct Pane {
    QWidget* window = nullptr;
    int borders = 0;
    QColor borderColor;
    int noCopy = 0;
    int shown = 0;
    double ratio = 0;
    int expanded = 0;
    int autoExpanded = 0;
    QString caption;
    int tabStop = 0;
  };

  bool IsOpen(int index) const { return panes_[index].window && panes_[index].shown && panes_[index].expanded; }
  bool IsSide(int index) const { return (index == 1 || index == 2) && panes_[index].window; }
  int CellSize() const;
  void OnPaneFocused(QWidget* window);
  void ActivateStep(int step);
  void DrawCaption(QPainter& painter, int index);
  void EndDrag();

  Pane panes_[3];
  int active_ = 0;
  int dragPane_ = 0;
  QPoint dragStart_;
  double dragRatio_ = 0;
  int hovered_ = 0;
  QPoint lastDrag_;
  QFont font_;
  VBitmap image_;
  QTimer hoverTimer_;
  VDropTarget target_;
};
