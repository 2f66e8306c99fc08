/*
 * Checks how project entries are read from a template folder, how high they are measured and how
 * they are painted. The loading tests build small folders on disk, run LoadFolder over them and
 * inspect the resulting entries. The height and painting tests compare exact pixel numbers, which
 * hold because init() fixes the resolution at 96 dpi before each test and cleanup() lifts that
 * again. Painting is judged by single pixels of a grabbed image.
 */
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>

#include "ProjectDlgTests.h"
#include "controls/DrawingHelpers.h"
#include "foundation/VLogSink.h"
#include "frame/VQtText.h"
#include "projectdlg/VProjectTemplates.h"

namespace {

QString Name(VProjectEntries& list, int index) { return ToQString(list.GetEntry(index)->name); }

const QByteArray longText =
    "A description long enough to wrap over many lines of the list, so that the entry would grow far beyond the "
    "cap of its icon heights if nothing held it back. It goes on and on, line after line, and then some more "
    "words follow to be sure that even a wide list needs a good number of lines for all of it.";

}  // namespace

class TemplatesTest : public QObject {
  Q_OBJECT

private slots:
  void init() { VDpi::SetOverride(96, 96); }
  void cleanup() { VDpi::ClearOverride(); }

  void displayNamesDropTheOrderingPrefix_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    QTest::newRow("prefix") << "01.Blank project" << "Blank project";
    // Only the part up to the first dot goes; a later dot belongs to the name.
    QTest::newRow("two dots") << "02.Display.Menu" << "Display.Menu";
    QTest::newRow("none") << "Plain" << "Plain";
  }
  void displayNamesDropTheOrderingPrefix() {
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    QCOMPARE(ToQString(VProjectEntries::DisplayName(ToVString(folder))), shown);
  }

  void templateFoldersNeedTheirProjectFile() {
    QTemporaryDir dir;
    // Written as 02 before 01, so the order checked below cannot come from the order of creation.
    WriteFile(dir.filePath("02.Display.Menu/default.kvp"), "x");
    WriteFile(dir.filePath("02.Display.Menu/info.txt"), "  Menu\r\nwith two lines\n\n");
    WriteIcon(dir.filePath("02.Display.Menu/icon.png"), 48, Qt::red);
    WriteFile(dir.filePath("01.Small/default.kvp"), "x");
    WriteIcon(dir.filePath("01.Small/icon.png"), 32, Qt::red);
    WriteFile(dir.filePath("03.NoProject/info.txt"), "text");
    WriteIcon(dir.filePath("03.NoProject/icon.png"), 48, Qt::red);
    WriteFile(dir.filePath("04.Broken/default.kvp"), "x");
    WriteFile(dir.filePath("04.Broken/icon.png"), "not a picture");
    // A directory named like the project file does not count as one, so this folder is left out
    // just as 03 is, which has none.
    QDir().mkpath(dir.filePath("05.Folder/default.kvp"));

    VProjectTemplates list;
    list.resize(400, 300);
    list.LoadFolder(VFile(ToVString(dir.path())), nullptr);
    QCOMPARE(list.GetCount(), 3);
    QCOMPARE(Name(list, 0), QString("Small"));
    QCOMPARE(Name(list, 1), QString("Display.Menu"));
    QCOMPARE(Name(list, 2), QString("Broken"));
    // White space is trimmed at both ends only; the line break inside stays as it was read.
    QCOMPARE(ToQString(list.GetEntry(1)->info), QString("Menu\r\nwith two lines"));
    QCOMPARE(ToQString(list.GetEntry(1)->projectFile.GetPath()), dir.filePath("02.Display.Menu/default.kvp"));
    QCOMPARE(list.GetEntry(1)->icon.GetWidth(), 48);
    // Icons of another size or that do not decode are left out, not scaled.
    QCOMPARE(list.GetEntry(0)->icon.GetWidth(), 0);
    QCOMPARE(list.GetEntry(2)->icon.GetWidth(), 0);
    QVERIFY(list.GetEntry(0)->info.Length() == 0);
  }

  void aFolderThatCannotBeScannedIsLogged() {
    VLogSink sink;
    QTemporaryDir dir;
    WriteFile(dir.filePath("file"), "x");
    VProjectTemplates list;
    // The path names a file, so it cannot be scanned as a folder: the list stays empty and exactly
    // one entry reaches the log. Only the fixed start of the message is compared.
    list.LoadFolder(VFile(ToVString(dir.filePath("file"))), &sink);
    QCOMPARE(list.GetCount(), 0);
    QCOMPARE(sink.GetCount(0), 1);
    QVERIFY(ToQString(sink.At(0, 0)->GetMsg()).startsWith("Failed to load the list of project templates. "));
  }

  void entryHeightsAreCapped() {
    VProjectTemplates templates;
    VExamples examples;
    for (VProjectEntries* list : {static_cast<VProjectEntries*>(&templates), static_cast<VProjectEntries*>(&examples)})
      list->resize(300, 400);
    const VString info = ToVString(QString::fromLatin1(longText));
    const int lh = QFontMetrics(CreateControlFont(FaceEmphasis), &templates).height();
    // Without a description the taller of the name line and the 48 pixel icon decides, plus 16 of
    // margin: a 20 pixel line gives 48 + 16 = 64.
    QCOMPARE(VProjectTemplates::MeasureEntry(&templates, 300, VString()), std::max(lh, 48) + 16);
    QCOMPARE(VExamples::MeasureEntry(&examples, 300, VString()), std::max(lh, 48) + 16);
    // The caps are two icon heights for templates (2 * 48 = 96) and three for examples (3 * 48 =
    // 144).
    QCOMPARE(VProjectTemplates::MeasureEntry(&templates, 300, info), 96);
    QCOMPARE(VExamples::MeasureEntry(&examples, 300, info), 144);
    // A short description fits below the name and the empty line.
    const int one = VProjectTemplates::MeasureEntry(&templates, 300, u"Short");
    QVERIFY(one > std::max(lh, 48) + 16 - 1 && one <= 96);

    // A narrower list re-measures its entries.
    templates.AddEntry(VFile(u"/x.kvp"), u"X", ToVString(QString::fromLatin1(longText.left(120))), VBitmap());
    // The entry has only 120 characters of the text: with all of it both widths could reach the
    // cap of 96 and the heights would be equal.
    templates.show();
    templates.resize(600, 400);
    QCoreApplication::processEvents();
    const int wide = templates.GetItem(0)->height;
    templates.resize(150, 400);
    QCoreApplication::processEvents();
    QVERIFY(templates.GetItem(0)->height > wide);
  }

  void aSelectedEntryShowsTheHighlightWhileFocused() {
    QWidget window;
    window.resize(320, 200);
    auto* list = new VProjectTemplates(&window);
    list->setGeometry(0, 0, 320, 200);
    VBitmap icon(48, 48, Rgba8888);
    // Red and alpha are both 0xFF and the value reads the same from either end, so byte order
    // cannot turn the red into blue.
    icon.Clear(0xFF0000FFu);
    list->AddEntry(VFile(u"/a.kvp"), u"With icon", u"Its text", icon);
    list->AddEntry(VFile(u"/b.kvp"), u"Without icon", VString(), VBitmap());
    list->SetCurSel(0);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());

    const QImage image = list->viewport()->grab().toImage();
    const QRect first = list->GetItemRect(0);
    const QRect second = list->GetItemRect(1);
    const QColor highlight = ToQColor(GetSysColor(list, ColorHighlight));
    const QColor window_ = ToQColor(GetSysColor(list, ColorWindow));
    // The background right of the text, the icon left and centred.
    QCOMPARE(image.pixelColor(first.right() - 3, first.top() + 3).rgb(), highlight.rgb());
    const int iconTop = first.top() + (first.height() - 48) / 2;
    QCOMPARE(image.pixelColor(8 + 24, iconTop + 24).rgb(), QColor(Qt::red).rgb());
    // The icon starts at x = 8, so the pixel just left of it must still show the background.
    QCOMPARE(image.pixelColor(7, iconTop + 24).rgb(), highlight.rgb());
    // Without an icon: an empty frame in the shaded text colour.
    const QColor frame = ToQColor(ShadeColor(GetSysColor(list, ColorWindowText), 128));
    // An entry without a description is 64 high when its line is no taller than the icon: the
    // frame starts (64 - 48) / 2 = 8 pixels down and its middle lies at 8 + 24 = 32.
    const int frameTop = second.top() + (second.height() - 48) / 2;
    QCOMPARE(image.pixelColor(8, frameTop + 24).rgb(), frame.rgb());
    // The middle shows the plain window colour: the frame is hollow, and this entry is not
    // selected.
    QCOMPARE(image.pixelColor(8 + 24, frameTop + 24).rgb(), window_.rgb());

    // Without the focus the selection turns to the button face.
    list->clearFocus();
    QTRY_VERIFY(!list->hasFocus());
    const QImage unfocused = list->viewport()->grab().toImage();
    QCOMPARE(unfocused.pixelColor(first.right() - 3, first.top() + 3).rgb(),
             ToQColor(GetSysColor(list, ColorButtonFace)).rgb());
  }
};

QObject* NewTemplatesTest() { return new TemplatesTest; }

#include "TemplatesTest.moc"
