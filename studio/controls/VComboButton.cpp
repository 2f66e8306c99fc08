/*
 * Implements toolbar controls that report to their owner through Notify with a control id and a
 * code. The plain combo asks for its entries with DropDown before it opens and reports a choice
 * with SelEndOk. The check variant keeps entries and check states in the combo's own model, copies
 * them into a separate popup list on opening and copies the checks back only in Commit, so closing
 * the list in another way drops them. The search box reports Enter and offers its text as a help
 * keyword.
 */
#include "controls/VComboButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/core/VHelpKeywords.h"

// Stands for the empty selection in both directions: Select turns an empty text into it and
// GetSelection turns it back.
const QString VComboButton::NoneText = QStringLiteral("(none)");

namespace {

VString ToVString(const QString& text) { return VString(text.toStdU16String().c_str(), 0); }

}  // namespace

// --- VComboButton ---------------------------------------------------------------

VComboButton::VComboButton(int controlId, QWidget* parent) : VComboBox(parent), controlId_(controlId) {
  setObjectName(QStringLiteral("VComboButton"));
  setFocusPolicy(Qt::StrongFocus);
  // A choice made in the open list is a commit.
  connect(this, &QComboBox::activated, this, [this](int) { emit Notify(controlId_, SelEndOk); });
}

void VComboButton::FillList(const QStringList& strings) {
  clear();
  QStringList items = strings;
  if (sorted_) items.sort(Qt::CaseInsensitive);
  addItems(items);
  // Qt makes the first entry current when items are added to an empty combo box; this undoes it,
  // so nothing is chosen until Select runs.
  setCurrentIndex(-1);
}

void VComboButton::SetItems(const QStringList& strings, const QString& text) {
  FillList(strings);
  Select(text);
}

bool VComboButton::IsListOpen() const { return view() && view()->isVisible(); }

bool VComboButton::IsEditFocused() const { return isEditable() && lineEdit() && lineEdit()->hasFocus(); }

void VComboButton::Select(const QString& text) {
  // Keeps an update from the owner from disturbing a choice or text in progress. The request is
  // dropped, not queued.
  if (IsListOpen() || IsEditFocused()) return;
  const QString wanted = text.isEmpty() ? NoneText : text;
  int index = findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    addItem(wanted);
    if (sorted_) model()->sort(0);
    // Sorting can move the new entry, so it is looked up again: with Arial and Tahoma in a sorted
    // list, Courier is appended at 2 and ends up at 1.
    index = findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
  }
  if (currentIndex() != index) setCurrentIndex(index);
  // A selection made by code is no edit; with the flag left set, the next Enter in
  // VListComboButton would send EditCommitted.
  if (isEditable() && lineEdit()) lineEdit()->setModified(false);
}

// Reads the current entry, not the line edit, so typed text that is not the current entry is not
// returned. No current entry gives an empty string.
QString VComboButton::GetSelection() const {
  if (currentIndex() < 0) return QString();
  const QString text = itemText(currentIndex());
  return text == NoneText ? QString() : text;
}

void VComboButton::showPopup() {
  // The owner fills the list before it shows.
  emit Notify(controlId_, DropDown);
  VComboBox::showPopup();
}

bool VComboButton::Commit() {
  if (IsListOpen()) {
    // The highlight in the open list is not yet the combo's current entry, so it is carried over
    // before the list closes. setCurrentIndex does not emit activated, hence the explicit SelEndOk
    // below.
    const QModelIndex highlighted = view()->currentIndex();
    if (highlighted.isValid()) setCurrentIndex(highlighted.row());
    hidePopup();
    emit Notify(controlId_, SelEndOk);
  } else {
    showPopup();
  }
  return true;
}

void VComboButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Commit is virtual: Enter here can also send typed text in VListComboButton or store the
      // checks in VCheckComboButton.
      if (Commit()) return;
      break;
    case Qt::Key_Delete:
      // Kept from the toolbar's shortcuts.
      if (isEditable()) VComboBox::keyPressEvent(event);
      event->accept();
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // QComboBox itself would step to another entry and emit activated, which would reach the
      // owner as a commit on each key press. Opening the list leaves the choice pending.
      if (!IsListOpen()) showPopup();
      event->accept();
      return;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
      // In an editable combo these keys move the caret, so they go on to the base class.
      if (!isEditable()) {
        if (!IsListOpen()) showPopup();
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  VComboBox::keyPressEvent(event);
}

// --- VListComboButton -----------------------------------------------------------

VListComboButton::VListComboButton(int controlId, bool sorted, QWidget* parent) : VComboButton(controlId, parent) {
  setObjectName(QStringLiteral("VListComboButton"));
  sorted_ = sorted;
}

bool VListComboButton::Commit() {
  if (isEditable() && lineEdit() && lineEdit()->isModified()) {
    // Cleared before the signal, so another Enter without typing falls through to the base class
    // and opens or commits the list.
    lineEdit()->setModified(false);
    emit Notify(controlId_, EditCommitted);
    return true;
  }
  return VComboButton::Commit();
}

