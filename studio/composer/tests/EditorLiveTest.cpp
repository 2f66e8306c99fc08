// Before any Qt header: the prototype interface has a field named like a Qt keyword.
#include "shells/VProtoIfc.h"

#include <functional>
#include <map>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "FakeComposer.h"
#include "codeinsp/VCodeInspector.h"
#include "codeinsp/VTulanEditCtrlEx.h"
#include "composer/VComposerEditor.h"
#include "controls/VSearchEdit.h"
#include "frame/VApplication.h"
#include "frame/VDockable.h"
#include "frame/VStatusBar.h"
#include "gallery/VCourierDrag.h"
#include "gallery/VGallery.h"
#include "gallery/VTemplatesBar.h"
#include "inspector/VInspector.h"
#include "inspector/VMembersList.h"
#include "inspector/VPropertiesList.h"
#include "inspector/VShortInfo.h"
#include "model/AttrNames.h"
#include "shells/VMemberCmds.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VSession.h"
#include "shells/VTemplatesShell.h"
#include "model/VPathLocator.h"
#include "windows/VLogBar.h"
#include "windows/VLogBox.h"

// The composer over the example's running class in the whole studio: what
// a drop leaves to the keyboard, the canvas of a class, reloads and the
// description of the selection.
class VEditorLiveTest : public QObject {
  Q_OBJECT

private slots:
  // The Inspector takes F2's renaming; the Editor shows the code.
  void initTestCase() {
    InstallInspector();
    InstallCodeInspector();
  }

  void init() {
    // An earlier test's sink may have gone: the studio logs to one.
    if (!VLogSink::TheLog) log_ = std::make_unique<VLogSink>();
    example_ = std::make_unique<ExampleCopy>();
    frame_ = ShownFrame();
    VApplication::Instance()->SetMainFrame(frame_.get());
    QVERIFY(frame_ && frame_->OpenProject(ToVString(example_->path)));
    QVERIFY(frame_->GetSession()->Open(VPath(u"Application::Application")));
    SettleIdle();
    editor_ = frame_->findChild<VComposerEditor*>();
    QVERIFY(editor_ && editor_->composerShell);
    members_ = FindShellIfc<VMembersEnumIfc>(editor_->composerShell);
    QVERIFY(members_);
  }

  void cleanup() {
    VCourierDrag::SetRunner(nullptr);
    if (frame_) {
      prompter_.answers.assign(4, QMessageBox::No);
      frame_->CloseProject();
      SettleIdle();
    }
    VApplication::Instance()->SetMainFrame(nullptr);
    frame_.reset();
  }

  // Dropped from the gallery, the new member has the keyboard: F2 renames
  // it, Delete removes it and Ctrl+Z takes the drop back (first its
  // placement, then the member); the installed template stays whatever the
  // keys did.
  void keysAfterADropActOnTheDroppedMember() {
    QFile installed(QCoreApplication::applicationDirPath() + "/Templates/01.Tulan.KVGF/04.Variable.KVG");
    QVERIFY(installed.open(QIODevice::ReadOnly));
    const QByteArray text = installed.readAll();
    installed.close();
    // A regression must not eat the build's gallery.
    struct Restore {
      QFile& file;
      const QByteArray& text;
      ~Restore() {
        if (!file.exists() && file.open(QIODevice::WriteOnly)) file.write(text);
      }
    } restore{installed, text};
    auto* gallery = dynamic_cast<VGallery*>(frame_->GetPanels().gallery);
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    QVERIFY(gallery && inspector);
    const VPoint at(200, 200);

    const struct {
      const char* key;
      Qt::Key code;
      Qt::KeyboardModifiers modifiers;
    } cases[] = {{"F2", Qt::Key_F2, {}}, {"Delete", Qt::Key_Delete, {}}, {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier}};
    for (const auto& c : cases) {
      const int count = members_->GetMembersCount();
      QVERIFY2(DropTemplate(gallery->GetTemplates(), u"01.Tulan", u"04.Variable", at), c.key);
      QCOMPARE(members_->GetMembersCount(), count + 1);
      QCOMPARE(editor_->selectIfc->GetSelectedCount(), 1);
      const VString dropped = editor_->selectIfc->GetSelectedName(0);
      QVERIFY2(members_->GetMemberShape(dropped).GetOutline().IsPointInRect(at), c.key);
      QWidget* focus = QApplication::focusWidget();
      QVERIFY2(focus == editor_ || focus == editor_->viewport(), c.key);

      QTest::keyClick(focus, c.code, c.modifiers);
      SettleIdle();
      if (c.code == Qt::Key_F2) {
        VMembersListEx* list = inspector->GetMembersList();
        QVERIFY(list->IsEditingName());
        QCOMPARE(list->currentItem()->text(0), ToQString(dropped));
        QTest::keyClicks(QApplication::focusWidget(), "Speed");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        SettleIdle();
        QVERIFY(members_->FindMember(u"Speed") >= 0);
        QVERIFY(members_->FindMember(dropped) < 0);
      } else {
        if (c.code == Qt::Key_Z) {
          QVERIFY(members_->FindMember(dropped) >= 0);
          QVERIFY(!members_->GetMemberShape(dropped).GetOutline().IsPointInRect(at));
          QTest::keyClick(QApplication::focusWidget(), c.code, c.modifiers);
          SettleIdle();
        }
        QVERIFY2(members_->FindMember(dropped) < 0, c.key);
        QCOMPARE(members_->GetMembersCount(), count);
      }
      QVERIFY2(installed.exists(), c.key);
      QVERIFY2(!gallery->GetTemplatesShell()->CanUndo(), c.key);
    }
  }

