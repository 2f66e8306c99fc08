// Before any Qt header: engine interfaces have fields named like Qt keywords.
#include "shells/tests/ShellTesting.h"

#include <map>
#include <string>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "FakeComposer.h"
#include "composer/VComposerEditor.h"
#include "frame/VQtText.h"
#include "shells/VMemberDescr.h"
#include "shells/VMemberCmds.h"
#include "shells/VViews.h"

namespace {

// An editor core over one unit that records the commands, and a composer on
// it with a running 480 x 272 instance.
using VUnitCore = RecordingEditor;
using VRunningComposer = RunningComposer;

// The recorded changes as a list to compare.
QStringList Changes(const VUnitCore& core) {
  // Keeps the recorded order, so a comparison checks the sequence of changes as well as their
  // text.
  QStringList list;
  for (const std::string& change : core.changes) list << QString::fromStdString(change);
  return list;
}

}  // namespace

// Tests the editor without a main frame, either bare or on a small unit whose core records
// commands as text. The model tests attach the composer to the core and then the editor to the
// composer. The editor lives in an inner block, so it is closed and destroyed before the composer
// is detached from the core.
class VEditorTest : public QObject {
  Q_OBJECT

private slots:
  void composersAreMadeForTheirViewClasses() {
    for (const VString& name : {VString(u"class"), VString(u"enum"), VString(u"profile"), VView::RootViewClass,
                                VString(u"set"), VString(u"unit"), VString(u"vclass")}) {
      std::unique_ptr<VEditor> editor(VEditorMetaClass::CreateEditorFor(name));
      QVERIFY(dynamic_cast<VComposerEditor*>(editor.get()));
    }
    // Passes for another kind of editor and for null alike, since dynamic_cast of null gives null.
    std::unique_ptr<VEditor> other(VEditorMetaClass::CreateEditorFor(u"method"));
    QVERIFY(!dynamic_cast<VComposerEditor*>(other.get()));
  }

  void capabilitiesFollowThePermissions() {
    // The expected bits are the sum of what each permission adds, plus 0x10 when there is a
    // prototype. The fifth row, for example, is 0x80 + 0x100 + 0x200 + 0x400 + 0x10 = 0x790.
    struct {
      int permissions;
      bool proto;
      int bits;
    } cases[] = {
        {0, false, 0},
        {0, true, 0x10},
        {VMemberDescr::permDelete | VMemberDescr::permCopy | VMemberDescr::permReshape, false, 0x1 | 0x2 | 0x8},
        {VMemberDescr::permRestack | VMemberDescr::permDerive | VMemberDescr::permVariant, false, 0x4 | 0x20 | 0x40},
        {VMemberDescr::permInstantiate | VMemberDescr::permOpen | VMemberDescr::permEnter | VMemberDescr::permRename,
         true, 0x80 | 0x100 | 0x200 | 0x400 | 0x10},
        // Overriding is no gesture of the composer.
        {VMemberDescr::permOverride, false, 0},
    };
    for (const auto& c : cases) QCOMPARE(VComposerEditor::MapCapabilities(c.permissions, c.proto), c.bits);
  }

