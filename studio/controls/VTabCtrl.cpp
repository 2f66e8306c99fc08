/*
 * Runs a strip of tab buttons that are sized by their captions, scroll when they do not all fit
 * and can show pulsing attention bars. A click goes to OnTabClicked, which selects through
 * SetCurSel and then emits currentChanged. Adding, selecting, scrolling and resizing all end in
 * LayoutTabs, which places the tabs and the arrows from the shared first_ index. HighlightTab
 * writes a tab's attention word and starts the one timer; OnPulseTimer advances the words, and
 * each button reads its own when it paints. Create sets the fonts used to measure the captions.
 */
#include "controls/VTabCtrl.h"

#include <algorithm>
#include <chrono>

#include <QFontMetrics>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/core/TabRow.h"

namespace {
// The tab row's arrow picture: columns off, normal, pressed; rows left, right.
constexpr int ArrowImageId = 245;
constexpr int ArrowRepeatMs = 50;

std::function<int64_t()>& Clock() {
  static std::function<int64_t()> clock;
  return clock;
}
// The second modulo keeps the phase in 0 to TabPulsePeriod - 1 for a negative clock too: -1 gives
// TabPulsePeriod - 1.
int Phase(int64_t now) { return static_cast<int>(((now % TabPulsePeriod) + TabPulsePeriod) % TabPulsePeriod); }
}  // namespace

// The clock is shared by all strips. Passing an empty function brings the steady clock back,
// because Now tests for one.
void VTabCtrl::SetClock(std::function<int64_t()> clock) { Clock() = std::move(clock); }

