// The studio's main job, as a user does it: the program's own assembly over
// a copy of the shipped example, driven by mouse and keyboard, from opening
// the project to closing the studio.

#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

#include "../tests/StudioFixtures.h"
#include "PrototypeProbe.h"
#include "VStudioParts.h"
#include "codeinsp/VCodeInspector.h"
#include "codeinsp/VTulanEditCtrlEx.h"
#include "composer/VComposerEditor.h"
#include "editors/VSessionCtrl.h"
#include "gallery/VGallery.h"
#include "gallery/VTemplatesBar.h"
#include "model/VEntity.h"
#include "shells/VCourier.h"
#include "shells/VTemplatesShell.h"
#include "frame/VApplication.h"
#include "inspector/VInspector.h"
#include "inspector/VMembersList.h"
#include "inspector/VPropertiesList.h"
#include "model/VAttribute.h"
#include "model/VStorage.h"
#include "shells/VAttrShell.h"
#include "shells/VComposerShell.h"
#include "shells/VCore.h"

namespace {

const VString ClassPath{u"Application::Application"};

// Idle processing updates the commands between two steps (QTest::qWait
// never lets the loop block).
void Settle() { SettleIdle(); }

QRgb At(const QImage& image, const QPoint& p) { return image.pixel(p) & 0xffffff; }

}  // namespace

class MainJobTest : public QObject {
  Q_OBJECT

public:
  MainJobTest(VMainFrame2* frame, const ExampleCopy& example, bool pluggedFirst)
      : frame_(frame), example_(example), pluggedFirst_(pluggedFirst) {}

private Q_SLOTS:
  void initTestCase() { QVERIFY(frame_); }

  // The project on the command line is open once the window shows, with
  // the code editor already plugged in.
  void opensTheExampleFromTheCommandLine() {
    QVERIFY(QTest::qWaitForWindowExposed(frame_));
    QVERIFY(frame_->GetStorage() && frame_->GetSession());
    QCOMPARE(ToQString(frame_->GetProjectFile()), example_.path);
    QVERIFY(frame_->GetPanels().codeInspector);
    QVERIFY(pluggedFirst_);
    QVERIFY(frame_->windowTitle().contains("Hello"));
    QCOMPARE(Errors(), QStringList());
  }

  // A project only opened has nothing to save: leaving it asks nothing.
  void openingChangesNothing() {
    Settle();
    QCOMPARE(ModifiedTags(), QStringList());
    prompter_.asked.clear();
    QVERIFY(frame_->CanLeaveProject());
    QCOMPARE(prompter_.asked, QStringList());
    QCOMPARE(ModifiedTags(), QStringList());
    QCOMPARE(frame_->GetStorage()->IsModified(), 0);
  }

