#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include "imaging/VBitmap.h"

class VTabCtrl;

// One tab of the strip: a button that paints itself and keeps its
// attention word.
class VTabButton : public QAbstractButton {
  Q_OBJECT
public:
  VTabButton(VTabCtrl* strip, const QString& caption);
  uint32_t attention = 0;
  bool IsHovered() const { return hover_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  VTabCtrl* strip_;
  bool hover_ = false;
};

// One of the two arrows that scroll the tabs of a strip too narrow for
// them; held down, it repeats.
class VTabArrow : public QAbstractButton {
  Q_OBJECT
public:
  VTabArrow(VTabCtrl* strip, int row);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  VTabCtrl* strip_;
  int row_;
};

// A light tab strip: buttons laid out by caption width on a band, a
// selection signal on user clicks, and attention bars that may pulse. When
// the strip is too narrow for its tabs, two arrows at its right end scroll
// them, so that every tab can be reached.
class VTabCtrl : public QWidget {
  Q_OBJECT
public:
  VTabCtrl();
  bool Create(const QRect& rect, QWidget* parent, bool bandAtTop, int id);
  void AddTab(const QString& caption);
  void SetCurSel(int index);
  int GetCurSel() const { return current_; }
  int GetCount() const { return static_cast<int>(tabs_.size()); }
  void HighlightTab(int index, int level);
  uint32_t GetTabAttention(int index) const;
  QRect GetTabRect(int index) const;
  VTabButton* GetTabButton(int index) const;
  // The first tab shown; the tabs before it are scrolled out of the strip.
  int GetFirstVisible() const { return first_; }
  // The arrow that scrolls toward the first tab (0) or the last (1).
  VTabArrow* GetArrow(int which) const { return arrows_[which]; }
  // Where the tabs may reach: the arrows' left edge while they show.
  int GetTabsRight() const;
  void ScrollTabs(int delta);
  bool IsPulsing() const { return pulse_.isActive(); }
  int PulseInterval() const { return pulse_.interval(); }
  int Id() const { return id_; }
  // One pulse step for every tab; the timer calls it.
  void OnPulseTimer();

  // Milliseconds of a steady clock; tests set their own.
  static void SetClock(std::function<int64_t()> clock);
  static int64_t Now();

  const QFont& RegularFont() const { return regular_; }
  const QFont& BoldFont() const { return bold_; }
  bool BandAtTop() const { return bandAtTop_; }

signals:
  void currentChanged(int index);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class VTabButton;
  friend class VTabArrow;
  void LayoutTabs();
  QRect CalcTabRect(int index) const;
  // The widths of the tabs side by side, the first from its left.
  int TabWidth(int index) const;
  bool Overflows() const;
  // The first tab from which the rest fits before the arrows.
  int LastFirst() const;
  void EnsureVisible(int index);
  void OnTabClicked(int index);

  bool bandAtTop_ = false;
  int current_ = -1;
  int first_ = 0;
  int id_ = 0;
  QFont regular_;
  QFont bold_;
  std::vector<VTabButton*> tabs_;
  VTabArrow* arrows_[2];
  VBitmap arrowImage_;
  QTimer pulse_;
};
