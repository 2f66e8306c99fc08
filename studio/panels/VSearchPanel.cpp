/*
 * Builds, lays out and operates the find and replace bar. Create must run first, as it makes the
 * two boxes and six buttons the other methods work on. Clicks, keys in the boxes and the close
 * glyph mostly end in SendToOwner, which delivers a command id to the owner or else the parent.
 * The two option toggles stay local and are read by the owner when it searches. Whether the
 * replace part is shown decides the height, the layout and the way Tab moves.
 */
#include "panels/VSearchPanel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/VPngButton.h"
#include "controls/VSearchEdit.h"
#include "panels/PanelEvents.h"

namespace {
// Only these modifiers count as a chord. The keypad flag is masked out, so Enter on the number pad
// acts like plain Enter.
constexpr Qt::KeyboardModifiers Chords = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
}

VSearchPanel::VSearchPanel() { setObjectName(QStringLiteral("VSearchPanel")); }

VSearchPanel::~VSearchPanel() = default;

bool VSearchPanel::Create(QWidget* parent) {
  if (!parent) return false;
  setParent(parent);
  hide();
  LoadPngResource(glyph_, ClosePicture);
  search_ = new VSearchEdit(QStringLiteral("Search ..."));
  search_->Create(QRect(), this, IdSearch, false);
  replace_ = new VSearchEdit(QStringLiteral("Replace ..."));
  replace_->Create(QRect(), this, IdReplace, false);
  // The filter sits on the inner edit fields, as these have the focus and receive the keys.
  for (VSearchEdit* box : {search_, replace_}) box->GetEdit()->installEventFilter(this);
  // Relies on the six button ids being consecutive from 1080 to 1085. The slot is the id minus
  // 1080, so IdFindNext, 1082, is buttons_[2].
  for (int i = 0; i < 6; ++i) {
    auto* button = new VPngButton(this);
    button->Create(IdWholeWord + i, QRect(), this, IdWholeWord + i, 1);
    connect(button, &VPngButton::Command, this, &VSearchPanel::OnButton);
    buttons_[i] = button;
  }
  // Refreshes the buttons each time the event loop is about to wait, so they follow the owner's
  // state without being told. Passing this as context ends the connection with the panel.
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (isVisible()) UpdateButtons();
    });
  return true;
}

VPngButton* VSearchPanel::GetButton(int id) const {
  return id >= IdWholeWord && id <= IdReplaceAll ? buttons_[id - IdWholeWord] : nullptr;
}

// The guarded pointer turns null when the owner is destroyed, and commands then go to the parent.
QWidget* VSearchPanel::Owner() const { return owner_ ? owner_.data() : parentWidget(); }

void VSearchPanel::SendToOwner(int id) {
  if (QWidget* owner = Owner()) {
    VCommandEvent command(id);
    // sendEvent returns only after the owner has handled the command, so the event can live on the
    // stack.
    QCoreApplication::sendEvent(owner, &command);
  }
}

void VSearchPanel::OnButton(int id) {
  if (id == IdWholeWord || id == IdMatchCase) {
    VPngButton* toggle = GetButton(id);
    // The button does not flip its own check here; the panel does, and the owner hears nothing of
    // it.
    toggle->SetCheck(toggle->GetCheck() ? 0 : 1);
    return;
  }
  SendToOwner(id);
}

void VSearchPanel::UpdateButtons() {
  // Starts after the two toggles, whose state does not depend on the owner.
  for (int id = IdFindNext; id <= IdReplaceAll; ++id) {
    VPngButtonCmdUI command(GetButton(id));
    command.DoUpdate(Owner(), true);
  }
}

void VSearchPanel::SetPosition(int left, int top, int width, int height, int indent) {
  indent_ = indent;
  setGeometry(left, top, width, height);
  Layout();
}

