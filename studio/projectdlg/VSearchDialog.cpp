/*
 * Lets the user enter a search pattern with its options, then runs the search behind a small
 * dialog that can be cancelled. The first dialog fills its controls from flags and history when it
 * opens and writes both back on OK, so a caller sets them before the run and reads them
 * afterwards. The second takes one search step per timer tick inside its modal loop. It ends
 * through a queued call, which gives a cancel that arrives first precedence over normal
 * completion.
 */
#include "projectdlg/VSearchDialog.h"

#include <vector>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "controls/ControlEvents.h"
#include "controls/VButton.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VQtText.h"
#include "model/VStorage.h"

namespace {

// The order must match VFlag and FlagIds, because the same index i picks the text here, the button
// in checks_ and the value in flags.
const struct {
  int id;
  const char* text;
} checkBoxes[6] = {{1010, "Match &case"},
                   {1009, "Match &whole words only"},
                   {1011, "&Ignore all 'Description' attributes"},
                   {1014, "Ignore the '&Wevra' framework"},
                   {1012, "&Limit to members of the currently opened Composer"},
                   {1013, "&Perform the evaluation of wildcards ( * and ? )"}};

// Where each check box sits, top to bottom.
constexpr int checkRows[6] = {1, 0, 2, 3, 4, 5};

}  // namespace

// Builds the controls once; their contents come later, in OnInitDialog. Rows are 22 pixels apart
// from y = 64, so "Match case", index 0 on row 1, sits at y = 86, below "Match whole words only"
// at 64.
VSearchDialog::VSearchDialog(QWidget* parent) : VDialog(parent) {
  setObjectName("VSearchDialog");
  setWindowTitle(QString::fromLatin1(Caption));
  setFixedSize(420, 236);
  auto* label = new QLabel(QStringLiteral("&Search pattern:"), this);
  label->setGeometry(10, 10, 300, 18);
  pattern_ = new QComboBox(this);
  pattern_->setObjectName("VComboBox");
  pattern_->setEditable(true);
  // Without this, Enter would add the typed text to the list by itself; the order and length of
  // the history are decided in AddToHistory alone.
  pattern_->setInsertPolicy(QComboBox::NoInsert);
  // No completion while typing: an inline completion takes the first Enter
  // for itself, and Enter must confirm the pattern at once. The history
  // opens with the down arrow.
  pattern_->setCompleter(nullptr);
  pattern_->setGeometry(10, 30, 400, 24);
  pattern_->installEventFilter(this);
  label->setBuddy(pattern_);
  for (int i = 0; i < 6; ++i) {
    checks_[i] = new VButton(VButton::AutoCheckBox, QString::fromLatin1(checkBoxes[i].text), this);
    checks_[i]->setObjectName(QStringLiteral("Check%1").arg(checkBoxes[i].id));
    checks_[i]->setGeometry(10, 64 + 22 * checkRows[i], 400, 20);
  }
  // The search does not evaluate wildcards: the box stays hidden, its flag kept.
  checks_[WildCards]->hide();
  ok_ = new VButton(VButton::DefaultPushButton, QStringLiteral("OK"), this);
  ok_->setGeometry(230, 200, 85, 26);
  ok_->setDefault(true);
  ok_->setEnabled(false);
  cancel_ = new VButton(VButton::PushButton, QStringLiteral("Cancel"), this);
  cancel_->setGeometry(325, 200, 85, 26);
  connect(pattern_, &QComboBox::editTextChanged, this, [this] { OnPatternEdited(); });
  connect(pattern_, &QComboBox::activated, this, [this] { OnPatternSelected(); });
  // The two scope options exclude each other, so a click on either one runs a handler that may
  // clear the other.
  connect(checks_[IgnoreFramework], &QPushButton::clicked, this, [this] { OnIgnoreFramework(); });
  connect(checks_[LimitToComposer], &QPushButton::clicked, this, [this] { OnLimitToComposer(); });
  connect(ok_, &QPushButton::clicked, this, Protect([this] { OnOK(); }));
  connect(cancel_, &QPushButton::clicked, this, [this] { done(IdCancel); });
}

// Ids 1 and 2 are OK and Cancel, and the ids in FlagIds are the check boxes. Any other id gives
// null.
VButton* VSearchDialog::GetButton(int id) const {
  if (id == 1) return ok_;
  if (id == 2) return cancel_;
  for (int i = 0; i < 6; ++i)
    if (FlagIds[i] == id) return checks_[i];
  return nullptr;
}

// Refills the list on each start, so that a reused dialog shows the current history. The newest
// pattern is preselected, which lets OK start with it at once; with no history the field is
// emptied and OK stays disabled until something is typed.
bool VSearchDialog::OnInitDialog() {
  VDialog::OnInitDialog();
  pattern_->clear();
  for (int i = 0; i < history.GetSize(); ++i) pattern_->addItem(ToQString(history.Get(i)));
  pattern_->setCurrentIndex(history.GetSize() > 0 ? 0 : -1);
  if (history.GetSize() == 0) pattern_->setEditText(QString());
  for (int i = 0; i < 6; ++i) checks_[i]->SetCheck(flags[i] ? 1 : 0);
  ok_->setEnabled(history.GetSize() > 0);
  pattern_->setFocus();
  return true;
}

