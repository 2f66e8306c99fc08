/*
 * Checks the assistants that help to fill in a value: a popup list, plain or with ticks, and a
 * colour picker with a list of constants. Each test sets the edit's value, queues its steps with
 * During and calls Open, which runs them while the popup is up and returns when it has closed.
 * Confirming writes a text into the edit and commits it; Escape puts the old value back.
 * TargetEdit stands in for the real value edit and counts the commits, so a test can tell a
 * confirmed value from a restored one.
 */
#include <functional>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "AssistantTests.h"
#include "assistants/VAssistantEntries.h"
#include "assistants/VColorAssistant.h"
#include "assistants/VListAssistant.h"
#include "controls/VColorCtrl.h"
#include "controls/VPngButton.h"
#include "frame/VQtText.h"

namespace {
// The property grid's value edit as the assistants see it.
class TargetEdit : public QLineEdit, public VAssistantTarget {
public:
  int commits = 0, reverts = 0;
  // The value Revert goes back to. SetValue fills it; Commit leaves it as it is.
  QString stored;
  void Commit() override {
    // An unmodified edit is not counted. QLineEdit::setText clears the modified flag, so an
    // assistant that writes that way has to set the flag before it commits.
    if (!isModified()) return;
    setModified(false);
    ++commits;
  }
  void Revert() override {
    ++reverts;
    // The text is replaced only if the edit is marked as modified, as it is after typing.
    if (isModified()) setText(stored);
    setModified(false);
  }
};

// Rows whose name and code are the same, so the text written equals the row shown. The brackets
// enclose the text of a ticked set, as in "[Apple]".
VAssistantEntries* Fruits(const VString&, const VPath&, VShell*, VAssistantEntries*) {
  auto* entries = new VAssistantEntries(u"[", u"]", u"");
  for (const char16_t* name : {u"Apple", u"Banana", u"Cherry"})
    entries->Add(std::make_unique<VAssistantEntry>(name, name, u"", u"", u"", u"", u""));
  return entries;
}

// Here name and code differ: the row shows Accent and the edit receives "Application::Accent". The
// last argument is the constant's colour.
VAssistantEntries* ColorConstants(const VString&, const VPath&, VShell*, VAssistantEntries*) {
  auto* entries = new VAssistantEntries;
  entries->Add(std::make_unique<VAssistantEntry>(u"Accent", u"Application::Accent", u"const", u"color", u"",
                                                 u"#FF8000FF"));
  entries->Add(std::make_unique<VAssistantEntry>(u"Shade", u"Application::Shade", u"const", u"color", u"",
                                                 u"#20202080"));
  return entries;
}

// Returns null, not an empty list, for a colour assistant that has no constants to show.
VAssistantEntries* NoList(const VString&, const VPath&, VShell*, VAssistantEntries*) { return nullptr; }

// The steps start once Open waits for events. They write to the test's locals by reference, which
// works because Open does not return before they are done.
void During(std::function<void()> steps) { QTimer::singleShot(0, std::move(steps)); }

// Repeats the pass so that events posted while handling others are delivered too.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Settles after each key, so the list is filtered by one character before the next arrives.
void Type(QWidget* widget, const char* text) {
  for (const char* c = text; *c; ++c) {
    QTest::keyClick(widget, *c);
    Settle();
  }
}

// An empty result means that no row is selected.
QString Selected(VAssistantListBox* list) {
  const VAssistantItem* item = list->GetAssistantItem(list->GetCurSel());
  return item ? ToQString(item->GetName()) : QString();
}

class ValueAssistantTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> top_;
  TargetEdit* edit_ = nullptr;

  // Leaves the edit unmodified, so a commit counted later comes from the assistant's own change.
  void SetValue(const QString& value) {
    edit_->stored = value;
    edit_->setText(value);
    edit_->setModified(false);
  }

private slots:
  void init() {
    top_ = std::make_unique<QWidget>();
    edit_ = new TargetEdit;
    auto* layout = new QVBoxLayout(top_.get());
    // The layout makes the edit a child of the window, so cleanup deletes it together with the
    // window.
    layout->addWidget(edit_);
    top_->resize(300, 60);
    top_->show();
    QApplication::setActiveWindow(top_.get());
    QVERIFY(QTest::qWaitForWindowExposed(top_.get()));
    edit_->setFocus();
  }
  void cleanup() {
    top_.reset();
    edit_ = nullptr;
  }

