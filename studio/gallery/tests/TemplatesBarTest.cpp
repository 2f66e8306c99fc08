/*
 * Drives the templates bar with sent mouse, key, focus and drag events, and checks labels, rows
 * and files on disk afterwards. An XGallery joins two folder trees, a read-only installed side in
 * its own temporary folder and a writable user side below UserFolder(). Tests put template files
 * on either side and then call Open, which makes the shell and attaches the bar to it. Folders are
 * looked up by their names with the number prefix, while buttons show them without it. The drag
 * runner and the clock are set on the classes themselves, so cleanup takes them back after a test.
 */
#include <memory>

#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <QClipboard>

#include "GalleryTests.h"
#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "controls/DrawingHelpers.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "gallery/VCourierDrag.h"
#include "gallery/VGallery.h"
#include "gallery/VRenameDialogs.h"
#include "shells/VTemplatesShell.h"

namespace {

// Time for the type-ahead moves only when a test changes this value, so delays are exact and need
// no waiting. It keeps its value between tests.
int64_t fakeNow = 0;
int64_t FakeClock() { return fakeNow; }

// Both sides of a gallery and the pane attached to its shell.
struct XGallery {
  // The user folder is shared by the whole run, unlike the program folder, so leftovers of an
  // earlier gallery would show up as extra rows.
  XGallery() { QDir(UserTemplates()).removeRecursively(); }
  ~XGallery() {
    // The bar and the shell are both still whole here. The shell is null in a gallery that was
    // never opened.
    if (shell) shell->Detach(&bar);
    // Protected files must go with the folder.
    for (const QString& file : protectedFiles) QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QDir(UserTemplates()).removeRecursively();
  }
  static QString UserTemplates() { return UserFolder() + "/Templates"; }
  // The bytes are written before the write permission goes, since a read-only file could not be
  // opened for writing. The path is noted so that the destructor can give the permission back.
  void Installed(const QString& path, const QByteArray& bytes = TemplateText("Installed.")) {
    PutFile(program.path(), path, bytes);
    protectedFiles << program.path() + "/" + path;
    QFile(program.path() + "/" + path).setPermissions(QFile::ReadOwner);
  }
  void User(const QString& path, const QByteArray& bytes = TemplateText("Mine.")) {
    PutFile(UserTemplates(), path, bytes);
  }
  // The width of 300 matters to the tests of narrow rows and of tooltips, which depend on how much
  // text fits.
  void Open() {
    shell = std::make_unique<VTemplatesShell>(&sink, VFile(ToVString(program.path())));
    shell->Attach(&bar);
    bar.resize(300, 500);
    bar.show();
  }
  VTemplatesList* List(const char* folder) const { return bar.GetList(bar.FindFolder(ToVString(folder))); }
  // Gives the names with their prefix, in list order. A folder that is not found gives an empty
  // result, just like a folder without templates.
  QStringList Rows(const char* folder) const {
    QStringList rows;
    if (VTemplatesList* list = List(folder))
      for (int i = 0; i < list->GetCount(); ++i) rows << ToQString(list->GetTemplate(i)->name);
    return rows;
  }
  bool Exists(const QString& path) const { return QFile::exists(UserTemplates() + "/" + path); }

  QTemporaryDir program;
  QStringList protectedFiles;
  VLogSink sink;
  VTemplatesBarEx bar;
  // Declared last and so destroyed first, while the sink it was given still exists.
  std::unique_ptr<VTemplatesShell> shell;
};

// Drags and drops a courier on a window, as the system's drag would.
int DropOn(QWidget* target, QPoint at, VOleCourier& courier, int allowed, Qt::KeyboardModifiers keys) {
  std::unique_ptr<QMimeData> data(courier.NewMimeData(false));
  // The drag's state is set for the span of these events and reset at the end, so that no later
  // event finds a drag still running.
  VOleCourier::CurrentDrag() = VOleCourier::Drag{true, allowed, 0};
  // Bit 2 of the allowed effects adds the move. With 1 alone a copy is all that is offered,
  // whatever keys are held.
  const Qt::DropActions actions = allowed & 2 ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction;
  int effect = 0;
  QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, keys);
  QApplication::sendEvent(target, &enter);
  // A target that refuses the enter event gets a leave instead of a drop, and the effect stays 0.
  if (enter.isAccepted()) {
    QDropEvent drop(at, actions, data.get(), Qt::LeftButton, keys);
    QApplication::sendEvent(target, &drop);
    // The result uses the same numbers as the allowed effects: 1 for a copy, 2 for a move, 0 for a
    // refused drop.
    if (drop.isAccepted()) effect = drop.dropAction() == Qt::MoveAction ? 2 : 1;
  } else {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
  }
  VOleCourier::CurrentDrag() = VOleCourier::Drag{};
  return effect;
}