bool VSearchDialog::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(VString(HelpKeyword));
    return true;
  }
  return VDialog::event(event);
}

bool VSearchDialog::eventFilter(QObject* watched, QEvent* event) {
  // The list opens with the down arrow, as in an extended combo box.
  if (watched == pattern_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && pattern_->count() > 0) {
      pattern_->showPopup();
      return true;
    }
  }
  return VDialog::eventFilter(watched, event);
}

void VSearchDialog::OnPatternEdited() { ok_->setEnabled(!pattern_->currentText().isEmpty()); }

void VSearchDialog::OnPatternSelected() { ok_->setEnabled(pattern_->currentIndex() >= 0); }

// Acts only when the box has just been checked. Unchecking it leaves the other alone, so both may
// be off.
void VSearchDialog::OnIgnoreFramework() {
  if (checks_[IgnoreFramework]->GetCheck()) checks_[LimitToComposer]->SetCheck(0);
}

void VSearchDialog::OnLimitToComposer() {
  if (checks_[LimitToComposer]->GetCheck()) checks_[IgnoreFramework]->SetCheck(0);
}

// Starts with text and copies the older entries after it, skipping those equal to text: "b" added
// to a, b, c gives b, a, c. The size test stops the copy at 32, so a new pattern pushes the last
// entry out of a full list, while repeating a listed one loses nothing.
VStringVector VSearchDialog::AddToHistory(const VStringVector& history, const VString& text) {
  std::vector<VString> kept{text};
  for (int i = 0; i < history.GetSize() && static_cast<int>(kept.size()) < MaxHistory; ++i)
    if (!(history.Get(i) == text)) kept.push_back(history.Get(i));
  VStringVector result(static_cast<int>(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) result.Set(static_cast<int>(i), kept[i]);
  return result;
}

// The flags are stored first, then an empty pattern returns without closing the dialog. The new
// history is built from the entries listed in the combo box, not from the old history field.
void VSearchDialog::OnOK() {
  const VString text = ToVString(pattern_->currentText());
  for (int i = 0; i < 6; ++i) flags[i] = checks_[i]->GetCheck() != 0;
  if (!text.Length()) return;
  VStringVector listed(pattern_->count());
  for (int i = 0; i < pattern_->count(); ++i) listed.Set(i, ToVString(pattern_->itemText(i)));
  history = AddToHistory(listed, text);
  done(IdOk);
}

// Constant initialisation makes these texts ready before any dynamic initialiser runs, whatever
// the order of the source files.
constinit const VString VSearchProgress::MsgFound{u"'%0' found %1 time(s)"};
constinit const VString VSearchProgress::MsgNotFound{u"'%0' not found"};
constinit const VString VSearchProgress::MsgAborted{u"Search for '%0' has been aborted by user."};

VSearchProgress::VSearchProgress(VStorage* storage, VSearchContext* context, QWidget* parent)
    : VDialog(parent), storage_(storage), context_(context) {
  setObjectName("VSearchProgress");
  setWindowTitle(QStringLiteral("Search"));
  setFixedSize(250, 92);
  auto* line1 = new QLabel(QStringLiteral("Searching..."), this);
  line1->setAlignment(Qt::AlignCenter);
  line1->setGeometry(10, 10, 230, 16);
  auto* line2 = new QLabel(QStringLiteral("Press 'Cancel' button to abort."), this);
  line2->setAlignment(Qt::AlignCenter);
  line2->setGeometry(10, 28, 230, 16);
  cancel_ = new VButton(VButton::DefaultPushButton, QStringLiteral("Cancel"), this);
  cancel_->setGeometry(75, 56, 100, 26);
  cancel_->setDefault(true);
  connect(cancel_, &QPushButton::clicked, this, &VSearchProgress::reject);
  // A zero interval runs whenever the event queue is empty.
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, Protect([this] { OnIdle(); }));
}

bool VSearchProgress::OnInitDialog() {
  VDialog::OnInitDialog();
  timer_.start();
  return true;
}

// Each tick does one step and returns to the event loop, so that clicks and repaints get their
// turn between steps. SearchNext returning true means that the timer shall tick again. Without a
// storage the search counts as done on the first tick.
void VSearchProgress::OnIdle() {
  if (storage_ && storage_->SearchNext(context_)) return;
  timer_.stop();
  QMetaObject::invokeMethod(this, [this] { OnSearchDone(); }, Qt::QueuedConnection);
}

// A cancel may be handled while this call is still queued. The dialog is hidden by then, and the
// test keeps IdCancel from being replaced by IdOk.
void VSearchProgress::OnSearchDone() {
  if (isVisible()) done(IdOk);
}

// Enter stops the search like Cancel.
void VSearchProgress::accept() { reject(); }

// The timer stops first, so that no further search step runs once the dialog has been cancelled.
void VSearchProgress::reject() {
  timer_.stop();
  done(IdCancel);
}
