// An application written from nothing, as a new user does it: Ctrl+N makes a
// blank project, the language's own members come from the gallery by drag
// and drop, and a method written in the Editor runs with F5.

#include <memory>

#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "../PrototypeProbe.h"
#include "VStudioParts.h"
#include "codeinsp/VCodeInspector.h"
#include "codeinsp/VTulanEditCtrlEx.h"
#include "composer/VComposerEditor.h"
#include "controls/VButton.h"
#include "controls/VOleCourier.h"
#include "frame/VApplication.h"
#include "gallery/VCourierDrag.h"
#include "gallery/VGallery.h"
#include "gallery/VTemplatesBar.h"
#include "inspector/VInspector.h"
#include "inspector/VMembersList.h"
#include "inspector/VShortInfo.h"
#include "frame/VStatusBar.h"
#include "model/AttrNames.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "operators/VConvert.h"
#include "model/VAttribute.h"
#include "panels/VToons.h"
#include "projectdlg/VNewProjectDialog.h"
#include "shells/VCore.h"

namespace {

const VString ClassPath{u"Application::Application"};
const VString UnitPath{u"Application"};
const VString Folder{u"01.Tulan"};

}  // namespace

class BlankProjectTest : public QObject {
  Q_OBJECT

public:
  explicit BlankProjectTest(VMainFrame2* frame) : frame_(frame) {}

private Q_SLOTS:
  void cleanup() { VCourierDrag::SetRunner(nullptr); }