QPoint RowCentre(VTemplatesList* list, int row) { return list->GetItemRect(row).center(); }

}  // namespace

class TemplatesBarTest : public QObject {
  Q_OBJECT

  std::unique_ptr<VCountingPrompter> prompter_;

private slots:
  void init() { prompter_ = std::make_unique<VCountingPrompter>(); }
  // Runs after a failed test too, where a failed check has already left the test function. The
  // runner must go because it refers to local variables of the drag test.
  void cleanup() {
    VCourierDrag::SetRunner(nullptr);
    VTemplatesList::SetClock(nullptr);
    prompter_.reset();
  }

  // The prefix reaches up to and including the first dot, and the rest is shown: "1.2.x" splits
  // into "1." and "2.x". Without a dot the prefix is empty, and a leading dot is a prefix by
  // itself.
  void namesLoseTheirPrefixAndStandardFoldersExplainThemselves() {
    const struct {
      const char16_t *name, *shown, *prefix;
    } names[] = {{u"02.Views", u"Views", u"02."}, {u"Views", u"Views", u""}, {u"1.2.x", u"2.x", u"1."}, {u".A", u"A", u"."}};
    for (const auto& n : names) {
      QCOMPARE(ToQString(ShownName(n.name)), ToQString(n.shown));
      QCOMPARE(ToQString(NamePrefix(n.name)), ToQString(n.prefix));
    }
    XGallery gallery;
    gallery.User("01.Device.KVGF/Probe.KVG");
    gallery.User("Mine.KVGF/Probe.KVG");
    gallery.Open();
    VBar* device = gallery.bar.GetButton(gallery.bar.FindFolder(u"01.Device"));
    QCOMPARE(device->GetLabel(), QString("Device"));
    QVERIFY(device->toolTip().contains("interface between the GUI application and the device"));
    QVERIFY(gallery.bar.GetButton(gallery.bar.FindFolder(u"Mine"))->toolTip().isEmpty());
    // The open folder's button is bold, the others are not.
    QCOMPARE(gallery.bar.GetOpenFolder(), 0);
    QVERIFY(device->GetTextFont().weight() > QFont::Normal);
    QCOMPARE(gallery.bar.GetButton(1)->GetTextFont().weight(), int(QFont::Normal));
  }

  void renamingKeepsThePrefixAndRefusesFileNameCharacters() {
    XGallery gallery;
    gallery.User("01.Device.KVGF/01.Probe.KVG");
    gallery.Open();
    // The handler is set before the rename is called, because the dialog is answered while that
    // call is still running.
    WhenModal([this](QWidget* modal) {
      auto* edit = modal->findChild<QLineEdit*>("1005");
      QCOMPARE(edit->selectedText(), QString("Device"));
      // The whole name is selected, so an accepted character would have replaced it. The unchanged
      // text and the one beep show that the dot was refused.
      QTest::keyClick(edit, '.');
      QCOMPARE(prompter_->beeps, 1);
      QCOMPARE(edit->text(), QString("Device"));
      edit->setText("Sensors");
      static_cast<QDialog*>(modal)->accept();
    });
    // The dialog was given "Device" and returned "Sensors", yet the folder becomes "01.Sensors",
    // so the prefix is put back by the rename. The template inside keeps its own name.
    gallery.bar.RenameOpenFolder();
    QVERIFY(gallery.Exists("01.Sensors.KVGF/01.Probe.KVG"));
    QCOMPARE(gallery.bar.GetButton(0)->GetLabel(), QString("Sensors"));
    QCOMPARE(ToQString(gallery.bar.GetOpenList()->GetFolder()), QString("01.Sensors"));

    // RenameSelected works on the selected row, so one is chosen first. This dialog has a second
    // field for the description.
    gallery.bar.GetOpenList()->SetCurSel(0);
    WhenModal([](QWidget* modal) {
      modal->findChild<QLineEdit*>("1005")->setText("Gauge");
      modal->findChild<QPlainTextEdit*>("1006")->setPlainText("Shows a value.");
      static_cast<QDialog*>(modal)->accept();
    });
    gallery.bar.GetOpenList()->RenameSelected();
    QCOMPARE(gallery.Rows("01.Sensors"), QStringList{"01.Gauge"});
    QCOMPARE(ToQString(gallery.bar.GetOpenList()->GetTemplate(0)->description), QString("Shows a value."));
  }

