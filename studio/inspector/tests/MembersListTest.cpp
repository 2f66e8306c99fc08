/*
 * Tests the members list against a small model and a selection shell. A Fixture links editor,
 * selection shell and list; the tests then act at one end, by key, mouse, command or a direct
 * call, and read the result at the other: the rows, the selection, the description pane or the
 * model. The local editor can narrow what may be pasted and mark members as internal, and the
 * local list notes renames, opens and copies before carrying them out. Some effects wait for a
 * timer, and those checks retry until they hold.
 */
#include <memory>

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "InspectorTests.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSearchEdit.h"
#include "frame/VQtText.h"
#include "inspector/VMembersList.h"
#include "inspector/VShortInfo.h"
#include "frame/VApplication.h"
#include "shells/VSession.h"
#include "model/Model.h"
#include "shells/VCore.h"
#include "shells/VMembersEnum.h"
#include "shells/VSelectShell.h"
#include "controls/VOleCourier.h"

namespace {
// The editor of one class: a core enumerating its members.
class Editor : public VCore, public VMembersEnum {
public:
  Editor(VStorage* storage, VTag* tag) : VMembersEnum(tag), storage_(storage) {}
  VStorage* GetStorage() const override { return storage_; }
  // Pastes of every mode but instances are welcome here, unless the test
  // says which alone.
  int CanPaste(VCourier* courier, int mode) override {
    // A null courier is refused. With only at -1 every mode but dmInstantiate passes; otherwise
    // just the mode equal to only does.
    return courier && (only < 0 ? mode != dmInstantiate : mode == only);
  }
  int only = -1;
  using VMembersEnum::CanPaste;
  // Members the framework keeps to itself.
  VMemberDescr GetMemberDescr(const VString& name) override { return Mark(VMembersEnum::GetMemberDescr(name)); }
  // Both lookups go through Mark, so a member has the same state by name and by index.
  VMemberDescr GetMemberDescr(int index) override { return Mark(VMembersEnum::GetMemberDescr(index)); }
  // Read at each lookup. Rows already built keep their old flags until the list is attached again.
  QStringList internal;

private:
  VMemberDescr Mark(VMemberDescr descr) const {
    if (internal.contains(ToQString(descr.name))) descr.state |= VMemberDescr::mdInternal;
    return descr;
  }

  VStorage* storage_;
};

// Keeps the renames it is asked for before doing them.
class RecordingList : public VMembersListEx {
public:
  using VMembersListEx::VMembersListEx;
  void RenameMember(const VString& oldName, const VString& newName, int refactor) override {
    // Gives "a>c 1" for a rename from a to c with refactor 1.
    renames << QStringLiteral("%1>%2 %3").arg(ToQString(oldName), ToQString(newName)).arg(refactor);
    VMembersListEx::RenameMember(oldName, newName, refactor);
  }
  void OpenMember(int flag) override {
    // The tests see 1 for Enter and a double click and 0 for resting on a row during a drag.
    opens << flag;
    VMembersListEx::OpenMember(flag);
  }
  void CopyMemberToCourier(const VString& name, VCourier* courier) override {
    copied << ToQString(name);
    VMembersListEx::CopyMemberToCourier(name, courier);
  }
  QStringList renames;
  QList<int> opens;
  QStringList copied;
};

// A class with the given members, its editor with a selection and the list below it.
struct Fixture {
  explicit Fixture(std::initializer_list<const char16_t*> names, int kind = IdVARI) : search(QStringLiteral("Search")) {
    auto* unit = new VUnitEntity(u"App");
    storage.GetTree()->Add(unit, nullptr);
    cls = new VEntity(u"View", IdCLAS, 0);
    unit->Add(cls, nullptr);
    for (const char16_t* name : names) {
      auto* member = new VEntity(name, kind, 0);
      cls->Add(member, nullptr);
      member->Add(new VAttribute(AttrType, u"int32"), nullptr);
    }
    // The links are made from the model outwards: the editor joins the selection shell first, then
    // the list joins a shell that already has members to show. The destructor undoes them the
    // other way round.
    editor = std::make_unique<Editor>(&storage, cls);
    editor->Attach(&select);
    list = new RecordingList(&info, &search, &window);
    list->setGeometry(0, 0, 400, 300);
    select.Attach(list);
    window.resize(400, 300);
    window.show();
  }
  ~Fixture() {
    select.Detach(list);
    // Deleted here, while the description pane and the search box it was given still live.
    delete list;
    editor->Detach(&select);
  }

