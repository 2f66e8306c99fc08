/*
 * Lays out and paints a status bar of six panes and routes texts into them by id. Texts come in
 * through VStatusBar::SetPaneText, either directly or from QStatusBar's messageChanged signal, and
 * SetPane stores them and asks for a repaint of just that pane. Painting, tool tip and eliding
 * take their geometry from the one table of panes, so a change there moves them together. The
 * content widget lies over the whole bar and does the drawing in place of QStatusBar.
 */
#include "frame/VStatusBar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include "controls/DrawingHelpers.h"

namespace {

// Right edge (from the bar's right) and width at 96 DPI; pane 0 reaches from
// left + 20 to its right edge.
const struct {
  int right;
  // Not used for pane 0, whose left edge is fixed, hence its 0.
  int width;
  // Null leaves the whole pane to the text.
  const char* label;
} panes[VStatusBarContent::PaneCount] = {{466, 0, nullptr}, {376, 80, nullptr}, {302, 70, "LINE"},
                                         {228, 70, "COL"},  {124, 100, "POS"},  {20, 100, "SIZE"}};

}  // namespace

VStatusBarContent::VStatusBarContent(QWidget* parent)
    : QWidget(parent),
      messageFont_(CreateControlFont(FaceText)),
      labelFont_(CreateControlFont(FaceText)),
      valueFont_(CreateControlFont(FaceText)) {
  setObjectName("VStatusBarContent");
}

const char* VStatusBarContent::GetLabel(int pane) { return pane >= 0 && pane < PaneCount ? panes[pane].label : nullptr; }

// Panes hang from the right edge, so a wider bar only stretches pane 0. In a bar 1000 wide at 96
// DPI, pane 2 runs from 1000 - 302 - 70 = 628 to 698 and pane 0 from 20 to 534.
QRect VStatusBarContent::PaneRect(int pane, int width, int height, int dpiX) {
  const int right = width - MulDiv(panes[pane].right, dpiX, 96);
  const int left = pane == 0 ? MulDiv(20, dpiX, 96) : right - MulDiv(panes[pane].width, dpiX, 96);
  return QRect(left, 0, right - left, height);
}

QRect VStatusBarContent::GetPaneRect(int pane) const { return PaneRect(pane, width(), height(), VDpi::X(this)); }

// Pane must be 0 to PaneCount - 1. Texts are compared after trimming, so one that differs only in
// outer blanks causes no repaint.
void VStatusBarContent::SetPane(int pane, const QString& text) {
  const QString trimmed = text.trimmed();
  if (texts_[pane] == trimmed) return;
  texts_[pane] = trimmed;
  update(GetPaneRect(pane));
}

QString VStatusBarContent::ToolTipAt(const QPoint& at) const {
  const QRect pane = GetPaneRect(0);
  if (!pane.contains(at)) return QString();
  // Pane 0 has no label, so its full width is also the width ShownText cuts to; the tip appears
  // just when the message is cut.
  return QFontMetrics(messageFont_).horizontalAdvance(texts_[0]) > pane.width() ? texts_[0] : QString();
}

bool VStatusBarContent::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QString tip = ToolTipAt(help->pos());
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // The rectangle makes Qt hide the tip once the mouse leaves pane 0.
    QToolTip::showText(help->globalPos(), tip, this, GetPaneRect(0));
  }
  return true;
}

QRect VStatusBarContent::TextRect(int pane) const {
  QRect r = GetPaneRect(pane);
  if (const char* label = panes[pane].label)
    r.setLeft(r.left() + QFontMetrics(labelFont_).horizontalAdvance(label) + VDpi::ScaleX(this, 8));
  return r;
}

QString VStatusBarContent::ShownText(int pane) const {
  // A long message keeps its end: a refusal's last sentence says which
  // editor goes first.
  const Qt::TextElideMode elide = pane == 0 ? Qt::ElideMiddle : Qt::ElideRight;
  // In a narrow bar the label can take more than the pane has, which makes the width negative; it
  // counts as 0 then.
  return QFontMetrics(pane == 0 ? messageFont_ : valueFont_)
      .elidedText(texts_[pane], elide, std::max(0, TextRect(pane).width()));
}

void VStatusBarContent::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const VColorRef text = GetSysColor(this, ColorButtonText);
  painter.fillRect(rect(), ToQColor(ShadeColor(face, 8)));
  painter.fillRect(QRect(0, 0, width(), 1), ToQColor(ShadeColor(face, -10)));
  constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  for (int pane = 0; pane < PaneCount; ++pane) {
    // An empty pane draws nothing, not even its label.
    if (texts_[pane].isEmpty()) continue;
    if (const char* label = panes[pane].label) {
      painter.setFont(labelFont_);
      painter.setPen(ToQColor(ShadeColor(text, 128)));
      // The label gets the whole pane, the value the part that TextRect leaves beside it.
      painter.drawText(GetPaneRect(pane), flags, label);
    }
    painter.setFont(pane == 0 ? messageFont_ : valueFont_);
    painter.setPen(ToQColor(text));
    painter.drawText(TextRect(pane), flags, ShownText(pane));
  }
}

// Qt also sends messageChanged with an empty text when a temporary message ends, which clears pane
// 0.
VStatusBar::VStatusBar(QWidget* parent) : QStatusBar(parent), content_(new VStatusBarContent(this)) {
  setObjectName("VStatusBar");
  setSizeGripEnabled(true);
  // Menu and tool hints and progress texts land in pane 0.
  connect(this, &QStatusBar::messageChanged, this, [this](const QString& text) { SetPaneText(0, text); });
}

void VStatusBar::SetPaneText(int id, const QString& text) {
  switch (id) {
    case 0:
      content_->SetPane(0, text);
      break;
    case 32817:
      content_->SetPane(1, text);
      break;
    case 32814: {
      // "12,5" puts 12 in LINE and 5 in COL. Without a comma both panes get the whole text, so an
      // empty text clears both.
      const int comma = text.indexOf(',');
      content_->SetPane(2, comma < 0 ? text : text.left(comma));
      content_->SetPane(3, comma < 0 ? text : text.mid(comma + 1));
      break;
    }
    case 32815:
      content_->SetPane(4, text);
      break;
    case 32816:
      content_->SetPane(5, text);
      break;
    default:
      break;
  }
}

QSize VStatusBar::sizeHint() const {
  const int height = QFontMetrics(CreateControlFont(FaceText)).boundingRect("XxYyg").height();
  // The bar stretches with the window; only its height is its own.
  return QSize(QStatusBar::sizeHint().width(), height + VDpi::ScaleY(this, 4) * 2);
}

void VStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  // The content was never added with addWidget, so the bar's own layout does not size it.
  content_->setGeometry(0, 0, event->size().width(), event->size().height());
  // The size grip stays above the content in its corner.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child != content_ && child->inherits("QSizeGrip")) child->raise();
}

// Left empty because QStatusBar would paint the message itself, which pane 0 already shows.
void VStatusBar::paintEvent(QPaintEvent*) {}
