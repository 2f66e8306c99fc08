#pragma once

#include <memory>

#include <QSize>

#include "assistants/VAssistantItem.h"
#include "controls/VListBox.h"
#include "foundation/VStringList.h"

class QTimerEvent;
class VAssistantEntries;
class VAssistantEntry;

// The list inside every list-shaped assistant: filters the entries by the
// text typed so far, keeps the best match selected, ticks codes of set
// values and pans previews. Where the typed text lives (an edit, the code
// editor) and where the choice goes is the subclass's.
class VAssistantListBox : public VListBox {
  Q_OBJECT

public:
  // One pixel of panning every second tick.
  static constexpr int AnimationPeriod = 10;

  // The entries stay the caller's.
  VAssistantListBox(VAssistantEntries* entries, bool checkable);
  ~VAssistantListBox() override;

  // Places the list in the popup and fills it: the typed text gives the
  // ticked codes of a set, or the selected entry.
  bool Create(QWidget* parent);

  // The widest row and the sum of the heights, at least 32 x 16 (scaled).
  QSize GetContentSize() const;
  // The height cut to whole rows of the first row's height.
  QSize FitToRows(QSize size) const;
  // The content size within the room: higher content scrolls, which costs
  // the scroll bar's width, and shows whole rows only.
  QSize FitContent(int maxWidth, int maxHeight) const;

  virtual void Relayout();
  virtual VString GetEditText();
  virtual void SetEditText(const VString& text);
  virtual void OnFocusChange(bool gained);
  // A key for the text's owner; only presses and releases of keys that edit.
  virtual void ForwardKey(QKeyEvent* event);
  virtual void AcceptText(const VString& text);
  virtual void SetFilter(const VString& text, bool relayout);
  virtual std::unique_ptr<VAssistantItem> CreateItem(const VAssistantEntry& entry, bool checkable, bool ticked);

  bool IsCheckable() const { return checkable_; }
  VAssistantEntries* GetEntries() const { return entries_; }
  const VString& GetFilterText() const { return filter_; }
  const VStringList& GetTickedCodes() const { return ticked_; }
  VAssistantItem* GetAssistantItem(int index) const { return static_cast<VAssistantItem*>(GetItem(index)); }
  bool IsAnimating() const { return animating_; }
  // One step of the preview animation, as the timer does it.
  void AnimateStep();

  // The set text of the ticked codes: prefix, codes joined by ", " (or the
  // empty text), suffix.
  VString GetSetText() const;

protected:
  void OnSelectItem(int index, VListBoxItem* item) override;
  void OnDeselectItem(int index, VListBoxItem* item) override;
  void OnItemStateChanged(int index, VListBoxItem* item) override;
  void DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) override;
  void DrawBackground(QPainter& painter, const QRect& rect) override;
  void OnOpenItem(int index, VListBoxItem* item) override;

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

  void ToggleTicked(int index);

private:
  int ItemHeight(const VAssistantItem& item) const;
  void StopTimer();

  bool checkable_;
  VAssistantEntries* entries_;
  VString filter_;
  VStringList ticked_{1};
  bool animating_ = false;
  int tick_ = 0;
  int timer_ = 0;
};