  QStringList Names() const {
    QStringList names;
    for (int i = 0; i < list->GetRowCount(); ++i) names << ToQString(list->GetRow(i)->name);
    return names;
  }
  QStringList Selected() {
    QStringList names;
    for (int i = 0; i < select.GetSelectedCount(); ++i) names << ToQString(select.GetSelectedName(i));
    return names;
  }
  // In viewport coordinates, so mouse events have to go to the list's viewport.
  QRect RowRect(int row) const { return list->visualItemRect(list->topLevelItem(row)); }

  VStorage storage{nullptr};
  VEntity* cls = nullptr;
  std::unique_ptr<Editor> editor;
  VSelectShell select;
  QWidget window;
  VShortInfo info;
  VSearchEdit search;
  RecordingList* list = nullptr;
};
// A click, then the second press as a double click and its release.
void DoubleClick(QWidget* widget, const QPoint& at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}
}  // namespace

class MembersListTest : public QObject {
  Q_OBJECT

private slots:
  void rowsShowMembersTopDownWithTheirOrder() {
    Fixture f({u"m0", u"m1", u"m2"});
    // Members added later stand higher: m2 has order 2 and is on top, m0 has order 0, which is
    // shown as "bottom".
    QCOMPARE(f.Names(), QStringList({"m2", "m1", "m0"}));
    QCOMPARE(f.list->headerItem()->text(0), QString("Name"));
    QCOMPARE(f.list->headerItem()->text(1), QString("Type"));
    QCOMPARE(f.list->headerItem()->text(2), QString("Order"));
    QCOMPARE(f.list->GetCellText(0, 2), QString("2"));
    QCOMPARE(f.list->GetCellText(2, 2), QString("bottom"));
    QCOMPARE(f.list->GetCellText(0, 1), ToQString(GetEntityIdText(IdVARI)) + " int32");
    // An order of -1 stands for a member without one, so the text is empty.
    QCOMPARE(VMembersList::OrderText(-1), QString());
  }

