/*
 * Tests the gallery window with a project loaded from disk and template folders written to a
 * temporary directory. The fixture builds and shows a gallery without a project; Open then writes
 * the templates, loads the storage and hands it to the shared icons and to the gallery, which
 * fills both panes. From there the tests type, click and drag in the panes and compare rows, tabs
 * and focus. The last test uses the gallery of the main frame instead and lets the frame open and
 * close the project.
 */
#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "GalleryTests.h"
#include "controls/ControlEvents.h"
#include "controls/core/VHelpKeywords.h"
#include "controls/VSearchEdit.h"
#include "controls/VTabCtrl.h"
#include "gallery/VCourierDrag.h"
#include "gallery/VGallery.h"
#include "model/VStorage.h"
#include "panels/VToons.h"
#include "shells/VBrowserShell.h"

namespace {

// Finds the first listed row with exactly this full name; -1 means it is not listed, which the
// tests use to check for hidden rows. The index holds only until the list is filtered or toggled.
int RowOf(VBrowserCtrlEx* browser, const char* name) {
  for (int i = 0; i < browser->GetItemCount(); ++i)
    if (ToQString(browser->GetInfo(i).name) == name) return i;
  return -1;
}

// The file's base name is the name by which the icon is looked up, so dots and spaces in it
// matter.
void PutIcon(const QString& name) {
  QDir().mkpath(UserFolder() + "/Icons");
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  QVERIFY(icon.save(UserFolder() + "/Icons/" + name + ".png"));
}

}  // namespace

class GalleryTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempProject> project_;
  std::unique_ptr<VLogSink> sink_;
  std::unique_ptr<VStorage> storage_;
  std::unique_ptr<VGallery> gallery_;
  // Lives as long as the test object, so files written by one test are still there for the next. A
  // test that counts folders has to run before one that adds some.
  QTemporaryDir program_;

  void Open() {
    PutFile(program_.path(), "01.Device.KVGF/Probe.KVG", TemplateText("Reads a sensor."));
    PutFile(program_.path(), "01.Device.KVGF/02.Gauge.KVG", TemplateText("Shows a value."));
    PutFile(program_.path(), "02.Views.KVGF/Rect.KVG", TemplateText("A rectangle."));
    gallery_->SetInstallationGallery(VFile(ToVString(program_.path())));
    storage_ = std::make_unique<VStorage>(sink_.get());
    QVERIFY(storage_->Load(VFile(ToVString(project_->path))));
    // The icons are shared by the whole program and must use the same storage as the gallery;
    // cleanup has to detach them again.
    VToons::Get().SetStorage(storage_.get());
    gallery_->SetStorage(storage_.get());
  }

