/*
 * Tests the property grid against a real model, from a unit's tree through an editor and a select
 * shell to the grid's attribute shell. A selection travels to the attribute shell, which rebuilds
 * its rows only after a delay, so a test runs Pump before it reads them. An edit goes the other
 * way, from the line edit through UnitEditor::Cmd into the attribute, and Undo takes it back. On
 * the way out the select shell leaves the grid's shell first, then the grid goes, then the editor
 * is detached. The assistant hooks are static state, so tests that replace them put the saved ones
 * back.
 */
#include <chrono>
#include <memory>
#include <thread>

#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "InspectorTests.h"
#include "frame/VApplication.h"
#include "controls/VAssistantTarget.h"
#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VTimer.h"
#include "frame/VQtText.h"
#include "inspector/VPropertiesList.h"
#include "inspector/VShortInfo.h"
#include "model/Model.h"
#include "shells/VAttrShell.h"
#include "shells/VCore.h"
#include "shells/VMemberAdapters.h"
#include "shells/VMembersEnum.h"
#include "shells/VSelectShell.h"

namespace {
// The editor of a unit's members: enumerates them and adapts their attributes.
class UnitEditor : public VCore, public VMembersEnum, public VAttrsEnum {
public:
  explicit UnitEditor(VTag* tag) : VMembersEnum(tag) {}
  // Refusing, it changes nothing, as an editor that refuses a value.
  int Cmd(VCmd* cmd) override {
    // Cmd owns the command it is given. A refused one never reaches VCore::Cmd, so it has to be
    // deleted here, and the 0 is all the caller gets back.
    if (!refuse) return VCore::Cmd(cmd);
    delete cmd;
    return 0;
  }
  // Off at first, so a fixture can be filled normally; a test turns it on just before the edit
  // that is to fail.
  bool refuse = false;
};

// Lets the attribute shell rebuild its rows.
void Pump() {
  // The sleep outlasts the rebuild delay by 5 ms, so the timer is due when ProcessTimers runs it
  // by hand. Events come last, to deliver what the rebuild has posted.
  std::this_thread::sleep_for(std::chrono::milliseconds(VAttrShell::RebuildDelay + 5));
  VTimer::ProcessTimers();
  QCoreApplication::processEvents();
}
// A note of a unit selected under the grid's attribute shell.
struct NoteGrid {
  // The order matters: the tree is complete before the editor enumerates it, and both shells are
  // attached before Select. Rows exist only after Pump, so FindRow comes last, and the edit then
  // shows the caption.
  explicit NoteGrid(const char16_t* caption) {
    storage.GetTree()->Add(unit, nullptr);
    unit->Add(note, nullptr);
    note->Add(new VAttribute(u"Caption", caption), nullptr);
    editor = std::make_unique<UnitEditor>(unit);
    editor->Attach(&select);
    grid = std::make_unique<VPropertiesListEx>(&info);
    grid->resize(300, 200);
    grid->show();
    select.Attach(grid->GetAttrShell());
    select.Select(u"g1", 0);
    Pump();
    grid->SetCurSel(grid->FindRow(u"Caption"));
  }
  // Takes the links apart while both ends still live: GetAttrShell needs the grid, so the detach
  // comes before the reset, and the editor leaves the select shell last.
  ~NoteGrid() {
    select.Detach(grid->GetAttrShell());
    grid.reset();
    editor->Detach(&select);
  }
  // Reads the attribute in the model, not the row, so it tells whether an edit was really stored.
  QString Caption() const { return ToQString(static_cast<VAttribute*>(note->Find(u"Caption"))->GetValue()); }
  VPropertyEdit* Edit() const { return grid->GetPanel()->GetEdit(); }

  VStorage storage{nullptr};
  VUnitEntity* unit = new VUnitEntity(u"App");
  VEntity* note = new VEntity(u"g1", IdNOGR, 0);
  std::unique_ptr<UnitEditor> editor;
  VSelectShell select;
  // The grid keeps working with this object's address, so it is declared before the grid and
  // outlives it.
  VShortInfo info;
  std::unique_ptr<VPropertiesListEx> grid;
};

// Hooks of a test's own for the time of one test.
struct HooksGuard {
  // Copies the hooks on entry and writes them back in the destructor, which also runs when a
  // failed QVERIFY or QCOMPARE returns early from the test.
  HooksGuard() : saved(VPropertiesListEx::GetAssistantHooks()) {}
  ~HooksGuard() { VPropertiesListEx::GetAssistantHooks() = saved; }
  VPropertiesListEx::VAssistantHooks saved;
};
}  // namespace