  // Dropped near the canvas's left or top edge, a brick or a view lands
  // wholly on the canvas, still under the point of the drop.
  void aDropNearTheCanvasEdgeLandsOnTheCanvas() {
    auto* gallery = dynamic_cast<VGallery*>(frame_->GetPanels().gallery);
    QVERIFY(gallery);
    const struct {
      const char16_t* folder;
      const char16_t* name;
      VPoint at;
    } cases[] = {{u"01.Tulan", u"04.Variable", VPoint(4, 200)},
                 {u"01.Tulan", u"04.Variable", VPoint(250, 3)},
                 {u"04.Views", u"02.Text", VPoint(2, 2)}};
    for (const auto& c : cases) {
      const QString name = QString::fromUtf16(c.name) + QString(" at %1,%2").arg(c.at.x).arg(c.at.y);
      QVERIFY2(DropTemplate(gallery->GetTemplates(), c.folder, c.name, c.at), qPrintable(name));
      QCOMPARE(editor_->selectIfc->GetSelectedCount(), 1);
      const VRect o = members_->GetMemberShape(editor_->selectIfc->GetSelectedName(0)).GetOutline();
      const QString landed = QString("%1: %2,%3,%4,%5").arg(name).arg(o.left).arg(o.top).arg(o.right).arg(o.bottom);
      QVERIFY2(o.left >= 0 && o.top >= 0 && o.IsPointInRect(c.at), qPrintable(landed));
    }
  }

