/*
 * Lets the user choose profiles for a batch build and then watches the build run. The selection
 * dialog fills a sorted list from the storage, checks the remembered names and, on "Build",
 * replaces its public selection with the checked ones. The progress dialog hands such names to a
 * build manager, starts it once the dialog is initialised and polls it with a timer. Cancelling
 * only asks the manager to stop; the dialog closes at the tick that finds the build done.
 */
#include "windows/VBuildDialogs.h"

#include <vector>

#include <QLabel>
#include <QPainter>

#include "build/VBuilderMgr.h"
#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/core/VHelpKeywords.h"
#include "controls/VButton.h"
#include "foundation/VException.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "model/VStorage.h"

namespace {
// Dialog units of the 9-point font to pixels.
QRect Units(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }
}  // namespace

VBuildProfilesList::VBuildProfilesList(VStorage* storage, QWidget* parent) : VCheckListBox(parent), storage_(storage) {
  setSortingEnabled(true);
}

void VBuildProfilesList::DrawItemText(QPainter& painter, QRect& rect, int index, bool highlighted) const {
  // The base class gets the rectangle by reference and may change it, so the whole row is kept for
  // the platform text.
  QRect full = rect;
  VCheckListBox::DrawItemText(painter, rect, index, highlighted);
  if (!storage_ || !item(index)) return;
  const QString platform = ToQString(storage_->GetPlatformOfProfile(ToVString(item(index)->text())));
  const int w = painter.fontMetrics().horizontalAdvance(platform);
  full.setLeft(full.right() - w - 8);
  painter.setPen(highlighted ? ToQColor(GetSysColor(this, ColorHighlightText))
                             : ToQColor(ShadeColor(GetSysColor(this, ColorWindowText), 128)));
  painter.drawText(full, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(platform, Qt::ElideRight, full.width()));
}

VBuildSelection::VBuildSelection(VStorage* storage, QWidget* parent) : VDialog(parent), storage_(storage) {
  setWindowTitle(QString::fromLatin1(Caption));
  // Units works in whole numbers and drops fractions: 303 * 3 / 2 gives 454 pixels and 135 * 13 /
  // 8 gives 219.
  setFixedSize(Units(0, 0, 303, 135).size());
  list_ = new VBuildProfilesList(storage, this);
  list_->setGeometry(Units(7, 7, 229, 121));
  static const struct {
    int type, x, y;
    const char* text;
  } defs[] = {{VButton::DefaultPushButton, 7, 0, "Build"},
              {VButton::PushButton, 25, 0, "Cancel"},
              {VButton::PushButton, 97, 0, "&Select all"},
              {VButton::PushButton, 115, 0, "&Deselect all"}};
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new VButton(defs[i].type, QString::fromLatin1(defs[i].text), this);
    // The member x of the table is the button's top edge; the left edge is 246 units for all four.
    buttons_[i]->setGeometry(Units(246, defs[i].x, 50, 13));
  }
  buttons_[0]->setDefault(true);
  connect(buttons_[0], &QPushButton::clicked, this, Protect([this] { OnBuild(); }));
  connect(buttons_[1], &QPushButton::clicked, this, [this] { done(IdCancel); });
  connect(buttons_[2], &QPushButton::clicked, this, [this] { SetAll(1); });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { SetAll(0); });
}

// Ids count from 1, so id 1 is "Build" in slot 0; any other id outside 1 to 4 gives null.
VButton* VBuildSelection::GetButton(int id) const { return id >= 1 && id <= 4 ? buttons_[id - 1] : nullptr; }

bool VBuildSelection::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent))
    static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(HelpKeyword);
  return VDialog::event(event);
}

bool VBuildSelection::OnInitDialog() {
  VDialog::OnInitDialog();
  list_->clear();
  if (storage_) {
    const VStringVector profiles = storage_->GetProfiles();
    for (int i = 0; i < profiles.GetSize(); ++i) list_->AddString(ToQString(profiles.Get(i)));
  }
  list_->sortItems();
  // Remembered names that are no longer profiles are dropped silently.
  for (int n = 0; n < selection.GetSize(); ++n) {
    // Names are looked up by their text, as the sorted rows need not follow the order of the
    // storage.
    const QString name = ToQString(selection.Get(n));
    for (int row = list_->count() - 1; row >= 0; --row)
      if (list_->item(row)->text() == name) {
        list_->SetCheck(row, 1);
        break;
      }
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
  return true;
}

void VBuildSelection::SetAll(int check) {
  for (int row = 0; row < list_->count(); ++row) list_->SetCheck(row, check);
}

void VBuildSelection::OnBuild() {
  // SetSize discards the elements, so the names are counted first.
  std::vector<int> rows;
  for (int row = 0; row < list_->count(); ++row)
    if (list_->GetCheck(row)) rows.push_back(row);
  VStringVector chosen(static_cast<int>(rows.size()));
  for (int i = 0; i < chosen.GetSize(); ++i) chosen.Set(i, ToVString(list_->item(rows[i])->text()));
  // Set before the dialog ends, so the caller finds the new names on IdOk; after Cancel the
  // selection is as it was on entry.
  selection = chosen;
  done(IdOk);
}

VBuildProgress::VBuildProgress(VStorage* storage, const VStringVector& profiles, VLogSink* sink, QWidget* parent)
    : VDialog(parent) {
  setWindowTitle(QStringLiteral("Build"));
  setFixedSize(Units(0, 0, 166, 57).size());
  auto* line1 = new QLabel(QStringLiteral("Code generation in progress..."), this);
  line1->setAlignment(Qt::AlignCenter);
  line1->setGeometry(Units(7, 7, 152, 10));
  auto* line2 = new QLabel(QStringLiteral("Press 'Cancel' button to abort."), this);
  line2->setAlignment(Qt::AlignCenter);
  line2->setGeometry(Units(7, 18, 152, 8));
  cancel_ = new VButton(VButton::DefaultPushButton, QStringLiteral("Cancel"), this);
  cancel_->setGeometry(Units(32, 37, 100, 13));
  connect(cancel_, &QPushButton::clicked, this, &VBuildProgress::reject);
  timer_.setInterval(PollPeriod);
  connect(&timer_, &QTimer::timeout, this, &VBuildProgress::OnTimer);
  // If the manager cannot be made, the reason goes to the log and the pointer stays null. The
  // dialog still opens and closes itself at the first tick.
  try {
    manager_ = std::make_unique<VBuilderMgr>(storage, profiles, sink);
  } catch (const VException& e) {
    if (sink) sink->Add(new VLogFatalError(e), 0);
  } catch (const std::exception& e) {
    if (sink) sink->Add(new VLogFatalError(ToVString(QString::fromUtf8(e.what()))), 0);
  }
}

VBuildProgress::~VBuildProgress() {
  // No tick may ask the manager while it is being taken down.
  timer_.stop();
  // The manager's destructor stops the build and joins its thread.
  manager_.reset();
}

bool VBuildProgress::OnInitDialog() {
  VDialog::OnInitDialog();
  timer_.start();
  if (manager_) manager_->Start();
  return true;
}

void VBuildProgress::OnTimer() {
  // The result is IdOk after a finished, a cancelled and a failed build alike, so it does not tell
  // the caller how the build went.
  if (!manager_ || manager_->IsDone()) {
    timer_.stop();
    done(IdOk);
  }
}

void VBuildProgress::reject() {
  // Escape, the close box and Cancel only ask; the thread ends the dialog.
  if (manager_) manager_->Stop();
  cancel_->setEnabled(false);
  cancel_->setText(QString::fromLatin1(AbortingText));
}