private slots:
  void init() {
    project_ = std::make_unique<TempProject>();
    sink_ = std::make_unique<VLogSink>();
    gallery_ = std::make_unique<VGallery>(sink_.get());
    gallery_->show();
    // Qt reports a focus widget only while one of the program's windows is active, and a test
    // below checks it.
    gallery_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(gallery_.get()));
  }
  // Goes from user to used: the runner may hold a test's locals, the gallery points to the
  // storage, and both were given the sink.
  void cleanup() {
    VCourierDrag::SetRunner(nullptr);
    gallery_.reset();
    // Detaches the icons only while they still hold this fixture's storage. If a test never called
    // Open, both sides may be null and the call changes nothing.
    if (VToons::Get().GetStorage() == storage_.get()) VToons::Get().SetStorage(nullptr);
    storage_.reset();
    sink_.reset();
    project_.reset();
  }

  void closingTheProjectEmptiesBothPanesAndShowsTemplates() {
    QCOMPARE(gallery_->GetTemplates()->GetFolderCount(), 0);
    Open();
    QCOMPARE(gallery_->GetTemplates()->GetFolderCount(), 2);
    QCOMPARE(gallery_->GetTemplates()->GetOpenFolder(), 0);
    QVERIFY(gallery_->GetBrowser()->GetItemCount() > 6);
    gallery_->ShowBrowser();
    QCOMPARE(gallery_->GetCurrentPane(), gallery_->GetBrowser());
    QVERIFY(gallery_->GetSearch()->isVisible());
    QVERIFY(!gallery_->GetTemplates()->isVisible());
    // Leaves a search text and the browser pane behind, so that closing has both to reset.
    gallery_->GetSearch()->SetText("Panel");

    // A null storage is how the gallery is told that the project is closed.
    gallery_->SetStorage(nullptr);
    QCOMPARE(gallery_->GetTemplates()->GetFolderCount(), 0);
    QVERIFY(!gallery_->GetTemplatesShell());
    QCOMPARE(gallery_->GetBrowser()->GetItemCount(), 0);
    QVERIFY(gallery_->GetSearch()->GetText().isEmpty());
    QCOMPARE(gallery_->GetTabs()->GetCurSel(), 0);
    QVERIFY(gallery_->GetTemplates()->isVisible());
    QVERIFY(!gallery_->GetSearch()->isVisible());
  }

  void typingInTheBrowserSearchesAfterTheDelay() {
    Open();
    gallery_->ShowBrowser();
    VBrowserCtrlEx* browser = gallery_->GetBrowser();
    browser->setFocus();
    const int all = browser->GetItemCount();
    // The application's classes hang below the closed framework classes.
    QCOMPARE(RowOf(browser, "Application::Label"), -1);
    QVERIFY(RowOf(browser, "Core::Timer") >= 0);
    QElapsedTimer clock;
    // Started before the first key, so the time measured below can only be longer than the wait
    // itself and the lower bound holds on a slow machine.
    clock.start();
    QTest::keyClicks(browser, "Label");
    QCOMPARE(gallery_->GetSearch()->GetText(), QString("Label"));
    QCOMPARE(QApplication::focusWidget(), gallery_->GetSearch()->GetEdit());
    // The text and the focus have moved to the search box at once, but the rows must stay as they
    // are until the delay has run out.
    QCOMPARE(browser->GetItemCount(), all);
    QTRY_VERIFY(browser->GetItemCount() < all);
    QVERIFY(clock.elapsed() >= VGallery::SearchDelay);
    QVERIFY(RowOf(browser, "Application::Label") >= 0);
    QCOMPARE(RowOf(browser, "Core::Timer"), -1);
    QVERIFY(browser->GetInfo(RowOf(browser, "Application::Label")).plain);

    // Escape in the browser clears the search.
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(gallery_->GetSearch()->GetText().isEmpty());
    // The text is cleared at once, while the full list may come back only later, so this waits for
    // it.
    QTRY_COMPARE(browser->GetItemCount(), all);
  }

  void browserRowsComeFromTheShell() {
    Open();
    gallery_->ShowBrowser();
    VBrowserCtrlEx* browser = gallery_->GetBrowser();
    // A press on the toggle box of the open category closes it.
    QCOMPARE(ToQString(browser->GetInfo(0).tree), QString("c"));
    QVERIFY(browser->IsExpanded(0));
    QVERIFY(!browser->CanInspect(0));
    // Kept to show that opening the category again brings back exactly the rows that closing it
    // hid.
    const int rows = browser->GetItemCount();
    QTest::mousePress(browser->viewport(), Qt::LeftButton, {}, browser->GetToggleRect(0).center());
    QVERIFY(browser->GetItemCount() < rows);
    QVERIFY(browser->IsCollapsed(0));
    browser->SetCurSel(0);
    QTest::keyClick(browser, Qt::Key_Right);
    QCOMPARE(browser->GetItemCount(), rows);

    // Set on the shell directly, past the search box and its delay, so the rows can be read right
    // away.
    gallery_->GetBrowserShell()->SetFilter(u"Panel");
    const int panel = RowOf(browser, "Application::Panel");
    QVERIFY(panel >= 0);
    const VBrowserCtrl::XItemInfo info = browser->GetInfo(panel);
    QVERIFY(info.marker);
    QVERIFY(info.plain);
    QVERIFY(info.icon.StartsWith(VString(u"class")));
    QVERIFY(browser->CanInspect(panel));
    // This name does not contain the filter text, yet the row stays listed, drawn dim.
    QVERIFY(browser->GetInfo(RowOf(browser, "Core::View")).dim);

    // A class with variants drags for a derived class and a variant.
    std::vector<int> drags;
    // The runner captures a local, so it must not run after the test returns. The result is 1 only
    // when the courier carries data.
    VCourierDrag::SetRunner([&](VOleCourier& courier, int allowed) {
      drags.push_back(allowed);
      return courier.GetContent().GetSize() > 0 ? 1 : 0;
    });
    // The row has to be in view before its rectangle can serve as a mouse position.
    browser->scrollTo(browser->model()->index(panel, 0));
    const QPoint at = browser->GetNameRect(panel).center();
    QTest::mousePress(browser->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(browser->GetFocusedRow(), panel);
    // The 20 pixels are well past the distance that starts a drag, and the left button counts as
    // held.
    QMouseEvent move(QEvent::MouseMove, at + QPoint(20, 0), browser->viewport()->mapToGlobal(at + QPoint(20, 0)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(browser->viewport(), &move);
    QCOMPARE(drags, std::vector<int>{0x75});
  }

  void keysMoveBetweenTabsSearchAndBrowser() {
    Open();
    VBrowserCtrlEx* browser = gallery_->GetBrowser();
    QTest::keyClick(gallery_->GetTemplates()->GetOpenList(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(gallery_->GetTabs()->GetCurSel(), 1);
    QCOMPARE(gallery_->GetCurrentPane(), browser);
    browser->SetCurSel(0);
    // Down in the search box moves the browser's row, here from 0 to 1.
    QTest::keyClick(gallery_->GetSearch()->GetEdit(), Qt::Key_Down);
    QCOMPARE(browser->GetFocusedRow(), 1);
    // Keys that are no search characters stay in the browser.
    QTest::keyClick(browser, '-');
    QVERIFY(gallery_->GetSearch()->GetText().isEmpty());
    QTest::keyClick(browser, '*');
    QCOMPARE(gallery_->GetSearch()->GetText(), QString("*"));
    VCmdUI count(VGallery::CountPaneId);
    QVERIFY(gallery_->OnUpdateCommand(count));
    // Both sides use the current row count, so it does not matter that the search for "*" may
    // still be waiting.
    QCOMPARE(count.GetText(), QString("%1 total").arg(browser->GetItemCount()));

    VHelpKeywords keywords;
    // The event only points to the keywords; sendEvent returns after the handler has filled them
    // in.
    VHelpKeywordsEvent help(&keywords);
    QApplication::sendEvent(gallery_.get(), &help);
    QCOMPARE(ToQString(keywords.Get(0)), QString("Gallery+Browser+Window"));
    QTest::keyClick(browser, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(gallery_->GetCurrentPane(), gallery_->GetTemplates());
  }

  void templateRowsCarryTheirIconsAndProtection() {
    PutIcon("Widgets.Push Button");
    PutIcon("Clock");
    PutFile(program_.path(), "03.Widgets.KVGF/02.Push Button.KVG", TemplateText("A button."));
    Open();
    const struct {
      // Ordering prefixes are dropped first. An icon named folder.name wins, then one with the
      // name alone, then one from the type: "object Core::Timer" gives "object", while "note
      // group" stays whole.
      const char16_t *folder, *name, *type, *icon;
    } cases[] = {
        {u"03.Widgets", u"02.Push Button", u"object Core::View", u"Widgets.Push Button"},
        {u"05.Effects", u"01.Clock", u"object Core::Timer", u"Clock"},
        {u"05.Effects", u"Pulse", u"object Core::Timer", u"object"},
        {u"Notes", u"Group", u"note group", u"note group"},
    };
    for (const auto& c : cases) {
      // Works from the names alone: 05.Effects and Notes are never written to disk here.
      VToon* toon = VTemplatesBarEx::FindTemplateToon(c.folder, c.name, c.type);
      QVERIFY(toon);
      QCOMPARE(ToQString(toon->GetName()), ToQString(c.icon));
    }
    VTemplatesBarEx* pane = gallery_->GetTemplates();
    const VTemplateItem item = pane->MakeItem(u"03.Widgets", u"02.Push Button");
    QCOMPARE(ToQString(item.description), QString("A button."));
    QVERIFY(item.icon);
    QCOMPARE(item.flags, 0);
    // Taking away write permission is what sets the flag. It is given back below because the
    // directory outlives this test and Open writes the same file again.
    QFile(program_.path() + "/01.Device.KVGF/Probe.KVG").setPermissions(QFile::ReadOwner);
    QCOMPARE(pane->MakeItem(u"01.Device", u"Probe").flags, int(VTemplateItem::ReadOnly));
    QFile(program_.path() + "/01.Device.KVGF/Probe.KVG").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }

  void theFrameDocksTheGalleryAndBindsItToTheProject() {
    // The frame brings its own gallery, so the fixture's goes first. Open is not called either:
    // the frame loads the project itself.
    gallery_.reset();
    auto frame = ShownFrame();
    QVERIFY(frame);
    auto* gallery = dynamic_cast<VGallery*>(frame->GetToolWindow(VGallery::ControlId));
    QVERIFY(gallery);
    // The tool window and the panel pointer must be one object, or commands and project changes
    // could reach different galleries.
    QCOMPARE(dynamic_cast<VGallery*>(frame->GetPanels().gallery), gallery);
    QVERIFY(frame->OpenProject(ToVString(project_->path)));
    QVERIFY(gallery->GetTemplatesShell());
    QVERIFY(gallery->GetBrowser()->GetItemCount() > 0);
    // This command moves the tabs from the templates to the browser, which gives closing the
    // project a tab to reset.
    frame->RunCommand(33232);
    QCOMPARE(gallery->GetTabs()->GetCurSel(), 1);
    QVERIFY(frame->CloseProject());
    QVERIFY(!gallery->GetTemplatesShell());
    QCOMPARE(gallery->GetBrowser()->GetItemCount(), 0);
    QCOMPARE(gallery->GetTabs()->GetCurSel(), 0);
  }
};

QObject* NewGalleryTest() { return new GalleryTest; }

#include "GalleryTest.moc"
