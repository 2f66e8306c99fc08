#pragma once

#include <memory>
#include <vector>

#include <QRect>
#include <QTimer>
#include <QWidget>

#include "controls/core/TabRow.h"
#include "imaging/VBitmap.h"

class QPainter;

// A row of tabs of individual widths above a content area, with a scroll
// arrow at each end, close buttons, hover and press feedback and drag
// reordering. What a tab stands for and how it looks is left to subclasses.
class VTabList : public QWidget {
  Q_OBJECT
public:
  class VTabItem {
  public:
    VTabItem(int width, bool close) : width(width), close(close ? 1 : 0) {}
    virtual ~VTabItem() = default;
    int width;
    int close;
  };

  VTabList();
  ~VTabList() override;

  // Fixes the metrics for the screen's resolution and shows the row in the parent.
  bool Create(QWidget* parent, int tabHeight);

  int InsertTab(VTabItem* item, int position);
  bool DeleteTab(int index);
  VTabItem* GetTab(int index) const;
  int GetCount() const { return static_cast<int>(tabs_.size()); }
  bool SetActiveTab(int index);
  bool SetSelectedTab(int index);
  int GetActiveTab() const { return active_; }
  int GetSelectedTab() const { return selected_; }
  int GetHotTab() const { return hot_; }
  int GetFirstVisible() const { return first_; }
  int GetPressed() const { return pressed_; }
  int GetPressedInside() const { return pressedInside_; }
  int GetRepeatCount() const { return repeat_; }
  bool IsRepeating() const { return timer_.isActive(); }
  void ScrollTabs(int n);
  bool EnsureVisible(int index);
  bool IsTabVisible(int index) const;

  virtual QRect GetItemRect(int code) const;
  QRect GetTabRect(int index) const;
  QRect GetContentRect() const;
  int TabFromPoint(int x, int y) const;
  int HitTest(const QPoint& point) const;
  int GetCloseCode(int index) const;

  // One tick of the arrow auto-repeat; the timer calls it every 50 ms.
  void OnRepeatTimer();

protected:
  virtual void OnTabClick(int index, VTabItem* item);
  virtual void OnTabClose(int index, VTabItem* item);
  virtual bool ExchangeWithPrev(int index);
  virtual bool ExchangeWithNext(int index);
  virtual void DrawTabContent(QPainter& painter, const QRect& rect, int index, VTabItem* item);
  virtual void DrawTabBackground(QPainter& painter, const QRect& rect, bool hot, bool selected, bool active,
                                 bool pressed);
  virtual void DrawEmptyRow(QPainter& painter, const QRect& rect);
  virtual void DrawBody(QPainter& painter, const QRect& rect, bool noTabs);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  VTabRowLayout Layout() const;
  bool LastFullyVisible() const;
  void EndPress();
  void Exchange(int index, int other);
  void DrawCloseButton(QPainter& painter, int index);

  std::vector<std::unique_ptr<VTabItem>> tabs_;
  int first_ = -1;
  int selected_ = -1;
  int active_ = -1;
  int hot_ = -1;
  int pressed_ = -1;
  int pressedInside_ = -1;
  int dragged_ = 0;
  int dragLeft_ = 0;
  int dragRight_ = 0;
  int tabHeight_ = 0;
  int repeat_ = 0;
  VBitmap arrowImage_;
  VBitmap closeImage_;
  int arrowWidth_ = 0;
  int arrowHeight_ = 0;
  int closeWidth_ = 0;
  int closeHeight_ = 0;
  int margin_ = 0;
  QTimer timer_;
};