  // A template the class can not take is refused with the reason, and the
  // keys then act on the composer, not on the gallery's installed template.
  void aRefusedDropSaysWhyAndLeavesTheKeysHere() {
    auto* gallery = dynamic_cast<VGallery*>(frame_->GetPanels().gallery);
    QVERIFY(gallery);
    const struct {
      const char16_t* name;
      const char* file;
      const char* reason;
    } cases[] = {{u"09.Constant", "09.Constant.KVG", "The const 'Constant' can not be added to the class"},
                 {u"12.Bitmap", "12.Bitmap.KVG", "can not be added to the class 'Application::Application'"}};
    for (const auto& c : cases) {
      editor_->SelectAll(false);
      const int count = members_->GetMembersCount();
      const QString installed = QCoreApplication::applicationDirPath() + "/Templates/01.Tulan.KVGF/" + c.file;
      QVERIFY2(QFile::exists(installed), c.file);
      QVERIFY2(!DropTemplate(gallery->GetTemplates(), u"01.Tulan", c.name, VPoint(60, 200)), c.file);
      QCOMPARE(members_->GetMembersCount(), count);
      const QString said = frame_->statusBar()->currentMessage();
      QVERIFY2(said.contains(c.reason) && said.endsWith("can be added to a 'unit' only."), qPrintable(said));
      QVERIFY2(LogText().contains(said), qPrintable(LogText()));
      QWidget* focus = QApplication::focusWidget();
      QVERIFY2(focus == editor_ || focus == editor_->viewport(), c.file);
      for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_F2}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        SettleIdle();
      }
      QVERIFY2(QFile::exists(installed), c.file);
      QVERIFY2(!gallery->GetTemplatesShell()->CanUndo(), c.file);
      QCOMPARE(members_->GetMembersCount(), count);
    }
  }

  // A member dropped on the project's own canvas is refused with the
  // project's name and where members of its kind go instead.
  void aDropRefusedByTheProjectNamesItAndSaysWhy() {
    auto* gallery = dynamic_cast<VGallery*>(frame_->GetPanels().gallery);
    QVERIFY(gallery);
    QVERIFY(frame_->GetSession()->OpenProject());
    SettleIdle();
    VComposerEditor* root = nullptr;
    for (auto* editor : frame_->findChildren<VComposerEditor*>())
      if (editor->isVisible() && editor->GetCore() && editor->GetCore()->GetPath().Length() == 0) root = editor;
    QVERIFY(root);
    const struct {
      const char16_t* name;
      const char* said;
    } cases[] = {
        {u"09.Constant",
         "The const 'Constant' can not be added to the project 'Hello'. Members of this kind can be added to a 'unit' "
         "only."},
        {u"01.Method",
         "The method 'Method' can not be added to the project 'Hello'. Members of this kind can be added to a 'class' "
         "only."},
        {u"06.Object",
         "The object 'Object' can not be added to the project 'Hello'. Members of this kind can be added to a 'unit' "
         "or a 'class' only."}};
    VMembersEnumIfc* units = FindShellIfc<VMembersEnumIfc>(root->composerShell);
    QVERIFY(units);
    for (const auto& c : cases) {
      const int count = units->GetMembersCount();
      QVERIFY(!DropTemplate(gallery->GetTemplates(), u"01.Tulan", c.name, root->viewport(), QPoint(40, 40)));
      QCOMPARE(units->GetMembersCount(), count);
      const QString said = frame_->statusBar()->currentMessage();
      QCOMPARE(said, QString(c.said));
      QVERIFY2(LogText().contains(said), qPrintable(LogText()));
    }
  }

  // Delete and Cut keep the project's only profile, their commands off as
  // the menu shows them; each key says why where the user looks, on the
  // canvas and in the members list alike, and in the log.
  void deleteOrCutOnTheOnlyProfileSaysWhy() {
    QVERIFY(frame_->GetSession()->OpenProject());
    SettleIdle();
    VComposerEditor* root = nullptr;
    for (auto* editor : frame_->findChildren<VComposerEditor*>())
      if (editor->isVisible() && editor->GetCore() && editor->GetCore()->GetPath().Length() == 0) root = editor;
    QVERIFY(root);
    VMembersEnumIfc* units = FindShellIfc<VMembersEnumIfc>(root->composerShell);
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    QVERIFY(units && inspector);
    VMembersListEx* list = inspector->GetMembersList();
    const QString deleted = "Can not delete the profile 'Linux'. A project keeps at least one profile.";
    const QString cut = "Can not cut the profile 'Linux'. A project keeps at least one profile.";
    const struct {
      bool onCanvas;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      const QString& said;
    } cases[] = {{true, Qt::Key_Delete, {}, deleted},
                 {true, Qt::Key_X, Qt::ControlModifier, cut},
                 {true, Qt::Key_Delete, Qt::ShiftModifier, cut},
                 {false, Qt::Key_Delete, {}, deleted},
                 {false, Qt::Key_X, Qt::ControlModifier, cut}};
    for (const auto& c : cases) {
      const QString name = QString("%1 %2").arg(c.onCanvas ? "canvas" : "list").arg(QKeySequence(c.key | c.modifiers).toString());
      if (c.onCanvas) {
        const VPoint at = root->ToScreen(units->GetMemberShape(u"Linux").GetOutline().Center()) - root->GetScrollPosition();
        QTest::mouseClick(root->viewport(), Qt::LeftButton, {}, QPoint(at.x, at.y));
      } else {
        QTreeWidgetItem* item = list->topLevelItem(list->FindRow(u"Linux"));
        QVERIFY2(item, qPrintable(name));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
      }
      SettleIdle();
      QCOMPARE(root->selectIfc->GetSelectedCount(), 1);
      frame_->statusBar()->clearMessage();
      const int logged = VLogSink::TheLog->GetCount(0);
      QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
      SettleIdle();
      QVERIFY2(units->FindMember(u"Linux") >= 0, qPrintable(name));
      QCOMPARE(frame_->statusBar()->currentMessage(), c.said);
      QCOMPARE(frame_->GetStatusBar()->GetContent()->GetPaneText(0), c.said);
      QCOMPARE(VLogSink::TheLog->GetCount(0), logged + 1);
      QCOMPARE(ToQString(VLogSink::TheLog->At(logged, 0)->GetMsg()), c.said);
    }
    const auto edit = MenuBarStates("&EDIT");
    QVERIFY(!edit.at(32798) && !edit.at(57635) && edit.at(57634));
  }

  // F2 on a member that keeps its name says why in the status bar as in the
  // log: an override of Init from the canvas, inherited members of another
  // class from the members list.
  void f2OnAMemberThatKeepsItsNameSaysWhyInTheStatusBar() {
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    QTest::mouseClick(editor_->viewport(), Qt::LeftButton, {},
                      [&] {
                        const VPoint at = editor_->ToScreen(VPoint(200, 80)) - editor_->GetScrollPosition();
                        return QPoint(at.x, at.y);
                      }());
    SettleIdle();
    QCOMPARE(ToQString(editor_->selectIfc->GetSelectedName(0)), QString("Init"));
    QVERIFY(QApplication::focusWidget() == editor_ || QApplication::focusWidget() == editor_->viewport());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    SettleIdle();
    QVERIFY(!list->IsEditingName());
    const QString kept = "Can not rename 'Init'. The member keeps its name.";
    QCOMPARE(frame_->statusBar()->currentMessage(), kept);
    QCOMPARE(frame_->GetStatusBar()->GetContent()->GetPaneText(0), kept);
    QVERIFY(LogText().endsWith(kept + "\n"));

    // Inherited by Box: from the framework, or made for every class.
    VComposerEditor* box = OpenWithBox();
    QVERIFY(box);
    const struct {
      const char16_t* member;
      const char* said;
    } cases[] = {{u"Init", "Can not rename 'Init'. The member keeps its name."},
                 {u"Add", "Can not rename 'Add'. The member is inherited from 'Core::Group' and keeps the name it has "
                          "there. To give it another name, rename it in 'Core::Group'."}};
    for (const auto& c : cases) {
      const int row = list->FindRow(c.member);
      QVERIFY2(row >= 0 && (list->GetRow(row)->flags & VMembersList::RowInherited), c.said);
      QTreeWidgetItem* item = list->topLevelItem(row);
      list->scrollToItem(item);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
      SettleIdle();
      frame_->statusBar()->clearMessage();
      QTest::keyClick(list, Qt::Key_F2);
      SettleIdle();
      QVERIFY(!list->IsEditingName());
      QCOMPARE(frame_->GetStatusBar()->GetContent()->GetPaneText(0), QString(c.said));
      QCOMPARE(frame_->statusBar()->currentMessage(), QString(c.said));
      QVERIFY(LogText().endsWith(QString(c.said) + "\n"));
    }
  }

  // An override taken back by Ctrl+Z leaves the inherited member listed,
  // selected and described in the grid as before; Ctrl+Y brings the
  // override back still selected.
  void anUndoneOverrideListsTheInheritedMemberAgain() {
    VComposerEditor* box = OpenWithBox();
    QVERIFY(box);
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    VPropertiesListEx* grid = inspector->GetPropertiesList();
    auto gridText = [&] {
      QStringList rows;
      for (int i = 0; i < grid->VListBox::GetCount(); ++i)
        rows << ToQString(grid->GetRow(i)->name + u"=" + grid->GetRow(i)->value);
      return rows.join('\n');
    };
    auto initRow = [&]() -> const VMemberRow* {
      const int row = list->FindRow(u"Init");
      return row >= 0 ? list->GetRow(row) : nullptr;
    };
    QVERIFY(initRow() && (initRow()->flags & VMembersList::RowInherited));
    QTreeWidgetItem* item = list->topLevelItem(list->FindRow(u"Init"));
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    SettleIdle();
    QTRY_VERIFY(grid->FindRow(AttrDescription) >= 0);
    const QString inherited = gridText();

    QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier);
    SettleIdle();
    QVERIFY(initRow() && (initRow()->flags & VMembersList::RowOverridden));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    SettleIdle();
    QVERIFY(initRow() && (initRow()->flags & VMembersList::RowInherited));
    QVERIFY(initRow()->flags & VMembersList::RowSelected);
    QTRY_COMPARE(gridText(), inherited);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    SettleIdle();
    QVERIFY(initRow() && (initRow()->flags & VMembersList::RowOverridden));
    QVERIFY(initRow()->flags & VMembersList::RowSelected);
    QVERIFY(list->topLevelItem(list->FindRow(u"Init"))->isSelected());
  }

  // A constructor that fails leaves no picture; once its body is mended and
  // stored with Ctrl+Enter the instance starts again and is drawn, and the
  // failure's messages leave the log.
  void theInstanceStartsAgainWhenItsConstructorIsMended() {
    VComposerEditor* box = OpenWithBox(BrokenInit);
    QVERIFY(box);
    QCOMPARE(box->GetCanvasSize(), VPoint(0, 0));
    const QString failed = "The constructor of the class 'Application::Box' is failed.";
    QVERIFY2(LogText().contains(failed) && LogText().contains("'no'"), qPrintable(LogText()));
    VTulanEditCtrlEx* code = OpenInitCode();
    QVERIFY(code);
    code->selectAll();
    QTest::keyClicks(code, "Fill.Color = #00FF00FF;");
    QTest::keyClick(code, Qt::Key_Return, Qt::ControlModifier);
    SettleIdle();
    QTRY_COMPARE(box->GetCanvasSize(), VPoint(200, 100));
    QTRY_COMPARE(CanvasPixel(box, VPoint(100, 80)), 0x00FF00u);
    // What the failed start said is gone with it.
    QVERIFY2(!LogText().contains(failed) && !LogText().contains("'no'"), qPrintable(LogText()));
  }

  // F4 from the members list shows the error in the Editor and gives the
  // Editor the keys, at the error, wherever the user has put the Editor.
  void f4TakesTheKeysToTheError_data() {
    QTest::addColumn<QString>("editor");
    QTest::newRow("docked") << "docked";
    QTest::newRow("closed") << "closed";
    QTest::newRow("tabbed behind the Log") << "tabbed";
    QTest::newRow("floating") << "floating";
  }

  void f4TakesTheKeysToTheError() {
    QFETCH(QString, editor);
    VDockable* dock = frame_->GetToolWindow(59524);
    QVERIFY(dock);
    if (editor == "closed") {
      dock->close();
    } else if (editor == "tabbed") {
      VDockable* log = frame_->GetToolWindow(59522);
      frame_->tabifyDockWidget(log, dock);
      log->raise();
    } else if (editor == "floating") {
      dock->setFloating(true);
      QVERIFY(QTest::qWaitForWindowExposed(dock));
    }
    SettleIdle();
    VComposerEditor* box = OpenWithBox(BrokenInit);
    QVERIFY(box);
    auto* panel = dynamic_cast<VCodeInspector*>(frame_->GetPanels().codeInspector);
    QVERIFY(panel);
    VTulanEditCtrlEx* code = panel->GetEditor();
    QVERIFY(!code->GetText().contains("throw"));
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    QTreeWidgetItem* item = list->topLevelItem(list->FindRow(u"Fill"));
    list->scrollToItem(item);
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_.get()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    SettleIdle();
    QVERIFY(list->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    SettleIdle();
    QTRY_VERIFY(code->GetText().contains("throw"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(code));
    QVERIFY(code->isVisible());
    int line = -1, column = -1;
    code->getCursorPosition(&line, &column);
    QVERIFY2(code->text(line).contains("throw"), qPrintable(code->text(line)));
    // The next keys edit the code and leave the members alone.
    VMembersEnumIfc* members = FindShellIfc<VMembersEnumIfc>(box->composerShell);
    QVERIFY(members);
    const int count = members->GetMembersCount();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    SettleIdle();
    QCOMPARE(members->GetMembersCount(), count);
    QVERIFY(members->FindMember(u"Fill") >= 0);
  }

  // A new class derived from Core::Group starts without a size; giving its
  // Bounds a value in the Inspector sizes the canvas at once, and undo takes
  // it back.
  void theCanvasFollowsTheClassBounds() {
    VComposerEditor* box = OpenWithBox();
    QVERIFY(box);
    QCOMPARE(box->GetCanvasSize(), VPoint(0, 0));
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    const int row = list->FindRow(u"Bounds");
    QVERIFY(row >= 0);
    QWidget* rows = list->viewport();
    list->scrollToItem(list->topLevelItem(row));
    QTest::mouseClick(rows, Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    VPropertiesListEx* grid = inspector->GetPropertiesList();
    QTRY_VERIFY(grid->FindRow(AttrDefault) >= 0);
    grid->SetCurSel(grid->FindRow(AttrDefault));
    QLineEdit* edit = grid->GetPanel()->GetEdit();
    QTRY_VERIFY(edit->isVisible());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "<0,0,200,100>");
    QTest::keyClick(edit, Qt::Key_Return);
    SettleIdle();
    QCOMPARE(box->GetCanvasSize(), VPoint(200, 100));
    QCOMPARE(CanvasPixel(box, VPoint(100, 80)), 0xFF0000u);

    box->Activate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    SettleIdle();
    QCOMPARE(box->GetCanvasSize(), VPoint(0, 0));
  }

  // A class renamed in its unit still shows its instance when F7 reloads it.
  void aRenamedClassReloadsUnderItsNewName() {
    VComposerEditor* box = OpenWithBox(u"\r\n  $rect <10,10,150,50>\r\n  inherited property Bounds = <0,0,200,100>;\r\n");
    QVERIFY(box);
    QVERIFY(box->IsPrototypeValid());
    QCOMPARE(CanvasPixel(box, VPoint(100, 80)), 0xFF0000u);
    VShell* unit = frame_->GetSession()->OpenShell(VPath(u"Application"));
    QVERIFY(unit && unit->Cmd(new VMembersEnumIfc::VRenameMember(VString(u"Box"), VString(u"Crate"), 1)));
    SettleIdle();
    QCOMPARE(box->GetCore()->GetPath(), VPath(u"Application::Crate"));
    box->Activate();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
    SettleIdle();
    QCOMPARE(box->protoIfc->GetClassPath(), VPath(u"Application::Crate"));
    QVERIFY(box->IsPrototypeValid());
    QCOMPARE(CanvasPixel(box, VPoint(100, 80)), 0xFF0000u);
  }

  // The description pane tells of the selection: a click on empty space
  // leaves nothing described, a member dropped on the members list is.
  void theDescriptionFollowsTheSelection() {
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VShortInfo* info = inspector->GetShortInfo();
    auto click = [&](const VPoint& point) {
      const VPoint at = editor_->ToScreen(point) - editor_->GetScrollPosition();
      QTest::mouseClick(editor_->viewport(), Qt::LeftButton, {}, QPoint(at.x, at.y));
      SettleIdle();
    };
    click(VPoint(100, 150));
    QCOMPARE(ToQString(info->GetTitle()), QString("Panel"));
    click(VPoint(50, 300));
    QCOMPARE(editor_->selectIfc->GetSelectedCount(), 0);
    QCOMPARE(ToQString(info->GetTitle()), QString());

    auto* gallery = dynamic_cast<VGallery*>(frame_->GetPanels().gallery);
    click(VPoint(100, 150));
    QVERIFY(DropTemplate(gallery->GetTemplates(), u"01.Tulan", u"04.Variable", VPoint(60, 300)));
    QCOMPARE(ToQString(info->GetTitle()), QString("Variable"));
    click(VPoint(100, 150));
    QVERIFY(DropTemplate(gallery->GetTemplates(), u"01.Tulan", u"04.Variable", inspector->GetMembersList()->viewport(),
                         QPoint(20, 20)));
    QCOMPARE(ToQString(editor_->selectIfc->GetSelectedName(0)), QString("Variable1"));
    QCOMPARE(ToQString(info->GetTitle()), QString("Variable1"));

    // A deleted override leaves the inherited member's description; its
    // undo brings the override's own back.
    click(VPoint(200, 80));
    QCOMPARE(ToQString(info->GetTitle()), QString("Init"));
    const QString own = ToQString(info->GetText());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    SettleIdle();
    QCOMPARE(ToQString(info->GetTitle()), QString("Init"));
    QVERIFY(ToQString(info->GetText()) != own);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    SettleIdle();
    QCOMPARE(ToQString(info->GetText()), own);
  }

  // A body stored with a syntax error is one row of the log: the check of
  // the body and the start of the class's instance find the same error.
  void aSyntaxErrorIsListedOnce() {
    VComposerEditor* box = OpenWithBox(GreenInit);
    QVERIFY(box);
    VTulanEditCtrlEx* code = OpenInitCode("Fill.Color");
    QVERIFY(code);
    code->selectAll();
    QTest::keyClicks(code, "Fill.Color = ;");
    QTest::keyClick(code, Qt::Key_Return, Qt::ControlModifier);
    SettleIdle();
    VLogBox* rows = static_cast<VLogBar*>(frame_->GetPanels().logBar)->GetList(0);
    QStringList located;
    for (int row = 0; row < rows->GetCount(); ++row) {
      const VLogItem* item = rows->GetLogItem(row)->message;
      const auto* at = item ? dynamic_cast<const VPathLocator*>(item->GetLocator()) : nullptr;
      if (at && at->GetPath().StartsWith(u"Application::Box.Init")) located << ToQString(item->GetMsg());
    }
    QVERIFY2(located.size() == 1, qPrintable(located.join('\n')));
  }

  // Overridden from the members list, a member's brick lands where no other
  // brick covers it and where the composer shows it.
  void anOverriddenBrickLandsOnAFreeSpot() {
    // Bounds lies where the framework's group has its method Add.
    VComposerEditor* box = OpenWithBox(u"\r\n  $rect <160,10,300,50>\r\n  inherited property Bounds = <0,0,200,100>;\r\n");
    QVERIFY(box);
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    const int row = list->FindRow(u"Add");
    QVERIFY(row >= 0 && (list->GetRow(row)->flags & VMembersList::RowInherited));
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    SettleIdle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::ControlModifier);
    SettleIdle();
    VMembersEnumIfc* members = FindShellIfc<VMembersEnumIfc>(box->composerShell);
    QVERIFY(members);
    QVERIFY(members->GetMemberDescr(VString(u"Add")).state & VMemberDescr::mdOverriden);
    const VRect brick = members->GetMemberShape(u"Add").GetOutline();
    QVERIFY(!brick.IsEmpty());
    QVERIFY((brick & members->GetMemberShape(u"Bounds").GetOutline()).IsEmpty());
    QVERIFY(!(brick & frame_->GetVisibleComposerArea()).IsEmpty());
    // One gesture, one step: Ctrl+Z takes back the override with its place.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    SettleIdle();
    QVERIFY(members->GetMemberDescr(VString(u"Add")).state & VMemberDescr::mdInherited);
    QVERIFY(!box->composerShell->CanUndo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    SettleIdle();
    QVERIFY(members->GetMemberDescr(VString(u"Add")).state & VMemberDescr::mdOverriden);
    QCOMPARE(members->GetMemberShape(u"Add").GetOutline(), brick);
  }

  // After a Delete the status bar's count follows at once, and the members
  // list and the composer count the same: the members, not the class itself
  // that the list shows after them.
  void theCountFollowsADeleteInTheMembersList() {
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    auto* bar = dynamic_cast<VStatusBar*>(frame_->statusBar());
    QVERIFY(bar);
    const int count = members_->GetMembersCount();
    const int rows = list->GetRowCount();
    const int row = list->FindRow(u"Logo");
    QVERIFY(row >= 0);
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    SettleIdle();
    QCOMPARE(bar->GetContent()->GetPaneText(1), QString("1 selected"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    SettleIdle();
    QCOMPARE(list->FindRow(u"Logo"), -1);
    QCOMPARE(members_->GetMembersCount(), count - 1);
    QVERIFY(list->hasFocus());
    QCOMPARE(list->GetRowCount(), rows - 1);
    QCOMPARE(bar->GetContent()->GetPaneText(1), QString("%1 total").arg(count - 1));
    editor_->Activate();
    SettleIdle();
    QTRY_COMPARE(bar->GetContent()->GetPaneText(1), QString("%1 total").arg(count - 1));
  }

  // F2 on an inherited member says why it keeps its name; the log lists the
  // refusal as an error that leads to the class that gives the name.
  void f2OnAnInheritedMemberSaysWhy() {
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    int row = 0;
    while (row < list->GetRowCount() && !(list->GetRow(row)->flags & VMembersList::RowInherited)) ++row;
    QVERIFY(row < list->GetRowCount());
    const VString name = list->GetRow(row)->name;
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    SettleIdle();
    const int before = VLogSink::TheLog->GetCount(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    SettleIdle();
    QVERIFY(!list->IsEditingName());
    QCOMPARE(VLogSink::TheLog->GetCount(0), before + 1);
    const VLogItem* said = VLogSink::TheLog->At(before, 0);
    QVERIFY(dynamic_cast<const VLogError*>(said));
    QVERIFY2(ToQString(said->GetMsg()).startsWith(QString("Can not rename '%1'. The member is inherited from 'Core::")
                                                      .arg(ToQString(name))),
             qPrintable(ToQString(said->GetMsg())));
    const auto* at = dynamic_cast<const VPathLocator*>(said->GetLocator());
    QVERIFY(at && at->GetPath().StartsWith(u"Core::"));

    // The name typed after it goes nowhere: not into the search box, not to
    // the frame's Delete; Enter ends it without opening the member.
    const int rows = list->GetRowCount();
    const int count = members_->GetMembersCount();
    // The Shift of a capital comes as a key of its own.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ShiftModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), "bc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    SettleIdle();
    QCOMPARE(inspector->GetSearchBox()->GetText(), QString());
    QCOMPARE(list->GetRowCount(), rows);
    QCOMPARE(members_->GetMembersCount(), count);
    QVERIFY(list->hasFocus());
    QCOMPARE(editor_->selectIfc->GetSelectedName(0), name);
    QCOMPARE(VLogSink::TheLog->GetCount(0), before + 1);
    // Then the keys are the list's again: a letter searches.
    QTest::keyClicks(QApplication::focusWidget(), "Pan");
    SettleIdle();
    QCOMPARE(inspector->GetSearchBox()->GetText(), QString("Pan"));
  }

  // The members list's context menu greys what its choice would not do, as
  // the keys and the menu bar have it: right after the start nothing is
  // there to undo, redo or paste, and an inherited member keeps its name,
  // so F2 is refused there; an own member's Rename opens the name editor.
  void theMembersListMenuAgreesWithTheKeys() {
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    QApplication::clipboard()->clear();
    int inherited = 0;
    while (inherited < list->GetRowCount() && !(list->GetRow(inherited)->flags & VMembersList::RowInherited))
      ++inherited;
    QVERIFY(inherited < list->GetRowCount());
    const VString inheritedName = list->GetRow(inherited)->name;
    // Each item as the frame's own command would act, with the list's focus.
    auto agrees = [&](const std::map<int, bool>& menu) {
      QStringList differ;
      frame_->UpdateCommandUI();
      for (const auto& [id, enabled] : menu)
        if (frame_->GetAction(id) && frame_->GetAction(id)->isEnabled() != enabled)
          differ << QString("%1 is %2").arg(id).arg(enabled ? "enabled" : "greyed");
      return differ.join(", ");
    };

    std::map<int, bool> menu = RowMenu(list, inheritedName);
    QVERIFY(list->hasFocus());
    QCOMPARE(menu.size(), size_t(17));
    for (const int id : {57643, 57644, 57637, 32879, 32880, 32878, 32808})
      QVERIFY2(!menu[id], qPrintable(QString::number(id)));
    for (const int id : {57634, 57642, 32887}) QVERIFY2(menu[id], qPrintable(QString::number(id)));
    QString differ = agrees(menu);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(!list->IsEditingName());
    QTest::keyClick(list, Qt::Key_Escape);

    // An own member, copied: Paste and Rename now act.
    menu = RowMenu(list, u"Panel");
    QVERIFY(menu[32808]);
    QVERIFY(!menu[57637]);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    menu = RowMenu(list, u"Panel");
    QVERIFY(menu[57637]);
    differ = agrees(menu);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(list->IsEditingName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!list->IsEditingName());

    // The grid's menu below it likewise.
    VPropertiesListEx* grid = inspector->GetPropertiesList();
    QTRY_VERIFY(grid->VListBox::GetCount() > 0);
    menu = MenuAt(grid->viewport(), grid->GetItemRect(0).center());
    QVERIFY(!menu.empty());
    QVERIFY(!menu[57643] && !menu[57644]);
    differ = agrees(menu);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));

    // An override done: Undo acts, Redo still not.
    menu = RowMenu(list, inheritedName);
    QVERIFY(menu[32887]);
    QTest::keyClick(list, Qt::Key_M, Qt::ControlModifier);
    SettleIdle();
    menu = RowMenu(list, inheritedName);
    QVERIFY(menu[57643]);
    QVERIFY(!menu[57644]);
    differ = agrees(menu);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
  }

  // F2 on a property dropped from the gallery with its accessors renames the
  // property, and the accessors follow; on other members selected together
  // it says why not. Either way the typed name never reaches the composer's
  // keys.
  void f2OnAPropertyWithItsAccessorsRenamesIt() {
    auto* gallery = dynamic_cast<VGallery*>(frame_->GetPanels().gallery);
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    QVERIFY(gallery && inspector);
    VMembersListEx* list = inspector->GetMembersList();
    QVERIFY(!editor_->IsOutlineMode());
    QVERIFY(DropTemplate(gallery->GetTemplates(), u"01.Tulan", u"03.Property", VPoint(60, 300)));
    QCOMPARE(editor_->selectIfc->GetSelectedCount(), 3);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus == editor_ || focus == editor_->viewport());
    // The menu bar and the composer's menu offer the rename that F2 makes.
    QVERIFY(MenuBarStates("&EDIT")[32808]);
    QVERIFY(MenuAt(editor_->viewport(), QPoint(20, 20))[32808]);
    QCOMPARE(QApplication::focusWidget(), focus);
    QTest::keyClick(focus, Qt::Key_F2);
    SettleIdle();
    QVERIFY(list->IsEditingName());
    QCOMPARE(list->currentItem()->text(0), QString("Property"));
    QTest::keyClicks(QApplication::focusWidget(), "Velocity");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    SettleIdle();
    for (const char16_t* name : {u"Velocity", u"OnGetVelocity", u"OnSetVelocity"})
      QVERIFY2(members_->FindMember(name) >= 0, qPrintable(QString::fromUtf16(name)));
    QVERIFY(members_->FindMember(u"Property") < 0);
    QVERIFY(!editor_->IsOutlineMode());

    // Two members that are no property and its accessors.
    editor_->selectIfc->DeselectAll();
    editor_->selectIfc->Select(u"Velocity", 0);
    editor_->selectIfc->Select(u"Caption", 0);
    // The grid was the Inspector's last pane.
    VPropertiesListEx* grid = inspector->GetPropertiesList();
    QTRY_VERIFY(grid->VListBox::GetCount() > 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->GetItemRect(0).center());
    QTRY_VERIFY(grid->isAncestorOf(QApplication::focusWidget()) || grid->hasFocus());
    editor_->Activate();
    SettleIdle();
    focus = QApplication::focusWidget();
    QVERIFY(!MenuBarStates("&EDIT")[32808]);
    QCOMPARE(QApplication::focusWidget(), focus);
    const int before = VLogSink::TheLog->GetCount(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    SettleIdle();
    QVERIFY(!list->IsEditingName());
    // The description tells of the selection, not of a row of the grid the
    // focus passed on its way.
    const QString described = ToQString(inspector->GetShortInfo()->GetTitle());
    QVERIFY2(described == "Velocity" || described == "Caption", qPrintable(described));
    QCOMPARE(VLogSink::TheLog->GetCount(0), before + 1);
    QVERIFY2(ToQString(VLogSink::TheLog->At(before, 0)->GetMsg()).startsWith("Can not rename the 2 selected members"),
             qPrintable(ToQString(VLogSink::TheLog->At(before, 0)->GetMsg())));
    QTest::keyClicks(QApplication::focusWidget(), "Speed");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    SettleIdle();
    QVERIFY(!editor_->IsOutlineMode());
    QCOMPARE(inspector->GetSearchBox()->GetText(), QString());
    QCOMPARE(editor_->selectIfc->GetSelectedCount(), 2);
  }

private:
  // Presses the template's row and drops its drag on the composer at a
  // canvas point; true when the composer took it.
  bool DropTemplate(VTemplatesBarEx* bar, const VString& folderName, const VString& name, const VPoint& point) {
    const VPoint client = editor_->ToScreen(point) - editor_->GetScrollPosition();
    return DropTemplate(bar, folderName, name, editor_->viewport(), QPoint(client.x, client.y));
  }

  // The same drop on any window, at a point of its own.
  bool DropTemplate(VTemplatesBarEx* bar, const VString& folderName, const VString& name, QWidget* target,
                    const QPoint& at) {
    const int folder = bar->FindFolder(folderName);
    if (folder < 0) return false;
    bar->OpenFolder(folder);
    SettleIdle();
    VTemplatesList* list = bar->GetList(folder);
    int row = -1;
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetTemplate(i)->name == name) row = i;
    if (row < 0) return false;
    list->EnsureVisible(row);
    int effect = 0;
    VCourierDrag::SetRunner(
        [&](VOleCourier& courier, int allowed) { return effect = DropCourierOn(target, at, courier, allowed); });
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->GetItemRect(row).center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->GetItemRect(row).center());
    VCourierDrag::SetRunner(nullptr);
    SettleIdle();
    return effect == 1;
  }

  // The example with a class Box of a red view and the members given, opened
  // in a composer of its own; null when it did not open.
  VComposerEditor* OpenWithBox(const char16_t* members = u"") {
    frame_->CloseProject();
    QFile unit(example_->dir.filePath("Application.kvu"));
    if (!unit.open(QIODevice::Append)) return nullptr;
    unit.write(("\r\n$rect <10,110,150,150>\r\nclass Box : Core::Group\r\n{" + QString::fromUtf16(members) +
                "\r\n  $rect <10,60,150,100>\r\n  object Views::Rect Fill\r\n  {\r\n    preset Bounds = <10,10,190,90>;"
                "\r\n    preset Color = #FF0000FF;\r\n  }\r\n}\r\n")
                   .toUtf8());
    unit.close();
    if (!frame_->OpenProject(ToVString(example_->path)) || !frame_->GetSession()->Open(VPath(u"Application::Box")))
      return nullptr;
    SettleIdle();
    for (auto* editor : frame_->findChildren<VComposerEditor*>())
      if (editor->isVisible() && editor->GetCore() && editor->GetCore()->GetPath() == VPath(u"Application::Box"))
        return editor;
    return nullptr;
  }

  // The context menu a right click at the point opens: each command with
  // whether it is enabled; the menu is closed unused.
  static std::map<int, bool> MenuAt(QWidget* window, const QPoint& at) {
    std::map<int, bool> states;
    int tries = 0;
    bool done = false;
    std::function<void()> read = [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) {
        if (++tries < 100) QTimer::singleShot(10, read);
        else done = true;
        return;
      }
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) states[action->data().toInt()] = action->isEnabled();
      menu->close();
      done = true;
    };
    QTimer::singleShot(0, read);
    // Through the window, as the system's click comes: it also asks for the menu.
    QWidget* top = window->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, window->mapTo(top, at));
    if (!QTest::qWaitFor([&] { return done; }, 30000)) return {};
    // The offscreen platform leaves no window active after a popup.
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top)) return {};
    SettleIdle();
    return states;
  }

  // The members list's menu on the member's row, selected by a click first.
  static std::map<int, bool> RowMenu(VMembersListEx* list, const VString& name) {
    const int row = list->FindRow(name);
    if (row < 0) return {};
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    SettleIdle();
    return MenuAt(list->viewport(), at);
  }

  // The frame's menu of that title opened by a click on the menu bar: each
  // command with whether it is enabled; the menu is closed unused.
  std::map<int, bool> MenuBarStates(const QString& title) {
    QMenuBar* bar = frame_->menuBar();
    QAction* entry = nullptr;
    for (QAction* action : bar->actions())
      if (action->text() == title) entry = action;
    if (!entry || !entry->menu()) return {};
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
    QMenu* menu = entry->menu();
    if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 30000)) return {};
    std::map<int, bool> states;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) states[action->data().toInt()] = action->isEnabled();
    QTest::keyClick(menu, Qt::Key_Escape);
    if (!QTest::qWaitFor([&] { return !menu->isVisible(); }, 30000)) return {};
    // The first Escape leaves the bar's title lit; the second the bar.
    if (QApplication::focusWidget() == bar) QTest::keyClick(bar, Qt::Key_Escape);
    frame_->activateWindow();
    if (!QTest::qWaitForWindowActive(frame_.get())) return {};
    SettleIdle();
    return states;
  }

  static QString LogText() {
    QString text;
    for (int i = 0; VLogSink::TheLog && i < VLogSink::TheLog->GetCount(0); ++i)
      text += ToQString(VLogSink::TheLog->At(i, 0)->GetMsg()) + "\n";
    return text;
  }

  // A constructor of Box that fails.
  static constexpr const char16_t* BrokenInit =
      u"\r\n  $rect <10,110,150,150>\r\n  inherited property Bounds = <0,0,200,100>;\r\n"
      u"\r\n  $rect <160,60,300,100>\r\n  inherited method Init()\r\n  {\r\n    throw \"no\";\r\n  }\r\n";

  // A constructor of Box that works.
  static constexpr const char16_t* GreenInit =
      u"\r\n  $rect <10,110,150,150>\r\n  inherited property Bounds = <0,0,200,100>;\r\n"
      u"\r\n  $rect <160,60,300,100>\r\n  inherited method Init()\r\n  {\r\n    Fill.Color = #00FF00FF;\r\n  }\r\n";

  // Opens Init from the members list; the Editor showing its body, which
  // holds the text.
  VTulanEditCtrlEx* OpenInitCode(const char* shows = "throw") {
    auto* inspector = dynamic_cast<VInspector*>(frame_->GetPanels().inspector);
    VMembersListEx* list = inspector->GetMembersList();
    const int row = list->FindRow(u"Init");
    if (row < 0) return nullptr;
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QTest::keyClick(list, Qt::Key_Return);
    SettleIdle();
    auto* panel = dynamic_cast<VCodeInspector*>(frame_->GetPanels().codeInspector);
    VTulanEditCtrlEx* code = panel ? panel->GetEditor() : nullptr;
    for (int i = 0; code && i < 50 && !code->GetText().contains(shows); ++i) SettleIdle();
    return code && code->GetText().contains(shows) ? code : nullptr;
  }

  // The colour the composer shows at a canvas point.
  static QRgb CanvasPixel(VComposerEditor* editor, const VPoint& point) {
    const VPoint at = editor->ToScreen(point) - editor->GetScrollPosition();
    return editor->viewport()->grab().toImage().pixel(at.x, at.y) & 0xFFFFFF;
  }

  std::unique_ptr<VLogSink> log_;
  ScriptedPrompter prompter_;
  std::unique_ptr<ExampleCopy> example_;
  std::unique_ptr<VMainFrame2> frame_;
  VComposerEditor* editor_ = nullptr;
  VMembersEnumIfc* members_ = nullptr;
};

QObject* NewEditorLiveTest() { return new VEditorLiveTest; }

#include "EditorLiveTest.moc"