  void dragsMoveOrCopyBetweenFoldersAndAFailedPasteKeepsTheSource() {
    enum Target { OtherButton, OwnList };
    // The last two columns are the rows expected after the drag. All cases start with the user's
    // Sensor in Device and the installed Rect in Views. A plain drag to the other button moves
    // Sensor, while Rect is read-only and so is copied and stays in Views.
    const struct {
      const char* name;
      const char* source;
      int row;
      Target target;
      Qt::KeyboardModifiers keys;
      bool breakViews;
      QStringList device, views;
    } cases[] = {
        {"move", "01.Device", 0, OtherButton, {}, false, {}, {"Rect", "Sensor"}},
        {"ctrl copies", "01.Device", 0, OtherButton, Qt::ControlModifier, false, {"Sensor"}, {"Rect", "Sensor"}},
        {"own folder refuses", "01.Device", 0, OwnList, {}, false, {"Sensor"}, {"Rect"}},
        {"own folder with ctrl duplicates", "01.Device", 0, OwnList, Qt::ControlModifier, false,
         {"Sensor", "Sensor 1"}, {"Rect"}},
        {"read-only copies", "02.Views", 0, OtherButton, {}, false, {"Sensor", "Rect"}, {"Rect"}},
        {"failed paste", "01.Device", 0, OtherButton, {}, true, {"Sensor"}, {"Rect"}},
    };
    for (const auto& c : cases) {
      XGallery gallery;
      gallery.User("01.Device.KVGF/Sensor.KVG");
      gallery.Installed("02.Views.KVGF/Rect.KVG");
      // A file where the target's own folder would go.
      if (c.breakViews) PutFile(XGallery::UserTemplates(), "02.Views.KVGF", "x");
      gallery.Open();
      const int source = gallery.bar.FindFolder(ToVString(c.source));
      gallery.bar.OpenFolder(source);
      VTemplatesList* list = gallery.bar.GetList(source);
      // There are exactly two folders, at 0 and 1, so this gives the index of the one that is not
      // the source.
      const int other = 1 - source;
      QWidget* target = c.target == OwnList ? list->viewport() : static_cast<QWidget*>(&gallery.bar);
      const QPoint at = c.target == OwnList ? QPoint(10, 10) : gallery.bar.GetButton(other)->geometry().center();
      // Stays at -1 if the press starts no drag. That keeps a missing drag apart from a refused
      // drop, which gives 0.
      int effect = -1;
      VCourierDrag::SetRunner([&](VOleCourier& courier, int allowed) {
        effect = DropOn(target, at, courier, allowed, c.keys);
        return effect;
      });
      // The press alone starts the drag, and the runner performs the drop before the call returns.
      // The results can therefore be checked at once.
      QTest::mousePress(list->viewport(), Qt::LeftButton, {}, RowCentre(list, c.row));
      QVERIFY2(effect >= 0, c.name);
      // The button marked as drop target must be released however the drag ended, by a drop or by
      // a leave.
      QVERIFY2(gallery.bar.GetDropButton() == nullptr, c.name);
      QCOMPARE(gallery.Rows("01.Device"), c.device);
      QCOMPARE(gallery.Rows("02.Views"), c.views);
    }
  }