// --- VCheckComboListBox ---------------------------------------------------------

VCheckComboListBox::VCheckComboListBox(VCheckComboButton* owner)
    : VCheckListBox(nullptr), owner_(owner), ok_(new QPushButton(QStringLiteral("Ok"))) {
  setObjectName(QStringLiteral("VCheckComboListBox"));
  setWindowFlags(Qt::Popup);
  setFont(owner->font());
  ok_->setObjectName(QStringLiteral("Ok"));
  ok_->setFlat(true);
  // The button is a child for ownership but a window of its own, so it can lie outside the list
  // and its geometry is in screen coordinates.
  ok_->setParent(this, Qt::ToolTip | Qt::FramelessWindowHint);
  ok_->setAttribute(Qt::WA_ShowWithoutActivating);
  ok_->setFont(font());
}

void VCheckComboListBox::PlaceOkButton() {
  if (!isVisible()) {
    ok_->hide();
    return;
  }
  // One and a half text lines in whole pixels: a font height of 15 gives 45 / 2 = 22.
  const int height = QFontMetrics(font()).height() * 3 / 2;
  const QPoint bottomLeft = mapToGlobal(QPoint(0, this->height() - 1));
  ok_->setGeometry(bottomLeft.x(), bottomLeft.y(), width(), height);
  ok_->show();
}

bool VCheckComboListBox::event(QEvent* event) {
  // A popup gets the presses outside it itself, not through its viewport.
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    // Has to come before the outside test below: the button hangs under the list, so a press on it
    // would otherwise close the list without a commit.
    if (ok_->isVisible() && ok_->geometry().contains(global)) {
      ok_->setDown(true);
      owner_->Commit();
      return true;
    }
    if (!rect().contains(mouse->position().toPoint())) {
      // hidePopup does not copy the checks back, so a press outside cancels the changes.
      owner_->hidePopup();
      return true;
    }
  }
  return VCheckListBox::event(event);
}

void VCheckComboListBox::mousePressEvent(QMouseEvent* event) {
  bool onCheck = false;
  // onCheck is not looked at: a left press toggles whichever row is returned, whether or not it
  // hit the mark itself.
  const int index = CheckFromPoint(event->position().toPoint(), onCheck);
  if (index >= 0 && event->button() == Qt::LeftButton) {
    setCurrentRow(index);
    SetCheck(index, GetCheck(index) ? 0 : 1);
    return;
  }
  VCheckListBox::mousePressEvent(event);
}

void VCheckComboListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    owner_->Commit();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    owner_->hidePopup();
    return;
  }
  VCheckListBox::keyPressEvent(event);
}

void VCheckComboListBox::moveEvent(QMoveEvent* event) {
  VCheckListBox::moveEvent(event);
  PlaceOkButton();
}

void VCheckComboListBox::resizeEvent(QResizeEvent* event) {
  VCheckListBox::resizeEvent(event);
  PlaceOkButton();
}

void VCheckComboListBox::hideEvent(QHideEvent* event) {
  ok_->hide();
  // Undoes the pressed look set in event(), which would otherwise still show at the next opening.
  ok_->setDown(false);
  VCheckListBox::hideEvent(event);
}

// --- VCheckComboButton ----------------------------------------------------------

VCheckComboButton::VCheckComboButton(int controlId, QWidget* parent) : VComboButton(controlId, parent) {
  setObjectName(QStringLiteral("VCheckComboButton"));
  sorted_ = true;
  list_ = new VCheckComboListBox(this);
  shown_ = NoneText;
}

// The list was created without a parent, so Qt does not delete it; its Ok button goes with it as a
// child.
VCheckComboButton::~VCheckComboButton() { delete list_; }

// An entry that never had a check state yields an invalid variant, which converts to 0, the value
// of Qt::Unchecked.
bool VCheckComboButton::IsChecked(int index) const { return itemData(index, Qt::CheckStateRole).toInt() == Qt::Checked; }