  // The edit is the list's text box: it shows what is typed, the list
  // narrows, Return writes the chosen code and commits it.
  void typingFiltersThroughTheEditAndReturnCommitsTheChoice() {
    SetValue(QStringLiteral("Banana"));
    // The last argument chooses the kind of list: 0 for a single choice, 1 for rows that can be
    // ticked.
    VListAssistant assistant(u"fruit", Fruits, 0);
    QString first, typed, selected;
    int rows = -1;
    bool okShown = true;
    During([&] {
      VListAssistant::VListBox* list = assistant.GetList();
      first = Selected(list);
      okShown = assistant.GetOkButton()->isVisible();
      // Opening empties the edit so that it can take the filter, while the row of the old value
      // stays selected.
      QVERIFY(edit_->text().isEmpty());
      // Of the three names only Cherry holds "ch", regardless of case.
      Type(list, "ch");
      typed = edit_->text();
      rows = list->GetCount();
      selected = Selected(list);
      QTest::keyClick(list, Qt::Key_Return);
    });
    assistant.Open(edit_, u"fruit", VPath(), nullptr);
    QCOMPARE(first, QStringLiteral("Banana"));
    QVERIFY(!okShown);
    QCOMPARE(typed, QStringLiteral("ch"));
    QCOMPARE(rows, 1);
    QCOMPARE(selected, QStringLiteral("Cherry"));
    QCOMPARE(edit_->text(), QStringLiteral("Cherry"));
    QCOMPARE(edit_->commits, 1);
    // The list is removed by events still waiting when Open returns.
    Settle();
    QVERIFY(!assistant.GetList());
  }

  // Escape first empties the typed filter, then closes the popup and the
  // edit gets its stored value back, uncommitted.
  void escapeTwiceClearsThenRestoresTheValue() {
    SetValue(QStringLiteral("Apple"));
    VListAssistant assistant(u"fruit", Fruits, 0);
    QString afterFirst;
    int rowsAfterFirst = 0;
    bool openAfterFirst = false;
    During([&] {
      VListAssistant::VListBox* list = assistant.GetList();
      // Narrows the list to Banana, so three rows after the first Escape show that the filter was
      // cleared.
      Type(list, "an");
      QTest::keyClick(list, Qt::Key_Escape);
      Settle();
      afterFirst = edit_->text();
      rowsAfterFirst = list->GetCount();
      // The window is tested first, since it would be null if the first Escape had already closed
      // the popup.
      openAfterFirst = assistant.GetWindow() && assistant.GetWindow()->isVisible();
      QTest::keyClick(list, Qt::Key_Escape);
    });
    assistant.Open(edit_, u"fruit", VPath(), nullptr);
    QVERIFY(afterFirst.isEmpty());
    QCOMPARE(rowsAfterFirst, 3);
    QVERIFY(openAfterFirst);
    QCOMPARE(edit_->text(), QStringLiteral("Apple"));
    QCOMPARE(edit_->commits, 0);
    QVERIFY(!edit_->isModified());
  }

  // A checkable list starts with the value's codes ticked; the OK button
  // writes the set text.
  void checkableListConfirmsTheTickedSetWithOk() {
    SetValue(QStringLiteral("[Apple]"));
    VListAssistant assistant(u"set", Fruits, 1);
    bool okShown = false;
    int okBelowList = -1;
    During([&] {
      VListAssistant::VListBox* list = assistant.GetList();
      okShown = assistant.GetOkButton()->isVisible();
      okBelowList = assistant.GetOkButton()->geometry().top() - list->geometry().bottom();
      // Row 2 is Cherry. Space ticks it in addition to Apple, which the value had ticked at the
      // start, and the set is written as "[Apple, Cherry]".
      list->SetCurSel(2);
      QTest::keyClick(list, Qt::Key_Space);
      QTest::mouseClick(assistant.GetOkButton(), Qt::LeftButton);
    });
    assistant.Open(edit_, u"set", VPath(), nullptr);
    QVERIFY(okShown);
    QVERIFY(okBelowList > 0);
    QCOMPARE(edit_->text(), QStringLiteral("[Apple, Cherry]"));
    QCOMPARE(edit_->commits, 1);
  }