class PropertiesListExTest : public QObject {
  Q_OBJECT

private slots:
  // Walks one edit through the whole chain: selection, rows, assistant button, help keywords,
  // typing, commit, reload, undo and detach.
  void rowsComeFromTheSelectionAndAnEditIsOneUndoStep() {
    VStorage storage{nullptr};
    auto* unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    auto* note = new VEntity(u"g1", IdNOGR, 0);
    unit->Add(note, nullptr);
    note->Add(new VAttribute(u"Bounds", u"<10,20,100,40>"), nullptr);
    note->Add(new VAttribute(u"Caption", u"A\nB"), nullptr);
    UnitEditor editor(unit);
    VSelectShell select;
    editor.Attach(&select);
    VShortInfo info;
    auto grid = std::make_unique<VPropertiesListEx>(&info);
    grid->resize(300, 200);
    grid->show();
    select.Attach(grid->GetAttrShell());
    // Every row has a list assistant here; its button opens it over the edit.
    auto& hooks = VPropertiesListEx::GetAssistantHooks();
    const auto saved = hooks;
    QStringList opened;
    hooks.lookup = [](const VString&, VShell*) { return int(VPropertyRow::ListAssistant); };
    // Records the kind and two comparisons as 1 or 0, so "1 1" at the end means the hook got the
    // panel's own edit and the grid's own shell.
    hooks.open = [&](int kind, QLineEdit* target, const VString&, const VPath&, VShell* shell) {
      opened << QStringLiteral("%1 %2 %3").arg(kind).arg(target == grid->GetPanel()->GetEdit()).arg(shell == grid->GetAttrShell());
    };
    select.Select(u"g1", 0);
    Pump();
    QVERIFY(grid->GetRow(0)->flags & VPropertyRow::ListAssistant);
    // F1 on the grid asks the shell's six texts, the sixth first.
    VString first, second, third, fourth, fifth, sixth;
    grid->GetAttrShell()->GetHelpContext(first, second, third, fourth, fifth, sixth);
    VHelpKeywords keywords;
    VHelpKeywordsEvent gather(&keywords);
    QCoreApplication::sendEvent(grid.get(), &gather);
    QStringList expected;
    // Builds the expected order: sixth, first, second, then fourth, third, fifth if the second has
    // text, else third, fifth, fourth. Empty texts are skipped, and so are repeats that differ
    // only in case.
    for (const VString* k : {&sixth, &first, &second, second.Length() ? &fourth : &third,
                             second.Length() ? &third : &fifth, second.Length() ? &fifth : &fourth})
      if (k->Length() && !expected.contains(ToQString(*k), Qt::CaseInsensitive)) expected << ToQString(*k);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(keywords.GetCount(), int(expected.size()));
    // A keyword may hold plus signs where the shell's text has spaces, so they are turned back
    // before comparing.
    QCOMPARE(ToQString(keywords.Get(0)).replace(QLatin1Char('+'), QLatin1Char(' ')), expected[0]);
    VPropertyButton* button = grid->GetPanel()->GetButton(VPropertyPanel::ListButtonId);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE(opened, QStringList({QString::number(VPropertyRow::ListAssistant) + " 1 1"}));
    // The open hook refers to locals of this test, so it must be gone before they are.
    hooks = saved;
    const int caption = grid->FindRow(u"Caption");
    QVERIFY(caption >= 0);
    // A row is a single line, so the line break in the value is shown as a pilcrow; the commit
    // below turns it back into a break.
    QCOMPARE(ToQString(grid->GetRow(caption)->value), QString::fromUtf16(u"A\u00B6B"));
    grid->SetCurSel(caption);
    VPropertyEdit* edit = grid->GetPanel()->GetEdit();
    edit->setFocus();
    edit->setCursorPosition(edit->text().size());
    QTest::keyClicks(edit, "C");
    QTest::keyClick(edit, Qt::Key_Return);
    auto* attr = static_cast<VAttribute*>(note->Find(u"Caption"));
    QCOMPARE(ToQString(attr->GetValue()), QString("A\nBC"));
    Pump();
    // The reload keeps the edited row selected.
    QCOMPARE(grid->GetCurSel(), grid->FindRow(u"Caption"));
    QCOMPARE(edit->text(), QString::fromUtf16(u"A\u00B6BC"));
    // A single Undo restores the old text, which shows that the typed commit was one step.
    editor.Undo();
    QCOMPARE(ToQString(attr->GetValue()), QString("A\nB"));
    // With the selection detached, the next rebuild leaves no rows.
    select.Detach(grid->GetAttrShell());
    Pump();
    QCOMPARE(grid->VListBox::GetCount(), 0);
    grid.reset();
    editor.Detach(&select);
  }

