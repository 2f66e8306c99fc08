/*
 * Runs the whole Inspector in a shown window over a small model and checks that its search box,
 * members list, grid and description follow one attached shell. A Fixture builds the model and
 * links editor and selection shell; a test then attaches that selection shell to the Inspector
 * itself. The grid fills after a delay, so tests pump timers and events before they use it. Edits
 * made through the grid are read back from the model, and commands travel from a widget up its
 * parents.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <QMainWindow>
#include <QTest>

#include "InspectorTests.h"
#include "controls/ControlEvents.h"
#include "controls/VSearchEdit.h"
#include "controls/VSplitter.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VTimer.h"
#include "frame/VDockable.h"
#include "frame/VQtText.h"
#include "inspector/VInspector.h"
#include "inspector/VMembersList.h"
#include "inspector/VPropertiesList.h"
#include "inspector/VShortInfo.h"
#include "model/Model.h"
#include "shells/VAttrShell.h"
#include "shells/VCore.h"
#include "shells/VMemberAdapters.h"
#include "shells/VMembersEnum.h"
#include "shells/VSelectShell.h"

namespace {
// The editor of one class: enumerates its members and adapts the attributes of its notes.
class Editor : public VCore, public VMembersEnum, public VAttrsEnum {
public:
  Editor(VStorage* storage, VTag* tag) : VMembersEnum(tag), storage_(storage) {}
  VStorage* GetStorage() const override { return storage_; }

private:
  VStorage* storage_;
};

// Lets the attribute shell rebuild its rows.
void Pump() {
  // Sleeps 5 ms past the rebuild delay, so that a rebuild asked for before the call is due when
  // the timers run. Events come last, to deliver what the timers may have posted.
  std::this_thread::sleep_for(std::chrono::milliseconds(VAttrShell::RebuildDelay + 5));
  VTimer::ProcessTimers();
  QCoreApplication::processEvents();
}

// Checks the condition before each pump and once more at the end, so a condition already met costs
// no wait and 50 pumps are the limit.
bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 50 && !done(); ++i) Pump();
  return done();
}

// A command as the frame routes it: from the focused window up its parents.
bool Route(QWidget* focus, int id, VCmdUI* ui) {
  // With a ui the targets are asked for the command's state, with null they carry it out. The
  // first target that returns true ends the walk; widgets that are not command targets are passed
  // over.
  for (QWidget* w = focus; w; w = w->parentWidget())
    if (auto* target = dynamic_cast<VCommandTarget*>(w); target && target->Dispatch(id, ui)) return true;
  return false;
}

// False both when a target disables the command and when no target takes it.
bool Enabled(QWidget* focus, int id) {
  VCmdUI ui(id);
  return Route(focus, id, &ui) && ui.IsEnabled();
}

// A class with three notes under an editor with a selection shell, and the
// Inspector in a shown window.
struct Fixture {
  // Builds unit App, class View and three notes, each with a caption equal to its name, which
  // later checks rely on. The selection shell joins the editor here, but the Inspector starts
  // without a shell.
  Fixture() {
    auto* unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    cls = new VEntity(u"View", IdCLAS, 0);
    unit->Add(cls, nullptr);
    for (const char16_t* name : {u"alpha", u"beta", u"gamma"}) {
      auto* member = new VEntity(name, IdNOGR, 0);
      cls->Add(member, nullptr);
      member->Add(new VAttribute(u"Bounds", u"<10,20,100,40>"), nullptr);
      member->Add(new VAttribute(u"Caption", name), nullptr);
      member->Add(new VAttribute(AttrDescription, VString(u"About ") + name), nullptr);
    }
    editor = std::make_unique<Editor>(&storage, cls);
    editor->Attach(&select);
    inspector = new VInspector(&window);
    inspector->setGeometry(0, 0, 320, 480);
    window.resize(320, 480);
    window.show();
    // Keyboard focus needs an active window, and tests here check hasFocus.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
  }
  ~Fixture() {
    // Deleted before the selection shell leaves the editor; left to the window, its parent, it
    // would go after.
    delete inspector;
    editor->Detach(&select);
  }

  VMembersListEx* List() const { return inspector->GetMembersList(); }
  QLineEdit* SearchEdit() const { return inspector->GetSearchBox()->GetEdit(); }
  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < List()->GetRowCount(); ++i) names << ToQString(List()->GetRow(i)->name);
    return names;
  }

  // Reads the model and not the grid. The member has to exist and carry a caption, as neither
  // lookup is checked.
  QString Caption(const VString& member) const {
    auto* attr = static_cast<VAttribute*>(cls->Find(member)->Find(u"Caption"));
    return ToQString(attr->GetValue());
  }
  // Changes the selected note's caption through the grid; the caption after it.
  QString ChangeCaption(const char16_t* value) {
    // Needs a selected note, since the result is read by the first selected name. The grid is
    // pumped until the row appears; after 50 pumps without it the result is an empty string, which
    // fails a comparison with the new caption.
    VPropertiesListEx* grid = inspector->GetPropertiesList();
    for (int i = 0; i < 50 && grid->FindRow(u"Caption") < 0; ++i) Pump();
    const int row = grid->FindRow(u"Caption");
    if (row < 0) return QString();
    // Works on a copy, so the grid gets the new value through ChangeValue alone.
    VPropertyRow changed = *grid->GetRow(row);
    changed.value = value;
    grid->ChangeValue(changed);
    return Caption(select.GetSelectedName(0));
  }

  // Members are destroyed from last to first, so the storage goes after the editor that points to
  // it.
  VStorage storage{nullptr};
  VEntity* cls = nullptr;
  std::unique_ptr<Editor> editor;
  VSelectShell select;
  QWidget window;
  VInspector* inspector = nullptr;
};
}  // namespace

class InspectorWindowTest : public QObject {
  Q_OBJECT

private slots:
  void attachFillsThePartsAndNullEmptiesThem() {
    Fixture f;
    // Selected before the Inspector is attached, so the test also shows that an existing selection
    // is picked up.
    f.select.Select(u"beta", 0);
    f.inspector->AttachShell(&f.select);
    Pump();
    QCOMPARE(f.inspector->GetShell(), static_cast<VShell*>(&f.select));
    // The note added last stands on top.
    QCOMPARE(f.Names(), QStringList({"gamma", "beta", "alpha"}));
    QVERIFY(f.inspector->GetPropertiesList()->VListBox::GetCount() > 0);
    QCOMPARE(f.inspector->GetAttrShell()->GetSuperShell(), static_cast<VShell*>(&f.select));
    QCOMPARE(ToQString(f.inspector->GetShortInfo()->GetTitle()), QString("beta"));
    QCOMPARE(ToQString(f.inspector->GetShortInfo()->GetText()), QString("About beta"));

    // The search box filters the list; the same shell again keeps everything.
    QTest::keyClicks(f.SearchEdit(), "al");
    QCOMPARE(f.Names(), QStringList({"alpha"}));
    f.inspector->AttachShell(&f.select);
    QCOMPARE(f.Names(), QStringList({"alpha"}));
    QCOMPARE(f.inspector->GetSearchBox()->GetText(), QString("al"));

    VHelpKeywords keywords;
    VHelpKeywordsEvent gather(&keywords);
    QCoreApplication::sendEvent(f.inspector, &gather);
    QCOMPARE(ToQString(keywords.Get(keywords.GetCount() - 1)).replace(QLatin1Char('+'), QLatin1Char(' ')), QString("Inspector Window"));

    f.inspector->AttachShell(nullptr);
    QCOMPARE(f.inspector->GetShell(), nullptr);
    QCOMPARE(f.List()->GetRowCount(), 0);
    QCOMPARE(f.inspector->GetPropertiesList()->VListBox::GetCount(), 0);
    QCOMPARE(f.inspector->GetShortInfo()->GetTitle().Length(), 0);
    QCOMPARE(f.inspector->GetShortInfo()->GetText().Length(), 0);
    QCOMPARE(f.inspector->GetSearchBox()->GetText(), QString());
    QCOMPARE(f.inspector->GetAttrShell()->GetSuperShell(), nullptr);
    // Gives a rebuild left from before the detach the time to run; the grid has to stay empty.
    Pump();
    QCOMPARE(f.inspector->GetPropertiesList()->VListBox::GetCount(), 0);
  }

  void shellWithoutSelectionLeavesListAndGridDetached() {
    Fixture f;
    // Destroyed before the fixture, so the Inspector has to have moved to another shell by then.
    VShell bare;
    f.inspector->AttachShell(&bare);
    QCOMPARE(f.inspector->GetShell(), &bare);
    QCOMPARE(f.List()->GetShell(), nullptr);
    QCOMPARE(f.inspector->GetAttrShell()->GetSuperShell(), nullptr);
    // Moving on to a real shell attaches both there.
    f.inspector->AttachShell(&f.select);
    QCOMPARE(f.List()->GetShell(), static_cast<VShell*>(&f.select));
    QCOMPARE(f.List()->GetRowCount(), 3);
    f.inspector->AttachShell(nullptr);
  }

  void keysTypedInTheListFilterAndArrowsInTheSearchBoxMoveTheSelection() {
    Fixture f;
    f.inspector->AttachShell(&f.select);
    f.List()->setFocus();
    QTRY_VERIFY(f.List()->hasFocus());

    // A letter typed in the list lands in the search box, which keeps the focus.
    QTest::keyClick(f.List(), Qt::Key_A);
    QVERIFY(f.SearchEdit()->hasFocus());
    QCOMPARE(f.inspector->GetSearchBox()->GetText(), QString("a"));
    QCOMPARE(ToQString(f.List()->GetFilter()), QString("a"));
    // Each name contains an a, so all three stay, but filtered rows are sorted by name: without a
    // filter gamma is on top.
    QCOMPARE(f.Names(), QStringList({"alpha", "beta", "gamma"}));
    QTest::keyClick(f.SearchEdit(), Qt::Key_M);
    QCOMPARE(f.Names(), QStringList({"gamma"}));

    // Escape in the list empties the filter first, then reaches the list.
    f.List()->setFocus();
    QTest::keyClick(f.List(), Qt::Key_Escape);
    QCOMPARE(f.inspector->GetSearchBox()->GetText(), QString());
    QCOMPARE(f.List()->GetFilter().Length(), 0);
    QCOMPARE(f.List()->GetRowCount(), 3);
    f.select.Select(u"beta", 0);
    // With the filter empty, Escape now clears the selection.
    QTest::keyClick(f.List(), Qt::Key_Escape);
    QCOMPARE(f.select.GetSelectedCount(), 0);

    // Up and Down in the search box move the list's selection; the caret stays.
    f.List()->setCurrentItem(f.List()->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    f.SearchEdit()->setFocus();
    QTRY_VERIFY(f.SearchEdit()->hasFocus());
    QTest::keyClick(f.SearchEdit(), Qt::Key_Down);
    QVERIFY(f.SearchEdit()->hasFocus());
    QCOMPARE(f.select.GetSelectedCount(), 1);
    // The current row was set to 0 without selecting it, so Down goes to row 1, which is beta, and
    // Up goes back to row 0, gamma.
    QCOMPARE(ToQString(f.select.GetSelectedName(0)), f.Names()[1]);
    QTest::keyClick(f.SearchEdit(), Qt::Key_Up);
    QCOMPARE(f.select.GetSelectedCount(), 1);
    QCOMPARE(ToQString(f.select.GetSelectedName(0)), f.Names()[0]);
    QCOMPARE(f.inspector->GetSearchBox()->GetText(), QString());
    // With Ctrl the arrows stay with the search box.
    QTest::keyClick(f.SearchEdit(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(ToQString(f.select.GetSelectedName(0)), f.Names()[0]);

    // Ctrl+Tab goes on to the value cell of the grid once it shows.
    VPropertiesListEx* grid = f.inspector->GetPropertiesList();
    // The panel shows after the delayed rebuild, so the focus cannot go there before.
    QVERIFY(PumpUntil([&] { return grid->GetPanel()->isVisible(); }));
    QTest::keyClick(f.SearchEdit(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_VERIFY(grid->GetPanel()->GetEdit()->hasFocus());
    f.inspector->AttachShell(nullptr);
  }

  void undoAndRedoReachTheShell() {
    Fixture f;
    f.List()->setFocus();
    QTRY_VERIFY(f.List()->hasFocus());
    QVERIFY(!Enabled(f.List(), VInspector::UndoId));
    f.inspector->AttachShell(&f.select);
    QVERIFY(!Enabled(f.List(), VInspector::UndoId));
    f.select.Select(u"beta", 0);
    QCOMPARE(f.ChangeCaption(u"Changed"), QString("Changed"));
    QVERIFY(Enabled(f.List(), VInspector::UndoId));
    QVERIFY(!Enabled(f.List(), VInspector::RedoId));
    QVERIFY(Route(f.List(), VInspector::UndoId, nullptr));
    QCOMPARE(f.Caption(u"beta"), QString("beta"));
    QVERIFY(Enabled(f.List(), VInspector::RedoId));
    QVERIFY(Route(f.List(), VInspector::RedoId, nullptr));
    QCOMPARE(f.Caption(u"beta"), QString("Changed"));
    // The status pane counts the list's rows wherever the focus is inside.
    VCmdUI status(VMembersList::StatusPaneId);
    QVERIFY(Route(f.inspector->GetShortInfo(), status.GetId(), &status));
    QCOMPARE(status.GetText(), QString("1 selected"));
    f.inspector->AttachShell(nullptr);
    QVERIFY(!Enabled(f.List(), VInspector::RedoId));
    // Detached, the command does nothing.
    Route(f.List(), VInspector::UndoId, nullptr);
    // An undo was still open when the shell left, so a command that got through would have brought
    // back "beta".
    QCOMPARE(f.Caption(u"beta"), QString("Changed"));
  }

  void beginRenameOpensTheNameEditor() {
    Fixture f;
    f.inspector->BeginRename();
    QVERIFY(!f.List()->IsEditingName());
    f.inspector->AttachShell(&f.select);
    f.select.Select(u"alpha", 0);
    // Leaves something to undo, so that the disabled command further down can be put down to the
    // open name editor.
    f.ChangeCaption(u"Changed");
    QVERIFY(Enabled(f.List(), VInspector::UndoId));
    f.inspector->BeginRename();
    QTRY_VERIFY(f.List()->IsEditingName());
    // No undo under an open name editor.
    QVERIFY(!Enabled(f.List(), VInspector::UndoId));
    f.inspector->AttachShell(nullptr);
  }

  void searchBoxSitsAboveTheSplitterDockedAndFloating() {
    QMainWindow frame;
    auto* inspector = new VInspector(&frame);
    VInspector* bar = inspector;
    QWidget* panel = inspector->GetPanel();
    frame.addDockWidget(Qt::RightDockWidgetArea, inspector);
    frame.resize(800, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const int h = inspector->GetSearchBox()->GetPreferredHeight();
    auto check = [&](bool floating) {
      const int w = panel->width() + (floating ? 1 : 0);
      const QRect box = inspector->GetSearchBox()->geometry();
      // With h 22 and a panel 300 wide the docked box is 300 x 22 at (0, 6). Floating, w becomes
      // 301 and the box is 292 wide at (4, 5), which leaves 4 pixels on either side.
      const QRect expected = floating ? QRect(4, 28 - h - 1, w - 9, h) : QRect(0, 28 - h, w, h);
      QCOMPARE(box, expected);
      QCOMPARE(inspector->GetSplitter()->geometry(), QRect(0, 32, w, panel->height() - 32));
    };
    QTRY_VERIFY(panel->height() > 100);
    check(false);
    bar->setFloating(true);
    QTRY_VERIFY(bar->isFloating());
    // Docked, the box starts at 0, so a left edge of 4 tells that the floating layout has been
    // applied.
    QTRY_COMPARE(inspector->GetSearchBox()->geometry().left(), 4);
    // Floating, the right edge lies one further out before the 5 pixels.
    check(true);
  }
};

// The object has no parent, so deleting it is up to the caller.
QObject* NewInspectorWindowTest() { return new InspectorWindowTest; }

#include "InspectorWindowTest.moc"
