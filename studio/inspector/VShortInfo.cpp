/*
 * Shows a title over word-wrapped paragraphs and scrolls them by pixels. SetText stores both
 * strings and recomputes the scroll bar's range; the keys, the wheel and the bar then change the
 * bar's value, and paintEvent reads that value to shift what it draws. GetContentHeight and
 * paintEvent walk the same paragraphs with the same measuring helper, so a change of margins or
 * gaps has to be made in both.
 */
#include "inspector/VShortInfo.h"

#include <algorithm>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>

#include "controls/DrawingHelpers.h"
#include "controls/VSplitter.h"
#include "frame/VQtText.h"
#include "inspector/InspectorFonts.h"

namespace {
constexpr int WrapFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// Has to name the same keys as the switch in keyPressEvent: event() claims just these from
// shortcuts.
bool IsPaneKey(int key) {
  return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down ||
         key == Qt::Key_Home || key == Qt::Key_End;
}

// Measures in a rectangle 1 << 20 pixels high, so that its height does not limit the wrapping. The
// width is raised to 1 because a pane narrower than its margins gives a negative one.
int WrappedHeight(const QFont& font, int width, const QString& text) {
  if (text.isEmpty()) return 0;
  return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), WrapFlags, text).height();
}
}  // namespace

VShortInfo::VShortInfo(QWidget* parent)
    : QAbstractScrollArea(parent),
      titleFont_(CreateEmphasisFont()),
      textFont_(CreateControlFont(FaceText)) {
  setObjectName(QStringLiteral("VShortInfo"));
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::ClickFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
}

bool VShortInfo::Create(QWidget* parent) {
  if (!parent) return false;
  setParent(parent);
  setGeometry(QRect());
  // setParent hides a widget, so it has to be shown again.
  show();
  return true;
}

// Removes "@" before trimming, so that a line feed behind a leading "@" counts as one at the
// start. For example "@a\nb\n\nc\n" is "a\nb\n\nc" after the trim and "a\n\nb\n\nc" at the end:
// the single line feed is doubled, the run of two is copied as it is.
VString VShortInfo::PrepareText(const VString& text) {
  QString t = ToQString(text);
  t.remove(QLatin1Char('@'));
  qsizetype first = 0, last = t.size();
  while (first < last && t[first] == QLatin1Char('\n')) ++first;
  while (last > first && t[last - 1] == QLatin1Char('\n')) --last;
  t = t.mid(first, last - first);
  QString out;
  out.reserve(t.size() * 2);
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] != QLatin1Char('\n')) {
      out += t[i];
      continue;
    }
    qsizetype run = i;
    while (run < t.size() && t[run] == QLatin1Char('\n')) ++run;
    out += run - i == 1 ? QStringLiteral("\n\n") : t.mid(i, run - i);
    // Stops on the last line feed of the run; the loop's own step then moves past it.
    i = run - 1;
  }
  return ToVString(out);
}

void VShortInfo::SetText(const VString& title, const VString& text) {
  title_ = title;
  text_ = PrepareText(text);
  UpdateScrollRange();
  viewport()->update();
}

int VShortInfo::Scaled(int value) const { return VDpi::ScaleX(this, value); }

int VShortInfo::LineHeight() const { return QFontMetrics(textFont_).boundingRect(QStringLiteral("Xy")).height(); }

int VShortInfo::GetScrollPos() const { return verticalScrollBar()->value(); }

QStringList VShortInfo::Paragraphs() const {
  static const QRegularExpression breaks(QStringLiteral("[\\n\\r]"));
  QStringList paragraphs = ToQString(text_).split(breaks);
  // A null string equals an empty one in Qt, so this drops the empty pieces that a doubled line
  // feed leaves: "a\n\nb" splits into three and gives two.
  paragraphs.removeAll(QString());
  return paragraphs;
}

int VShortInfo::GetContentHeight() const {
  const int s4 = Scaled(4);
  const int width = viewport()->width() - 2 * s4;
  // Four margins are counted with the title, shown or not. With a margin of 4, a title 16 high and
  // paragraphs of 14 and 28, the height is 16 + 16 + 14 + 8 + 28 = 82.
  int height = WrappedHeight(titleFont_, width, ToQString(title_)) + 2 * (s4 + s4);
  bool first = true;
  for (const QString& paragraph : Paragraphs()) {
    height += WrappedHeight(textFont_, width, paragraph) + (first ? 0 : 2 * s4);
    first = false;
  }
  return height;
}

