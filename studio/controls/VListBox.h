#pragma once

#include <memory>
#include <vector>

#include <QAbstractScrollArea>

class QPainter;

// The studio's own list window: items of varying height drawn by a hook into
// an off-screen image, scrolled by whole items vertically and by pixels
// horizontally, one selection that follows the keys and a dragged mouse.
// Derived lists give the items their look through the hooks.
class VListBox : public QAbstractScrollArea {
  Q_OBJECT

public:
  class VListBoxItem {
  public:
    explicit VListBoxItem(int height) : height(height) {}
    VListBoxItem(int width, int height) : width(width), height(height) {}
    virtual ~VListBoxItem() = default;

    int width = 0;         // what the item needs; the widest sets the horizontal range
    int height = 0;        // set by the list when the item is added or replaced
    unsigned int state = 0;  // meaning given by the derived list
  };

  explicit VListBox(QWidget* parent = nullptr);
  ~VListBox() override;

  // Places the list in the parent under the control id.
  bool Create(QWidget* parent, int id);
  int GetControlId() const { return controlId_; }

  // Items. A null item is refused (-1, false).
  int AddItem(std::unique_ptr<VListBoxItem> item, int height, bool relayout = true);
  bool ReplaceItem(int index, std::unique_ptr<VListBoxItem> item, int height, bool relayout = true);
  bool DeleteItem(int index, bool relayout = true);
  void DeleteAll(bool relayout = true);
  // index -1 sets every item's height.
  bool SetItemHeight(int index, int height, bool relayout = true);
  void SetItemState(int index, unsigned int state);
  unsigned int GetItemState(int index) const;
  VListBoxItem* GetItem(int index) const;

  int BeginUpdate();
  void EndUpdate();

  int GetCount() const { return static_cast<int>(items_.size()); }
  int GetTopIndex() const { return top_; }
  int GetCurSel() const { return selection_; }
  int GetHorizontalOffset() const { return offset_; }
  int ItemFromPoint(const QPoint& point) const;
  QRect GetItemRect(int index) const;
  bool IsItemFullyVisible(int index) const;

  bool SetCurSel(int index);
  bool EnsureVisible(int index);
  void ScrollBy(int items);
  // The top item and how many of its pixels lie above the window; only an
  // item taller than the window lies partly above it.
  void ScrollTo(int top, int within);
  int GetTopWithin() const { return top_ >= 0 ? Within() : 0; }
  void ScrollToFill();
  void ScrollHorizontally(int pixels);
  void RedrawItems(int first, int last);
  void UpdateScrollBars();

  // A kept bar stays visible, disabled, when it is not needed.
  void SetKeepScrollBars(bool vertical, bool horizontal);

protected:
  // The hooks, each empty here.
  virtual void OnSelectItem(int index, VListBoxItem* item);
  virtual void OnDeselectItem(int index, VListBoxItem* item);
  virtual void OnItemStateChanged(int index, VListBoxItem* item);
  virtual void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected);
  virtual void DrawBackground(QPainter& painter, const QRect& rect);
  // Positive when the content moved up.
  virtual void OnScrolled(int pixels);
  virtual void OnOpenItem(int index, VListBoxItem* item);

  // Keys of the list; false when the key is not the list's.
  virtual bool OnKeyDown(QKeyEvent* event);

  int HeightsBetween(int from, int to) const;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  // Up and Down typed into a child (an in-place editor) go to the list.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Relayout();
  void WatchChildren(QObject* object);
  void OnVerticalAction(int action);
  void OnHorizontalAction(int action);
  void SetOffset(int offset);
  // How far an item is taller than the window.
  int Overflow(int index) const;
  int Within() const;
  // Within a top item taller than the window; false at its end.
  bool ScrollWithin(int pixels);
  // Whole items, stopping at one taller than the window.
  void ScrollItems(int items);

  std::vector<std::unique_ptr<VListBoxItem>> items_;
  int top_ = -1;
  int within_ = 0;
  int selection_ = -1;
  bool tracking_ = false;
  QPoint lastMouse_;
  int offset_ = 0;
  int range_ = 0;
  bool keepVertical_ = false;
  bool keepHorizontal_ = false;
  int updateDepth_ = 0;
  bool relayoutPending_ = false;
  bool updatingBars_ = false;
  int controlId_ = 0;
};
