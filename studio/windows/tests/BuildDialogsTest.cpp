/*
 * Drives the build selection and build progress dialogs directly, without a frame, on a storage
 * loaded from the demo project. Every test gets a fresh sink and storage from init, and the
 * project must have at least one profile. Callbacks given to WhenModal press the buttons while
 * DoModal blocks, and the checks after DoModal look at its result and at what the dialog left
 * behind.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "WindowTests.h"
#include "build/VBuilderMgr.h"
#include "controls/ControlEvents.h"
#include "controls/VButton.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VFile.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "model/VStorage.h"
#include "windows/VBuildDialogs.h"
#include "windows/VLogBar.h"

namespace {
// Looks in the main list only and wants the whole text to match.
bool Logged(VLogSink& sink, const VString& text) {
  for (int i = 0; i < sink.GetCount(0); ++i)
    if (sink.At(i, 0)->GetMsg() == text) return true;
  return false;
}

}  // namespace

class BuildDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<VLogSink> sink_;
  // Constructed with a pointer to the sink, so it is declared after it and released before it,
  // here and in cleanup.
  std::unique_ptr<VStorage> storage_;
  VStringVector profiles_;

private slots:
  void init() {
    sink_ = std::make_unique<VLogSink>();
    storage_ = std::make_unique<VStorage>(sink_.get());
    QCOMPARE(storage_->Load(VFile(ToVString(KORVANE_FIXTURES "/projects/Demo/Demo.kvp"))), 1);
    profiles_ = storage_->GetProfiles();
    QVERIFY(profiles_.GetSize() >= 1);
  }
  void cleanup() {
    storage_.reset();
    sink_.reset();
  }

  void selectionChecksRememberedProfilesOnly() {
    const VString kept = profiles_.Get(0);
    VBuildSelection dialog(storage_.get());
    // One real name, one unknown, and one that only begins like the real one: a profile "Main"
    // would give "mainx". Only the whole name may check a row.
    dialog.selection = VStringVector(kept, VString(u"Gone"), kept.LowerCase() + u"x");
    WhenModal([&](QWidget*) {
      VBuildProfilesList* list = dialog.GetList();
      QCOMPARE(list->count(), profiles_.GetSize());
      int checked = 0;
      for (int row = 0; row < list->count(); ++row) checked += list->GetCheck(row);
      QCOMPARE(checked, 1);
      QCOMPARE(list->currentRow(), 0);
      dialog.GetButton(1)->click();
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
    QCOMPARE(dialog.selection.GetSize(), 1);
    QCOMPARE(dialog.selection.Get(0), kept);
  }

  // F1 in the build selection and in the log window finds their pages.
  void helpKeywordsNameTheWindows() {
    VBuildSelection dialog(storage_.get());
    VLogBar log(sink_.get());
    // The expected keywords have a plus for each space: the log window's "Log Window" arrives as
    // "Log+Window".
    const std::pair<QWidget*, QString> cases[] = {{&dialog, "Build+Batch+Dialog"}, {&log, "Log+Window"}};
    for (const auto& [window, keyword] : cases) {
      VHelpKeywords keywords;
      VHelpKeywordsEvent help(&keywords);
      QApplication::sendEvent(window, &help);
      QCOMPARE(keywords.GetCount(), 1);
      QCOMPARE(ToQString(keywords.Get(0)), keyword);
    }
  }

  void cancelKeepsSelectionAndSelectAllChecksEveryRow() {
    VBuildSelection dialog(storage_.get());
    dialog.selection = VStringVector(VString(u"Gone"));
    WhenModal([&](QWidget*) {
      // Every row is checked before the cancel, so a dialog that stored its checks anyway would
      // lose "Gone".
      dialog.GetButton(3)->click();
      dialog.GetButton(2)->click();
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdCancel));
    QCOMPARE(dialog.selection.GetSize(), 1);
    QCOMPARE(dialog.selection.Get(0), VString(u"Gone"));

    VBuildSelection all(storage_.get());
    WhenModal([&](QWidget*) {
      all.GetButton(3)->click();
      all.GetButton(1)->click();
    });
    QCOMPARE(all.DoModal(), int(VDialog::IdOk));
    QCOMPARE(all.selection.GetSize(), profiles_.GetSize());
    // Equal sizes and every profile found: the selection is complete, whatever its order.
    for (int i = 0; i < profiles_.GetSize(); ++i) QVERIFY(all.selection.Find(profiles_.Get(i)) >= 0);
  }

  void emptyBatchLogsNothingToBuildAndClosesAtFirstTick() {
    VBuildProgress progress(storage_.get(), VStringVector(), sink_.get());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(progress.DoModal(), int(VDialog::IdOk));
    // The dialog closes at its first poll at the earliest; the 10 ms allow for a timer that fires
    // a little early.
    QVERIFY(clock.elapsed() >= VBuildProgress::PollPeriod - 10);
    QVERIFY(Logged(*sink_, VBuilderMgr::MsgNoProfiles));
  }

  void cancelAsksToStopAndWaitsForTheThread() {
    VBuildProgress progress(storage_.get(), profiles_, sink_.get());
    WhenModal([&](QWidget*) {
      progress.GetCancel()->click();
      QCOMPARE(progress.GetCancel()->isEnabled(), false);
      QCOMPARE(progress.GetCancel()->text(), QString(VBuildProgress::AbortingText));
      // A reject while the build is stopping must not end the dialog: DoModal still returns IdOk,
      // and only with the manager done.
      progress.reject();
    });
    QCOMPARE(progress.DoModal(), int(VDialog::IdOk));
    QVERIFY(progress.GetManager()->IsDone());
  }

  void destroyedWhileRunningStopsTheBuildFirst() {
    auto progress = std::make_unique<VBuildProgress>(storage_.get(), profiles_, sink_.get());
    progress->GetManager()->Start();
    // Nothing is compared here; the test passes when the destructor returns without a hang or
    // crash while the storage and sink still exist.
    progress.reset();
  }
};

QObject* NewBuildDialogsTest() { return new BuildDialogsTest; }

#include "BuildDialogsTest.moc"
