/*
 * Drives the tab row against a real session over a small project in memory. Stub editors write
 * each call they get into a shared journal, and the tests compare its lines to check both which
 * calls were made and their order. The journal outlives a single test, so Project empties it when
 * built and Journaled empties it at each reading. A test picks its own moment to attach the
 * session with SetSession; hidden editors are closed later, from the event loop, so checks on
 * closing have to wait for it.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QResizeEvent>
#include <QTemporaryDir>
#include <QTest>

#include "EditorTests.h"
#include "controls/DrawingHelpers.h"
#include "editors/VEditor.h"
#include "editors/VEditorTab.h"
#include "foundation/VFile.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "model/Model.h"
#include "shells/VSession.h"

namespace {

using Journal = std::vector<std::string>;
// Shared by all the stub editors, since the tab row makes them itself and a test has no other hold
// on them.
Journal journal;

std::string Utf8(const VString& text) { return text.ToUtf8(); }

// The window of the stand-in editor answers the copy command.
class EditorWindow : public QWidget, public VCommandTarget {
public:
  using QWidget::QWidget;
  int copies = 0, notices = 0;
  // The counter is raised before it is read, so a handled command gives a nonzero value and
  // returns true; any other id leaves the counter alone.
  bool OnCommand(int id) override { return id == 57634 && ++copies; }
  // The zoom combo's control.
  bool OnControlNotify(QWidget*, int controlId, int) override { return controlId == 1014 && ++notices; }
  bool OnUpdateCommand(VCmdUI& ui) override {
    if (ui.GetId() != 57634) return false;
    ui.Enable(true);
    return true;
  }
};

// Writes what the tab row asks of it into the journal.
class StubEditor : public VEditor {
public:
  explicit StubEditor(bool fails = false) : fails_(fails) {}
  // The base class goes first because it stores the view, whose path Note reads. The line is
  // written before the failure is returned, so a failing editor still shows up in the journal with
  // its create.
  bool Create(QWidget* parent, const QRect& rect, VView* shown) override {
    VEditor::Create(parent, rect, shown);
    Note("create");
    if (fails_) return false;
    window_ = new EditorWindow(parent);
    window_->setFocusPolicy(Qt::StrongFocus);
    window_->setGeometry(rect);
    window_->show();
    return true;
  }
  // A failed editor has no window, and deleting null does nothing. After a real delete the
  // QPointer reads null.
  void Close() override {
    Note("close");
    delete window_;
  }
  void Open() override { Note("open"); }
  void SaveState() override { Note("save"); }
  void SetPosition(const QRect&) override { Note("position"); }
  void Activate() override {
    Note("activate");
    if (window_) window_->setFocus();
  }
  void Hide() override {
    Note("hide");
    if (window_) window_->hide();
  }
  QWidget* GetWindow() override { return window_; }
  void SetPixelAccurate(bool on) override { Note(on ? "pixel 1" : "pixel 0"); }
  void SetMagneticSnap(bool on) override { Note(on ? "snap 1" : "snap 0"); }

private:
  // A line is the call, a space and the view's path. The project's path is empty, so its lines end
  // in the space, as in "create "; a dash stands for an editor without a view.
  void Note(const std::string& what) { journal.push_back(what + " " + (view ? Utf8(view->GetPath()) : "-")); }
  bool fails_;
  QPointer<EditorWindow> window_;
};

class FailingEditor : public StubEditor {
public:
  FailingEditor() : StubEditor(true) {}
};

// A tab row that keeps the projects dropped on it.
class TabRow : public VEditorTab {
public:
  QStringList dropped;

protected:
  void OpenDroppedProject(const VString& path) override { dropped << ToQString(path); }
};

VEntity* AddEntity(VTag* owner, const char16_t* name, int kind) {
  auto* entity = new VEntity(name, kind, 0);
  owner->Add(entity, nullptr);
  return entity;
}

// A project in memory: a unit with two classes and an enumeration, and a
// profile; the editors of classes are stand-ins, enumerations' fail.
struct Project {
  // The order of the members matters, as they are destroyed from the last to the first: the tab
  // row goes before its host, and both go before the factories, the session and the storage they
  // work with.
  VLogSink sink;
  VStorage storage{&sink};
  std::unique_ptr<VSession> session;
  VEditorMetaClassOf<StubEditor> classes{u"class"};
  VEditorMetaClassOf<StubEditor> root{u"Project"};
  VEditorMetaClassOf<FailingEditor> enums{u"enum"};
  QWidget host;
  TabRow tabs;

  // The session is started but not yet given to the row, so a test can set modes first or watch
  // the first editor being made. The journal is cleared last, which also drops what an earlier
  // test's teardown wrote.
  Project() {
    auto* unit = new VUnitEntity(u"Unit");
    storage.GetTree()->Add(unit, nullptr);
    AddEntity(unit, u"Dialog", IdCLAS);
    AddEntity(unit, u"Other", IdCLAS);
    AddEntity(unit, u"Colors", IdENUM);
    AddEntity(storage.GetTree(), u"Win32", IdPROF);
    session = std::make_unique<VSession>(&storage, &sink);
    session->New();
    host.resize(900, 400);
    tabs.Create(&host);
    tabs.setGeometry(0, 0, 900, 400);
    journal.clear();
  }
  // Takes the row off the session while every member is still alive.
  ~Project() { tabs.SetSession(nullptr); }

  QStringList Paths() const {
    QStringList paths;
    for (int i = 0; i < tabs.GetCount(); ++i) paths << ToQString(tabs.GetItem(i)->path);
    return paths;
  }
  QString ActivePath() const {
    const VSessionCtrl::VItem* item = tabs.GetItem(tabs.GetActiveTab());
    return item ? ToQString(item->path) : QString("-");
  }
  // False covers two cases: nobody answered for the command, or it was answered and left disabled.
  bool Enabled(int id) {
    VCmdUI ui(id);
    return tabs.OnUpdateCommand(ui) && ui.IsEnabled();
  }
};

// Reading empties the journal, so each call returns only the lines since the one before.
QStringList Journaled() {
  QStringList lines;
  for (const std::string& line : journal) lines << QString::fromStdString(line);
  journal.clear();
  return lines;
}

}  // namespace

class EditorTabTest : public QObject {
  Q_OBJECT

private slots:
  // Fixes the scale at 96 dpi, so that the pixel sizes expected below do not depend on the screen.
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void SessionEventsOpenCloseActivateAndRenameTabs() {
    Project p;
    p.tabs.SetSession(p.session.get());
    // The project tab, made from the replayed views, is active and cannot close.
    QCOMPARE(p.Paths(), QStringList({""}));
    QCOMPARE(p.ActivePath(), QString(""));
    QCOMPARE(p.tabs.GetItem(0)->close, 0);
    QCOMPARE(Utf8(p.tabs.GetItem(0)->viewClass), std::string("Project"));

    QVERIFY(p.session->Open(VPath(u"Unit::Dialog")));
    QVERIFY(p.session->Open(VPath(u"Unit")));
    QCOMPARE(p.Paths(), QStringList({"", "Unit::Dialog", "Unit"}));
    QCOMPARE(p.ActivePath(), QString("Unit"));
    QCOMPARE(p.tabs.GetItem(1)->close, 1);
    QCOMPARE(Utf8(p.tabs.GetItem(1)->viewClass), std::string("class"));

    // Ctrl+F6 highlights the view it would switch to until the walk ends.
    QVERIFY(p.session->PreActivateNext());
    QVERIFY(p.tabs.GetSelectedTab() >= 0);
    p.tabs.ClearSelectedTab();
    QCOMPARE(p.tabs.GetSelectedTab(), -1);

    // The row clicks through to the session.
    p.tabs.OpenView(u"Unit::Dialog");
    QCOMPARE(p.ActivePath(), QString("Unit::Dialog"));
    p.tabs.CloseView(u"Unit::Dialog");
    QCOMPARE(p.Paths(), QStringList({"", "Unit"}));

    // A renamed view keeps its tab under the new path and class.
    VView renamed(u"class", VPath(u"Unit::Renamed"), VViewsAttrs());
    // The event is built by hand and given straight to the row: it names the old path, Unit, and
    // carries the view with its new path and class. The session itself still knows the view as
    // Unit.
    VSession::VOnView rename(&renamed, u"Unit", 5);
    p.tabs.OnEvent(&rename);
    QCOMPARE(p.Paths(), QStringList({"", "Unit::Renamed"}));
    // The tab was of class unit before, so this shows that the class is replaced along with the
    // path.
    QCOMPARE(Utf8(p.tabs.GetItem(1)->viewClass), std::string("class"));

    // Without a session the row is empty and asks nothing.
    p.tabs.SetSession(nullptr);
    QCOMPARE(p.tabs.GetCount(), 0);
    p.tabs.OpenView(u"Unit");
  }

  void EditorsAreMadeShownAndClosedAtTheNextIdleUpdate() {
    Project p;
    // Set before there is any editor: the row has to remember the mode and hand it to each editor
    // it makes, after open. Magnetic snap is on without being asked for, as the next lines show.
    p.tabs.SetPixelAccurate(true);
    p.tabs.SetSession(p.session.get());
    QCOMPARE(Journaled(), QStringList({"create ", "open ", "pixel 1 ", "snap 1 "}));
    VEditor* project = p.tabs.GetCurrentEditor();
    QVERIFY(project);

    p.session->Open(VPath(u"Unit::Dialog"));
    QCOMPARE(Journaled(), QStringList({"save ", "hide ", "create Unit::Dialog", "open Unit::Dialog",
                                       "pixel 1 Unit::Dialog", "snap 1 Unit::Dialog"}));
    // The project's editor has been saved and hidden but not closed; it waits here for the idle
    // update.
    QCOMPARE(p.tabs.GetHiddenEditors(), project);
    // The old editor goes only once the new one shows; a new one each time.
    QTRY_VERIFY(!p.tabs.GetHiddenEditors());
    QCOMPARE(Journaled(), QStringList({"close "}));
    // Two switches without a turn of the event loop in between: the first hides the dialog's
    // editor, the second the new project editor. Both wait together, hence two close lines below.
    p.tabs.OpenView(u"");
    p.tabs.OpenView(u"Unit::Dialog");
    QVERIFY(p.tabs.GetCurrentEditor() != project);
    QTRY_VERIFY(!p.tabs.GetHiddenEditors());
    QCOMPARE(Journaled().filter("close").size(), 2);

    // Modes and size reach the current editor; a flush saves its state.
    p.tabs.SetMagneticSnap(false);
    // Sending the event runs the resize handler at once; the widget's real size stays as it was.
    QResizeEvent resize(QSize(700, 300), p.tabs.size());
    QApplication::sendEvent(&p.tabs, &resize);
    VShell::VOnFlush flush;
    p.tabs.OnEvent(&flush);
    QCOMPARE(Journaled(), QStringList({"snap 0 Unit::Dialog", "position Unit::Dialog", "save Unit::Dialog"}));

    // A unit has no editor class: its tab shows no editor.
    p.tabs.OpenView(u"Unit");
    QCOMPARE(p.ActivePath(), QString("Unit"));
    QVERIFY(!p.tabs.GetCurrentEditor());
    QVERIFY(!p.tabs.GetEditorWindow());
  }

  void TheFocusFollowsToTheNextEditor() {
    Project p;
    // A widget has the keyboard focus only inside an active window, so the host must be shown and
    // active before anything is checked.
    p.host.show();
    p.host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.host));
    p.tabs.SetSession(p.session.get());
    p.session->Open(VPath(u"Unit::Dialog"));
    // The focus was not in the old editor, so the switch must not pull it into the new one.
    QVERIFY(!Journaled().contains("activate Unit::Dialog"));
    p.tabs.ActivateEditor();
    QTRY_VERIFY(p.tabs.GetEditorWindow()->hasFocus());
    // Now the focus is in the dialog's editor, so the editor that replaces it must be activated.
    p.tabs.OpenView(u"Unit::Other");
    QVERIFY(Journaled().contains("activate Unit::Other"));
  }

  void AFailingEditorIsClosedAtOnceAndNeverTouchedAgain() {
    Project p;
    p.tabs.SetSession(p.session.get());
    p.session->Open(VPath(u"Unit::Colors"));
    // Throws away the lines of the first failed attempt, so that only the second one is compared
    // below.
    Journaled();
    p.session->Open(VPath(u"Unit::Dialog"));
    p.tabs.OpenView(u"Unit::Colors");
    QCOMPARE(p.Paths(), QStringList({"", "Unit::Colors", "Unit::Dialog"}));
    QCOMPARE(p.ActivePath(), QString("Unit::Colors"));
    QVERIFY(!p.tabs.GetCurrentEditor());
    // Waits for the dialog's editor, hidden by the switch back to the enumeration.
    QTRY_VERIFY(!p.tabs.GetHiddenEditors());
    QStringList lines = Journaled();
    // Exactly these two lines: no open, mode, save or hide reaches an editor whose Create failed.
    QCOMPARE(lines.filter("Unit::Colors"), QStringList({"create Unit::Colors", "close Unit::Colors"}));

    // Flush, resize and deactivation find no editor to save, place or hide.
    VShell::VOnFlush flush;
    p.tabs.OnEvent(&flush);
    QResizeEvent resize(QSize(600, 300), p.tabs.size());
    QApplication::sendEvent(&p.tabs, &resize);
    p.tabs.ActivateEditor();
    p.tabs.OpenView(u"");
    QCOMPARE(Journaled().filter("Unit::Colors"), QStringList());
  }

  void CloseCommandsKeepTheProjectTab() {
    Project p;
    p.tabs.SetSession(p.session.get());
    QVERIFY(!p.Enabled(VSessionCtrl::CmdCloseThis));
    QVERIFY(!p.Enabled(VSessionCtrl::CmdCloseAll));
    QVERIFY(!p.Enabled(VSessionCtrl::CmdCloseOthers));
    QVERIFY(!p.Enabled(VEditorTab::CmdNextView));
    // Running the command although it is disabled must not close the project tab either.
    p.tabs.OnCommand(VSessionCtrl::CmdCloseThis);
    QCOMPARE(p.Paths(), QStringList({""}));

    // Together with the project there are now five tabs, 0 to 4, so CmdFirstTab + 4 is the last
    // command with a tab behind it and CmdFirstTab + 5 stays disabled.
    for (const char16_t* path : {u"Unit", u"Unit::Dialog", u"Unit::Other", u"Win32"}) QVERIFY(p.session->Open(VPath(path)));
    QCOMPARE(p.tabs.GetCount(), 5);
    // Tab 1 by its menu item: the unit becomes active.
    QVERIFY(p.Enabled(VSessionCtrl::CmdFirstTab + 1));
    QVERIFY(!p.Enabled(VSessionCtrl::CmdFirstTab + 5));
    p.tabs.OnCommand(VSessionCtrl::CmdFirstTab + 1);
    QCOMPARE(p.ActivePath(), QString("Unit"));
    QVERIFY(p.Enabled(VSessionCtrl::CmdCloseThis));
    QVERIFY(p.Enabled(VEditorTab::CmdNextView));
    p.tabs.OnCommand(VSessionCtrl::CmdCloseOthers);
    QCOMPARE(p.Paths(), QStringList({"", "Unit"}));
    // With a path active, close-others needs a third tab.
    QVERIFY(!p.Enabled(VSessionCtrl::CmdCloseOthers));

    // Unit is the last tab, so the next view is the first one again, the project.
    p.tabs.OnCommand(VEditorTab::CmdNextView);
    QCOMPARE(p.ActivePath(), QString(""));
    QVERIFY(!p.Enabled(VSessionCtrl::CmdCloseThis));
    // With the project active, two tabs are enough: the other one can be closed.
    QVERIFY(p.Enabled(VSessionCtrl::CmdCloseOthers));
    p.session->Open(VPath(u"Unit::Dialog"));
    p.tabs.OpenView(u"");
    p.tabs.OnCommand(VSessionCtrl::CmdCloseOthers);
    QCOMPARE(p.Paths(), QStringList({""}));

    p.session->Open(VPath(u"Unit::Dialog"));
    p.tabs.OnCommand(VSessionCtrl::CmdCloseThis);
    QCOMPARE(p.Paths(), QStringList({""}));
    p.session->Open(VPath(u"Unit"));
    QVERIFY(p.Enabled(VSessionCtrl::CmdCloseAll));
    p.tabs.OnCommand(VSessionCtrl::CmdCloseAll);
    QCOMPARE(p.Paths(), QStringList({""}));
    QCOMPARE(p.ActivePath(), QString(""));
  }

  void CommandsGoToTheCurrentEditorFirst() {
    Project p;
    p.tabs.SetSession(p.session.get());
    p.session->Open(VPath(u"Unit::Dialog"));
    auto* window = dynamic_cast<EditorWindow*>(p.tabs.GetEditorWindow());
    QVERIFY(window);
    QVERIFY(p.Enabled(57634));
    QVERIFY(p.tabs.OnCommand(57634));
    QCOMPARE(window->copies, 1);
    // So do the toolbar combos' notifications.
    QVERIFY(p.tabs.OnControlNotify(nullptr, 1014, 1));
    QCOMPARE(window->notices, 1);
    // The unit has no editor, so the same ids now come back unhandled, which shows that the row
    // passed them on before and did not answer them itself.
    p.tabs.OpenView(u"Unit");
    QVERIFY(!p.tabs.OnControlNotify(nullptr, 1014, 1));
    QVERIFY(!p.tabs.OnCommand(57634));
    QVERIFY(!p.Enabled(57634));
  }

  void TheTabMenuListsByRankThenPath() {
    TabRow tabs;
    const struct {
      const char16_t* viewClass;
      const char16_t* path;
    } items[] = {{u"set", u"U::S"},    {u"class", u"U::B"}, {u"unit", u"U"},        {u"Project", u""},
                 {u"enum", u"U::E"},   {u"vclass", u"U::A"}, {u"profile", u"Win32"}, {u"other", u"X"},
                 {u"class", u"T::Z"}};
    // The row needs neither Create nor a session here: the order comes from the items alone.
    for (const auto& item : items) tabs.InsertTab(new VSessionCtrl::VItem(item.path, item.viewClass, nullptr), -1);
    QStringList order;
    for (int index : tabs.GetMenuOrder()) order << ToQString(tabs.GetItem(index)->path);
    // The ranks run Project 0, profile 1, unit 2, then class and vclass together as 3, so those
    // sort by path alone: T::Z, U::A, U::B. The enumeration and the set share rank 4, and the
    // unknown class comes last.
    QCOMPARE(order, QStringList({"", "Win32", "U", "T::Z", "U::A", "U::B", "U::E", "U::S", "X"}));

    // Only the first 255 tabs are listed.
    for (int i = 0; i < 300; ++i) tabs.InsertTab(new VSessionCtrl::VItem(u"P", u"unit", nullptr), -1);
    // With the nine tabs from above the row holds 309, so 54 are left out.
    QCOMPARE(static_cast<int>(tabs.GetMenuOrder().size()), VSessionCtrl::MenuTabs);
  }

  void TheTabMenuNamesEachTabAndTheCloseCommands() {
    Project p;
    p.tabs.SetSession(p.session.get());
    p.session->Open(VPath(u"Unit::Dialog"));
    p.session->Open(VPath(u"Unit"));
    QStringList texts;
    QList<int> ids;
    int icons = 0;
    // The menu holds up OnContextMenu until it closes, so the reader is started by a timer
    // beforehand. If no menu is up yet, it calls itself again after 10 ms; closing the menu at the
    // end lets the test go on.
    std::function<void()> read = [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return QTimer::singleShot(10, read);
      for (QAction* action : menu->actions()) {
        texts << action->text();
        ids << action->data().toInt();
        icons += action->icon().isNull() ? 0 : 1;
      }
      menu->close();
    };
    QTimer::singleShot(0, read);
    p.tabs.OnContextMenu(p.tabs.mapToGlobal(QPoint(10, 10)));
    // The project's text ends in a space because its path is empty. The empty text is the
    // separator, whose id reads as 0.
    QCOMPARE(texts, QStringList({"Project ", "unit Unit", "class Unit::Dialog", "", "&Close this Composer\tCtrl+F4",
                                 "Close &all Composers", "Close ot&her Composers"}));
    // The ids follow the tab's place in the row, not in the menu: the unit is listed second but is
    // tab 2, so it has 32889 + 2 = 32891, while the dialog is tab 1 with 32890.
    QCOMPARE(ids, QList<int>({32889, 32891, 32890, 0, 32840, 32865, 32866}));
    // Compares counts, so the check holds whether or not icons could be found for the tabs.
    int toons = 0;
    for (int i = 0; i < p.tabs.GetCount(); ++i) toons += p.tabs.GetItem(i)->icon ? 1 : 0;
    QCOMPARE(icons, toons);
  }

  void TabsAreMeasuredFromTheirTexts() {
    TabRow tabs;
    tabs.Create(nullptr);
    const QFontMetrics metrics(tabs.GetPathFont(), &tabs);
    VSessionCtrl::VItem unit(u"Application", u"unit", nullptr);
    tabs.MeasureItem(&unit);
    // The class line needs 16 pixels beyond its text, the path line none. With a path 70 wide and
    // a class text 22 wide, the wider is 70 against 38, and the tab measures 32 + 70 + 14 = 116.
    const int widest = std::max(metrics.horizontalAdvance("Application"), metrics.horizontalAdvance("unit") + 16);
    QCOMPARE(unit.width, 32 + widest + 14);
    QCOMPARE(unit.close, 1);
    VSessionCtrl::VItem root(u"", u"Project", nullptr);
    tabs.MeasureItem(&root);
    // The project has no path and no close button, and its class line gets no extra 16.
    QCOMPARE(root.width, 32 + metrics.horizontalAdvance("Project") + 14);
    QCOMPARE(root.close, 0);
  }

  void OnlyOneExistingProjectFileIsTaken() {
    QTemporaryDir dir;
    for (const char* name : {"A.kvp", "B.KVP", "C.kvu"}) {
      QFile file(dir.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder with the right ending, to show that the name alone is not enough.
    QDir(dir.path()).mkdir("Folder.kvp");
    const struct {
      QStringList names;
      bool taken;
    } cases[] = {{{"A.kvp"}, true},      {{"B.KVP"}, true},           {{"C.kvu"}, false},
                 {{"Folder.kvp"}, false}, {{"Missing.kvp"}, false},    {{"A.kvp", "B.KVP"}, false}};
    for (const auto& c : cases) {
      TabRow tabs;
      VFiles files;
      for (const QString& name : c.names) files.Add(VFile(ToVString(dir.filePath(name))));
      // Dragging over and dropping must agree on each case. A new row per case keeps the list of
      // dropped projects from carrying over.
      QCOMPARE(tabs.DragOverFiles(files, 0, 0, 0) != 0, c.taken);
      QCOMPARE(tabs.DropFiles(files, 1, 0, 0) != 0, c.taken);
      QCOMPARE(tabs.dropped, c.taken ? QStringList({dir.filePath(c.names[0])}) : QStringList());
    }
  }

  void ADragRestingOnATabOpensItsView() {
    Project p;
    p.tabs.SetSession(p.session.get());
    p.session->Open(VPath(u"Unit::Dialog"));
    // Goes back to the project, so that the dialog's tab is an inactive one for the drag to rest
    // on.
    p.tabs.OpenView(u"");
    const QPoint over = p.tabs.GetTabRect(1).center();
    p.tabs.OnDragOver(0, over.x(), over.y());
    QCOMPARE(p.tabs.GetSelectedTab(), 1);
    // Counts 0 to 9 only keep the tab highlighted; the view opens at count 10.
    for (int tick = 0; tick < 10; ++tick) p.tabs.OnDragHover(tick, over.x(), over.y());
    QCOMPARE(p.ActivePath(), QString(""));
    p.tabs.OnDragHover(10, over.x(), over.y());
    QCOMPARE(p.ActivePath(), QString("Unit::Dialog"));
    p.tabs.OnDragLeave();
    QCOMPARE(p.tabs.GetSelectedTab(), -1);
  }

  void TheActiveTabDrawsItsFrameAndTwoLines() {
    Project p;
    p.tabs.SetSession(p.session.get());
    p.session->Open(VPath(u"Unit::Dialog"));
    // Grabbing paints the row into an image, so the host need not be shown.
    const QImage image = p.tabs.grab().toImage();
    const QRect active = p.tabs.GetTabRect(1);
    const VColorRef face = GetSysColor(&p.tabs, ColorButtonFace);
    // The active tab is filled with the face colour shaded by -20, and its frame is that fill
    // shaded by a further -12. The top and the left edge are each probed at their middle.
    QCOMPARE(image.pixelColor(active.center().x(), active.top()), ToQColor(ShadeColor(ShadeColor(face, -20), -12)));
    QCOMPARE(image.pixelColor(active.left(), active.center().y()), ToQColor(ShadeColor(ShadeColor(face, -20), -12)));
    // An inactive, untouched tab keeps the face colour and no frame.
    const QRect idle = p.tabs.GetTabRect(0);
    QCOMPARE(image.pixelColor(idle.right() - 1, idle.top()), ToQColor(face));
    // Text in two lines: ink above and below the middle of the text area.
    const int x0 = active.left() + 41, x1 = active.right() - 5;
    // Ink is any pixel that differs from the active tab's fill, so one is enough for a line of
    // text to be found.
    auto inkIn = [&](int top, int bottom) {
      for (int y = top; y < bottom; ++y)
        for (int x = x0; x < x1; ++x)
          if (image.pixelColor(x, y) != ToQColor(ShadeColor(face, -20))) return true;
      return false;
    };
    QVERIFY(inkIn(active.top() + 2, active.center().y()));
    QVERIFY(inkIn(active.center().y(), active.bottom() - 1));
  }
};

// Hands out a new object without a parent. The class has Q_OBJECT inside a .cpp, so the moc file
// must be included after it.
QObject* NewEditorTabTest() { return new EditorTabTest; }

#include "EditorTabTest.moc"
