/*
 * Checks the dialog for a new project, from the path it composes while the user types to the
 * project that the frame builds from its answer. Most tests show the dialog without a modal run
 * and press its buttons directly, while a scripted prompter records questions and beeps and
 * supplies the answers. Tests that do enter a modal loop must schedule their actions beforehand,
 * since the call that opens the loop returns only when it ends. Files go into temporary folders,
 * apart from one template placed in the user's folder.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "ProjectDlgTests.h"
#include "controls/ControlEvents.h"
#include "controls/VButton.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VModule.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "projectdlg/VNewProjectDialog.h"
#include "projectdlg/VProjectDialogs.h"
#include "projectdlg/VOpenExampleDialog.h"
#include "projectdlg/VProjectTemplates.h"
#include "projectdlg/VSearchDialog.h"

namespace {

// The dialog shown as the modal run would show it.
struct ShownDialog {
  // The zero wait lets pending events run, so that a test starts with a dialog that has handled
  // its show events.
  ShownDialog() {
    dialog.show();
    QTest::qWait(0);
  }
  void Fill(const QString& name, const QString& location) {
    dialog.GetNameEdit()->setText(name);
    dialog.GetLocationEdit()->setText(location);
  }
  VNewProjectDialog dialog;
};

QString Path(VNewProjectDialog& dialog) { return dialog.GetPathLabel()->text(); }

}  // namespace

class NewProjectTest : public QObject {
  Q_OBJECT

private slots:
  // An empty path marks input that must be refused. Blanks around either field are trimmed and one
  // trailing slash is accepted, while a relative location, a double slash or a folder name that
  // starts or ends with a dot is not. Dots inside a name are fine, as the chooser test with
  // "Projects.2024" shows.
  void projectPathFollowsNameAndLocation_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << "P" << "/" << "/P";
    QTest::newRow("folder") << "P" << "/home/u/Projects" << "/home/u/Projects/P";
    QTest::newRow("trailing slash") << "P" << "/home/u/Projects/" << "/home/u/Projects/P";
    QTest::newRow("blanks trimmed") << " P " << " /home/u " << "/home/u/P";
    QTest::newRow("empty name") << "" << "/home/u" << "";
    QTest::newRow("parent") << "P" << "/home/u/../X" << "";
    QTest::newRow("double slash") << "P" << "/home//X" << "";
    QTest::newRow("dot folder") << "P" << "/home/.git" << "";
    QTest::newRow("dot before slash") << "P" << "/home./X" << "";
    QTest::newRow("trailing dot") << "P" << "/home/X." << "";
    QTest::newRow("relative") << "P" << "home/u" << "";
    QTest::newRow("pasted slash in name") << "a/b" << "/home/u" << "";
  }
  void projectPathFollowsNameAndLocation() {
    QFETCH(QString, name);
    QFETCH(QString, location);
    QFETCH(QString, path);
    ShownDialog shown;
    shown.Fill(name, location);
    QCOMPARE(Path(shown.dialog), path);
    // The OK button follows the path: it is enabled exactly when a path could be composed. This
    // relies on the dialog opening with a template already selected.
    QCOMPARE(shown.dialog.GetButton(1)->isEnabled(), !path.isEmpty());
  }

  void opensWithTheProgramTemplatesAndTheDocumentsFolder() {
    // A template in the user's folder must be listed after those of the program, so "Mine" is
    // expected last and "Blank project" first.
    const QString user = ToQString(VModule::GetUserPath().GetPath()) + "/ProjectTemplates/Mine";
    WriteFile(user + "/default.kvp", "x");
    ShownDialog shown;
    VProjectTemplates* list = shown.dialog.GetTemplates();
    QVERIFY(list->GetCount() >= 2);
    QCOMPARE(list->GetCurSel(), 0);
    QCOMPARE(ToQString(list->GetEntry(0)->name), QString("Blank project"));
    QCOMPARE(ToQString(list->GetEntry(list->GetCount() - 1)->name), QString("Mine"));
    QVERIFY(shown.dialog.GetLocationEdit()->text().endsWith("/Korvane Projects"));
    // The user's folder outlives this test, unlike a temporary one, so the template is taken away
    // again.
    QDir(user).removeRecursively();
  }

  void refusedCharactersBeepAndInsertNothing() {
    ScriptedPrompter prompter;
    ShownDialog shown;
    // The dialog opens with a proposed location; both fields are emptied so that the comparisons
    // see just the typed characters.
    shown.Fill("", "");
    QTest::keyClicks(shown.dialog.GetNameEdit(), "a.b");
    QCOMPARE(shown.dialog.GetNameEdit()->text(), QString("ab"));
    // The dot is refused in a name, which gives the first beep.
    QCOMPARE(prompter.beeps, 1);
    QTest::keyClicks(shown.dialog.GetLocationEdit(), "/x.y:z*\\");
    QCOMPARE(shown.dialog.GetLocationEdit()->text(), QString("/x.y:z"));
    // The location accepts the dot and the colon but refuses the asterisk and the backslash. That
    // adds two beeps to the one from the name, three in total.
    QCOMPARE(prompter.beeps, 3);
  }

  void theFolderPickerSetsTheLocation() {
    // Stands in for the folder chooser: it records what it was given and returns the answer set by
    // the test. The answer starts out empty, which is how a cancelled choice looks to the dialog.
    struct FolderPrompter : ScriptedPrompter {
      QString ChooseLocation(QWidget*, const QString& title, const QString& folder, const QString& name) override {
        asked << title << folder << name;
        return answer;
      }
      QString answer;
    } prompter;
    ShownDialog shown;
    shown.Fill("P", "/home/u/Projects");
    shown.dialog.GetButton(1076)->click();
    // The location is split at its last slash: "/home/u/Projects" opens "/home/u" with "Projects"
    // as the name. The empty answer then leaves the location as it was.
    QCOMPARE(prompter.asked, QStringList({"Choose the location for the new Korvane Project", "/home/u", "Projects"}));
    QCOMPARE(shown.dialog.GetLocationEdit()->text(), QString("/home/u/Projects"));
    prompter.answer = "/srv/work";
    shown.dialog.GetButton(1076)->click();
    // A chosen folder replaces the location, and the project path is composed anew from it.
    QCOMPARE(Path(shown.dialog), QString("/srv/work/P"));
  }

  // The chooser opens on the location's parent with the location's folder
  // in its name field and selected, so that Enter keeps it.
  void theChooserProposesTheLocationsOwnFolder() {
    QTemporaryDir dir;
    // The dot in the folder name shows that nothing is cut off as a file extension, and the second
    // folder gives the chooser another entry that it could wrongly select.
    QVERIFY(QDir(dir.path()).mkpath("u/Projects.2024") && QDir(dir.path()).mkpath("u/Other"));
    const QString parent = dir.filePath("u"), location = dir.filePath("u/Projects.2024");
    ShownDialog shown;
    shown.Fill("P", location);
    QString opened, proposed, selected;
    // Queued before the click, because the click doesn't return until the chooser closes. The
    // lambda runs inside the chooser's own event loop.
    QTimer::singleShot(0, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!chooser) return;
      opened = chooser->directory().absolutePath();
      if (auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit")) proposed = edit->text();
      auto* view = chooser->findChild<QAbstractItemView*>(chooser->viewMode() == QFileDialog::List ? "listView"
                                                                                                     : "treeView");
      // The chooser selects the entry once its folder is read, which a
      // loaded machine may take long for.
      if (view)
        (void)QTest::qWaitFor(
            [&] {
              for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
                if (index.column() == 0) selected = index.data().toString();
              return !selected.isEmpty();
            },
            60000);
      // Enter with nothing changed must accept the proposed folder, and it also ends the modal
      // loop that the click below is waiting in.
      QTest::keyClick(chooser, Qt::Key_Return);
    });
    QTest::mouseClick(shown.dialog.GetButton(1076), Qt::LeftButton);
    QCOMPARE(opened, parent);
    QCOMPARE(proposed, QString("Projects.2024"));
    QCOMPARE(selected, QString("Projects.2024"));
    QCOMPARE(shown.dialog.GetLocationEdit()->text(), location);
  }

  // A location not made yet is proposed as it is and taken back by Enter,
  // also below a folder that is missing; a location that is a file or lies
  // below one is refused, naming the file, and the chooser stays.
  void theChooserTakesALocationNotMadeYet_data() {
    // The paths are relative to the temporary folder, and an empty "opened" means that folder
    // itself. The chooser opens on the location's parent when that exists. Otherwise it opens on
    // the nearest existing folder and proposes the rest, as with "Documents/Korvane Projects" when
    // "Documents" is missing. An empty "inTheWay" means that the location is accepted.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("inTheWay");
    QTest::newRow("parent there") << "x/newprojects" << "x" << "newprojects" << "";
    QTest::newRow("parents missing") << "Documents/Korvane Projects" << "" << "Documents/Korvane Projects" << "";
    QTest::newRow("below a file") << "file/newprojects" << "" << "file/newprojects" << "file";
    QTest::newRow("deeper below a file") << "file/a/b" << "" << "file/a/b" << "file";
    QTest::newRow("a file") << "file" << "" << "file" << "file";
  }
  // One body covers both outcomes: "takes" decides whether Enter must close the chooser or leave
  // it open with a message. The values seen inside the modal loop are stored and compared after
  // it, since a failed check in the lambda would leave only the lambda.
  void theChooserTakesALocationNotMadeYet() {
    QFETCH(QString, location);
    QFETCH(QString, opened);
    QFETCH(QString, proposed);
    QFETCH(QString, inTheWay);
    const bool takes = inTheWay.isEmpty();
    ScriptedPrompter prompter;
    prompter.answers = {QMessageBox::Ok};
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("x"));
    WriteFile(dir.filePath("file"), "x");
    ShownDialog shown;
    shown.Fill("P", dir.filePath(location));
    QString start, name, qtSaid;
    bool enabled = false, stayed = false;
    // A box of the chooser's own is noted and closed.
    QTimer closer;
    // A message box opened by the chooser would start another modal loop and hold up the test. The
    // repeating timer still fires in that loop, closes the box and keeps its text, which must turn
    // out empty below.
    connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        qtSaid = box->text();
        box->done(QMessageBox::Ok);
      }
    });
    closer.start(20);
    QTimer::singleShot(0, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!chooser) return;
      start = chooser->directory().absolutePath();
      auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
      if (edit) name = edit->text();
      QPushButton* choose = chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
      enabled = choose->isEnabled();
      // The key press is handled before this call returns, so whether the chooser is still visible
      // tells at once if the location was taken.
      QTest::keyClick(edit, Qt::Key_Return);
      stayed = chooser->isVisible();
      // A chooser that refused the location must be closed here, or the click that opened it would
      // never return.
      if (stayed) chooser->reject();
    });
    QTest::mouseClick(shown.dialog.GetButton(1076), Qt::LeftButton);
    // Both sides go through QDir, so that the comparison doesn't depend on how the path was
    // written.
    QCOMPARE(start, QDir(dir.filePath(opened)).absolutePath());
    QCOMPARE(name, proposed);
    QCOMPARE(qtSaid, QString());
    // Choose stays at hand, so that choosing a file's place says why not.
    QVERIFY(enabled);
    QCOMPARE(stayed, !takes);
    const QString file = dir.filePath(inTheWay);
    QCOMPARE(prompter.asked, takes ? QStringList() : QStringList{"Can not create the directory '" + file + "'. '" +
                                                                     file + "' already exists and it is a file."});
    // The location is the same in both cases, since Enter confirms the proposal and a refused
    // choice changes nothing.
    QCOMPARE(shown.dialog.GetLocationEdit()->text(), dir.filePath(location));
    if (takes) QCOMPARE(Path(shown.dialog), dir.filePath(location + "/P"));
  }

  void withoutATemplateTheButtonStaysDisabled() {
    ShownDialog shown;
    shown.Fill("P", "/tmp");
    QVERIFY(shown.dialog.GetButton(1)->isEnabled());
    // With the selection gone the path is still valid, so the missing template alone must disable
    // the button.
    shown.dialog.GetTemplates()->SetCurSel(-1);
    QVERIFY(!shown.dialog.GetButton(1)->isEnabled());
    // Calls the handler directly, past the disabled button: it has to check for a template itself
    // and keep the dialog open.
    shown.dialog.OnOK();
    QVERIFY(shown.dialog.isVisible());
  }

  void okCreatesTheLocationAndHandsBackBothPaths() {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    ShownDialog shown;
    // Neither "a" nor "b" exists, so OK has to create both levels, and it does so without asking.
    shown.Fill("P", dir.filePath("a/b"));
    shown.dialog.GetButton(1)->click();
    QCOMPARE(shown.dialog.result(), int(VDialog::IdOk));
    QVERIFY(QFileInfo(dir.filePath("a/b")).isDir());
    // The project folder itself is the caller's.
    QVERIFY(!QFileInfo::exists(dir.filePath("a/b/P")));
    QCOMPARE(ToQString(shown.dialog.ProjectFolder), dir.filePath("a/b/P"));
    QVERIFY(ToQString(shown.dialog.TemplateFile.GetPath()).endsWith("/ProjectTemplates/01.Blank project/default.kvp"));
    QVERIFY(prompter.asked.isEmpty());
  }

  void anExistingFolderAsksAndAnExistingProjectIsRefused() {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("P"));
    ShownDialog shown;
    shown.Fill("P", dir.path());
    prompter.answers = {QMessageBox::No};
    shown.dialog.GetButton(1)->click();
    QVERIFY(shown.dialog.isVisible());
    // Reading with value gives an empty string when nothing was asked, so a missing question fails
    // the comparison instead of stopping the program.
    QCOMPARE(prompter.asked.value(0), "The folder '" + dir.filePath("P") +
                                          "' already exists. You want to continue and create the new Korvane "
                                          "Project inside this already existing folder?");

    // A unit file the template writes counts like the project file.
    for (const QString file : {"P/Application.kvu", "P/P.kvp"}) {
      WriteFile(dir.filePath(file), "mine");
      prompter.asked.clear();
      // The first answer agrees to use the existing folder; the second confirms the message that
      // refuses the file found inside it.
      prompter.answers = {QMessageBox::Yes, QMessageBox::Ok};
      shown.dialog.GetButton(1)->click();
      QVERIFY(shown.dialog.isVisible());
      QCOMPARE(prompter.asked.size(), 2);
      QCOMPARE(prompter.asked[1], "The file '" + dir.filePath(file) +
                                      "' already exists. Choose another name or location for the new Korvane Project.");
      // Removed so that the next round is refused for its own file alone, and so that the last
      // attempt finds an existing folder without any conflicting file.
      QFile::remove(dir.filePath(file));
    }

    prompter.answers = {QMessageBox::Yes};
    shown.dialog.GetButton(1)->click();
    QCOMPARE(shown.dialog.result(), int(VDialog::IdOk));
  }

  void aLocationThatCannotBeMadeShowsTheError() {
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    WriteFile(dir.filePath("file"), "x");
    ShownDialog shown;
    // "file" is a regular file, so no folder can be created below it.
    shown.Fill("P", dir.filePath("file/sub"));
    prompter.answers = {QMessageBox::Ok};
    shown.dialog.GetButton(1)->click();
    QVERIFY(shown.dialog.isVisible());
    // The file that stands in the way is named.
    QCOMPARE(prompter.asked, QStringList{"Can not create the directory '" + dir.filePath("file") + "'. '" +
                                         dir.filePath("file") + "' already exists and it is a file."});
    // The entered name survives the error, so the user can correct the location and try again.
    QCOMPARE(shown.dialog.GetNameEdit()->text(), QString("P"));
  }

  // Sends the help event to each dialog without showing it. Exactly one keyword is expected, so a
  // dialog must not pass the event on to a base class that would add another; the stored form has
  // "+" in place of each blank.
  void dialogsNameTheirHelpTopic() {
    VNewProjectDialog newProject;
    VOpenExampleDialog example;
    VSearchDialog search;
    const std::pair<QWidget*, QString> dialogs[] = {{&newProject, "Create New Project Dialog"},
                                                    {&example, "Open Example Dialog"},
                                                    {&search, "Search Project Dialog"}};
    for (const auto& [dialog, keyword] : dialogs) {
      VHelpKeywords keywords;
      VHelpKeywordsEvent event(&keywords);
      QApplication::sendEvent(dialog, &event);
      QCOMPARE(keywords.GetCount(), 1);
      QCOMPARE(ToQString(keywords.Get(0)), QString(keyword).replace(' ', '+'));
    }
  }

  // Runs the whole way from the menu command through the real dialog to the built project, then
  // runs the command again on a folder that is already taken.
  void theNewCommandBuildsTheBlankTemplate() {
    VLogSink sink;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    auto frame = ShownFrame();
    QVERIFY(frame);
    InstallProjectDialogs(*frame);
    // Has to be set up before RunCommand, which doesn't return while the dialog is open.
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<VNewProjectDialog*>(modal);
      QVERIFY(dialog);
      dialog->GetNameEdit()->setText("Alpha");
      dialog->GetLocationEdit()->setText(dir.path());
      dialog->GetButton(1)->click();
    });
    frame->RunCommand(32772);
    QCOMPARE(ToQString(frame->GetProjectFile()), dir.filePath("Alpha/Alpha.kvp"));
    QVERIFY(QFile::exists(dir.filePath("Alpha/Application.kvu")));
    // The application class is a screen of the profile's size, ready to take views.
    VTag* bounds = frame->GetStorage()->FindTag(VPath(u"Application::Application"));
    bounds = bounds ? bounds->Find(u"Bounds") : nullptr;
    VValue* value = bounds ? VValue::FindNext(bounds, nullptr) : nullptr;
    QVERIFY(value);
    auto* profile = dynamic_cast<VEntity*>(frame->GetStorage()->FindTag(VPath(u"Linux")));
    QVERIFY(profile);
    const QString size = ToQString(VAttribute::Attribute(profile, u"ScreenSize", VString::Empty));
    // The size text begins with a bracket, which mid(1) drops before the origin is put in front:
    // "<800,600>" would become "<0,0,800,600>".
    QCOMPARE(ToQString(value->GetValue()), "<0,0," + size.mid(1));
    // The project is closed so that the second command starts with none open.
    QVERIFY(frame->CloseProject());

    // Given a folder that already holds that project, the frame refuses too.
    const QByteArray before = [&] {
      QFile f(dir.filePath("Alpha/Alpha.kvp"));
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    // Replaces the built project with a recognisable text, so that any overwriting would show.
    WriteFile(dir.filePath("Alpha/Alpha.kvp"), "mine");
    // Puts a function in place of the dialog that returns the occupied folder at once. The
    // dialog's own check for existing files is bypassed, which leaves the refusal to the frame.
    frame->GetDialogs().newProject = [&](VFile& templateFile, VFile& destination) {
      templateFile = VFile(ToVString(QCoreApplication::applicationDirPath() + "/ProjectTemplates/01.Blank project/default.kvp"));
      destination = VFile(ToVString(dir.filePath("Alpha")));
      return true;
    };
    frame->RunCommand(32772);
    // Proves that the first run wrote a project file with content, so the later comparison isn't
    // made against a file that was never built.
    QVERIFY(!before.isEmpty());
    QFile f(dir.filePath("Alpha/Alpha.kvp"));
    f.open(QIODevice::ReadOnly);
    QCOMPARE(f.readAll(), QByteArray("mine"));
    // The refusal must reach the log exactly once and name the file that is in the way.
    QCOMPARE(CountLogged("The file '" + dir.filePath("Alpha/Alpha.kvp") + "' already exists."), 1);
  }
};

// Gives code outside this file a way to create the test without its class definition.
QObject* NewNewProjectTest() { return new NewProjectTest; }

#include "NewProjectTest.moc"
