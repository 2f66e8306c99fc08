/*
 * Drives the combo boxes of the toolbar with made-up key and mouse events and reads the result
 * from the session and the status bar; a last test follows the shared icon list through opening,
 * closing and reopening a project. Each test builds its own frame, while settings and log outlive
 * it and are emptied in cleanup.
 */
#include <QAbstractItemView>
#include <QStatusTipEvent>
#include <QSettings>
#include <QTest>

#include "FrameTests.h"
#include "StudioFixtures.h"
#include "controls/VComboButton.h"
#include "controls/VToolBar.h"
#include "frame/VStatusBar.h"
#include "model/VStorage.h"
#include "panels/VToons.h"
#include "shells/VSession.h"

namespace {

// Searches the whole widget tree below the frame and returns null when no combo has the id.
VComboButton* FindCombo(QWidget* frame, int controlId) {
  for (auto* combo : frame->findChildren<VComboButton*>())
    if (combo->GetControlId() == controlId) return combo;
  return nullptr;
}

class ComboTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() {
    QSettings().remove("10.00");
    // The log is shared by all tests of the process, so entries left here could upset a later
    // count.
    for (int list = 0; list < 3; ++list) VLogSink::TheLog->Clear(list);
  }

  void profileComboOpensFromTheProjectAndSelects() {
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame);
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    VComboButton* combo = FindCombo(frame.get(), 1006);
    QVERIFY(combo);
    QVERIFY(FindCombo(frame.get(), 1027));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QVERIFY(combo->IsListOpen());
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("Linux"));
    // Picks the entry that is not selected, 1 when "Linux" at 0 is current, so that the profile
    // really has to change for the test to pass.
    const int other = combo->GetSelection() == "Linux" ? 1 : 0;
    // This moves the highlight in the open list; the choice is made by the Return key that
    // follows.
    combo->view()->setCurrentIndex(combo->model()->index(other, 0));
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(!combo->IsListOpen());
    QCOMPARE(ToQString(frame->GetSession()->GetProfile()), combo->itemText(other));
    QVERIFY(frame->CloseProject());
  }

  // The mouse over a combo says what it is for in the status bar; leaving
  // it takes the prompt back.
  void combosPromptInTheStatusBar() {
    auto frame = ShownFrame();
    QVERIFY(frame);
    const struct {
      int buttonId;
      const char* prompt;
    } cases[] = {{101, "Select the profile for code generation and prototyping"},
                 {102, "Select the current language for prototyping"},
                 {103, "Select the zoom factor to display Composer content"},
                 {105, "Select the grid value"},
                 {106, "Select the styles for prototyping"},
                 {107, "Search the online documentation"}};
    VStatusBarContent* pane = frame->GetStatusBar()->GetContent();
    QWidget* bar = frame->findChild<VCustomToolBar*>();
    QVERIFY(bar);
    for (const auto& c : cases) {
      // Builds a fresh combo from the toolbar's own factory for the button id. The bar is its
      // parent, but the pointer deletes it first at the end of the pass, and a dying child takes
      // itself off its parent's list.
      std::unique_ptr<QWidget> combo(VCustomToolBar::ButtonMap()[c.buttonId](bar));
      // No real mouse is needed: on Enter, Qt sends the widget's status tip up to the main window,
      // and the empty tip sent below is what Qt sends on leaving.
      QEvent enter(QEvent::Enter);
      QApplication::sendEvent(combo.get(), &enter);
      QCOMPARE(pane->GetPaneText(0), QString(c.prompt));
      QStatusTipEvent none{QString()};
      QApplication::sendEvent(combo.get(), &none);
      QCOMPARE(pane->GetPaneText(0), QString());
    }
    QVERIFY(FindCombo(frame.get(), 1006)->statusTip().startsWith("Select the profile"));
  }

  void iconCacheFollowsTheProject() {
    // Declared before the frame so that it outlives it: the project is still open when the test
    // ends.
    TempProject project;
    auto frame = ShownFrame();
    QVERIFY(frame);
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    QCOMPARE(VToons::Get().GetStorage(), frame->GetStorage());
    QVERIFY(VToons::Get().FindToon(u"class", u"", u""));
    QVERIFY(frame->CloseProject());
    // The list is shared by the whole process, so it must let go of the storage when the project
    // that owns it closes.
    QVERIFY(!VToons::Get().GetStorage());
    QCOMPARE(VToons::Get().GetCount(), 0);
    // A second opening finds the list empty again.
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    QCOMPARE(VToons::Get().GetCount(), 35);
  }
};

}  // namespace

QObject* NewComboTest() { return new ComboTest; }

#include "ComboTest.moc"