void VShortInfo::UpdateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  const int page = viewport()->height();
  const bool empty = title_.Length() == 0 && Paragraphs().isEmpty();
  // The range runs to the content's last pixel less a page, as the bar shows it.
  const int last = empty ? 0 : GetContentHeight() - 1;
  bar->setPageStep(std::max(1, page));
  bar->setSingleStep(LineHeight());
  // Content 300 high in a page of 100 has its last pixel at 299 and a largest position of 200,
  // which shows 200 to 299. Content that fits gives a range of 0.
  bar->setRange(0, std::max(0, last - page + 1));
}

void VShortInfo::ScrollTo(int position) {
  verticalScrollBar()->setValue(position);
  viewport()->update();
}

void VShortInfo::paintEvent(QPaintEvent*) {
  const QSize size = viewport()->size();
  if (size.isEmpty()) return;
  QPixmap buffer(size);
  {
    // The inner block ends this painter before the buffer is drawn to the screen.
    QPainter painter(&buffer);
    painter.fillRect(QRect(QPoint(0, 0), size), ToQColor(ShadeColor(GetSysColor(this, ColorButtonFace), 4)));
    const int s4 = Scaled(4);
    QRect area(s4, VDpi::ScaleY(this, 4) - GetScrollPos(), size.width() - 2 * s4, 1 << 20);
    int top = area.top();
    const QString title = ToQString(title_);
    if (!title.isEmpty()) {
      painter.setFont(titleFont_);
      painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonText), 32)));
      painter.drawText(area, WrapFlags, title);
      top = area.top() + WrappedHeight(titleFont_, area.width(), title);
    }
    painter.setFont(textFont_);
    painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonText), 128)));
    // One margin before the first paragraph, two between later ones, as GetContentHeight counts
    // them.
    int gap = s4;
    for (const QString& paragraph : Paragraphs()) {
      top += gap;
      painter.drawText(QRect(area.left(), top, area.width(), 1 << 20), WrapFlags, paragraph);
      top += WrappedHeight(textFont_, area.width(), paragraph);
      gap = 2 * s4;
    }
  }
  QPainter screen(viewport());
  screen.drawPixmap(0, 0, buffer);
}

void VShortInfo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRange();
}

void VShortInfo::scrollContentsBy(int, int) { viewport()->update(); }

void VShortInfo::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // One line for each event, however far the wheel turned; a purely sideways turn is accepted
  // without scrolling.
  if (delta != 0) ScrollTo(GetScrollPos() + (delta > 0 ? -LineHeight() : LineHeight()));
  event->accept();
}

void VShortInfo::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QAbstractScrollArea::mousePressEvent(event);
}

void VShortInfo::keyPressEvent(QKeyEvent* event) {
  const int page = viewport()->height();
  switch (event->key()) {
    case Qt::Key_PageUp:
      ScrollTo(GetScrollPos() - page);
      break;
    case Qt::Key_PageDown:
      ScrollTo(GetScrollPos() + page);
      break;
    case Qt::Key_Up:
      ScrollTo(GetScrollPos() - LineHeight());
      break;
    case Qt::Key_Down:
      ScrollTo(GetScrollPos() + LineHeight());
      break;
    case Qt::Key_Home:
      ScrollTo(0);
      break;
    case Qt::Key_End:
      // Asks for more than the range allows; the scroll bar clamps it to its end.
      ScrollTo(GetContentHeight());
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

bool VShortInfo::event(QEvent* event) {
  // The six scrolling keys stay here; the dock bar around must not take them.
  if (event->type() == QEvent::ShortcutOverride && IsPaneKey(static_cast<QKeyEvent*>(event)->key())) {
    // Accepting the override makes Qt send the key as an ordinary press, which keyPressEvent
    // handles.
    event->accept();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

void VShortInfo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (QWidget* parent = parentWidget()) {
    // Sent, not posted, so the event can live on the stack: sendEvent returns after the parent has
    // handled it.
    VPaneFocusedEvent notice(this);
    QCoreApplication::sendEvent(parent, &notice);
  }
}
