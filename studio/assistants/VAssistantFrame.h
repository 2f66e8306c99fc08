#pragma once

#include <algorithm>
#include <memory>

#include <QMargins>
#include <QRect>
#include <QSize>

#include "controls/core/ShadeColor.h"
#include "foundation/VString.h"

class QKeyEvent;
class QPainter;
class QWidget;
class VHelpKeywords;

// The popup window of every assistant: placed against the rectangle of the
// edited control inside the screen's work area, painted with a thin outline,
// closed by Escape, by a click outside it and by losing the activation.
// The frame object outlives its window: each opening makes a new window,
// which is destroyed once the popup has closed.
class VAssistantFrame {
public:
  static const VString Title;  // "Korvane Popup Assistant"

  VAssistantFrame();
  VAssistantFrame(const VAssistantFrame&) = delete;
  VAssistantFrame& operator=(const VAssistantFrame&) = delete;
  virtual ~VAssistantFrame();

  // Makes the window over the anchor (screen coordinates), owned by the
  // owner, places and shows it. False when the window cannot be made.
  bool ShowAt(const QRect& anchor, QWidget* owner);
  // Runs a nested loop until the popup ends it: the modal result, or -1
  // when the application quits meanwhile.
  int RunModal();
  // Ends the loop with the result; nothing when no loop runs.
  void EndModal(int result);
  bool IsModal() const { return modal_; }

  // The popup window while it exists, else null.
  QWidget* GetWindow() const;
  QWidget* GetOwner() const;
  const QRect& GetAnchor() const { return anchor_; }
  // Closes the window the way losing the activation does.
  void Deactivate();

  // The frame's own operations, overridden by the kinds.
  virtual void Place();
  virtual QSize GetPreferredSize(int maxWidth, int maxHeight);
  virtual void FocusContent();
  virtual void Close();
  virtual void OnDeactivate();
  virtual void PaintDecoration(QPainter& painter, const QRect& client);

  // The popup whose loop runs, or null.
  static VAssistantFrame* GetOpenPopup();

  // The placement rule alone: the window rectangle for an anchor in a work
  // area, given the frame around the client area, the vertical resolution and
  // the wanted client size for a maximum size.
  template <typename Preferred>
  static QRect ComputePlacement(const QRect& anchor, const QRect& work, const QMargins& frame, int dpiY,
                                Preferred&& preferred);

protected:
  // The window's life: its child windows are made in OnCreate (false
  // fails the showing) and deleted in OnDestroy; OnSize gets the client size.
  virtual bool OnCreate(QWidget* window);
  virtual void OnSize(int width, int height);
  virtual void OnDestroy();
  // Sees every key pressed inside the popup before the focus window does;
  // true when handled. Here: F1 gathers the help keywords.
  virtual bool PreTranslateKey(QWidget* receiver, QKeyEvent* event);
  // The popup's own help keywords.
  virtual void AddHelpKeywords(VHelpKeywords& keywords);

private:
  class VWindow;
  class VMouseHook;
  friend class VWindow;
  friend class VMouseHook;

  void OnHidden();
  void DestroyWindow();
  QMargins FrameMargins() const;

  std::unique_ptr<VWindow> window_;
  std::unique_ptr<VMouseHook> hook_;
  QRect anchor_;
  bool modal_ = false;
  int result_ = 0;
  bool deactivated_ = false;
  class QEventLoop* loop_ = nullptr;
};

template <typename Preferred>
QRect VAssistantFrame::ComputePlacement(const QRect& a, const QRect& w, const QMargins& frame, int dpiY,
                                        Preferred&& preferred) {
  // Bottoms and rights just outside, as the rule counts them.
  const int aTop = a.top(), aBottom = a.top() + a.height(), aLeft = a.left(), aWidth = a.width();
  const int wTop = w.top(), wBottom = w.top() + w.height(), wLeft = w.left(), wRight = w.left() + w.width();
  const int above = aTop - wTop;
  const int below = wBottom - aBottom;
  const int maxWidth = std::max(aWidth, w.width() / 2);
  const int s400 = MulDiv(400, dpiY, 96);
  const int maxHeight = std::min({std::max(above, below), w.height() / 2, s400});
  const int ncW = frame.left() + frame.right() + 2;
  const int ncH = frame.top() + frame.bottom() + 2;
  const QSize size = preferred(maxWidth - ncW, maxHeight - ncH);
  int width = size.width() + ncW;
  int height = size.height() + ncH;
  int top;
  if (below < height && below < above) {
    if (height > above) height = above;
    top = aTop - height;
  } else {
    top = aBottom;
    if (height > below) height = below;
  }
  width = std::min(std::max(width, aWidth), maxWidth);
  int left = aLeft;
  if (left < wLeft) left += wLeft - left;
  if (left + width > wRight) left -= left + width - wRight;
  return QRect(left, top, width, height);
}
