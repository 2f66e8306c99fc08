/*
 * Runs the documentation and colour table commands in a real main frame with a temporary project.
 * Dialogs are answered by callbacks registered before the command starts, since the command
 * returns only when they are closed. The surroundings are replaced for the length of a scope: PATH
 * leads to a folder with a small script as help compiler or to an empty one, and the document
 * opener records addresses instead of starting programs. The tests then check files, the log,
 * remembered settings and the frame's counter of modal work.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "DocDialogTests.h"
#include "StudioFixtures.h"
#include "docdlg/VClutDialogs.h"
#include "docdlg/VDocumentOpener.h"
#include "docdlg/VExtractDocDialog.h"
#include "htmldoc/VHtmlBuilder.h"
#include "imaging/VColorStatistic.h"
#include "model/VStorage.h"
#include "shells/VSession.h"

namespace {
// A frame that counts the prototyper runs with colour statistic.
class CountingFrame : public VMainFrame2 {
public:
  int starts = 0;

protected:
  // Adds 1 for a run with statistic and 0 for one without. The base method is not called, so no
  // prototyper is started.
  void StartPrototyper(bool colorStatistic, bool) override { starts += colorStatistic; }
};

// Returns null at the first step that fails, so each test checks the frame before it uses it. The
// project is opened last, once the window is active.
std::unique_ptr<CountingFrame> OpenFrame(const TempProject& project) {
  auto frame = std::make_unique<CountingFrame>();
  if (!frame->Create()) return nullptr;
  frame->show();
  frame->activateWindow();
  if (!QTest::qWaitForWindowActive(frame.get())) return nullptr;
  if (!frame->OpenProject(ToVString(project.path))) return nullptr;
  return frame;
}

// PATH names only the folder until the end of the scope.
class SearchPath {
public:
  // The old value is saved in the initialiser, before the body overwrites PATH.
  explicit SearchPath(const QString& folder) : old_(qgetenv("PATH")) { qputenv("PATH", folder.toLocal8Bit()); }
  ~SearchPath() { qputenv("PATH", old_); }

private:
  QByteArray old_;
};

// A stand-in help compiler that makes the help file in its working folder.
QString WriteCompiler(const QTemporaryDir& tools) {
  QFile script(tools.filePath("chmcmd"));
  script.open(QIODevice::WriteOnly);
  // The script works with a PATH that holds only its own folder: the shell is given by its full
  // path and echo is built into it.
  script.write("#!/bin/sh\necho made > " + ToQString(VHtmlBuilder::HelpFile).toLatin1() + "\n");
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return tools.path();
}

// Keeps what was opened; a program named "viewer" takes the addresses for
// which the answer is true, none takes the others.
struct Opened {
  Opened(std::function<bool(const QUrl&)> answer = [](const QUrl&) { return true; }) {
    // The lambda keeps the address of this object, so the object must stay in place until its
    // destructor takes the lambda out again.
    old = SetDocumentOpener([this, answer](const QUrl& url) {
      urls << url;
      return answer(url) ? QString("viewer") : QString();
    });
  }
  // Puts back the opener found at construction. Nested objects unwind in reverse order, so an
  // inner one hands over to the outer one first.
  ~Opened() { SetDocumentOpener(old); }
  QList<QUrl> urls;
  VDocumentOpener old;
};

QString LogText(VLogSink& sink) {
  QStringList lines;
  for (int i = 0; i < sink.GetCount(0); ++i) lines << ToQString(sink.At(i, 0)->GetMsg());
  return lines.join('\n');
}

int CountFatal(VLogSink& sink) {
  int count = 0;
  for (int i = 0; i < sink.GetCount(0); ++i)
    if (sink.At(i, 0)->GetLogClass() == VLogFatalError::logClass) ++count;
  return count;
}

void WriteStatistic(const QString& file) {
  VColorStatistic statistic(nullptr);
  // The shift leaves 24 bits below the alpha byte, so i = 3 gives 0xFFDAA66D.
  for (int i = 0; i < 300; ++i) statistic.ColorStatCallback(0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
  statistic.WriteStatisticFile(VFile(ToVString(file)));
}
}  // namespace

class DocClutCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void extractRunsTheGeneratorHoldingAutosaveAndOpensTheHelpFile() {
    VLogSink sink;
    TempProject project;
    auto frame = OpenFrame(project);
    QVERIFY(frame);
    QTemporaryDir tools;
    SearchPath path(WriteCompiler(tools));
    int workWhileOpening = -1;
    // Reads the frame's counter at the moment of opening: the help file must open while the
    // command still counts as modal work, and the counter must be back at 0 afterwards.
    Opened opened([&](const QUrl&) {
      workWhileOpening = frame->GetModalWork();
      return true;
    });
    WhenDialog("VExtractDocDialog", [&](QWidget* modal) {
      ClickButton(modal, VExtractDocDialog::IdSelectAll);
      ClickButton(modal, VDialog::IdOk);
    });
    frame->RunCommand(33305);
    QVERIFY2(opened.urls.size() == 1, qPrintable(LogText(sink)));
    QCOMPARE(opened.urls[0].toLocalFile(), QDir(project.dir.filePath("HtmlDoc")).filePath("documentation.chm"));
    QCOMPARE(workWhileOpening, 1);
    QCOMPARE(frame->GetModalWork(), 0);
    // The chosen units are remembered in the project's attributes.
    const VStringVector units = frame->GetSession()->attrs.GetVector(u"extractDoc_Units");
    QVERIFY(units.GetSize() > 0);
    // Select all was clicked, so the remembered units must be as many as the project has.
    QCOMPARE(units.GetSize(), frame->GetStorage()->GetUnits().GetSize());
    // Only the text before the first placeholder is compared, which leaves out the values filled
    // in.
    QCOMPARE(CountLogged(ToQString(VHtmlBuilder::MsgSuccess).section('%', 0, 0)), 1);
    // The log names the compiler that ran and the viewer that opened the file.
    QCOMPARE(CountLogged(ToQString(VHtmlBuilder::MsgLaunching.Format(ToVString(tools.filePath("chmcmd"))))), 1);
    QCOMPARE(CountLogged(ToQString(VDocumentOpenerTexts::MsgOpenedHelp.Format(ToVString(opened.urls[0].toLocalFile()),
                                                                              u"viewer"))),
             1);
    QVERIFY(frame->CloseProject());
  }

  void withoutAViewerTheStartPageOpens() {
    VLogSink sink;
    TempProject project;
    auto frame = OpenFrame(project);
    QVERIFY(frame);
    QTemporaryDir tools;
    SearchPath path(WriteCompiler(tools));
    // Refuses the help file and takes everything else, which forces the fallback: the first
    // address is the help file, the second the start page.
    Opened opened([](const QUrl& url) { return !url.path().endsWith(".chm"); });
    WhenDialog("VExtractDocDialog", [&](QWidget* modal) {
      ClickButton(modal, VExtractDocDialog::IdSelectAll);
      ClickButton(modal, VDialog::IdOk);
    });
    frame->RunCommand(33305);
    QVERIFY2(opened.urls.size() == 2, qPrintable(LogText(sink)));
    const QString page = opened.urls[1].toLocalFile();
    QVERIFY2(page.endsWith(".html") && QFile::exists(page), qPrintable(page));
    const VString help = ToVString(opened.urls[0].toLocalFile());
    QCOMPARE(CountLogged(ToQString(VDocumentOpenerTexts::MsgOpenedStartPage.Format(help, ToVString(page), u"viewer"))),
             1);

    // Without a web browser either, the log says so and where the page is.
    Opened none([](const QUrl&) { return false; });
    // The inner opener refuses both files, and both must have been tried before the warning is
    // logged.
    WhenDialog("VExtractDocDialog", [&](QWidget* modal) { ClickButton(modal, VDialog::IdOk); });
    frame->RunCommand(33305);
    QCOMPARE(none.urls.size(), 2);
    QCOMPARE(CountLogged(ToQString(VDocumentOpenerTexts::MsgNoViewer.Format(help, ToVString(page)))), 1);
    QVERIFY(frame->CloseProject());
  }

  void aFailedRunOpensNothingAndCancelKeepsTheOptions() {
    VLogSink sink;
    TempProject project;
    auto frame = OpenFrame(project);
    QVERIFY(frame);
    // An empty folder as PATH hides any help compiler, so the run fails and the opener must not be
    // asked at all.
    QTemporaryDir noTools;
    SearchPath path(noTools.path());
    Opened opened;
    WhenDialog("VExtractDocDialog", [&](QWidget* modal) {
      static_cast<VExtractDocDialog*>(modal)->GetEdit(VExtractDocDialog::IdTitle)->setText("Manual");
      ClickButton(modal, VDialog::IdOk);
    });
    frame->RunCommand(33305);
    QVERIFY(opened.urls.isEmpty());
    QCOMPARE(frame->GetModalWork(), 0);
    // The title was confirmed with OK, so it is kept although the run itself failed.
    QCOMPARE(ToQString(frame->GetDocOptions().Title), QString("Manual"));

    WhenDialog("VExtractDocDialog", [&](QWidget* modal) {
      static_cast<VExtractDocDialog*>(modal)->GetEdit(VExtractDocDialog::IdTitle)->setText("Other");
      // Changes a check box as well as a text, so that Cancel is tested for both kinds of control.
      ClickButton(modal, VExtractDocDialog::IdVariants);
      ClickButton(modal, VDialog::IdCancel);
    });
    frame->RunCommand(33305);
    QCOMPARE(ToQString(frame->GetDocOptions().Title), QString("Manual"));
    QCOMPARE(frame->GetDocOptions().Variants, 0);
    QVERIFY(frame->CloseProject());
  }

  void clutCommandWritesTheDefaultFileIntoTheProjectFolder() {
    VLogSink sink;
    TempProject project;
    WriteStatistic(project.dir.filePath("ColorStatistic.txt"));
    auto frame = OpenFrame(project);
    QVERIFY(frame);
    QString shownFile;
    int workWhileRunning = -1;
    WhenDialog("VGenerateClutDialog", [&](QWidget* modal) {
      shownFile = static_cast<VGenerateClutDialog*>(modal)->GetFileEdit()->text();
      // Registered inside the first callback, before the click on OK that leads to the progress
      // dialog. It only reads the counter; the progress dialog closes by itself when the converter
      // is done.
      WhenDialog("VGenerateClutProgress", [&](QWidget*) { workWhileRunning = frame->GetModalWork(); });
      ClickButton(modal, VDialog::IdOk);
    });
    frame->RunCommand(33216);
    QCOMPARE(shownFile, QString("./Clut.txt"));
    QCOMPARE(workWhileRunning, 1);
    QCOMPARE(frame->GetModalWork(), 0);
    QVERIFY(QFile::exists(project.dir.filePath("Clut.txt")));
    // The path is remembered as it was shown, relative to the project, while the file itself lands
    // in the project folder.
    QCOMPARE(ToQString(frame->GetSession()->attrs.Get(u"generateClut_ClutFile")), QString("./Clut.txt"));
    QCOMPARE(ToQString(frame->GetSession()->attrs.Get(u"generateClut_Strategy")), QString("Popularity"));
    QVERIFY(frame->CloseProject());
  }

  // One row per way through the question. "kept" tells whether the statistic file is still there
  // afterwards, "starts" how often the prototyper was started with statistic.
  void colorStatisticStartAsksOnlyWhenTheFileExists_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("starts");
    QTest::newRow("no file") << false << 0 << false << false << 1;
    QTest::newRow("resume") << true << int(VDiscardColorStatistic::IdResume) << false << true << 1;
    QTest::newRow("discard") << true << int(VDiscardColorStatistic::IdDiscard) << false << false << 1;
    // A read-only statistic must survive Discard; the prototyper is then not started, so the old
    // file is not mixed with a new run.
    QTest::newRow("discard protected") << true << int(VDiscardColorStatistic::IdDiscard) << true << true << 0;
    QTest::newRow("cancel") << true << int(VDialog::IdCancel) << false << true << 0;
  }
  void colorStatisticStartAsksOnlyWhenTheFileExists() {
    QFETCH(bool, present);
    QFETCH(int, answer);
    QFETCH(bool, protect);
    QFETCH(bool, kept);
    QFETCH(int, starts);
    VLogSink sink;
    TempProject project;
    const QString file = project.dir.filePath("ColorStatistic.txt");
    if (present) WriteStatistic(file);
    if (protect) chmod(file.toLocal8Bit().constData(), 0444);
    auto frame = OpenFrame(project);
    QVERIFY(frame);
    bool asked = false;
    // Without a statistic file no question is expected, so none is answered and "asked" has to
    // stay false.
    if (present)
      WhenDialog("VDiscardColorStatistic", [&](QWidget* modal) {
        asked = true;
        ClickButton(modal, answer);
      });
    // The command counts as handled in all the rows, also when the user cancels or the file cannot
    // be discarded.
    QVERIFY(frame->OnCommand(33214));
    QCOMPARE(asked, present);
    QCOMPARE(QFile::exists(file), kept);
    QCOMPARE(frame->starts, starts);
    // Only the protected file may cause a fatal message, and exactly one; cancelling is not an
    // error.
    QCOMPARE(CountFatal(sink), protect ? 1 : 0);
    if (protect) QVERIFY(ToQString(sink.At(sink.GetCount(0) - 1, 0)->GetMsg()).endsWith("."));
    QVERIFY(frame->CloseProject());
  }
};

QObject* NewDocClutCommandsTest() { return new DocClutCommandsTest; }

#include "DocClutCommandsTest.moc"