void VCheckComboButton::SetChecked(int index, bool on) {
  setItemData(index, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void VCheckComboButton::SetItems(const QStringList& strings, const QStringList& checked) {
  FillList(strings);
  // Forced because FillList has just discarded the check states, so even an unchanged set must be
  // applied again.
  SetCheckedItems(checked, true);
}

void VCheckComboButton::SetCheckedItems(const QStringList& strings, bool force) {
  const QString joined = strings.join(QLatin1Char(','));
  // Skips a repeated request with the same texts in the same order. appliedOnce_ lets a first,
  // empty request through, since applied_ starts out empty too.
  if (!force && appliedOnce_ && joined == applied_) return;
  applied_ = joined;
  appliedOnce_ = true;
  if (IsListOpen() || IsEditFocused()) return;
  for (int i = 0; i < count(); ++i) SetChecked(i, false);
  for (const QString& text : strings) {
    int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
      addItem(text);
      // Check states are stored with the entries and move along when sorted, so those set in
      // earlier rounds stay right; only the index has to be found again.
      model()->sort(0);
      index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    SetChecked(index, true);
  }
  UpdateShownText();
  for (int i = 0; i < count(); ++i)
    if (IsChecked(i)) {
      setCurrentIndex(i);
      break;
    }
}

QStringList VCheckComboButton::GetCheckedTexts() const {
  QStringList texts;
  for (int i = 0; i < count(); ++i)
    if (IsChecked(i)) texts << itemText(i);
  return texts;
}

VStringVector VCheckComboButton::GetCheckedItems() const {
  const QStringList texts = GetCheckedTexts();
  VStringVector items(static_cast<int>(texts.size()));
  for (int i = 0; i < texts.size(); ++i) items.Set(i, ToVString(texts[i]));
  return items;
}

void VCheckComboButton::UpdateShownText() {
  const QStringList checked = GetCheckedTexts();
  const QString text = checked.isEmpty() ? NoneText : checked.join(QStringLiteral(", "));
  if (text != shown_) {
    shown_ = text;
    update();
  }
}

bool VCheckComboButton::IsListOpen() const { return list_->isVisible(); }

void VCheckComboButton::showPopup() {
  emit Notify(controlId_, DropDown);
  // Rebuilt after DropDown, so entries the owner has just filled in are included. Row i here is
  // entry i of the combo, which Commit relies on.
  list_->clear();
  for (int i = 0; i < count(); ++i) {
    list_->AddString(itemText(i));
    list_->SetCheck(i, IsChecked(i) ? 1 : 0);
  }
  list_->setCurrentRow(currentIndex());
  // Between 1 and 12 rows are shown: no entries give 1, 5 give 5 and 40 give 12.
  const int rows = std::max(1, std::min(count(), 12));
  const QPoint below = mapToGlobal(QPoint(0, height()));
  list_->setGeometry(below.x(), below.y(), width(), rows * std::max(1, list_->GetItemHeight(0)) + 4);
  list_->show();
  list_->setFocus();
  // Must follow show(), because PlaceOkButton hides the button while the list is not visible.
  list_->PlaceOkButton();
}

void VCheckComboButton::hidePopup() {
  list_->hide();
  update();
}

bool VCheckComboButton::Commit() {
  if (!IsListOpen()) {
    showPopup();
    return true;
  }
  // Bounded by both counts, as the combo's entries may have changed while the list was open.
  for (int i = 0; i < list_->count() && i < count(); ++i) SetChecked(i, list_->GetCheck(i) != 0);
  // Hidden before the signal, so that IsListOpen no longer makes SetCheckedItems skip a call from
  // the owner's handler.
  hidePopup();
  UpdateShownText();
  emit Notify(controlId_, SelEndOk);
  return true;
}

void VCheckComboButton::paintEvent(QPaintEvent* event) {
  VComboBox::paintEvent(event);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  QPainter painter(this);
  const bool enabled = isEnabled();
  const VColorRef back = enabled ? GetSysColor(this, ColorWindow) : GetSysColor(this, ColorButtonFace);
  const VColorRef text =
      enabled ? GetSysColor(this, ColorWindowText) : ShadeColor(GetSysColor(this, ColorButtonText), 128);
  // The base class draws only the current entry, so the field is painted over with the joined
  // texts of all checked ones.
  painter.fillRect(field, ToQColor(back));
  painter.setPen(ToQColor(text));
  const int inset = VDpi::ScaleX(this, 2);
  const QRect band = field.adjusted(inset, 0, -inset, 0);
  painter.drawText(band, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(shown_, Qt::ElideRight, band.width()));
}

// --- VSearchEditButton ----------------------------------------------------------

VSearchEditButton::VSearchEditButton(int controlId, QWidget* parent)
    : VSearchEdit(QStringLiteral("Search Documentation ...")), controlId_(controlId) {
  setObjectName(QStringLiteral("VSearchEditButton"));
  if (parent) setParent(parent);
  // Enter goes to the inner edit, which has the focus, so it has to be caught there.
  GetEdit()->installEventFilter(this);
}

bool VSearchEditButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (!GetText().isEmpty()) emit Notify(controlId_, SearchCommitted);
      // Enter is consumed even when the box is empty; only the signal is left out.
      return true;
    }
  }
  return VSearchEdit::eventFilter(watched, event);
}

bool VSearchEditButton::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    auto* gather = static_cast<VHelpKeywordsEvent*>(event);
    const QString text = GetText();
    if (!text.isEmpty() && gather->GetKeywords()) gather->GetKeywords()->Add(ToVString(text));
    // The accepted flag tells the sender whether the box had a text to offer.
    event->setAccepted(!text.isEmpty());
    return true;
  }
  return VSearchEdit::event(event);
}
