/*
 * Checks the question asked before an intrinsics module loads: the answer for each way out, the
 * inspect button, and the main window's state meanwhile. The confirmation call blocks until the
 * dialog closes, so each test first queues an action with WhenAsked, then makes the call and
 * compares its answer. The action runs while the call waits, works the dialog's keys or buttons
 * and leaves its findings in the test's locals.
 */
#include <functional>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "CrashTests.h"
#include "controls/VButton.h"
#include "frame/VLoadIntrinsicDialog.h"
#include "frame/VMainFrame.h"
#include "frame/VPrompter.h"

namespace {

// Installs itself as the prompter for its lifetime and records the calls. Destruction installs
// null rather than an earlier prompter, so two of them must not overlap.
class CountingPrompter : public VPrompter {
public:
  CountingPrompter() { Install(this); }
  ~CountingPrompter() override { Install(nullptr); }
  void RevealFile(const QString& path) override { revealed << path; }
  void Beep() override { ++beeps; }
  QStringList revealed;
  int beeps = 0;
};

// Acts on the confirmation once it shows.
void WhenAsked(std::function<void(VLoadIntrinsicDialog*)> act) {
  // Queues itself again until the dialog is the visible active modal widget. The first call has to
  // come before the blocking one, as the test cannot act while it waits.
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<VLoadIntrinsicDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible())
      act(dialog);
    else
      WhenAsked(act);
  });
}

}  // namespace

class IntrinsicsConfirmationTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this after each test function, not between the cases of a loop inside one.
  void cleanup() { QSettings().remove("10.00"); }

  // The expected answers are -1 for not loading, 1 for once and 2 for always. Enter goes to the
  // focused widget, so its -1 also checks that the initial focus is not on a loading button.
  void EachWayOutGivesItsAnswer() {
    const struct {
      const char* name;
      std::function<void(VLoadIntrinsicDialog*)> act;
      int answer;
    } cases[] = {
        {"Enter", [](VLoadIntrinsicDialog* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); }, -1},
        {"Escape", [](VLoadIntrinsicDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, -1},
        {"close box", [](VLoadIntrinsicDialog* d) { d->close(); }, -1},
        {"don't load",
         [](VLoadIntrinsicDialog* d) { d->GetButton(VLoadIntrinsicDialog::IdDontLoad)->click(); }, -1},
        {"once", [](VLoadIntrinsicDialog* d) { d->GetButton(VLoadIntrinsicDialog::IdLoadOnce)->click(); }, 1},
        {"always", [](VLoadIntrinsicDialog* d) { d->GetButton(VLoadIntrinsicDialog::IdLoadAlways)->click(); }, 2},
    };
    for (const auto& c : cases) {
      WhenAsked(c.act);
      QVERIFY(!VLoadIntrinsicDialog::IsRunning());
      QCOMPARE(ConfirmLoadIntrinsicsModule(VFile(u"/x/y/graphics.kvi"), nullptr), c.answer);
      QVERIFY2(!VLoadIntrinsicDialog::IsRunning(), c.name);
    }
  }

  void InspectingRevealsTheModuleAndKeepsAsking() {
    CountingPrompter prompter;
    QString text;
    bool stayed = false;
    // Capturing by reference works because Confirm returns only after the action has closed the
    // dialog.
    WhenAsked([&](VLoadIntrinsicDialog* d) {
      text = d->GetTextEdit()->toPlainText();
      d->GetButton(VLoadIntrinsicDialog::IdInspect)->click();
      d->GetButton(VLoadIntrinsicDialog::IdInspect)->click();
      stayed = d->isVisible();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(VLoadIntrinsicDialog::Confirm(VFile(u"/x/y/graphics.kvi")), -1);
    QVERIFY(stayed);
    QCOMPARE(prompter.revealed, QStringList({"/x/y/graphics.kvi", "/x/y/graphics.kvi"}));
    QVERIFY(text.startsWith("Attempting to load an intrinsics module 'graphics.kvi'.\n\nIntrinsics modules"));
    QVERIFY(!text.contains("/x/y"));
  }

  void TheStudioStaysWhileTheQuestionIsOpen() {
    CountingPrompter prompter;
    VMainFrame2 frame;
    QVERIFY(frame.Create());
    frame.show();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // The starting values fail the checks below if the action never stores its own.
    bool closed = true, projectClosed = true;
    int beeps = -1;
    WhenAsked([&](VLoadIntrinsicDialog* d) {
      closed = frame.close();
      projectClosed = frame.CloseProject();
      // F5 reaching the studio would start a prototype inside the start.
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus ? focus : &frame, Qt::Key_F5);
      beeps = prompter.beeps;
      d->GetButton(VLoadIntrinsicDialog::IdDontLoad)->click();
    });
    QCOMPARE(VLoadIntrinsicDialog::Confirm(VFile(u"/x/y/graphics.kvi")), -1);
    QVERIFY(!closed);
    QVERIFY(!projectClosed);
    QCOMPARE(beeps, 1);
    QVERIFY(frame.isVisible());
    // Afterwards all of it works again.
    QTest::keyClick(&frame, Qt::Key_F5);
    QCOMPARE(prompter.beeps, 1);
    QVERIFY(frame.CloseProject());
  }
};

QObject* NewIntrinsicsConfirmationTest() { return new IntrinsicsConfirmationTest; }

#include "IntrinsicsConfirmationTest.moc"