  // A colour literal opens the wheel on that colour; OK writes the picker's
  // colour back in the same form; Ctrl+Tab goes to the constants and back.
  void colourLiteralOpensTheWheelAndOkWritesIt() {
    SetValue(QStringLiteral("#FF000080"));
    VColorAssistant assistant(u"color", ColorConstants);
    // The flags start with the opposite of what is expected, so the test fails if the steps do not
    // run.
    bool listMode = true, afterTab = false, afterSecondTab = true, modeButtons = false;
    uint32_t picked = 0;
    During([&] {
      listMode = assistant.IsListMode();
      picked = assistant.GetPicker()->GetColor();
      modeButtons = assistant.GetWheelButton()->isVisible() && assistant.GetListButton()->isVisible();
      // The key goes to whichever widget is showing: the picker first, then the list for the way
      // back.
      QTest::keyClick(assistant.GetPicker(), Qt::Key_Tab, Qt::ControlModifier);
      afterTab = assistant.IsListMode() && assistant.GetList()->isVisible() && !assistant.GetPicker()->isVisible();
      QTest::keyClick(assistant.GetList(), Qt::Key_Tab, Qt::ControlModifier);
      afterSecondTab = assistant.IsListMode();
      QTest::mouseClick(assistant.GetOkButton(), Qt::LeftButton);
    });
    assistant.Open(edit_, u"color", VPath(), nullptr);
    QVERIFY(!listMode);
    // The text is written red, green, blue, alpha, while the number has alpha on top and red at
    // the bottom. So #FF000080 becomes 0x800000FF.
    QCOMPARE(picked, 0x800000FFu);
    QVERIFY(modeButtons);
    QVERIFY(afterTab);
    QVERIFY(!afterSecondTab);
    QCOMPARE(edit_->text(), QStringLiteral("#FF000080"));
    // OK commits even though the colour, and with it the text, is the same as before.
    QCOMPARE(edit_->commits, 1);
  }

  // Without constants the mode buttons are hidden and Ctrl+Tab stays on the
  // wheel; a value that is no colour starts on opaque white.
  void withoutConstantsCtrlTabKeepsTheWheel() {
    SetValue(QStringLiteral("Application::Gone"));
    VColorAssistant assistant(u"\u00a7color", NoList);
    bool buttons = true, listMode = true;
    uint32_t picked = 0;
    During([&] {
      buttons = assistant.GetWheelButton()->isVisible() || assistant.GetListButton()->isVisible();
      picked = assistant.GetPicker()->GetColor();
      QTest::keyClick(assistant.GetPicker(), Qt::Key_Tab, Qt::ControlModifier);
      listMode = assistant.IsListMode();
      // One Escape is enough on the wheel, as there is no typed filter to clear first.
      QTest::keyClick(assistant.GetPicker(), Qt::Key_Escape);
    });
    assistant.Open(edit_, u"\u00a7color", VPath(), nullptr);
    QVERIFY(!buttons);
    // Opaque white has all four parts at FF. It is merely the picker's start; the unknown name
    // stays in the edit because nothing is confirmed.
    QCOMPARE(picked, 0xFFFFFFFFu);
    QVERIFY(!listMode);
    QCOMPARE(edit_->text(), QStringLiteral("Application::Gone"));
    QCOMPARE(edit_->commits, 0);
  }

  // A value that names a constant opens the list on it; Return writes the
  // code of the selected constant.
  void constantValueOpensTheListOnIt() {
    SetValue(QStringLiteral("Application::Shade"));
    VColorAssistant assistant(u"color", ColorConstants);
    bool listMode = false;
    QString selected;
    During([&] {
      // The OK button is hidden while the list is showing; Return confirms there.
      listMode = assistant.IsListMode() && assistant.GetList()->isVisible() && !assistant.GetOkButton()->isVisible();
      selected = Selected(assistant.GetList());
      // Moves from Shade to row 0, Accent, so the text written must come from the new selection
      // and not from the old value.
      assistant.GetList()->SetCurSel(0);
      QTest::keyClick(assistant.GetList(), Qt::Key_Return);
    });
    assistant.Open(edit_, u"color", VPath(), nullptr);
    QVERIFY(listMode);
    QCOMPARE(selected, QStringLiteral("Shade"));
    QCOMPARE(edit_->text(), QStringLiteral("Application::Accent"));
    QCOMPARE(edit_->commits, 1);
  }
};
}  // namespace

// Gives other code a way to create the test, whose class is local to this source file.
QObject* NewValueAssistantTest() { return new ValueAssistantTest; }

#include "ValueAssistantTest.moc"