  void anAssistantCommitsItsChoiceAndACancelRevertsTheTypedText() {
    HooksGuard guard;
    auto& hooks = VPropertiesListEx::GetAssistantHooks();
    hooks.lookup = [](const VString&, VShell*) { return int(VPropertyRow::ListAssistant); };
    // The assistant sees the edit only as a line edit and its target.
    QString choice;
    // Plays the assistant: an empty choice cancels through Revert, any other is put in the edit
    // and committed.
    hooks.open = [&](int, QLineEdit* edit, const VString&, const VPath&, VShell*) {
      auto* target = dynamic_cast<VAssistantTarget*>(edit);
      QVERIFY(target);
      if (choice.isEmpty()) return target->Revert();
      edit->setText(choice);
      // QLineEdit::setText clears the modified flag, so it is set by hand to mark the text as an
      // edit before Commit.
      edit->setModified(true);
      edit->setFocus();
      target->Commit();
    };
    NoteGrid g(u"old");
    QVERIFY(QTest::qWaitForWindowExposed(g.grid.get()));
    VPropertyButton* button = g.grid->GetPanel()->GetButton(VPropertyPanel::ListButtonId);
    QVERIFY(button->isVisible());
    g.Edit()->setFocus();
    g.Edit()->selectAll();
    QTest::keyClicks(g.Edit(), "typed");
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Polled, as the assistant need not have opened by the time the click returns.
    QTRY_COMPARE(g.Edit()->text(), QString("old"));
    QVERIFY(!g.Edit()->isModified());
    QCOMPARE(g.Caption(), QString("old"));
    // The choice uses the row's form of a line break; Commit must store it as "two\nlines".
    choice = QString::fromUtf16(u"two\u00B6lines");
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE(g.Caption(), QString("two\nlines"));
    g.editor->Undo();
    QCOMPARE(g.Caption(), QString("old"));
  }

  // The refusing editor drops the command, so the attribute never changes. The edit's text is
  // checked only after Pump, when the rows have been rebuilt from the model.
  void aRefusedValueGivesTheRowBackItsValue() {
    NoteGrid g(u"old");
    g.editor->refuse = true;
    g.Edit()->setFocus();
    g.Edit()->selectAll();
    QTest::keyClicks(g.Edit(), "typed");
    QTest::keyClick(g.Edit(), Qt::Key_Return);
    QCOMPARE(g.Caption(), QString("old"));
    Pump();
    QCOMPARE(g.Edit()->text(), QString("old"));
  }

  void markingAnAttributePutsTheCaretAtItsLineAndColumn() {
    NoteGrid g(u"A\nBC\nDEF");
    // An edit can have the focus only in an active window, and the focus is checked below.
    g.grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g.grid.get()));
    // Clears the selection, so that only the mark can bring the caption row back.
    g.grid->SetCurSel(-1);
    VAttrShell::VOnMarkAttr mark(VAttrName(u"Caption"), VStringCursor(2, 1, 6));
    g.grid->OnEvent(&mark);
    QCOMPARE(g.grid->GetCurSel(), g.grid->FindRow(u"Caption"));
    QCOMPARE(g.Edit()->text().left(g.Edit()->cursorPosition()), QString::fromUtf16(u"A\u00B6BC\u00B6D"));
    QVERIFY(!g.Edit()->hasSelectedText());
    QTRY_VERIFY(g.Edit()->hasFocus());
    // A name without a row selects nothing.
    g.grid->SetCurSel(-1);
    VAttrShell::VOnMarkAttr missing(VAttrName(u"Nothing"), VStringCursor());
    g.grid->OnEvent(&missing);
    QCOMPARE(g.grid->GetCurSel(), -1);
  }

  void theSelectedTextIsOpenedAsAMemberPath() {
    ScriptedPrompter prompter;
    VMainFrame2 frame;
    VApplication::Instance()->SetMainFrame(&frame);
    // Declared after the frame, so it is destroyed first and the application never keeps a pointer
    // to a dead frame, even if a check returns early.
    struct Unset {
      ~Unset() { VApplication::Instance()->SetMainFrame(nullptr); }
    } unset;
    NoteGrid g(u"Core::View");
    VCmdUI none(VPropertiesListEx::OpenSelectedTextId);
    g.Edit()->deselect();
    // The grid answers for the command even with nothing selected; it only leaves it disabled.
    QVERIFY(g.grid->OnUpdateCommand(none));
    QVERIFY(!none.IsEnabled());
    // Selects "Core" out of "Core::View", which is enough to enable the command.
    g.Edit()->setSelection(0, 4);
    VCmdUI some(VPropertiesListEx::OpenSelectedTextId);
    g.grid->OnUpdateCommand(some);
    QVERIFY(some.IsEnabled());
    // Without a project the frame has nowhere to go and says so.
    QVERIFY(g.grid->OnCommand(VPropertiesListEx::OpenSelectedTextId));
    QCOMPARE(prompter.beeps, 1);
  }
};

QObject* NewPropertiesListExTest() { return new PropertiesListExTest; }

#include "PropertiesListExTest.moc"