  // Ctrl+S right after opening changes no byte of the example: it is shipped
  // as the studio writes it.
  void ctrlSOfTheUnchangedExampleChangesNoByte() {
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame_, Qt::Key_S, Qt::ControlModifier);
    Settle();
    for (const char* name : {"Hello.kvp", "Application.kvu"}) QCOMPARE(example_.Read(name), Shipped(name));
    QCOMPARE(Errors(), QStringList());
  }

  // Clicking a view selects it (grips around it); dragging it moves its
  // bounds by the drag as one step of the composer's undo stack.
  void dragsAViewInTheClassComposer() {
    frame_->NavigateTo(ClassPath, false);
    Settle();
    composer_ = FindComposer();
    QVERIFY(composer_);
    QTRY_VERIFY(composer_->isVisible());
    composer_->setFocus();
    QCOMPARE(Preset("Panel", "Bounds"), QString("<40,60,280,180>"));

    const QImage unselected = composer_->viewport()->grab().toImage();
    // Inside the panel, clear of the label and the logo on it.
    const QPoint inside = ToClient(VPoint(100, 150));
    QTest::mouseClick(composer_->viewport(), Qt::LeftButton, {}, inside);
    Settle();
    const QImage selected = composer_->viewport()->grab().toImage();
    // A dark grip at each corner and in the middle of each side.
    for (const VPoint& grip : {VPoint(40, 60), VPoint(160, 60), VPoint(280, 60), VPoint(40, 120), VPoint(280, 120),
                               VPoint(40, 180), VPoint(160, 180), VPoint(280, 180)}) {
      const QPoint at = ToClient(grip);
      int changed = 0;
      for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
          changed += selected.pixel(at + QPoint(dx, dy)) != unselected.pixel(at + QPoint(dx, dy));
      QVERIFY2(qGray(selected.pixel(at)) < 64 && changed > 0,
               qPrintable(QString("no grip at %1,%2").arg(grip.x).arg(grip.y)));
    }
    QCOMPARE(Preset("Panel", "Bounds"), QString("<40,60,280,180>"));

    VCore* core = composer_->GetCore();
    QVERIFY(core);
    QVERIFY(!core->CanUndo());
    Drag(inside, inside + QPoint(20, 0));
    QCOMPARE(Preset("Panel", "Bounds"), QString("<60,60,300,180>"));
    QVERIFY(core->CanUndo());
  }

  // With a view selected the grid shows the attribute names beside the
  // values: the name column is wide enough for "Bounds" and the name is drawn.
  void gridShowsTheNames() {
    if (!composer_) {
      frame_->NavigateTo(ClassPath, false);
      Settle();
      composer_ = FindComposer();
      QVERIFY(composer_);
      QTest::mouseClick(composer_->viewport(), Qt::LeftButton, {}, ToClient(VPoint(100, 150)));
      Settle();
    }
    VPropertiesListEx* grid = Inspector()->GetPropertiesList();
    QTRY_VERIFY(grid->FindRow(u"Bounds") >= 0);
    const int split = grid->GetTrackerPos();
    QVERIFY2(split > 40, qPrintable(QString::number(split)));
    const QRect row = grid->GetItemRect(grid->FindRow(u"Bounds"));
    const QImage shown = grid->viewport()->grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    int ink = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = 0; x < split; ++x) ink += qGray(shown.pixel(QPoint(x, y) * scale)) < 128;
    QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
  }

  // A colour of six digits typed into the row is refused for what was typed:
  // the literal ends before its eight digits. Nothing speaks of the ";" that
  // the row's value is followed by in the class's initialisation.
  void aShortColourIsRefusedForWhatWasTyped() {
    VPropertiesListEx* grid = Inspector()->GetPropertiesList();
    QTRY_VERIFY(grid->FindRow(u"Color") >= 0);
    const int row = grid->FindRow(u"Color");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(grid->GetTrackerPos() + 40, grid->GetItemRect(row).center().y()));
    Settle();
    VPropertyEdit* edit = grid->GetPanel()->GetEdit();
    edit->setFocus();
    edit->selectAll();
    for (int list = 0; list < 3; ++list) VLogSink::TheLog->Clear(list);
    QTest::keyClicks(edit, "#FF0000");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    QCOMPARE(Preset("Panel", "Color"), QString("#FF0000"));
    const QStringList errors = Errors();
    QVERIFY2(errors.contains("Unexpected end of line in the color literal. A color literal must start with the '#' "
                             "number sign followed by eight hexadecimal digits to cover the red, green, blue and alpha "
                             "values. The first two digits contain the red color value. The next two digits contain "
                             "the green color value, .... (e.g. #AF1250FF)"),
             qPrintable(LogText()));
    QVERIFY2(!LogText().contains("';'"), qPrintable(LogText()));
    // Taken back, as the user would.
    composer_->setFocus();
    Settle();
    QTest::keyClick(composer_, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    QCOMPARE(Preset("Panel", "Color"), QString("#3070C0FF"));
    for (int list = 0; list < 3; ++list) VLogSink::TheLog->Clear(list);
  }

  // A colour typed into the selected view's row of the property grid and
  // Enter changes the view.
  void typesAColourIntoTheGrid() {
    QVERIFY(Inspector() && Inspector()->isVisible());
    VPropertiesListEx* grid = Inspector()->GetPropertiesList();
    QTRY_VERIFY(grid->FindRow(u"Color") >= 0);
    const int row = grid->FindRow(u"Color");
    QCOMPARE(ToQString(grid->GetRow(row)->value), QString("#3070C0FF"));
    // On the value, clear of the split line.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(grid->GetTrackerPos() + 40, grid->GetItemRect(row).center().y()));
    Settle();
    QCOMPARE(grid->GetCurSel(), row);
    VPropertyEdit* edit = grid->GetPanel()->GetEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "#FF0000FF");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    QCOMPARE(Preset("Panel", "Color"), QString("#FF0000FF"));
    QCOMPARE(Preset("Panel", "Bounds"), QString("<60,60,300,180>"));
    const QImage shown = composer_->viewport()->grab().toImage();
    QCOMPARE(At(shown, ToClient(VPoint(100, 150))), QRgb(0xff0000));
  }

  // Ctrl+Z in the composer takes the colour back, a second one the drag:
  // each was one step.
  void ctrlZRestoresTheView() {
    QVERIFY(composer_);
    composer_->setFocus();
    Settle();
    QTest::keyClick(composer_, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    QCOMPARE(Preset("Panel", "Color"), QString("#3070C0FF"));
    QCOMPARE(Preset("Panel", "Bounds"), QString("<60,60,300,180>"));
    QTest::keyClick(composer_, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    QCOMPARE(Preset("Panel", "Bounds"), QString("<40,60,280,180>"));
    QVERIFY(!composer_->GetCore()->CanUndo());
  }

  // The main window as a user sees it after opening the example, kept
  // beside the build; at any scale the code editor and the log keep room
  // for several lines.
  void grabsTheMainWindow() {
    const QImage grab = frame_->grab().toImage();
    QVERIFY(!grab.isNull());
    const int percent = qRound(grab.devicePixelRatio() * 100);
    const QString file = QString(KORVANE_E2E_GRABS "/main-window-%1.png").arg(percent);
    QVERIFY2(grab.save(file), qPrintable(file));
    for (QWidget* dock : {dynamic_cast<QWidget*>(frame_->GetPanels().codeInspector),
                          dynamic_cast<QWidget*>(frame_->GetPanels().logBar)}) {
      QVERIFY(dock && dock->isVisible());
      QVERIFY2(dock->height() >= 5 * dock->fontMetrics().height(),
               qPrintable(QString("%1: %2 px").arg(dock->objectName()).arg(dock->height())));
    }
  }

  // The method picked in the Inspector's members list opens in the Editor;
  // a statement typed into its body reaches the model on Ctrl+Enter.
  void editsTheMethodInTheEditor() {
    VMembersListEx* members = Inspector()->GetMembersList();
    QTRY_VERIFY(members->FindRow(u"SetCaption") >= 0);
    const int row = members->FindRow(u"SetCaption");
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->visualItemRect(members->topLevelItem(row)).center());
    Settle();
    QVERIFY(members->topLevelItem(row)->isSelected());
    QTest::keyClick(members, Qt::Key_Return);
    Settle();
    auto* panel = dynamic_cast<VCodeInspector*>(frame_->GetPanels().codeInspector);
    QVERIFY(panel);
    VTulanEditCtrlEx* editor = panel->GetEditor();
    QVERIFY(editor && editor->GetShell());
    QVERIFY(ToQString(editor->GetShell()->GetPath()).endsWith("SetCaption"));
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QVERIFY(!Body().contains("Caption = \"HI\""));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "Caption = \"HI\";");
    QVERIFY(!Body().contains("Caption = \"HI\""));
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    Settle();
    QVERIFY2(Body().contains("Caption = \"HI\";"), qPrintable(Body()));
  }

  // A body stored with an error says so at once, located: F4 walks to the
  // line, and F5 tells that the class runs with a method that does not
  // compile. Taking the line back leaves the log quiet.
  void storedBodyErrorIsLocatedInTheLog() {
    auto* panel = dynamic_cast<VCodeInspector*>(frame_->GetPanels().codeInspector);
    VTulanEditCtrlEx* editor = panel->GetEditor();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "Caption = ;");
    int line = 0, column = 0;
    editor->getCursorPosition(&line, &column);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    Settle();
    QVERIFY2(Body().contains("Caption = ;"), qPrintable(Body()));
    const QList<VLogItem*> located = LocatedErrors();
    QVERIFY2(!located.isEmpty(), qPrintable(LogText()));

    editor->setCursorPosition(0, 0);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame_, Qt::Key_F4);
    Settle();
    int at = -1;
    editor->getCursorPosition(&at, &column);
    QCOMPARE(at, line);

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame_, Qt::Key_F5);
    QTRY_VERIFY(IsPrototypeShown());
    QVERIFY2(LogText().contains("runs although 1 of its method bodies do not compile"), qPrintable(LogText()));
    QVERIFY(BackToTheEditor(editor));
    editor->setCursorPosition(line, column);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    for (int list = 0; list < 3; ++list) VLogSink::TheLog->Clear(list);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    Settle();
    QVERIFY2(!Body().contains("Caption = ;"), qPrintable(Body()));
    QCOMPARE(Errors(), QStringList());
  }

  // F5 runs the class in the prototyper, which shows the device's screen.
  void f5ShowsThePrototype() {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame_, Qt::Key_F5);
    QTRY_VERIFY(IsPrototypeShown());
    QCOMPARE(GetPrototypeScreenSize(), QSize(320, 240));
    QVERIFY(WaitPrototypeTicks());
    const QImage shown = GrabPrototype();
    QVERIFY(shown.width() >= 320 && shown.height() >= 240);
    // The device's cleared screen where nothing is drawn, the panel in its own colour.
    QCOMPARE(At(shown, QPoint(2, 2)), QRgb(0));
    QCOMPARE(At(shown, QPoint(7, 2)), QRgb(0));
    QCOMPARE(At(shown, QPoint(100, 150)), QRgb(0x3070c0));
    ClosePrototype();
    Settle();
    QTRY_VERIFY(!IsPrototypeShown());
    QCOMPARE(Errors(), QStringList());
  }

  // At a halt the debugger keys work in the prototyper window too: F10
  // typed there steps.
  void f10StepsInTheHaltedPrototypeWindow() {
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_));
    VMembersListEx* members = Inspector()->GetMembersList();
    QTRY_VERIFY(members->FindRow(u"Init") >= 0);
    const int row = members->FindRow(u"Init");
    members->scrollToItem(members->topLevelItem(row));
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->visualItemRect(members->topLevelItem(row)).center());
    Settle();
    QVERIFY2(members->topLevelItem(row)->isSelected(), qPrintable(QString("%1 %2 of %3").arg(row).arg(
        members->topLevelItem(row)->text(0)).arg(members->topLevelItemCount())));
    QTest::keyClick(members, Qt::Key_Return);
    Settle();
    VTulanEditCtrlEx* editor = dynamic_cast<VCodeInspector*>(frame_->GetPanels().codeInspector)->GetEditor();
    QVERIFY2(ToQString(editor->GetShell()->GetPath()).endsWith(".Init"), qPrintable(ToQString(editor->GetShell()->GetPath())));
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_F9);
    QTest::keyClick(editor, Qt::Key_F5);
    QTRY_VERIFY(frame_->IsHalted());
    const QString halted = GetHaltedStatement(frame_);
    QVERIFY(halted.contains(".Init:"));

    QWidget* window = GetPrototypeWindow();
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->setFocus();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && focus->window() == window);
    QTest::keyClick(focus, Qt::Key_F10);
    QTRY_VERIFY2(GetHaltedStatement(frame_) != halted, qPrintable(halted));

    if (frame_->IsHalted()) frame_->RunCommand(33152);
    QVERIFY(BackToTheEditor(editor));
    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_F9);
    Settle();
    QCOMPARE(Errors(), QStringList());
  }

  // F8 builds the profile with the real code generator and bitmap
  // converter into the profile's output folder.
  void f8BuildsTheProfile() {
    // Back in the main window, as the window manager leaves it.
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame_, Qt::Key_F8);
    Settle();
    QCOMPARE(Errors(), QStringList());
    const QDir output(example_.dir.filePath("Generated"));
    QVERIFY2(output.exists(), qPrintable(LogText()));
    QStringList files;
    for (QDirIterator it(output.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
      files << output.relativeFilePath(it.next());
    // The file lists and the report beside the unit's and the class's code,
    // the bitmap's pixels written by the converter.
    for (const char* name : {"kvfiles.lst", "kvfiles.inc", "kvfiles.cmake", "build_report.html", "Application.h",
                             "Application.c", "_ApplicationApplication.h", "_ApplicationIcon.h"})
      QVERIFY2(files.contains(name), qPrintable(name + (": " + files.join(' '))));
    const auto read = [&output](const char* name) {
      QFile file(output.filePath(name));
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QVERIFY(read("Application.c").contains("#include \"_ApplicationIcon.h\""));
    const QByteArray bitmap = read("_ApplicationIcon.h");
    QVERIFY(bitmap.contains("KV_DEFINE_BITMAP_RES( ApplicationIcon )"));
    QVERIFY(bitmap.contains("KV_BITMAP_FRAME("));
  }

  // Ctrl+S writes the edited unit, and only the edit: every other byte of the
  // example stays as shipped (the drag and the colour were taken back).
  void ctrlSWritesTheUnit() {
    QVERIFY(!example_.Read("Application.kvu").contains("Caption = \"HI\""));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame_, Qt::Key_S, Qt::ControlModifier);
    Settle();
    const QByteArray unit = example_.Read("Application.kvu");
    QVERIFY(unit.contains("Caption = \"HI\";"));
    QCOMPARE(Errors(), QStringList());
    QList<QByteArray> lines = unit.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.contains("Caption = \"HI\";"); });
    QCOMPARE(lines.join('\n'), Shipped("Application.kvu"));
    QCOMPARE(example_.Read("Hello.kvp"), Shipped("Hello.kvp"));
  }

  // The gallery offers the framework's basic views; one dropped onto the
  // class's members becomes an object of that view class.
  void galleryOffersTheFrameworkViews() {
    auto* gallery = dynamic_cast<VGallery*>(frame_->GetPanels().gallery);
    QVERIFY(gallery);
    VTemplatesBarEx* bar = gallery->GetTemplates();
    const int folder = bar->FindFolder(u"04.Views");
    QVERIFY(folder >= 0);
    VTemplatesList* list = bar->GetList(folder);
    QStringList names;
    for (int row = 0; row < list->GetCount(); ++row) names << ToQString(list->GetTemplate(row)->name);
    QCOMPARE(names, QStringList({"01.Rectangle", "02.Text", "03.Image", "04.Group"}));
    for (int row = 0; row < list->GetCount(); ++row) QVERIFY(list->GetTemplate(row)->icon);

    frame_->NavigateTo(ClassPath, false);
    Settle();
    VCourier courier;
    QVERIFY(gallery->GetTemplatesShell()->GetTemplate(u"04.Views", u"01.Rectangle", &courier));
    VMembersListEx* members = Inspector()->GetMembersList();
    QVERIFY(members->PasteCourier(&courier, 0));
    Settle();
    VTag* made = frame_->GetStorage()->FindTag(VPath(ClassPath))->Find(u"Rectangle");
    auto* object = dynamic_cast<VEntity*>(made);
    QVERIFY(object && object->GetEntityID() == IdOBJE);
    QCOMPARE(Preset("Rectangle", "Color"), QString("#3070C0FF"));
    QCOMPARE(Errors(), QStringList());
  }

  // Closing and opening the project again keeps the pictures: every row of
  // the members list and every tab has its icon.
  void reopenKeepsTheIcons() {
    QVERIFY(frame_->CloseProject());
    QVERIFY(frame_->OpenProject(ToVString(example_.path)));
    frame_->NavigateTo(ClassPath, false);
    Settle();
    VMembersListEx* members = Inspector()->GetMembersList();
    QTRY_VERIFY(members->topLevelItemCount() > 0);
    for (int row = 0; row < members->topLevelItemCount(); ++row) {
      QTreeWidgetItem* item = members->topLevelItem(row);
      QVERIFY2(!item->icon(0).isNull(), qPrintable(item->text(0)));
      QVERIFY2(members->visualItemRect(item).height() >= members->iconSize().height(), qPrintable(item->text(0)));
    }
    auto* tabs = dynamic_cast<VSessionCtrl*>(frame_->GetPanels().editorTab);
    QVERIFY(tabs && tabs->GetCount() > 0);
    for (int tab = 0; tab < tabs->GetCount(); ++tab) QVERIFY2(tabs->GetItem(tab)->icon, qPrintable(ToQString(tabs->GetItem(tab)->path)));
  }

  // Closing asks nothing: everything is saved.
  void closeAsksNothing() {
    prompter_.asked.clear();
    QVERIFY(frame_->close());
    Settle();
    QCOMPARE(prompter_.asked, QStringList());
    QCOMPARE(frame_->windowTitle(), QString("Korvane Studio Free"));
    QVERIFY(!frame_->GetStorage());
  }