  void spaceStartsTemplateTypeAheadElseFoldersAreTyped() {
    VTemplatesList::SetClock(FakeClock);
    XGallery gallery;
    for (const char* name : {"Button", "Wheel", "Window"}) gallery.User(QString("03.Widgets.KVGF/%1.KVG").arg(name));
    gallery.User("01.Device.KVGF/Probe.KVG");
    gallery.User("04.Wires.KVGF/Cable.KVG");
    gallery.Open();
    const auto open = [&] { return ToQString(gallery.bar.GetOpenList()->GetFolder()); };
    // The first character after the bar got the focus searches from the first folder.
    QCOMPARE(open(), QString("01.Device"));
    // Focus starts the folder search afresh, shown by the count of 0. The three keys then find
    // Widgets, go on to Wires and wrap round to Widgets, with upper and lower case treated alike.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(&gallery.bar, &focus);
    QCOMPARE(gallery.bar.GetTypeAheadCount(), 0);
    fakeNow = 5000;
    QTest::keyClick(gallery.bar.GetOpenList(), 'w');
    QCOMPARE(open(), QString("03.Widgets"));
    QTest::keyClick(gallery.bar.GetOpenList(), 'W');
    QCOMPARE(open(), QString("04.Wires"));
    QTest::keyClick(gallery.bar.GetOpenList(), 'w');
    QCOMPARE(open(), QString("03.Widgets"));

    VTemplatesList* list = gallery.bar.GetOpenList();
    list->SetCurSel(0);
    // Space turns the next characters to the templates. From row 0, Button, the keys go to Wheel
    // and then Window. The second key comes 1800 after the space but 900 after the first key, so
    // the time limit runs from the last key.
    QTest::keyClick(list, Qt::Key_Space);
    fakeNow += 900;
    QTest::keyClick(list, 'w');
    QCOMPARE(list->GetCurSel(), 1);
    fakeNow += 900;
    QTest::keyClick(list, 'W');
    QCOMPARE(list->GetCurSel(), 2);
    QCOMPARE(open(), QString("03.Widgets"));
    // Too late for the templates: the character goes to the folders.
    fakeNow += 1001;
    QTest::keyClick(list, 'w');
    QCOMPARE(open(), QString("04.Wires"));
  }

  void narrowListsUseTallerRows() {
    XGallery gallery;
    gallery.User("01.Device.KVGF/Probe.KVG");
    gallery.Open();
    VTemplatesList* list = gallery.bar.GetOpenList();
    QVERIFY(!list->IsNarrow());
    const int wide = list->GetItem(0)->height;
    gallery.bar.resize(110, 500);
    // Lets pending layout and resize events reach the list before its width is judged.
    QApplication::processEvents();
    QVERIFY(list->IsNarrow());
    QVERIFY(list->GetItem(0)->height > wide);
    // The height stored in the row must follow the new width, not just the value calculated on
    // demand.
    QCOMPARE(list->GetItem(0)->height, list->CalcRowHeight());
  }