  // There are two ways to match: the filter as it stands, found anywhere in the name in any case,
  // or the filter as a pattern that has to cover the whole name.
  void filterMatching_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("contains any case") << "abc" << "xABCx" << true;
    QTest::newRow("not contained") << "abd" << "xABCx" << false;
    QTest::newRow("star whole name") << "a*d" << "AbcD" << true;
    QTest::newRow("star not whole") << "a*d" << "abcde" << false;
    // The pattern fails, as the name starts with x; the match comes from the literal "a*d" inside
    // it.
    QTest::newRow("star literal") << "a*d" << "xa*dy" << true;
    QTest::newRow("question one") << "a?c" << "abc" << true;
    // A question mark stands for one character, and here two lie between a and c.
    QTest::newRow("question too many") << "a?c" << "abbc" << false;
  }
  void filterMatching() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(VMembersList::MatchesFilter(ToVString(filter), ToVString(name)), matches);
  }

  void aPlainFilterSortsTheMatchesAndSelectsTheFirstPrefix() {
    Fixture f({u"xABCx", u"other", u"abcd", u"ABCe", u"zabc"});
    f.select.Select(u"other", 0);
    f.list->SetFilter(u"abc");
    // Capitals sort before small letters here: with case ignored, abcd would come before ABCe. The
    // selection leaves "other" for the first row that starts with the filter in any case.
    QCOMPARE(f.Names(), QStringList({"ABCe", "abcd", "xABCx", "zabc"}));
    QCOMPARE(f.Selected(), QStringList({"ABCe"}));
    QVERIFY(f.list->topLevelItem(0)->isSelected());
    QVERIFY(f.list->GetRow(0)->flags & VMembersList::RowSelected);
    // No prefix match: the first row's member.
    f.list->SetFilter(u"bcx");
    QCOMPARE(f.Names(), QStringList({"xABCx"}));
    QCOMPARE(f.Selected(), QStringList({"xABCx"}));
    // Emptying the filter keeps the selection.
    f.list->SetFilter(VString());
    QCOMPARE(f.list->GetRowCount(), 5);
    QCOMPARE(f.Selected(), QStringList({"xABCx"}));
  }

  void selectionGoesBothWays() {
    Fixture f({u"a", u"b", u"c"});
    f.select.Select(u"b", 0);
    const int b = f.list->FindRow(u"b");
    QVERIFY(f.list->topLevelItem(b)->isSelected());
    QCOMPARE(f.info.GetTitle(), VString(u"b"));
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.RowRect(f.list->FindRow(u"c")).center());
    QCOMPARE(f.Selected(), QStringList({"c"}));
    QVERIFY(!f.list->topLevelItem(b)->isSelected());
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      f.RowRect(f.list->FindRow(u"a")).center());
    // c was clicked first and stands above a, yet a is named first: the order is that of the
    // selection shell, not of the clicks or the rows.
    QCOMPARE(f.Selected(), QStringList({"a", "c"}));
    VCmdUI status(VMembersList::StatusPaneId);
    QVERIFY(f.list->OnUpdateCommand(status));
    QCOMPARE(status.GetText(), QString("2 selected"));
    // Without a filter Escape clears the selection, and the status text changes from the selected
    // count to the total.
    QTest::keyClick(f.list, Qt::Key_Escape);
    QVERIFY(f.Selected().isEmpty());
    VCmdUI total(VMembersList::StatusPaneId);
    f.list->OnUpdateCommand(total);
    QCOMPARE(total.GetText(), QString("3 total"));
  }

  void f2RenamesWithRefactoringAndShiftWithout() {
    Fixture f({u"a", u"b"});
    f.list->setFocus();
    for (const bool shift : {false, true}) {
      // The first round renames a to c with Enter, the second c to d with Shift+Enter.
      const VString from = shift ? VString(u"c") : VString(u"a");
      // Select adds to the selection, so the earlier one has to go first.
      f.select.DeselectAll();
      f.select.Select(from, 0);
      QTest::keyClick(f.list, Qt::Key_F2);
      QVERIFY(f.list->IsEditingName());
      // This id deletes the selected members in deleteRemovesTheSelectedRows. A member is selected
      // here, so it is the open name editor that disables it.
      VCmdUI update(32798);
      f.list->OnUpdateCommand(update);
      QVERIFY(!update.IsEnabled());
      auto* edit = f.list->findChild<QLineEdit*>("VMemberNameEdit");
      QVERIFY(edit);
      edit->selectAll();
      QTest::keyClicks(edit, shift ? "d" : "c");
      QTest::keyClick(edit, Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
      QTRY_VERIFY(!f.list->IsEditingName());
      // The description's heading follows the new name.
      QCOMPARE(ToQString(f.info.GetTitle()), QString(shift ? "d" : "c"));
    }
    // Enter on the name as it was renames nothing.
    QTest::keyClick(f.list, Qt::Key_F2);
    QVERIFY(f.list->IsEditingName());
    QTest::keyClick(f.list->findChild<QLineEdit*>("VMemberNameEdit"), Qt::Key_Return);
    QTRY_VERIFY(!f.list->IsEditingName());
    // The third F2 adds no entry; the number is 1 for plain Enter and 0 with Shift.
    QCOMPARE(f.list->renames, QStringList({"a>c 1", "c>d 0"}));
    // A renamed member keeps its place: a was below b, and so is d.
    QCOMPARE(f.Names(), QStringList({"b", "d"}));
  }

  void restackRenumbersAfterTheTimerAndEmptiesAFilter() {
    Fixture f({u"m0", u"m1", u"m2"});
    f.select.Select(u"m0", 0);
    // Makes m0 the last member, so its row moves from the bottom to the top and its order from 0
    // to 2.
    f.list->OnCommand(32812);
    // The rows follow once the order timer has run.
    QTRY_COMPARE(f.Names(), QStringList({"m0", "m2", "m1"}));
    QCOMPARE(f.list->GetCellText(0, 2), QString("2"));
    f.search.SetText("m");
    // The box and the list are filled separately here; the command has to empty both.
    f.list->SetFilter(u"m");
    f.list->OnCommand(32813);
    QCOMPARE(f.list->GetFilter().Length(), 0);
    QCOMPARE(f.search.GetText(), QString());
    QCOMPARE(f.list->GetRowCount(), 3);
  }

  void deleteRemovesTheSelectedRows() {
    Fixture f({u"a", u"b", u"c"});
    f.select.Select(u"a", 0);
    // Adds c to the selection; the description shows the member selected last.
    f.select.Select(u"c", 0);
    VCmdUI update(32798);
    QVERIFY(f.list->OnUpdateCommand(update));
    QVERIFY(update.IsEnabled());
    QCOMPARE(ToQString(f.info.GetTitle()), QString("c"));
    f.list->OnCommand(32798);
    QCOMPARE(f.Names(), QStringList({"b"}));
    // The count and the description follow at once.
    VCmdUI count(VMembersList::StatusPaneId);
    f.list->OnUpdateCommand(count);
    QCOMPARE(count.GetText(), QString("1 total"));
    QCOMPARE(f.info.GetTitle(), VString());
    // One undo brings back both members, so the deletion is a single step.
    f.editor->Undo();
    QCOMPARE(f.list->GetRowCount(), 3);
  }

  void columnClicksSort() {
    Fixture f({u"b", u"C", u"a"});
    QTest::mouseClick(f.list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(f.list->header()->sectionViewportPosition(0) + 5, f.list->header()->height() / 2));
    // Case is ignored here, unlike in the sort under a filter: by character code C would come
    // first.
    QCOMPARE(f.Names(), QStringList({"a", "b", "C"}));
    f.list->SortByColumn(2);
    // Column 2 gives the member order back, last member on top.
    QCOMPARE(f.Names(), QStringList({"a", "C", "b"}));
  }

  void dragKeysChooseThePasteMode() {
    Fixture f({u"a", u"b"});
    f.select.Select(u"a", 0);
    VOleCourier own(f.list, nullptr);
    f.list->CopySelectionToCourier(&own);
    VOleCourier other(nullptr, f.list);
    f.list->CopySelectionToCourier(&other);
    using L = VMembersList;
    const struct {
      int keys;
      int effect;
    } cases[] = {{0, 1},
                 {L::KeyShift | L::KeyCtrl, 0x14},
                 {L::KeyShift | L::KeyCtrl | L::KeyAlt, 0x24},
                 {L::KeyCtrl | L::KeyAlt, 0},
                 {L::KeyCtrl, 1}};
    // Ctrl+Alt gives 0 because the test editor refuses dmInstantiate; the same keys give 0x45
    // below, once that mode alone is allowed.
    for (const auto& c : cases) QCOMPARE(f.list->CourierEffect(own, c.keys), c.effect);
    // Shift alone on the list's own courier offers nothing; on another one a move.
    QCOMPARE(f.list->CourierEffect(own, L::KeyShift), 0);
    QCOMPARE(f.list->CourierEffect(other, L::KeyShift), 2);
    // Where only instances are welcome, Ctrl+Alt and a plain drag make one.
    f.editor->only = VMembersEnumIfc::dmInstantiate;
    QCOMPARE(f.list->CourierEffect(own, L::KeyCtrl | L::KeyAlt), 0x45);
    QCOMPARE(f.list->CourierEffect(own, 0), 0x45);
    QCOMPARE(f.list->CourierEffect(own, L::KeyShift | L::KeyCtrl), 0);
    f.editor->only = -1;
    // A plain drop copies.
    QCOMPARE(f.list->DropCourier(own, 1, 0, 0), 1);
    QCOMPARE(f.list->GetRowCount(), 3);
    // The copy is the last member, so the top row, numbered once the timer ran.
    QCOMPARE(f.list->GetRow(0)->order, 2);
    QCOMPARE(f.editor->GetMemberDescr(2).name, f.list->GetRow(0)->name);
    QTRY_COMPARE(f.list->GetCellText(0, 2), QString("2"));
    // A paste that fails takes nothing.
    VOleCourier empty(f.list, nullptr);
    // Nothing was copied into this courier, so the drop reports 0 although 2 was asked for.
    QCOMPARE(f.list->DropCourier(empty, 2, 0, 0), 0);
  }

  void aMoveRemovesExactlyTheDraggedMembers() {
    Fixture f({u"a", u"b", u"c"});
    f.select.Select(u"a", 0);
    f.select.Select(u"b", 0);
    VOleCourier courier(f.list, nullptr);
    f.list->CopySelectionToCourier(&courier);
    // With false the call hands back the shell the dragged members belong to; the call with true
    // below removes them from it. The names come from the courier and not from the selection,
    // which may change in between.
    VShell* shell = f.list->RemoveCourierMembers(nullptr, false, &courier);
    QCOMPARE(shell, static_cast<VShell*>(&f.select));
    // A hover during the drag changed the selection.
    f.select.DeselectAll();
    f.select.Select(u"c", 0);
    f.list->RemoveCourierMembers(shell, true, &courier);
    QCOMPARE(f.Names(), QStringList({"c"}));
    f.editor->Undo();
    QCOMPARE(f.list->GetRowCount(), 3);
  }

  void restingOnARowSelectsItAlone() {
    Fixture f({u"a", u"b", u"c"});
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.select.Select(u"a", 0);
    const QPoint over = f.RowRect(f.list->FindRow(u"c")).center();
    f.list->OnDragEnter();
    f.list->OnDragOver(0, over.x(), over.y());
    QCOMPARE(f.list->GetDragHoverRow(), f.list->FindRow(u"c"));
    // The count has to reach 20: at 19 the selection still holds a, at 20 it is c alone.
    f.list->OnDragHover(19, over.x(), over.y());
    QCOMPARE(f.Selected(), QStringList({"a"}));
    f.list->OnDragHover(20, over.x(), over.y());
    QCOMPARE(f.Selected(), QStringList({"c"}));
    f.list->OnDragLeave();
    QCOMPARE(f.list->GetDragHoverRow(), -1);
  }

  void anInternalMemberIsItalicAndDescribedAsNotForUse() {
    Fixture f({u"plain", u"hidden"});
    // Set after the list was attached, so its rows do not know the mark yet; attaching again
    // builds them anew.
    f.editor->internal = QStringList({"hidden"});
    // The rows again, now with the mark.
    f.select.Detach(f.list);
    f.select.Attach(f.list);
    const int hidden = f.list->FindRow(u"hidden");
    QVERIFY(f.list->GetRow(hidden)->flags & VMembersList::RowInternal);
    QVERIFY(f.list->GetRowFont(hidden).italic());
    f.select.Select(u"hidden", 0);
    QCOMPARE(ToQString(f.info.GetTitle()), QString("hidden"));
    QCOMPARE(ToQString(f.info.GetText()),
             QString("'hidden' is an internal Wevra member.\n\nThis member is NOT INTENDED to be used within your "
                     "own implementation!"));
    f.cls->Find(u"plain")->Add(new VAttribute(AttrDescription, u"The plain one."), nullptr);
    // hidden is still selected, but the pane shows the member selected last.
    f.select.Select(u"plain", 0);
    QCOMPARE(ToQString(f.info.GetText()), QString("The plain one."));
  }

  void altPressDragsTheRowUnderTheCursorAsALink() {
    Fixture f({u"a", u"b"});
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.select.Select(u"a", 0);
    const QPoint b = f.RowRect(f.list->FindRow(u"b")).center();
    QTest::mousePress(f.list->viewport(), Qt::LeftButton, Qt::AltModifier, b);
    QTest::mouseRelease(f.list->viewport(), Qt::LeftButton, Qt::AltModifier, b);
    // The row under the cursor was copied, although a is the selected one and stays so.
    QCOMPARE(f.list->copied, QStringList({"b"}));
    QCOMPARE(f.Selected(), QStringList({"a"}));
    // With another key held the press selects as usual.
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, b);
    QCOMPARE(f.list->copied.size(), 1);
    QVERIFY(f.Selected().contains("b"));
  }

  void enterDoubleClickAndRestingOpenOnlyWhatMayBeOpened() {
    ScriptedPrompter prompter;
    for (const int kind : {IdVARI, IdNOGR}) {
      Fixture f({u"a", u"b"}, kind);
      QVERIFY(QTest::qWaitForWindowExposed(&f.window));
      const bool opens = kind == IdNOGR;
      f.select.Select(u"b", 0);
      const int beeps = prompter.beeps;
      f.list->setFocus();
      QTest::keyClick(f.list, Qt::Key_Return);
      const QPoint b = f.RowRect(f.list->FindRow(u"b")).center();
      DoubleClick(f.list->viewport(), b);
      f.list->OnDragEnter();
      f.list->OnDragOver(0, b.x(), b.y());
      f.list->OnDragHover(60, b.x(), b.y());
      f.list->OnDragLeave();
      // Enter and the double click open with 1, resting for a count of 60 opens with 0.
      QCOMPARE(f.list->opens, opens ? QList<int>({1, 1, 0}) : QList<int>());
      // Three attempts on a variable give two beeps, so one of them is refused without a sound.
      QCOMPARE(prompter.beeps - beeps, opens ? 0 : 2);
      // A double click's release over an unselected row does nothing.
      f.list->opens.clear();
      f.select.DeselectAll();
      f.list->clearSelection();
      DoubleClick(f.list->viewport(), QPoint(b.x(), f.list->viewport()->height() - 2));
      QVERIFY(f.list->opens.isEmpty());
    }
  }

  void openingAMemberNavigatesToItsContent() {
    ScriptedPrompter prompter;
    TempProject project;
    VMainFrame2 frame;
    QVERIFY(frame.Create());
    VApplication::Instance()->SetMainFrame(&frame);
    struct Unset {
      // Declared after the frame, so it is destroyed first: the global pointer is cleared before
      // the frame goes, even when a check returns early.
      ~Unset() { VApplication::Instance()->SetMainFrame(nullptr); }
    } unset;
    QVERIFY(frame.OpenProject(ToVString(project.path)));
    VSession* session = frame.GetSession();
    VView* view = session->Open(VPath(u"Application"));
    QVERIFY(view && view->GetShell());
    VSelectShell select;
    view->GetShell()->Attach(&select);
    VShortInfo info;
    VSearchEdit search(QStringLiteral("Search"));
    // Has no parent widget, so the pointer owns it and it can be deleted before the project
    // closes.
    auto list = std::make_unique<RecordingList>(&info, &search);
    select.Attach(list.get());
    QVERIFY(list->FindRow(u"Panel") >= 0);
    select.Select(u"Panel", 0);
    list->OpenMember(1);
    QCOMPARE(ToQString(session->GetActiveView()->GetPath()), QString("Application::Panel"));
    QCOMPARE(prompter.beeps, 0);
    // The links are undone in the reverse order, and before CloseProject, as the view and its
    // shell belong to the open project.
    select.Detach(list.get());
    list.reset();
    view->GetShell()->Detach(&select);
    QVERIFY(frame.CloseProject());
  }

  void errorRowsAreRedAndNotEnumeratedBlue() {
    Fixture f({});
    // Rows are given directly as name, type text, order and flags, so no model member stands
    // behind them.
    f.list->ReplaceRows({{u"plain", u"VARI int32", 2, 0},
                         {u"error", u"VARI int32", 1, VMembersList::RowError},
                         {u"free", u"VARI int32", -1, VMembersList::RowNotEnumerated | VMembersList::RowError},
                         {u"inherited", u"VARI int32", 0, VMembersList::RowInherited}});
    QCOMPARE(f.list->GetRowColor(1), QColor(240, 0, 0));
    // Both flags are set on this row, and blue wins over the error's red.
    QCOMPARE(f.list->GetRowColor(2), QColor(0, 0, 240));
    QCOMPARE(f.list->GetRowFont(0).family(), QString(FaceEmphasis));
    QVERIFY(!f.list->GetRowFont(3).italic());
    QCOMPARE(f.list->GetRowFont(3).family(), QString(FaceText));
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QImage image = f.list->viewport()->grab().toImage();
    // Pixels of the text that lean to the colour, antialiasing allowed.
    auto count = [&](bool red, int row) {
      const QRect r = f.RowRect(row);
      int n = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x < r.left() + f.list->columnWidth(0); ++x) {
          const QColor c(image.pixel(x, y));
          const int strong = red ? c.red() : c.blue(), weak = red ? c.blue() : c.red();
          // Adds 1 for each pixel that passes. The full error red (240, 0, 0) does; blended half
          // with white it is about (248, 128, 128) and does not, as 128 is not below 100.
          n += strong > 150 && weak < 100 && c.green() < 100;
        }
      return n;
    };
    // Asks for more than 5 pixels, so that a few strays do not count as coloured text.
    QVERIFY(count(true, 1) > 5);
    QVERIFY(count(false, 2) > 5);
    QCOMPARE(count(true, 2), 0);
    QCOMPARE(count(true, 0), 0);
  }
};

QObject* NewMembersListTest() { return new MembersListTest; }

#include "MembersListTest.moc"