private:
  VInspector* Inspector() const { return dynamic_cast<VInspector*>(frame_->GetPanels().inspector); }

  VComposerEditor* FindComposer() const {
    for (auto* composer : frame_->findChildren<VComposerEditor*>())
      if (composer->isVisible() && composer->composerShell) return composer;
    return nullptr;
  }

  // Closes the prototype and gives the code editor the focus again.
  bool BackToTheEditor(QWidget* editor) {
    ClosePrototype();
    Settle();
    if (!QTest::qWaitFor([] { return !IsPrototypeShown(); })) return false;
    frame_->activateWindow();
    if (!QTest::qWaitForWindowActive(frame_)) return false;
    editor->setFocus();
    return QTest::qWaitFor([editor] { return editor->hasFocus(); });
  }

  // A canvas point in the composer's window pixels.
  QPoint ToClient(const VPoint& canvas) const {
    const VPoint content = composer_->ToScreen(canvas);
    const VPoint scroll = composer_->GetScrollPosition();
    return QPoint(content.x - scroll.x, content.y - scroll.y);
  }

  // With Shift held once the move began, the view lands where the mouse
  // leaves it instead of at the magnetic contacts of its neighbours.
  void Drag(const QPoint& from, const QPoint& to) {
    QWidget* view = composer_->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
      const QPoint p = from + (to - from) * step / 4;
      QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                       step > 1 ? Qt::ShiftModifier : Qt::NoModifier);
      QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, to);
    Settle();
  }

  // A file of the example as shipped.
  static QByteArray Shipped(const char* name) {
    QFile file(QDir(KORVANE_EXAMPLES "/01.Hello views").filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The model's value of an object's preset in the class.
  QString Preset(const char* object, const char* preset) const {
    VTag* tag = frame_->GetStorage()->FindTag(VPath(ClassPath));
    tag = tag ? tag->Find(ToVString(object)) : nullptr;
    tag = tag ? tag->Find(ToVString(preset)) : nullptr;
    VValue* value = tag ? VValue::FindNext(tag, nullptr) : nullptr;
    return value ? ToQString(value->GetValue()) : QString();
  }

  // The model's text of the method.
  QString Body() const {
    VTag* tag = frame_->GetStorage()->FindTag(VPath(ClassPath));
    tag = tag ? tag->Find(u"SetCaption") : nullptr;
    QString text;
    for (VTag* part = tag ? tag->GetFirst() : nullptr; part; part = part->GetNext())
      if (auto* logic = dynamic_cast<VLogic*>(part)) text += ToQString(logic->GetText());
    return text;
  }

  // The paths of the model's tags that count as changed.
  QStringList ModifiedTags() const {
    QStringList paths;
    std::function<void(VTag*)> walk = [&](VTag* tag) {
      if (tag->GetModified()) paths << ToQString(tag->GetPath());
      for (VTag* child = tag->GetFirst(); child; child = child->GetNext()) walk(child);
    };
    if (VTag* root = frame_->GetStorage()->GetTree()) walk(root);
    return paths;
  }

  // The main log, one message a line.
  static QString LogText() {
    QStringList lines;
    VLogSink* sink = VLogSink::TheLog;
    for (int i = 0; sink && i < sink->GetCount(0); ++i)
      lines << ToQString(sink->At(i, 0)->GetLogClass() + VString(u": ") + sink->At(i, 0)->GetMsg());
    return lines.join('\n');
  }

  // Errors of the main log that point at a place.
  static QList<VLogItem*> LocatedErrors() {
    QList<VLogItem*> errors;
    VLogSink* sink = VLogSink::TheLog;
    for (int i = 0; sink && i < sink->GetCount(0); ++i) {
      VLogItem* item = sink->At(i, 0);
      if ((dynamic_cast<VLogError*>(item) || dynamic_cast<VLogFatalError*>(item)) && item->GetLocator()) errors << item;
    }
    return errors;
  }

  // Errors of the main log, as their texts.
  static QStringList Errors() { return LoggedErrors(); }

  VMainFrame2* frame_;
  const ExampleCopy& example_;
  const bool pluggedFirst_;
  ScriptedPrompter prompter_;
  VComposerEditor* composer_ = nullptr;
};

int main(int argc, char** argv) {
  // Settings and user data go to folders of the run's own.
  QTemporaryDir config, data;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  ExampleCopy example;
  // The studio's own command line: the program and the project.
  QByteArray program(argv[0]), project = example.path.toLocal8Bit();
  char* studioArgv[] = {program.data(), project.data(), nullptr};
  int studioArgc = 2;
  VApplication app(studioArgc, studioArgv);
  InstallStudioFactories();
  bool plugged = false;
  app.InitInstance([&plugged](VMainFrame2& frame) {
    InstallStudioParts(frame);
    // The session restores the editors as the project opens.
    plugged = !frame.GetStorage();
  });
  MainJobTest test(app.GetMainFrame(), example, plugged);
  return QTest::qExec(&test, argc, argv);
}

#include "MainJobTest.moc"