int64_t VTabCtrl::Now() {
  if (Clock()) return Clock()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

VTabButton::VTabButton(VTabCtrl* strip, const QString& caption) : QAbstractButton(strip), strip_(strip) {
  setObjectName(QStringLiteral("VTabButton"));
  setText(caption);
  // Qt does not erase the background of an opaque widget, so paintEvent has to fill every pixel;
  // its two fillRect calls cover bar and rest.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VTabButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void VTabButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void VTabButton::paintEvent(QPaintEvent*) {
  const VTabAttention a = VTabAttention::FromWord(attention);
  const int f = Phase(VTabCtrl::Now());
  const int alpha = a.level == 0 ? 0 : TabBarAlpha(a, f);
  // current_ is -1 when nothing is selected, so it is checked before it is used as an index.
  const bool current = strip_->tabs_.size() > 0 && strip_->current_ >= 0 &&
                       strip_->tabs_[static_cast<size_t>(strip_->current_)] == this;
  const bool pressed = isDown();
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  VColorRef back = face;
  if (current || pressed) back = ShadeColor(face, -20);
  else if (hover_) back = ShadeColor(face, -10);

  const int bar = VDpi::ScaleY(this, 6);
  QPainter painter(this);
  const int w = width(), h = height();
  painter.fillRect(QRect(0, 0, w, bar), ToQColor(BlendColor(back, TabLevelColor(a.level), alpha)));
  painter.fillRect(QRect(0, bar, w, h - bar), ToQColor(back));
  if (current || pressed) {
    const VColorRef line = current ? ShadeColor(ShadeColor(face, -20), -12) : ShadeColor(face, -20);
    painter.setPen(ToQColor(line));
    // The outline leaves open the side that touches the band, so that the current tab seems to
    // grow out of it.
    if (strip_->bandAtTop_) {
      painter.drawLine(0, 0, 0, h - 1);
      painter.drawLine(0, h - 1, w - 1, h - 1);
      painter.drawLine(w - 1, h - 1, w - 1, 0);
    } else {
      painter.drawLine(0, h - 1, 0, 0);
      painter.drawLine(0, 0, w - 1, 0);
      painter.drawLine(w - 1, 0, w - 1, h - 1);
    }
  }
  painter.setFont(current ? strip_->bold_ : strip_->regular_);
  const VColorRef text = GetSysColor(this, ColorButtonText);
  painter.setPen(ToQColor(current ? text : ShadeColor(text, 64)));
  // The caption gives up the height of the bar only while there is attention to show; otherwise it
  // is centred in the whole button.
  QRect textRect(0, a.level ? bar : 0, w, h - (a.level ? bar : 0));
  const QString caption = painter.fontMetrics().elidedText(this->text(), Qt::ElideRight, textRect.width());
  painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

VTabArrow::VTabArrow(VTabCtrl* strip, int row) : QAbstractButton(strip), strip_(strip), row_(row) {
  setObjectName(row == 0 ? QStringLiteral("VTabArrowLeft") : QStringLiteral("VTabArrowRight"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // While the arrow is held down, auto-repeat makes Qt emit clicked again and again, and each one
  // scrolls by one tab.
  setAutoRepeat(true);
  setAutoRepeatInterval(ArrowRepeatMs);
  setFocusPolicy(Qt::NoFocus);
  // Hidden until LayoutTabs finds that the tabs overflow.
  hide();
}

void VTabArrow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(rect(), ToQColor(face));
  const VBitmap& sheet = strip_->arrowImage_;
  const int cellW = sheet.GetWidth() / 3, cellH = sheet.GetHeight() / 2;
  const int column = !isEnabled() ? 0 : isDown() ? 2 : 1;
  const QPoint at((width() - VDpi::ScaleX(this, cellW)) / 2, (height() - VDpi::ScaleY(this, cellH)) / 2);
  DrawPictureCell(painter, this, sheet, column, row_, cellW, cellH, face, at);
}

VTabCtrl::VTabCtrl() {
  setObjectName(QStringLiteral("VTabCtrl"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&pulse_, &QTimer::timeout, this, &VTabCtrl::OnPulseTimer);
  LoadPngResource(arrowImage_, ArrowImageId);
  for (int which = 0; which < 2; ++which) {
    arrows_[which] = new VTabArrow(this, which);
    connect(arrows_[which], &QAbstractButton::clicked, this, [this, which] { ScrollTabs(which == 0 ? -1 : 1); });
  }
}

bool VTabCtrl::Create(const QRect& rect, QWidget* parent, bool bandAtTop, int id) {
  regular_ = CreateControlFont(FaceText);
  bold_ = CreateControlFont(FaceEmphasis);
  // Without the face installed the semibold face falls back; keep the weight.
  bold_.setWeight(QFont::DemiBold);
  bandAtTop_ = bandAtTop;
  id_ = id;
  // setParent hides the widget and moves it to the parent's origin, so the geometry and show()
  // must come after it.
  setParent(parent);
  setGeometry(rect);
  show();
  return true;
}

void VTabCtrl::AddTab(const QString& caption) {
  auto* tab = new VTabButton(this, caption);
  const int index = GetCount();
  tabs_.push_back(tab);
  // The index is captured by value. It stays right because tabs are only appended, never removed
  // or reordered.
  connect(tab, &QAbstractButton::clicked, this, [this, index] { OnTabClicked(index); });
  if (current_ == -1) current_ = 0;
  tab->show();
  LayoutTabs();
}

// Only this path emits the signal, so a SetCurSel from the program stays silent. A click on the
// tab that is already current emits as well.
void VTabCtrl::OnTabClicked(int index) {
  SetCurSel(index);
  emit currentChanged(index);
}

void VTabCtrl::SetCurSel(int index) {
  // An index out of range clears the selection instead of being ignored.
  if (index < 0 || index >= GetCount()) index = -1;
  if (index == current_) return;
  if (current_ >= 0) tabs_[current_]->update();
  if (index >= 0) {
    tabs_[index]->update();
    // Selecting a tab ends its attention. The timer is left alone; OnPulseTimer stops it on a tick
    // where no tab is moving.
    if (VTabAttention::FromWord(tabs_[index]->attention).level != 0) tabs_[index]->attention = 0;
  }
  // Must be set before LayoutTabs, since TabWidth measures the current tab in the bold font.
  current_ = index;
  // The bold caption changes the widths.
  LayoutTabs();
  EnsureVisible(index);
}

void VTabCtrl::HighlightTab(int index, int level) {
  if (index < 0 || index >= GetCount()) return;
  VTabButton* tab = tabs_[index];
  const VTabHighlightResult r = TabHighlight(VTabAttention::FromWord(tab->attention), level, Phase(Now()));
  if (!r.changed) return;
  tab->attention = r.attention.ToWord();
  tab->update();
  // A timer that already runs keeps its interval and its beat, so a second highlighted tab joins
  // the first.
  if (r.startTimerMs && !pulse_.isActive()) pulse_.start(r.startTimerMs);
}

uint32_t VTabCtrl::GetTabAttention(int index) const {
  return index >= 0 && index < GetCount() ? tabs_[index]->attention : 0;
}

VTabButton* VTabCtrl::GetTabButton(int index) const {
  return index >= 0 && index < GetCount() ? tabs_[index] : nullptr;
}

void VTabCtrl::OnPulseTimer() {
  // Read once, so that all tabs step with the same phase.
  const int now = Phase(Now());
  bool moving = false;
  for (VTabButton* tab : tabs_) {
    const VTabPulseStep step = TabPulseTick(VTabAttention::FromWord(tab->attention), now);
    if (!step.touched) continue;
    tab->attention = step.attention.ToWord();
    tab->update();
    moving = moving || step.moving;
  }
  if (!moving) pulse_.stop();
}

int VTabCtrl::TabWidth(int index) const {
  const QFontMetrics metrics(index == current_ ? bold_ : regular_);
  return metrics.horizontalAdvance(tabs_[index]->text()) + 2 * VDpi::ScaleX(this, 9);
}

// Adds up all tabs, even those scrolled out, so the answer does not depend on first_ and the
// arrows do not flip while scrolling.
bool VTabCtrl::Overflows() const {
  int right = VDpi::ScaleX(this, 6);
  for (int i = 0; i < GetCount(); ++i) right += TabWidth(i);
  return right > width();
}

int VTabCtrl::GetTabsRight() const {
  if (!Overflows() || arrowImage_.GetWidth() == 0) return width();
  // At normal scale, a 300-pixel strip with a 48-pixel picture has 16-pixel arrows, and the tabs
  // may reach 300 - 32 - 2 = 266.
  return width() - 2 * VDpi::ScaleX(this, arrowImage_.GetWidth() / 3) - VDpi::ScaleX(this, 2);
}

int VTabCtrl::LastFirst() const {
  const int room = GetTabsRight() - VDpi::ScaleX(this, 6);
  // Counts back from the last tab while the next one still fits. With 260 pixels of room and three
  // tabs of 100, two fit (200) and a third does not (300), so the result is 1. A last tab wider
  // than the room is still returned.
  int first = GetCount() - 1, used = first >= 0 ? TabWidth(first) : 0;
  while (first > 0 && used + TabWidth(first - 1) <= room) used += TabWidth(--first);
  return std::max(first, 0);
}

QRect VTabCtrl::CalcTabRect(int index) const {
  int x = VDpi::ScaleX(this, 6);
  // For a tab before first_ the loop does not run and the tab lands at the left edge; LayoutTabs
  // hides it.
  for (int i = first_; i < index; ++i) x += TabWidth(i);
  const int w = TabWidth(index);
  const int band = VDpi::ScaleY(this, 3);
  if (bandAtTop_) return QRect(x, band, w, std::max(height() - band, 0));
  return QRect(x, 0, w, std::max(height() - band, 0));
}

QRect VTabCtrl::GetTabRect(int index) const {
  if (index < 0 || index >= GetCount()) return QRect();
  const QRect r = tabs_[index]->geometry();
  // Given in the parent's coordinates, not the strip's.
  return parentWidget() ? QRect(mapToParent(r.topLeft()), r.size()) : r;
}

void VTabCtrl::ScrollTabs(int delta) {
  const int first = std::clamp(first_ + delta, 0, Overflows() ? LastFirst() : 0);
  if (first == first_) return;
  first_ = first;
  LayoutTabs();
}

void VTabCtrl::EnsureVisible(int index) {
  if (index < 0 || index >= GetCount() || !Overflows()) return;
  // With tabs of 100 and a limit of 266, tab 2 first ends at 305; one step on it ends at 205 and
  // the loop stops.
  if (index < first_) {
    first_ = index;
  } else {
    // Scrolled on until the tab ends before the arrows, or comes first.
    const int right = GetTabsRight();
    while (first_ < index && CalcTabRect(index).right() >= right) ++first_;
  }
  LayoutTabs();
}

void VTabCtrl::LayoutTabs() {
  const bool overflows = Overflows() && arrowImage_.GetWidth() > 0;
  // Clamped on each layout, so widening the strip brings scrolled-out tabs back instead of leaving
  // a gap at the right.
  first_ = overflows ? std::clamp(first_, 0, LastFirst()) : 0;
  const int right = GetTabsRight();
  for (int i = 0; i < GetCount(); ++i) {
    QRect r = CalcTabRect(i);
    // A tab that runs under the arrows ends before them, its caption cut.
    if (r.right() >= right) r.setRight(right - 1);
    // A tab that starts beyond the limit got a negative width from setRight: starting at 306 with
    // its right edge at 265, it is -40 wide and hidden.
    tabs_[i]->setVisible(i >= first_ && r.width() > 0);
    tabs_[i]->setGeometry(r);
  }
  const int arrowW = VDpi::ScaleX(this, arrowImage_.GetWidth() / 3);
  const int band = VDpi::ScaleY(this, 3);
  const int top = bandAtTop_ ? band : 0, h = std::max(height() - band, 0);
  for (int which = 0; which < 2; ++which) {
    VTabArrow* arrow = arrows_[which];
    arrow->setGeometry(width() - (2 - which) * arrowW, top, arrowW, h);
    arrow->setEnabled(which == 0 ? first_ > 0 : first_ < LastFirst());
    arrow->setVisible(overflows);
    // Tabs added later are stacked above the arrows, so the arrows are raised again each time.
    arrow->raise();
  }
}

void VTabCtrl::resizeEvent(QResizeEvent*) { LayoutTabs(); }

void VTabCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(rect(), ToQColor(face));
  const int band = VDpi::ScaleY(this, 3);
  const QRect bandRect = bandAtTop_ ? QRect(0, 0, width(), band) : QRect(0, height() - band, width(), band);
  painter.fillRect(bandRect, ToQColor(ShadeColor(ShadeColor(face, -20), -16)));
}
