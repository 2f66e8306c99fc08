#include <thread>
#include <unordered_set>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "WindowTests.h"
#include "controls/VSearchEdit.h"
#include "controls/VTabCtrl.h"
#include "controls/core/TabRow.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "windows/VLogBar.h"
#include "windows/VLogBox.h"

namespace {
// A locator that only names a place.
class VPlace : public VLocator {
public:
  explicit VPlace(const VString& where) : where_(where) {}
  VString GetLocation() const override { return where_; }

private:
  VString where_;
};

int Level(VLogBar& bar, int tab) { return VTabAttention::FromWord(bar.GetTabs()->GetTabAttention(tab)).level; }

// The earliest a coarse timer of the delay fires: 5 % before its time.
qint64 EarliestFiring(int delay) { return delay - delay / 20; }
}  // namespace

class LogBarTest : public QObject {
  Q_OBJECT

  std::unique_ptr<VLogSink> sink_;
  std::unique_ptr<VLogBar> bar_;
  std::unique_ptr<VCountingPrompter> prompter_;

private slots:
  void init() {
    prompter_ = std::make_unique<VCountingPrompter>();
    sink_ = std::make_unique<VLogSink>();
    bar_ = std::make_unique<VLogBar>(sink_.get());
    bar_->show();
  }
  void cleanup() {
    bar_.reset();
    sink_.reset();
    prompter_.reset();
  }

  void workerMessageAppearsAfterEventLoopAndRaisesTabLevel() {
    std::thread worker([this] {
      sink_->Add(new VLogWarning(u"careful"), 1);
      sink_->Add(new VLogFound(u"here"), 1);
    });
    worker.join();
    QCOMPARE(bar_->GetList(1)->GetCount(), 0);
    QTRY_COMPARE(bar_->GetList(1)->GetCount(), 2);
    QCOMPARE(Level(*bar_, 1), 4);

    sink_->Clear(1);
    QCOMPARE(bar_->GetList(1)->GetCount(), 0);
    QCOMPARE(Level(*bar_, 1), 0);
    sink_->Add(new VLogFound(u"again"), 1);
    QCOMPARE(Level(*bar_, 1), 0);
  }

  void rowsQueuedBeforeClearAreDropped() {
    std::thread worker([this] { sink_->Add(new VLogInformation(u"stale"), 1); });
    worker.join();
    sink_->Clear(1);
    QTest::qWait(20);
    QCOMPARE(bar_->GetList(1)->GetCount(), 0);
  }