  // Ctrl+N with the blank project template makes and opens the project.
  void ctrlNMakesABlankProject() {
    QVERIFY(QTest::qWaitForWindowExposed(frame_));
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_));
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<VNewProjectDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* name = dialog->findChild<QLineEdit*>("NameEdit");
      auto* location = dialog->findChild<QLineEdit*>("LocationEdit");
      name->setText("Scratch");
      location->setText(projects_.path());
      QTest::mouseClick(dialog->GetButton(1), Qt::LeftButton);
      answered = true;
    });
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : frame_, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(answered);
    QTRY_VERIFY(frame_->GetStorage());
    SettleIdle();
    QVERIFY(QFile::exists(projects_.filePath("Scratch/Scratch.kvp")));
    QVERIFY2(LoggedErrors().isEmpty(), qPrintable(LoggedErrors().join("\n")));
  }

  // The gallery offers the language's members first, each with a
  // description and the icon of its kind.
  void galleryOffersTheLanguageMembers() {
    VTemplatesBarEx* bar = Bar();
    QVERIFY(bar);
    QCOMPARE(bar->FindFolder(Folder), 0);
    VTemplatesList* list = bar->GetList(0);
    QStringList names;
    for (int row = 0; row < list->GetCount(); ++row) {
      const VTemplateItem* item = list->GetTemplate(row);
      names << ToQString(item->name);
      QVERIFY2(item->description.Length() > 0, qPrintable(names.last()));
      QVERIFY2(item->icon && item->icon != VToons::Get().FindToon(u"?", VString(), VString()), qPrintable(names.last()));
    }
    QCOMPARE(names, QStringList({"01.Method", "02.Slot", "03.Property", "04.Variable", "05.Array", "06.Object",
                                 "07.Class", "08.Class variant", "09.Constant", "10.Enumeration", "11.Set",
                                 "12.Bitmap", "13.Font", "14.Auto object", "15.Inline code", "16.Group",
                                 "17.Legend", "18.Arrow"}));
  }

  // Each class member dragged into the class composer is made with its
  // kind, a name of its own and a brick; a second one gets the next name.
  void classTemplatesDropIntoTheClass() {
    OpenComposer(ClassPath);
    QVERIFY(composer_);
    const struct {
      const char* name;
      int kind;
      QStringList made;
    } cases[] = {
        {"01.Method", IdMETH, {"Method"}},
        {"01.Method", IdMETH, {"Method1"}},
        {"02.Slot", IdSLOT, {"Slot"}},
        {"03.Property", IdPROP, {"Property", "OnGetProperty", "OnSetProperty"}},
        {"03.Property", IdPROP, {"Property1", "OnGetProperty1", "OnSetProperty1"}},
        {"04.Variable", IdVARI, {"Variable"}},
        {"05.Array", IdARRA, {"Array"}},
        {"06.Object", IdOBJE, {"Object"}},
        {"16.Group", IdNOGR, {"Group"}},
        {"17.Legend", IdNOLE, {"Legend"}},
        {"18.Arrow", IdNOAR, {"Arrow"}},
    };
    int place = 0;
    for (const auto& c : cases) {
      QVERIFY2(DragTemplate(c.name, place++), c.name);
      VEntity* made = Member(ClassPath, c.made.first());
      QVERIFY2(made && made->GetEntityID() == c.kind, qPrintable(c.made.first()));
      for (const QString& name : c.made) QVERIFY2(Member(ClassPath, name), qPrintable(name));
      if (c.kind != IdNOGR && c.kind != IdNOLE && c.kind != IdNOAR)
        QVERIFY2(!Brick(made).isEmpty() && Brick(made) != "<0,0,0,0>", qPrintable(c.made.first()));
    }
    // The members list takes them as well.
    VMembersListEx* members = Inspector()->GetMembersList();
    QVERIFY(DragTemplate("04.Variable", place, members->viewport()));
    VEntity* variable = Member(ClassPath, u"Variable1");
    QVERIFY(variable && variable->GetEntityID() == IdVARI);
    // The accessors of the second property read and write their own property.
    QVERIFY(Body(ClassPath, u"OnSetProperty1").contains("pure Property1 = value;"));
    QVERIFY(Body(ClassPath, u"OnGetProperty1").contains("return pure Property1;"));
    QVERIFY2(LoggedErrors().isEmpty(), qPrintable(LoggedErrors().join("\n")));
  }

  // Delete in the members list: the status bar counts the members left at
  // once (the class itself, listed after them, is none of them) and the
  // description pane forgets the deleted member.
  void deleteInTheMembersListUpdatesCountAndDescription() {
    VMembersListEx* members = Inspector()->GetMembersList();
    QTRY_VERIFY(members->FindRow(u"Array") >= 0);
    QTreeWidgetItem* row = members->topLevelItem(members->FindRow(u"Array"));
    members->scrollToItem(row);
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->visualItemRect(row).center());
    SettleIdle();
    QCOMPARE(StatusCount(), QString("1 selected"));
    const int before = members->GetRowCount();
    QTest::keyClick(members, Qt::Key_Delete);
    SettleIdle();
    QVERIFY(!Member(ClassPath, u"Array"));
    QCOMPARE(members->GetRowCount(), before - 1);
    QCOMPARE(StatusCount(), QString("%1 total").arg(before - 2));
    auto* info = Inspector()->findChild<VShortInfo*>();
    QVERIFY(info);
    QVERIFY2(info->GetTitle() != VString(u"Array"), qPrintable(ToQString(info->GetTitle())));
  }

  // Each unit member dragged into the unit composer is made the same way.
  void unitTemplatesDropIntoTheUnit() {
    OpenComposer(UnitPath);
    QVERIFY(composer_);
    const struct {
      const char* name;
      int kind;
      const char16_t* made;
    } cases[] = {
        {"07.Class", IdCLAS, u"Class"},           {"07.Class", IdCLAS, u"Class1"},
        {"08.Class variant", IdVCLA, u"ClassVariant"}, {"09.Constant", IdCONS, u"Constant"},
        {"10.Enumeration", IdENUM, u"Enumeration"}, {"11.Set", IdSET, u"Set"},
        {"12.Bitmap", IdRESO, u"Bitmap"},         {"13.Font", IdRESO, u"Font"},
        {"14.Auto object", IdAUOB, u"AutoObject"}, {"15.Inline code", IdINLI, u"Inline"},
        {"16.Group", IdNOGR, u"Group"},           {"17.Legend", IdNOLE, u"Legend"},
        {"18.Arrow", IdNOAR, u"Arrow"},
    };
    int place = 0;
    for (const auto& c : cases) {
      QVERIFY2(DragTemplate(c.name, place++), c.name);
      VEntity* made = Member(UnitPath, c.made);
      QVERIFY2(made && made->GetEntityID() == c.kind, qPrintable(ToQString(c.made)));
      if (c.kind != IdNOGR && c.kind != IdNOLE && c.kind != IdNOAR)
        QVERIFY2(!Brick(made).isEmpty(), qPrintable(ToQString(c.made)));
      // A resource names a class of the framework, or a build refuses it.
      if (c.kind == IdRESO) {
        const VString cls = VAttribute::Attribute(made, AttrResourceClass, VString());
        QVERIFY2(frame_->GetStorage()->FindTag(VPath(cls)), qPrintable(ToQString(cls)));
      }
    }
    // The gallery's bitmap has the rows of a dropped image file, in their
    // order, the frames of a multi-frame bitmap among them.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(KORVANE_FIXTURES "/projects/Variants/logo.png")});
    const QPoint free(60 + 150 * (place % 4), 120 + 60 * (place / 4));
    QDragEnterEvent enter(free, Qt::CopyAction, &file, Qt::LeftButton, {});
    QApplication::sendEvent(composer_->viewport(), &enter);
    QDropEvent drop(free, Qt::CopyAction, &file, Qt::LeftButton, {});
    QApplication::sendEvent(composer_->viewport(), &drop);
    SettleIdle();
    VEntity* dropped = Member(UnitPath, u"logo");
    QVERIFY(dropped && dropped->GetEntityID() == IdRESO);
    QCOMPARE(ResourceRows(Member(UnitPath, u"Bitmap")), ResourceRows(dropped));
    QVERIFY(ResourceRows(dropped).contains("FrameSize framesize"));
    // Members of the class composer are refused here.
    QVERIFY(!DragTemplate("01.Method", place));
    QVERIFY2(LoggedErrors().isEmpty(), qPrintable(LoggedErrors().join("\n")));
  }

  // A method from the gallery opens in the Editor; written, stored with
  // Ctrl+Enter and called from Init, it runs with F5.
  void aMethodFromTheGalleryIsWrittenAndRun() {
    OpenComposer(ClassPath);
    QVERIFY(DragTemplate("01.Method", 0));
    SettleIdle();
    VTulanEditCtrlEx* editor = Editor();
    QVERIFY(editor && editor->GetShell());
    QVERIFY2(ToQString(editor->GetShell()->GetPath()).endsWith(".Method2"), qPrintable(ToQString(editor->GetShell()->GetPath())));
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "trace \"written from nothing\";");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    SettleIdle();
    QVERIFY2(Body(ClassPath, u"Method2").contains("trace \"written from nothing\";"), qPrintable(Body(ClassPath, u"Method2")));

    // Init of the class calls it: overridden from the members list.
    VMembersListEx* members = Inspector()->GetMembersList();
    QTRY_VERIFY(members->FindRow(u"Init") >= 0);
    QTreeWidgetItem* init = members->topLevelItem(members->FindRow(u"Init"));
    members->scrollToItem(init);
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->visualItemRect(init).center());
    SettleIdle();
    QTest::keyClick(members, Qt::Key_M, Qt::ControlModifier);
    SettleIdle();
    QVERIFY(Member(ClassPath, u"Init"));
    init = members->topLevelItem(members->FindRow(u"Init"));
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->visualItemRect(init).center());
    QTest::keyClick(members, Qt::Key_Return);
    SettleIdle();
    // Each member opens in an editor of its own.
    editor = Editor();
    QVERIFY(editor && editor->GetShell());
    QVERIFY(ToQString(editor->GetShell()->GetPath()).endsWith(".Init"));
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "Method2();");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    SettleIdle();
    QVERIFY2(Body(ClassPath, u"Init").contains("Method2();"), qPrintable(Body(ClassPath, u"Init")));

    // The composer's instance started anew with the stored Init and traced
    // already; the prototyper traces once more.
    const int traced = CountLogged("trace: \"written from nothing\"", 2);
    QTest::keyClick(editor, Qt::Key_F5);
    QTRY_VERIFY(IsPrototypeShown());
    QTRY_VERIFY2(CountLogged("trace: \"written from nothing\"", 2) == traced + 1, qPrintable(LogText(2)));
    QVERIFY2(LoggedErrors().isEmpty(), qPrintable(LoggedErrors().join("\n")));
    ClosePrototype();
    QTRY_VERIFY(!IsPrototypeShown());
  }

  // A text from the Views gallery shows on the black screen of a new
  // project when it runs.
  void aTextFromTheGalleryShowsOnTheNewScreen() {
    OpenComposer(ClassPath);
    QVERIFY(composer_);
    QVERIFY(DragTemplate("02.Text", 0, nullptr, u"04.Views"));
    VEntity* text = Member(ClassPath, u"Text");
    QVERIFY(text && text->GetEntityID() == IdOBJE);
    SettleIdle();
    const VRect bounds = ToRect(Preset(u"Text", u"Bounds"));
    QVERIFY(bounds.right > bounds.left && bounds.bottom > bounds.top);
    frame_->RunCommand(32881);
    QTRY_VERIFY(IsPrototypeShown());
    const QRect area(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    QTRY_VERIFY(BrightPixels(GrabPrototype(), area) > 0);
    // Around it the screen is black.
    QCOMPARE(BrightPixels(GrabPrototype(), area.translated(0, area.height() + 10)), 0);
    ClosePrototype();
    QTRY_VERIFY(!IsPrototypeShown());
    frame_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame_));
    QVERIFY2(LoggedErrors().isEmpty(), qPrintable(LoggedErrors().join("\n")));
  }

  void closesWithoutAsking() {
    prompter_.answers = {QMessageBox::No, QMessageBox::No};
    QVERIFY(frame_->close());
    SettleIdle();
  }

