// Before any Qt header: the prototype interface has a field named like a Qt keyword.
#include "shells/VProtoIfc.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "inspector/VMembersList.h"
#include "FakeComposer.h"
#include "composer/VComposerEditor.h"
#include "frame/VApplication.h"
#include "gallery/VCourierDrag.h"
#include "gallery/VGallery.h"
#include "gallery/VTemplatesBar.h"
#include "inspector/VInspector.h"
#include "inspector/VMembersList.h"
#include "shells/VComposerShell.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VSession.h"
#include "shells/VTemplatesShell.h"

namespace {

// Drops a courier on a window as the system's drag would.
int DropOn(QWidget* target, QPoint at, VOleCourier& courier, int allowed) {
  // Qt's drag events keep a bare pointer to the data, so it must live until the last of them is
  // sent.
  std::unique_ptr<QMimeData> data(courier.NewMimeData(false));
  // The current drag is recorded before the first event, so that the target can find it while
  // handling them, and is cleared again once they are done.
  VOleCourier::CurrentDrag() = VOleCourier::Drag{true, allowed, 0};
  int effect = 0;
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  // As with a real drag, a target that refuses the enter event sees neither move nor drop, and the
  // result stays 0.
  if (enter.isAccepted()) {
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // The result is 2 for a move and 1 for any other accepted action.
    if (drop.isAccepted()) effect = drop.dropAction() == Qt::MoveAction ? 2 : 1;
  }
  VOleCourier::CurrentDrag() = VOleCourier::Drag{};
  return effect;
}

}  // namespace

// Runs a whole main frame on a copy of the example project, so that gallery, composer and
// inspector share the real keyboard focus and undo.
class VEditorDropTest : public QObject {
  Q_OBJECT

private slots:
  // The Inspector takes F2's renaming.
  void initTestCase() { InstallInspector(); }

  void init() {
    frame_ = ShownFrame();
    VApplication::Instance()->SetMainFrame(frame_.get());
    QVERIFY(frame_ && frame_->OpenProject(ToVString(example_.path)));
    QVERIFY(frame_->GetSession()->Open(VPath(u"Application::Application")));
    // The editor is looked up only after idle work has settled, so that windows made there exist.
    SettleIdle();
    editor_ = frame_->findChild<VComposerEditor*>();
    QVERIFY(editor_ && editor_->composerShell);
    members_ = FindShellIfc<VMembersEnumIfc>(editor_->composerShell);
    QVERIFY(members_);
  }

  void cleanup() {
    // The runner refers to locals of DropTemplate, so one left behind by a failed test must go
    // first.
    VCourierDrag::SetRunner(nullptr);
    if (frame_) {
      // Answers any questions on closing with No, so the test's changes are not kept.
      prompter_.answers.assign(4, QMessageBox::No);
      frame_->CloseProject();
      SettleIdle();
    }
    // The application lets go of the frame before it is destroyed and so never holds a dead
    // pointer.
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
      // The destructor also runs when a failed check returns early. It writes only if the file is
      // gone, and needs the file closed beforehand to open it again.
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
      // The rounds share one project, and the member renamed by F2 stays in it, so the count is
      // read anew each time.
      const int count = members_->GetMembersCount();
      QVERIFY2(DropTemplate(gallery->GetTemplates(), u"01.Tulan", u"04.Variable", at), c.key);
      QCOMPARE(members_->GetMembersCount(), count + 1);
      QCOMPARE(editor_->selectIfc->GetSelectedCount(), 1);
      const VString dropped = editor_->selectIfc->GetSelectedName(0);
      QVERIFY2(members_->GetMemberShape(dropped).GetOutline().IsPointInRect(at), c.key);
      QWidget* focus = QApplication::focusWidget();
      // Focus may rest on the editor or on its viewport; the key then goes to whichever has it, as
      // a user's would.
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
          // After the first undo the member still exists but no longer lies under the drop point.
          QVERIFY(!members_->GetMemberShape(dropped).GetOutline().IsPointInRect(at));
          QTest::keyClick(QApplication::focusWidget(), c.code, c.modifiers);
          SettleIdle();
        }
        QVERIFY2(members_->FindMember(dropped) < 0, c.key);
        QCOMPARE(members_->GetMembersCount(), count);
      }
      QVERIFY2(installed.exists(), c.key);
      // A key that reached the gallery instead would leave a step to undo there.
      QVERIFY2(!gallery->GetTemplatesShell()->CanUndo(), c.key);
    }
  }

private:
  // Presses the template's row and drops its drag on the composer at a
  // canvas point; true when the composer took it.
  bool DropTemplate(VTemplatesBarEx* bar, const VString& folderName, const VString& name, const VPoint& point) {
    const int folder = bar->FindFolder(folderName);
    if (folder < 0) return false;
    bar->OpenFolder(folder);
    SettleIdle();
    VTemplatesList* list = bar->GetList(folder);
    int row = -1;
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetTemplate(i)->name == name) row = i;
    if (row < 0) return false;
    // The row must be scrolled into view, or its rectangle would give the mouse a point outside
    // the list.
    list->EnsureVisible(row);
    // ToScreen applies the zoom, and taking off the scroll position gives the point within the
    // viewport.
    const VPoint client = editor_->ToScreen(point) - editor_->GetScrollPosition();
    int effect = 0;
    // Takes the place of the system's drag and must be set before the mouse goes down. The
    // assignment both keeps the effect for this method and hands it to the drag's source.
    VCourierDrag::SetRunner([&](VOleCourier& courier, int allowed) {
      return effect = DropOn(editor_->viewport(), QPoint(client.x, client.y), courier, allowed);
    });
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->GetItemRect(row).center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->GetItemRect(row).center());
    VCourierDrag::SetRunner(nullptr);
    SettleIdle();
    // Only a copy counts as success: a move, 2, would mean taking the template out of the gallery.
    return effect == 1;
  }

  // Members are destroyed in reverse order, so the prompter and the project copy outlast the frame
  // that uses them.
  ScriptedPrompter prompter_;
  ExampleCopy example_;
  std::unique_ptr<VMainFrame2> frame_;
  // Both pointers are borrowed from the frame and hold only until cleanup; init finds them again
  // for each test.
  VComposerEditor* editor_ = nullptr;
  VMembersEnumIfc* members_ = nullptr;
};

QObject* NewEditorDropTest() { return new VEditorDropTest; }

#include "EditorDropTest.moc"