int VSearchPanel::GetHeight(int width, int indent) const {
  const auto y = [this](int value) { return VDpi::ScaleY(this, value); };
  // Must use the same limit as Layout, or the bar gets the wrong height for its rows. Unscaled, it
  // is 6 * 24 + 2 * 100 = 344 beside the indent. Two rows need 8 + 24 + 24 + 8 + 4 = 68, with the
  // 4 between the rows; one row needs 40.
  if (replaceShown_ && width - indent < VDpi::ScaleX(this, 6 * 24 + 2 * 100))
    return y(8) + y(24) + y(24) + y(8) + y(4);
  return y(8) + y(24) + y(8);
}

void VSearchPanel::ShowFind(const QString& text) { Show(text, false); }

void VSearchPanel::ShowReplace(const QString& text) { Show(text, true); }

void VSearchPanel::Show(const QString& text, bool withReplace) {
  replaceShown_ = withReplace;
  for (QWidget* part : {static_cast<QWidget*>(replace_), static_cast<QWidget*>(GetButton(IdReplaceOne)),
                        static_cast<QWidget*>(GetButton(IdReplaceAll))})
    part->setVisible(withReplace);
  // Besides being hidden, the box is disabled, which is what the Tab handling asks to learn
  // whether it takes part.
  replace_->setEnabled(withReplace);
  show();
  Layout();
  // An empty text keeps the previous search. It is selected next, so typing replaces it.
  if (!text.isEmpty()) search_->SetText(text);
  search_->SelectAll();
  search_->GetEdit()->setFocus(Qt::OtherFocusReason);
}

QString VSearchPanel::GetSearchText() const { return search_->GetText(); }

QString VSearchPanel::GetReplaceText() const { return replace_->GetText(); }

bool VSearchPanel::IsWholeWord() const { return GetButton(IdWholeWord)->GetCheck() != 0; }

bool VSearchPanel::IsMatchCase() const { return GetButton(IdMatchCase)->GetCheck() != 0; }

void VSearchPanel::resizeEvent(QResizeEvent*) { Layout(); }

void VSearchPanel::Layout() {
  // A resize can arrive before Create has made the children.
  if (!search_) return;
  const auto x = [this](int value) { return VDpi::ScaleX(this, value); };
  const auto y = [this](int value) { return VDpi::ScaleY(this, value); };
  const int cx = width(), cy = height();
  const int button = x(24), gap = x(4);
  const int glyphWidth = x(11), glyphHeight = y(11);
  // Centres the glyph in the strip left of the boxes: an indent of 31 puts it at (31 - 11) / 2 =
  // 10.
  close_ = QRect((indent_ - glyphWidth) / 2, (cy - glyphHeight) / 2, glyphWidth, glyphHeight);

  const bool twoRows = replaceShown_ && cx - indent_ < x(6 * 24 + 2 * 100);
  const int widest = replaceShown_ && !twoRows ? x(750) : x(450);
  // The content stops growing at a fixed width, so on a wide editor the buttons stay near the
  // boxes.
  const int right = indent_ + std::min(widest, cx - indent_ - x(8));
  const int top = y(8);
  const int boxHeight = search_->GetPreferredHeight();
  // Places a button leftwards of *at, leaving *at at its left edge.
  const auto place = [&](int id, int& at, int row) {
    at -= button;
    GetButton(id)->setGeometry(at, top + row * (button + gap), button, button);
  };
  int at = right;
  // With a single row, the replace buttons take the far right, so they are placed before the
  // others.
  if (replaceShown_ && !twoRows) {
    place(IdReplaceAll, at, 0);
    at -= gap;
    place(IdReplaceOne, at, 0);
    at -= 2 * gap;
  }
  place(IdFindNext, at, 0);
  at -= gap;
  place(IdFindPrevious, at, 0);
  at -= 2 * gap;
  place(IdMatchCase, at, 0);
  at -= gap;
  place(IdWholeWord, at, 0);
  const int wordLeft = at;
  if (twoRows) {
    const QRect next = GetButton(IdFindNext)->geometry(), previous = GetButton(IdFindPrevious)->geometry();
    // In two rows, each replace button copies the place of the find button above it, one button
    // and a gap lower.
    GetButton(IdReplaceAll)->setGeometry(next.translated(0, button + gap));
    GetButton(IdReplaceOne)->setGeometry(previous.translated(0, button + gap));
    const int boxWidth = wordLeft - 2 * gap - indent_;
    search_->setGeometry(indent_, top + (button - boxHeight) / 2, boxWidth, boxHeight);
    replace_->setGeometry(indent_, top + button + gap + (button - boxHeight) / 2, boxWidth, boxHeight);
  } else if (replaceShown_) {
    // Of the three gaps, one separates the boxes and two stand before the toggles. Unscaled, with
    // indent 30 and width 1000, right is 780 and wordLeft 608, so each box gets (608 - 12 - 30) /
    // 2 = 283.
    const int boxWidth = (wordLeft - 3 * gap - indent_) / 2;
    const int boxTop = top + (cy - 2 * top - boxHeight) / 2;
    search_->setGeometry(indent_, boxTop, boxWidth, boxHeight);
    replace_->setGeometry(indent_ + boxWidth + gap, boxTop, boxWidth, boxHeight);
  } else {
    // Unscaled, with indent 30 and width 1000, right is 30 + 450 = 480. The buttons then start at
    // 456, 428, 396 and 368, leaving 368 - 8 - 30 = 330 for the box.
    search_->setGeometry(indent_, top + (cy - 2 * top - boxHeight) / 2, wordLeft - 2 * gap - indent_, boxHeight);
  }
  update();
}

void VSearchPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  painter.fillRect(rect(), ToQColor(face));
  if (glyph_.GetWidth() <= 0) return;
  const int drawnWidth = VDpi::ScaleX(this, 11), drawnHeight = VDpi::ScaleY(this, 11);
  const QPoint at(close_.left() + (close_.width() - drawnWidth) / 2, close_.top() + (close_.height() - drawnHeight) / 2);
  DrawPictureCell(painter, this, glyph_, pressed_ ? 2 : 1, 0, 11, 11, face, at);
}

void VSearchPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !close_.contains(event->position().toPoint())) return;
  pressed_ = true;
  // Tracking lasts until the button is released, while pressed_ follows whether the pointer is
  // over the glyph.
  tracking_ = true;
  update(close_);
}

void VSearchPanel::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return;
  const bool inside = close_.contains(event->position().toPoint());
  if (inside != pressed_) {
    pressed_ = inside;
    update(close_);
  }
}

void VSearchPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tracking_) return;
  tracking_ = false;
  // The state is saved and reset before the command goes out, because the owner handles it at once
  // and may hide the panel. Releasing outside the glyph cancels the close.
  const bool close = pressed_;
  pressed_ = false;
  update(close_);
  if (close) SendToOwner(IdClose);
}

bool VSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers keys = key->modifiers() & Chords;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (keys) break;
      // Enter sends its own id, separate from that of the find-next button.
      SendToOwner(IdFindNextWrap);
      return true;
    case Qt::Key_Escape:
      if (keys) break;
      SendToOwner(IdClose);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Shift is let through because Backtab normally comes with it. With two boxes, both
      // directions mean the other box.
      if (keys & (Qt::ControlModifier | Qt::AltModifier)) break;
      if (watched == search_->GetEdit() && replace_->isEnabled()) {
        replace_->GetEdit()->setFocus(Qt::TabFocusReason);
        replace_->SelectAll();
      } else if (watched == replace_->GetEdit()) {
        search_->GetEdit()->setFocus(Qt::TabFocusReason);
        search_->SelectAll();
      }
      // Consumed even when no other box is available, so Tab never takes the focus out of the bar.
      return true;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}