  void copyAndPasteGoThroughTheClipboardAndProtectedTemplatesStay() {
    XGallery gallery;
    gallery.Installed("01.Device.KVGF/Probe.KVG", TemplateText("Reads a sensor"));
    gallery.User("02.Mine.KVGF/Keep.KVG");
    gallery.Open();
    // A command counts as enabled only if the target handles it and also leaves it on, so an
    // unhandled one reads as disabled.
    const auto enabled = [&](VCommandTarget& target, int id) {
      VCmdUI ui(id);
      return target.OnUpdateCommand(ui) && ui.IsEnabled();
    };
    VTemplatesList* list = gallery.bar.GetOpenList();
    QVERIFY(!enabled(*list, VTemplatesList::CmdCopy));
    list->SetCurSel(0);
    QVERIFY(enabled(*list, VTemplatesList::CmdCopy));
    // An installed template can be copied, but whatever would change or remove its file stays off.
    for (int id : {VTemplatesList::CmdCut, VTemplatesList::CmdDelete, VTemplatesList::CmdRename})
      QVERIFY(!enabled(*list, id));
    // The clipboard outlives a single test, so it is emptied to make sure that paste depends on
    // the copy made below.
    QApplication::clipboard()->clear();
    QVERIFY(!enabled(gallery.bar, VTemplatesBar::CmdPaste));
    list->OnCommand(VTemplatesList::CmdCopy);
    QVERIFY(enabled(gallery.bar, VTemplatesBar::CmdPaste));
    // Paste goes into the open folder, so the target is opened between copy and paste.
    gallery.bar.OpenFolder(gallery.bar.FindFolder(u"02.Mine"));
    QVERIFY(gallery.bar.OnCommand(VTemplatesBar::CmdPaste));
    QCOMPARE(gallery.Rows("02.Mine"), QStringList({"Keep", "Probe"}));
    // The pasted copy is the user's and may be cut.
    VTemplatesList* mine = gallery.bar.GetOpenList();
    QCOMPARE(mine->GetCurSel(), 1);
    QVERIFY(enabled(*mine, VTemplatesList::CmdCut));
    VCmdUI count(VTemplatesList::CountPane);
    QVERIFY(mine->OnUpdateCommand(count));
    QCOMPARE(count.GetText(), QString("2 total"));

    // Help names the selected template and the open folder.
    VHelpKeywords keywords;
    VHelpKeywordsEvent help(&keywords);
    QApplication::sendEvent(&gallery.bar, &help);
    QCOMPARE(keywords.GetCount(), 2);
    QCOMPARE(ToQString(keywords.Get(0)), QString("Mine.Probe+template"));
    QCOMPARE(ToQString(keywords.Get(1)), QString("Mine+template+folder"));
  }

  void rowTooltipsShowDescriptionsThatDoNotFit() {
    XGallery gallery;
    gallery.User("01.Device.KVGF/Long.KVG", TemplateText("A description far too long for the narrow row of this list"));
    gallery.User("01.Device.KVGF/Short.KVG", TemplateText("Short"));
    gallery.Open();
    VTemplatesList* list = gallery.bar.GetOpenList();
    QVERIFY(!list->GetRowTooltip(0).isEmpty());
    QVERIFY(list->GetRowTooltip(1).isEmpty());
    // Row 5 does not exist in this list of two, and asking for it gives an empty text.
    QVERIFY(list->GetRowTooltip(5).isEmpty());
  }

  void anEmptyBarSaysSoAndUndoBringsADeletedTemplateBack() {
    XGallery gallery;
    gallery.User("01.Device.KVGF/Probe.KVG");
    // The bar is drawn before Open, so it has no shell yet and shows its message for the empty
    // state.
    gallery.bar.resize(200, 200);
    const QImage empty = gallery.bar.grab().toImage();
    const QColor grey = ToQColor(ShadeColor(ShadeColor(GetSysColor(&gallery.bar, ColorButtonText), 128), 32));
    bool text = false;
    // Searches the line at half the height of 200 for one pixel in the exact text colour. A single
    // match is enough.
    for (int x = 0; x < empty.width() && !text; ++x) text = empty.pixelColor(x, 100) == grey;
    QVERIFY(text);

    gallery.Open();
    VTemplatesList* list = gallery.bar.GetOpenList();
    list->SetCurSel(0);
    QVERIFY(list->OnCommand(VTemplatesList::CmdDelete));
    QVERIFY(gallery.Rows("01.Device").isEmpty());
    // The delete was given to the list, but undo is asked of the bar. It must restore both the row
    // and the file on disk.
    VCmdUI undo(VTemplatesBar::CmdUndo);
    QVERIFY(gallery.bar.OnUpdateCommand(undo) && undo.IsEnabled());
    gallery.bar.OnCommand(VTemplatesBar::CmdUndo);
    QCOMPARE(gallery.Rows("01.Device"), QStringList{"Probe"});
    QVERIFY(gallery.Exists("01.Device.KVGF/Probe.KVG"));
  }
};

QObject* NewTemplatesBarTest() { return new TemplatesBarTest; }

#include "TemplatesBarTest.moc"