  void withoutAShellNothingIsAsked() {
    VView view(u"class", VPath(), VViewsAttrs());
    VComposerEditor editor;
    // Creation fails without a view, and the same editor can still be created with one afterwards.
    QVERIFY(!editor.Create(nullptr, QRect(0, 0, 320, 240), nullptr));
    QVERIFY(editor.Create(nullptr, QRect(0, 0, 320, 240), &view));
    editor.Open();
    QCOMPARE(editor.GetCapabilities(), 0);
    QCOMPARE(editor.GetCanvasSize(), VPoint());
    QCOMPARE(editor.GetSelectionShape().GetCount(), 0);
    editor.ResizeCanvas({100, 100});
    editor.Rename();
    // A gesture over the canvas runs to its end without a model.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(editor.viewport(), QPoint(60, 60));
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(60, 60));
    QVERIFY(editor.IsIdle());
    VCmdUI undo(VComposerEditor::CmdUndo);
    // True means the editor has answered for the command, which is separate from enabling it.
    QVERIFY(editor.OnUpdateCommand(undo));
    QVERIFY(!undo.IsEnabled());
    // Navigation is ours, and there is nowhere to go.
    for (int id : {VComposerEditor::CmdUnit, VComposerEditor::CmdOrigin, VComposerEditor::CmdSuperClass,
                   VComposerEditor::CmdFirstAncestor, VComposerEditor::CmdAncestor}) {
      VCmdUI ui(id);
      QVERIFY(editor.OnUpdateCommand(ui));
      QVERIFY(!ui.IsEnabled());
      // The command counts as handled even when disabled, so it is not passed on to someone else.
      QVERIFY(editor.OnCommand(id));
    }
    editor.Close();
    // The view belongs to the test and outlives the editor, which has to drop its pointer on
    // closing.
    QVERIFY(!editor.view);
  }

  void aDragIsOneMoveCommand() {
    VRoot root;
    VTag* unit = new VUnitEntity(u"App");
    root.Add(unit, nullptr);
    AddEntity(unit, u"a", IdPROP, {{u"Brick", u"<0,0,100,40>"}});
    VUnitCore core(unit);
    core.SetMembersEnumTag(unit);
    VRunningComposer composer;
    core.Attach(&composer);
    VView view(u"unit", VPath(), VViewsAttrs());
    {
      VComposerEditor editor;
      QVERIFY(editor.Create(nullptr, QRect(0, 0, 320, 240), &view));
      // Scrolled to the origin, window pixels and canvas points agree, so the mouse positions
      // below can be read directly against Brick.
      editor.ScrollTo({0, 0}, false);
      composer.Attach(&editor);
      QVERIFY(editor.composerShell == &composer);
      composer.Select(u"a", 0);
      QVERIFY(editor.AreBricksSelected());
      QVERIFY(editor.GetCapabilities() & 0x8);
      // Esc in the middle executes nothing.
      QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(30, 20));
      QTest::mouseMove(editor.viewport(), QPoint(50, 30));
      // The key goes to the editor while the mouse events go to its viewport. The release that
      // follows must not finish the cancelled drag.
      QTest::keyClick(&editor, Qt::Key_Escape);
      QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(50, 30));
      QCOMPARE(core.commands, 0);
      // From (30, 20) to (50, 30) is a shift of (20, 10), which turns <0,0,100,40> into
      // <20,10,120,50>. The stop at (40, 25) must not add a command of its own.
      QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(30, 20));
      QTest::mouseMove(editor.viewport(), QPoint(40, 25));
      QTest::mouseMove(editor.viewport(), QPoint(50, 30));
      QCOMPARE(core.commands, 0);
      QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(50, 30));
      QCOMPARE(core.commands, 1);
      QCOMPARE(Changes(core), QStringList{"a.Brick=<20,10,120,50>"});

      // Member commands, each one step through the shell.
      core.changes.clear();
      // The core records the removal as text and the member stays selected, so the following
      // commands still have something to work on.
      editor.DeleteSelection();
      editor.RestackSelection(2);
      editor.RestackSelection(3);
      VOleCourier courier(1, 0);
      QVERIFY(editor.DropCourier(VPoint(5, 6), &courier, 16));
      // The selection shell names the selected members; the paste is placed after.
      QCOMPARE(Changes(core).mid(0, 4),
               (QStringList{"remove a", "restack 65536", "restack -65536", "paste 1 at 5,6"}));
      // The members popup lists what lies under the point and selects by id.
      AddEntity(unit, u"b", IdPROP, {{u"Brick", u"<10,10,50,30>"}});
      // Set again after b was added, before the popup asks for the members.
      core.SetMembersEnumTag(unit);
      // Point (20, 20) is inside both <0,0,100,40> and <10,10,50,30>, hence two entries. The later
      // member b comes first in the menu, its name ending at the tab.
      QVERIFY(editor.FindPopupMembers(VPoint(20, 20)));
      QCOMPARE(editor.popupMembers.GetSize(), 2);
      auto menu = editor.CreateMembersMenu();
      QCOMPARE(menu->actions().size(), 2);
      QVERIFY(menu->actions().at(0)->text().startsWith("b\t"));
      QVERIFY(editor.OnCommand(VComposerEditor::CmdFirstMember));
      // Choosing an entry replaces the selection instead of adding to it, and the chosen entry
      // then shows as checked.
      QVERIFY(composer.IsSelected(u"b") && !composer.IsSelected(u"a"));
      VCmdUI item(VComposerEditor::CmdFirstMember);
      QVERIFY(editor.OnUpdateCommand(item) && item.IsChecked());
      // A point with no member under it gives false.
      QVERIFY(!editor.FindPopupMembers(VPoint(700, 700)));
      composer.DeselectAll();
      // The menu command left b selected; aligning to the canvas needs a as the one selected
      // member.
      composer.Select(u"a", 0);
      // One member aligns to the canvas (none shown here: 0 x 0 at the origin).
      core.changes.clear();
      editor.AlignSelection(1);
      // The right edge goes to the canvas's right edge at 0: 100 - 100 = 0, and the left edge
      // moves along to 0 - 100 = -100.
      QCOMPARE(Changes(core), QStringList{"a.Brick=<-100,0,0,40>"});
      // A paste the model refuses answers no effect to the drag source.
      core.answer = 0;
      QVERIFY(!editor.DropCourier(VPoint(5, 6), &courier, 0));
      // Called through the VComposer base, whose DropCourier takes the coordinates separately and
      // answers with an effect, 0 for none.
      QCOMPARE(static_cast<VComposer&>(editor).DropCourier(courier, 2, 10, 10), 0);
      editor.Close();
    }
    core.Detach(&composer);
  }

  void snapPartnersAppearLateAndVanishAtOnce() {
    VRoot root;
    VTag* unit = new VUnitEntity(u"App");
    root.Add(unit, nullptr);
    AddEntity(unit, u"box", IdOBJE);
    VUnitCore core(unit);
    // The box has no Brick; its shape comes from the core's views, keyed by name.
    core.views["box"] = VShape(VRect(0, 0, 100, 50), false);
    core.SetMembersEnumTag(unit);
    VRunningComposer composer;
    core.Attach(&composer);
    VView view(u"unit", VPath(), VViewsAttrs());
    {
      VComposerEditor editor;
      editor.Create(nullptr, QRect(0, 0, 320, 240), &view);
      composer.Attach(&editor);
      // Opens the snapping phase that DoneSnaps() ends below; the contacts are shown in between.
      editor.InitSnaps(0);
      // Shares the top 0 and the bottom 50 with the box but lies 100 to its right, so the contacts
      // are on y alone.
      const VShape touching(VRect(200, 0, 300, 50), false);
      editor.ShowSnapContacts(touching, false, false);
      // The contact with member 0 is first held as pending, and nothing is shown yet.
      QVERIFY(editor.pendingContacts.DoesContain(0));
      QCOMPARE(editor.shownContacts.GetSize(), 0);
      // Moving on with the same contacts does not delay them further.
      QTest::qWait(60);
      // A shift by (1, 0) keeps top and bottom, so the contacts stay the same.
      editor.ShowSnapContacts(touching + VPoint(1, 0), false, false);
      // The timeout is just an upper limit for slow machines; the wait ends as soon as the contact
      // shows.
      QTRY_VERIFY_WITH_TIMEOUT(editor.shownContacts.DoesContain(0), 30000);
      // Two lines, one for the shared top at 0 and one for the shared bottom at 50.
      QCOMPARE(editor.shownYSnaps.GetSize(), 2);
      // Far away: gone with the same move.
      editor.ShowSnapContacts(VShape(VRect(600, 600, 650, 620), false), false, false);
      QVERIFY(!editor.shownContacts.DoesContain(0));
      editor.ShowSnapContacts(VShape(), false, false);
      editor.DoneSnaps();
      editor.Close();
    }
    core.Detach(&composer);
  }

  void aSingleProjectFileIsOpenedNotPasted() {
    QTemporaryDir dir;
    // The upper-case extension checks that letter case does not matter.
    const QString project = dir.filePath("Demo.KVP"), other = dir.filePath("notes.txt");
    // The files are left empty but have to exist: a missing file with the right extension is
    // rejected below.
    for (const QString& path : {project, other}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto files = [](std::initializer_list<QString> paths) {
      VFiles list;
      for (const QString& p : paths) list.Add(VFile(ToVString(p)));
      return list;
    };
    QVERIFY(VComposerEditor::IsSingleProject(files({project})));
    QVERIFY(!VComposerEditor::IsSingleProject(files({project, other})));
    QVERIFY(!VComposerEditor::IsSingleProject(files({other})));
    QVERIFY(!VComposerEditor::IsSingleProject(files({dir.filePath("Gone.kvp")})));
    // Without a model only the project file is taken.
    VComposerEditor editor;
    // This editor was not even created on a view, so the answer rests on the files alone.
    QVERIFY(editor.CanDropFiles(files({project})));
    QVERIFY(!editor.CanDropFiles(files({project, other})));
  }

  void viewingSettingsSurviveReopening() {
    // The view outlives both editors and carries the settings from the first to the second.
    VView view(u"class", VPath(), VViewsAttrs());
    {
      VComposerEditor editor;
      editor.Create(nullptr, QRect(0, 0, 320, 240), &view);
      editor.Open();
      // Absent attributes: zoom 1, scrolled to (-7, -7).
      QCOMPARE(editor.GetZoom(), 1.0f);
      QCOMPARE(editor.GetScrollPosition(), VPoint(-7, -7));
      editor.SetZoom(2.0f);
      editor.ScrollTo({30, 40}, false);
      // Saved while the view is still attached, since closing clears the pointer to it.
      editor.SaveState();
      editor.Close();
    }
    VComposerEditor editor;
    editor.Create(nullptr, QRect(0, 0, 320, 240), &view);
    editor.Open();
    // The second editor shares nothing but the view with the first, so these values can only have
    // come from its attributes.
    QCOMPARE(editor.GetZoom(), 2.0f);
    QCOMPARE(editor.GetScrollPosition(), VPoint(30, 40));
  }
};

// Returns a new object without a parent, which the caller has to delete.
QObject* NewEditorTest() { return new VEditorTest; }

#include "EditorTest.moc"