  void summaryRowAfterLastUnlock() {
    VLogBox* main = bar_->GetList(0);
    sink_->Lock(0);
    for (int i = 0; i < 3; ++i) sink_->Add(new VLogError(u"bad"), 0);
    for (int i = 0; i < 2; ++i) sink_->Add(new VLogWarning(u"odd"), 0);
    sink_->Add(new VLogInformation(u"fine"), 0);
    QTest::qWait(400);
    QCOMPARE(main->GetCount(), 6);
    QElapsedTimer clock;
    clock.start();
    sink_->Unlock(0);
    QCOMPARE(main->GetCount(), 6);
    QTRY_COMPARE(main->GetCount(), 7);
    // Not before its delay, however long the machine took to come to it.
    QVERIFY2(clock.elapsed() >= EarliestFiring(VLogBox::SummaryDelay), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(prompter_->beeps, 1);
    const VLogBox::VItem* row = main->GetLogItem(6);
    QVERIFY(!row->message);
    QCOMPARE(row->text, VString(u"3 error(s), 2 warning(s)"));
    // The red bar across the top of the summary row.
    const QImage shot = main->viewport()->grab().toImage();
    const QRect r = main->GetItemRect(6);
    QCOMPARE(shot.pixelColor(r.center().x(), r.top() + 6).toRgb(), QColor(240, 0, 0));
    if (qEnvironmentVariableIsSet("KORVANE_GRAB")) bar_->grab().save(qEnvironmentVariable("KORVANE_GRAB"));

    // A batch without errors or warnings leaves no row and no sound.
    sink_->Lock(0);
    sink_->Add(new VLogInformation(u"only news"), 0);
    sink_->Unlock(0);
    QTest::qWait(400);
    QCOMPARE(main->GetCount(), 1);
    QCOMPARE(prompter_->beeps, 1);
  }

  // A long name in a message breaks where the list ends: its row holds every
  // line of it. A message box shows it within the screen, and copies it whole.
  void longNamesWrapInRowsAndMessageBoxes() {
    bar_->resize(520, 600);
    VLogBox* main = bar_->GetList(0);
    const QString name = "U" + QString(249, 'n');
    const QString text = "Can not write to the file '/tmp/doc/" + name + "_Application.html'. File name too long.";
    sink_->Add(new VLogFatalError(ToVString(text.left(36) + "U" + text.mid(36 + name.size()))), 0);
    sink_->Add(new VLogFatalError(ToVString(text)), 0);
    QTRY_VERIFY(main->GetCount() >= 2);
    // The log's message font.
    QFont font("Segoe UI");
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    const int lines = metrics.horizontalAdvance(name) / main->viewport()->width();
    QVERIFY(lines >= 2);
    QVERIFY2(main->GetItemRect(1).height() - main->GetItemRect(0).height() >= lines * metrics.lineSpacing(),
             qPrintable(QString("%1 and %2 px for %3 more lines").arg(main->GetItemRect(0).height())
                            .arg(main->GetItemRect(1).height()).arg(lines)));

    const auto box = VPrompter::NewMessageBox(nullptr, text, QMessageBox::Critical, QMessageBox::Ok);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label);
    QVERIFY(box->frameGeometry().width() <= box->screen()->availableGeometry().width());
    QVERIFY(label->geometry().right() < box->width());
    // No line of the label is wider than the label.
    QVERIFY2(label->minimumSizeHint().width() <= label->width(),
             qPrintable(QString("%1 px in %2").arg(label->minimumSizeHint().width()).arg(label->width())));
    QCOMPARE(label->text().remove(QChar(0x200B)), text);
    QApplication::clipboard()->clear();
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->text().contains(text));
  }

  // A message taller than the log pane is read to its end: the wheel and
  // the scroll bar move through it and on to the next message; going back
  // up, a tall message shows its end first.
  void aMessageTallerThanThePaneScrollsToItsEnd() {
    bar_->resize(520, 220);
    VLogBox* main = bar_->GetList(0);
    sink_->Add(new VLogInformation(u"before"), 0);
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << QString("Line %1 of a long message.").arg(i);
    sink_->Add(new VLogError(ToVString(lines.join('\n'))), 0);
    sink_->Add(new VLogInformation(u"after"), 0);
    QTRY_COMPARE(main->GetCount(), 3);
    QWidget* view = main->viewport();
    QVERIFY(main->GetItemRect(1).height() > 2 * view->height());
    auto wheel = [view](int delta) {
      const QPointF at(view->width() / 2, view->height() / 2);
      QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(view, &event);
    };
    main->ScrollTo(0, 0);
    wheel(-120);
    QCOMPARE(main->GetTopIndex(), 1);
    QCOMPARE(main->GetItemRect(1).top(), 0);
    // Down through the message, never past its end while it fills the pane.
    int seenEnd = 0;
    for (int i = 0; i < 100 && main->GetTopIndex() == 1; ++i) {
      const QRect r = main->GetItemRect(1);
      if (r.bottom() < view->height()) ++seenEnd;
      QVERIFY(r.bottom() >= view->height() - 1);
      wheel(-120);
    }
    QCOMPARE(seenEnd, 1);
    QCOMPARE(main->GetTopIndex(), 2);
    // Up again: the message's end comes first.
    wheel(120);
    QCOMPARE(main->GetTopIndex(), 1);
    QCOMPARE(main->GetItemRect(1).bottom(), view->height() - 1);
    // The scroll bar's arrow and its value follow the pixels.
    QScrollBar* bar = main->verticalScrollBar();
    const int before = bar->value();
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QVERIFY(main->GetItemRect(1).bottom() > view->height() - 1);
    QCOMPARE(bar->value(), before - (main->GetItemRect(1).bottom() - (view->height() - 1)));
    // A click on the message selects it where it is.
    const int top = main->GetItemRect(1).top();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, view->height() / 2));
    QCOMPARE(main->GetCurSel(), 1);
    QCOMPARE(main->GetItemRect(1).top(), top);
  }

  // Where a message and its summary do not both fit, the message stays in
  // view after the summary comes: the summary alone tells nothing.
  void theNewestMessageStaysInViewOverItsSummary() {
    bar_->resize(520, 220);
    VLogBox* main = bar_->GetList(0);
    QWidget* view = main->viewport();
    QTRY_VERIFY(view->height() > 60);
    // The row heights of two and of three lines, so that the error below
    // takes nearly the whole pane.
    sink_->Add(new VLogInformation(u"one\ntwo"), 0);
    sink_->Add(new VLogInformation(u"one\ntwo\nthree"), 0);
    QTRY_COMPARE(main->GetCount(), 2);
    const int line = main->GetItemRect(1).height() - main->GetItemRect(0).height();
    QVERIFY(line > 0);
    QFont font("Segoe UI");
    font.setPointSize(9);
    const int summary = 16 + QFontMetrics(font).boundingRect(QString::fromUtf16(u"\u00C4Yy")).height();
    QStringList lines{"Can not rename it.", "Line 1 of why."};
    while (main->GetItemRect(0).height() + static_cast<int>(lines.size() - 1) * line <= view->height() - 1)
      lines << QString("Line %1 of why.").arg(lines.size());
    sink_->Add(new VLogError(ToVString(lines.join('\n'))), 0);
    QTRY_COMPARE(main->GetCount(), 4);
    const int height = main->GetItemRect(2).height();
    QVERIFY2(height <= view->height() && height + summary > view->height(),
             qPrintable(QString("%1 + %2 in %3").arg(height).arg(summary).arg(view->height())));
    QCOMPARE(main->GetLogItem(3)->message, nullptr);
    const QRect shown = main->GetItemRect(2);
    QVERIFY2(shown.top() >= 0 && shown.bottom() < view->height(),
             qPrintable(QString("%1..%2 in %3").arg(shown.top()).arg(shown.bottom()).arg(view->height())));
    // The summary starts below it, in view as far as it goes.
    QVERIFY(main->GetItemRect(3).top() < view->height());
  }

  // Messages removed from the log take their rows along; the summary of
  // their batch counts what is left and goes with the batch's last counted
  // row; other batches keep their own.
  void removedMessagesLeaveTheirBatchSummaryRight() {
    VLogBox* main = bar_->GetList(0);
    const auto gone = [](const VLogItem* item) { return item->GetMsg() == VString(u"gone"); };
    // Each add puts the summary off; a pause ends the batch.
    sink_->Add(new VLogWarning(u"earlier"), 0);
    QTRY_COMPARE(main->GetCount(), 2);
    sink_->Add(new VLogError(u"gone"), 0);
    sink_->Add(new VLogError(u"stays"), 0);
    sink_->Add(new VLogWarning(u"gone"), 0);
    const auto rows = [main] {
      QStringList texts;
      for (int row = 0; row < main->GetCount(); ++row) {
        const VLogBox::VItem* item = main->GetLogItem(row);
        texts << ToQString(item->message ? item->message->GetMsg() : item->text);
      }
      return texts;
    };
    const QString earlier = "earlier", counted = "0 error(s), 1 warning(s)";
    QTRY_COMPARE(rows(), QStringList({earlier, counted, "gone", "stays", "gone", "2 error(s), 1 warning(s)"}));
    QCOMPARE(sink_->Remove(0, gone), 2);
    QCOMPARE(rows(), QStringList({earlier, counted, "stays", "1 error(s), 0 warning(s)"}));
    QCOMPARE(sink_->Remove(0, [](const VLogItem*) { return true; }), 2);
    QCOMPARE(main->GetCount(), 0);

    // Still in the batch that no summary counts yet: it is counted no more.
    sink_->Add(new VLogError(u"gone"), 0);
    sink_->Remove(0, gone);
    QTest::qWait(VLogBox::SummaryDelay * 2);
    QCOMPARE(main->GetCount(), 0);
  }

  // A row still queued from another thread does not come after its message
  // has left the log.
  void aRemovedMessagesQueuedRowNeverComes() {
    std::thread([this] { sink_->Add(new VLogError(u"queued"), 0); }).join();
    QCOMPARE(sink_->Remove(0, [](const VLogItem*) { return true; }), 1);
    QTest::qWait(VLogBox::SummaryDelay * 2);
    QCOMPARE(bar_->GetList(0)->GetCount(), 0);
  }

  void debugFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << "" << 4;
    QTest::newRow("blank") << "   " << 4;
    QTest::newRow("word, any case") << "tick" << 3;
    QTest::newRow("trailing word") << "*tick" << 1;
    QTest::newRow("location") << "timer.tu" << 1;
    // Blanks inside the filter count; only those at its ends go.
    QTest::newRow("words with blanks") << " clock went " << 1;
    QTest::newRow("words run together") << "clockwent" << 0;
  }
  void debugFilter() {
    QFETCH(QString, filter);
    QFETCH(int, rows);
    sink_->Add(new VLogTrace(u"first TICK arrives"), 2);
    sink_->Add(new VLogTrace(u"the clock went tick"), 2);
    sink_->Add(new VLogTrace(u"nothing", new VPlace(u"Timer.tu(3)")), 2);
    sink_->Add(new VLogTrace(u"Ticker"), 2);
    QElapsedTimer clock;
    clock.start();
    bar_->GetFilter()->SetText(filter);
    QTRY_VERIFY(!bar_->GetFilterTimer().isActive());
    QCOMPARE(bar_->GetList(2)->GetCount(), rows);
    if (!filter.isEmpty()) QVERIFY(clock.elapsed() >= EarliestFiring(VLogBar::FilterDelay));
  }

  void typingInDebugListGoesToFilterAndEscapeClears() {
    sink_->Add(new VLogTrace(u"alpha"), 2);
    sink_->Add(new VLogTrace(u"beta"), 2);
    bar_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(bar_.get()));
    bar_->ShowTab(2);
    VLogBox* debug = bar_->GetList(2);
    debug->setFocus();
    QTest::keyClick(debug, Qt::Key_B);
    QCOMPARE(bar_->GetFilter()->GetText(), QString("b"));
    QVERIFY(bar_->GetFilter()->GetEdit()->hasFocus());
    QTRY_COMPARE(debug->GetCount(), 1);
    debug->setFocus();
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(debug, Qt::Key_Escape);
    QCOMPARE(bar_->GetFilter()->GetText(), QString());
    QCOMPARE(debug->GetCount(), 1);
    QTRY_COMPARE(debug->GetCount(), 2);
    QVERIFY(clock.elapsed() >= EarliestFiring(VLogBar::FilterDelay));
  }

  void nextAndPreviousMessage() {
    std::vector<const VLocator*> opened;
    bar_->SetLocate([&](const VLocator* l) { opened.push_back(l); });
    sink_->Add(new VLogError(u"a", new VPlace(u"A")), 0);
    sink_->Add(new VLogInformation(u"no place"), 0);
    sink_->Add(new VLogError(u"b", new VPlace(u"B")), 0);
    VLogBox* main = bar_->GetList(0);
    QVERIFY(!bar_->CanShowPreviousMessage());
    main->SetCurSel(0);
    bar_->ShowNextMessage();
    QCOMPARE(main->GetCurSel(), 0);
    QCOMPARE(main->GetLogItem(0)->message->GetChecked(), 1);
    bar_->ShowNextMessage();
    QCOMPARE(main->GetCurSel(), 2);
    QCOMPARE(opened.size(), size_t(2));
    QCOMPARE(opened[1]->GetLocation(), VString(u"B"));
    QVERIFY(!bar_->CanShowNextMessage());
    bar_->ShowPreviousMessage();
    QCOMPARE(main->GetCurSel(), 0);
    // A message without a place beeps.
    main->SetCurSel(1);
    main->Inspect();
    QCOMPARE(prompter_->beeps, 1);
    main->SetCurSel(-1);
    QVERIFY(!bar_->CanShowPreviousMessage());
  }

  void copyAndClear() {
    sink_->Add(new VLogInformation(u"na\u00EFve \u4E2D"), 1);
    sink_->Add(new VLogFound(u"hit", new VPlace(u"Unit.tu(1)")), 1);
    sink_->Add(new VLogInformation(u"keep"), 0);
    VLogBox* search = bar_->GetList(1);
    QVERIFY(search->IsCommandEnabled(VLogBox::CmdCopy));
    search->Copy();
    const QString text = QApplication::clipboard()->text();
    QVERIFY(text.contains(QString::fromUtf16(u"na\u00EFve \u4E2D")));
    QVERIFY(text.contains("Unit.tu(1) : hit"));
    search->ClearLog();
    QCOMPARE(search->GetCount(), 0);
    QCOMPARE(sink_->GetCount(1), 0);
    QCOMPARE(sink_->GetCount(0), 1);
    QVERIFY(!search->IsCommandEnabled(VLogBox::CmdClear));
  }

  // Squeezed, the strip keeps every tab in reach: its arrows scroll the
  // tabs by the mouse, and a tab chosen by the keys comes whole into sight.
  void aSqueezedStripKeepsEveryTabInReach() {
    VTabCtrl* tabs = bar_->GetTabs();
    const int wide = tabs->GetTabRect(2).right() - tabs->x();
    bar_->resize(wide * 2 / 3, bar_->height());
    QTRY_VERIFY(tabs->width() < wide);
    auto* next = tabs->findChild<QAbstractButton*>("VTabArrowRight");
    auto* back = tabs->findChild<QAbstractButton*>("VTabArrowLeft");
    QVERIFY(next && back);
    const QRect arrows = next->geometry().united(back->geometry());
    // Wholly shown, and not under the arrows.
    auto whole = [&](int tab) {
      const QRect r = tabs->GetTabButton(tab)->geometry();
      return tabs->GetTabButton(tab)->isVisible() && tabs->rect().contains(r) &&
             !(next->isVisible() && r.intersects(arrows));
    };
    QVERIFY(whole(0) && !whole(2));
    for (int click = 0; click < 3 && !whole(2); ++click) QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(whole(2));
    QTest::mouseClick(tabs->GetTabButton(2), Qt::LeftButton);
    QCOMPARE(tabs->GetCurSel(), 2);
    QCOMPARE(bar_->GetCurrentList(), bar_->GetList(2));
    // The filter box leaves the arrows to the mouse.
    QVERIFY(!bar_->GetFilter()->geometry().intersects(QRect(tabs->mapToParent(arrows.topLeft()), arrows.size())));
    for (int click = 0; click < 3 && !whole(0); ++click) QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(whole(0) && !whole(2));
    QTest::mouseClick(tabs->GetTabButton(0), Qt::LeftButton);
    for (int tab : {1, 2}) {
      QTest::keyClick(bar_->GetCurrentList(), Qt::Key_Tab, Qt::ControlModifier);
      QCOMPARE(tabs->GetCurSel(), tab);
      QVERIFY(whole(tab));
    }
    // Wide again, the tabs stand from the first and the arrows go.
    bar_->resize(wide * 2, bar_->height());
    QTRY_VERIFY(whole(0) && whole(1) && whole(2));
    QVERIFY(!next->isVisible() && !back->isVisible());
  }

  void workerFloodWhileDebugRebuildsKeepsRowsOnLiveMessages() {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (int i = 0; i < 10000; ++i) sink_->Add(new VLogTrace(ToVString(QString("tick %1").arg(i))), i % 2 ? 2 : 0);
      done = true;
    });
    for (int round = 0; !done; ++round) {
      bar_->GetFilter()->SetText(round % 2 ? "tick" : "");
      bar_->RebuildDebug();
      QApplication::processEvents();
    }
    worker.join();
    bar_->RebuildDebug();
    QTRY_COMPARE(bar_->GetList(0)->GetCount(), 5000);
    QApplication::processEvents();
    std::unordered_set<const VLogItem*> live;
    for (int i = 0; i < sink_->GetCount(2); ++i) live.insert(sink_->At(i, 2));
    VLogBox* debug = bar_->GetList(2);
    QCOMPARE(debug->GetCount(), sink_->GetCount(2));
    for (int i = 0; i < debug->GetCount(); ++i) QVERIFY(live.count(debug->GetLogItem(i)->message));
  }
};

QObject* NewLogBarTest() { return new LogBarTest; }

#include "LogBarTest.moc"