private:
  VInspector* Inspector() const { return dynamic_cast<VInspector*>(frame_->GetPanels().inspector); }
  VTemplatesBarEx* Bar() const {
    auto* gallery = dynamic_cast<VGallery*>(frame_->GetPanels().gallery);
    return gallery ? gallery->GetTemplates() : nullptr;
  }
  QString StatusCount() const {
    VStatusBar* bar = frame_->GetStatusBar();
    return bar ? bar->GetContent()->GetPaneText(1) : QString();
  }
  VTulanEditCtrlEx* Editor() const {
    auto* panel = dynamic_cast<VCodeInspector*>(frame_->GetPanels().codeInspector);
    return panel ? panel->GetEditor() : nullptr;
  }

  void OpenComposer(const VString& path) {
    frame_->NavigateTo(path, false);
    SettleIdle();
    composer_ = nullptr;
    for (auto* composer : frame_->findChildren<VComposerEditor*>())
      if (composer->isVisible() && composer->composerShell && composer->GetCore() &&
          composer->GetCore()->GetPath() == VPath(path))
        composer_ = composer;
  }

  // Presses the template's row in the gallery and drops the drag on an
  // empty place of the composer, or on the target; true when the drop was
  // taken.
  bool DragTemplate(const char* name, int place, QWidget* target = nullptr, const VString& from = Folder) {
    VTemplatesBarEx* bar = Bar();
    const int folder = bar->FindFolder(from);
    bar->OpenFolder(folder);
    SettleIdle();
    VTemplatesList* list = bar->GetList(folder);
    int row = -1;
    for (int i = 0; i < list->GetCount(); ++i)
      if (ToQString(list->GetTemplate(i)->name) == name) row = i;
    if (row < 0) return false;
    list->EnsureVisible(row);
    const QPoint at(60 + 150 * (place % 4), 120 + 60 * (place / 4));
    int effect = -1;
    VCourierDrag::SetRunner([&](VOleCourier& courier, int allowed) {
      effect = DropCourierOn(target ? target : composer_->viewport(), target ? QPoint(20, 20) : at, courier, allowed);
      return effect;
    });
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->GetItemRect(row).center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->GetItemRect(row).center());
    VCourierDrag::SetRunner(nullptr);
    SettleIdle();
    return effect > 0;
  }

  VEntity* Member(const VString& owner, const VString& name) const {
    VTag* tag = frame_->GetStorage()->FindTag(VPath(owner));
    return dynamic_cast<VEntity*>(tag ? tag->Find(name) : nullptr);
  }
  VEntity* Member(const VString& owner, const QString& name) const { return Member(owner, ToVString(name)); }

  // The value of an object's preset in the class.
  VString Preset(const VString& object, const VString& preset) const {
    VEntity* member = Member(ClassPath, object);
    VTag* tag = member ? member->Find(preset) : nullptr;
    VValue* value = tag ? VValue::FindNext(tag, nullptr) : nullptr;
    return value ? value->GetValue() : VString();
  }

  // The pixels of the area brighter than mid grey.
  static int BrightPixels(const QImage& image, const QRect& area) {
    int bright = 0;
    const qreal scale = image.devicePixelRatio();
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) {
        const QPoint at = QPoint(x, y) * scale;
        bright += image.rect().contains(at) && qGray(image.pixel(at)) > 128;
      }
    return bright;
  }

  // The resource attributes of a resource, as name and kind.
  static QStringList ResourceRows(VEntity* resource) {
    QStringList rows;
    for (VTag* child = resource ? resource->GetFirst() : nullptr; child; child = child->GetNext())
      if (auto* row = dynamic_cast<VEntity*>(child); row && row->GetEntityID() == IdRESI)
        rows << ToQString(row->GetName()) + " " + ToQString(VAttribute::Attribute(row, AttrMeta, VString()));
    return rows;
  }

  static QString Brick(VEntity* entity) {
    return ToQString(VAttribute::Attribute(entity, AttrBricksRect, VString::Empty).Trim());
  }

  QString Body(const VString& owner, const VString& name) const {
    VEntity* member = Member(owner, name);
    QString text;
    for (VTag* part = member ? member->GetFirst() : nullptr; part; part = part->GetNext())
      if (auto* logic = dynamic_cast<VLogic*>(part)) text += ToQString(logic->GetText());
    return text;
  }

  static QString LogText(int list) {
    QStringList lines;
    for (int i = 0; i < VLogSink::TheLog->GetCount(list); ++i) lines << ToQString(VLogSink::TheLog->At(i, list)->GetMsg());
    return lines.join('\n');
  }

  VMainFrame2* frame_;
  QTemporaryDir projects_;
  ScriptedPrompter prompter_;
  VComposerEditor* composer_ = nullptr;
};

int main(int argc, char** argv) {
  QTemporaryDir config, data, documents;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  qputenv("HOME", documents.path().toLocal8Bit());
  QByteArray program(argv[0]);
  char* studioArgv[] = {program.data(), nullptr};
  int studioArgc = 1;
  VApplication app(studioArgc, studioArgv);
  InstallStudioFactories();
  app.InitInstance([](VMainFrame2& frame) { InstallStudioParts(frame); });
  BlankProjectTest test(app.GetMainFrame());
  return QTest::qExec(&test, argc, argv);
}

#include "BlankProjectTest.moc"
