#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QFont>
#include <QTimer>
#include <QWidget>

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

// A light tab strip: buttons laid out by caption width on a band, a
// selection signal on user clicks, and attention bars that may pulse.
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
  void LayoutTabs();
  QRect CalcTabRect(int index) const;
  void OnTabClicked(int index);

  bool bandAtTop_ = false;
  int current_ = -1;
  int id_ = 0;
  QFont regular_;
  QFont bold_;
  std::vector<VTabButton*> tabs_;
  QTimer pulse_;
};
