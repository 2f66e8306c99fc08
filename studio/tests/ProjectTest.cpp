/*
 * The tests take a main frame through the life of a project: open, change, save, autosave, reload
 * and close, as well as making a new one from a template. They work on temporary copies, so files
 * can be changed, removed or write-protected, and they judge the outcome by the bytes on disk, the
 * log and the frame's state. Questions to the user are answered by a ScriptedPrompter or by dialog
 * hooks that a test sets before it runs the command. The log and the settings are shared by the
 * whole process, so cleanup empties both after each test.
 */
#include <chrono>
#include <filesystem>

#include <QSettings>
#include <QTest>

#include "FrameTests.h"
#include "StudioFixtures.h"
#include "frame/VStudioSettings.h"
#include "model/VStorage.h"
#include "model/VTag.h"
#include "shells/VSession.h"

namespace {

// The frame is created but not shown, which is enough for work on projects. Null means that
// creation failed.
std::unique_ptr<VMainFrame2> Created() {
  auto frame = std::make_unique<VMainFrame2>();
  if (!frame->Create()) return nullptr;
  return frame;
}

// Marks a single tag as modified, so that the unit it belongs to has something to save. A path
// that finds no tag changes nothing, and the checks that follow then fail.
void Touch(VMainFrame* frame, const char16_t* path) {
  if (VTag* tag = frame->GetStorage()->FindTag(VPath(path))) tag->SetModified(1);
}

class ProjectTest : public QObject {
  Q_OBJECT

private slots:
  // Runs after each test, because the tests count log messages and read recent files; leftovers
  // would spoil the numbers of the next one.
  void cleanup() {
    QSettings().remove("10.00");
    for (int list = 0; list < 3; ++list) VLogSink::TheLog->Clear(list);
  }

  void OpenCloseAndReopenShowTitleSuccessAndBanner() {
    TempProject project;
    auto frame = Created();
    QVERIFY(frame);
    // The first time the session file is missing, which the log reports.
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    QCOMPARE(CountLogged("The project 'Variants.kvp'"), 0);
    // Storing the attributes and closing leave a session file behind, so the second open has
    // nothing to report and may log its success.
    frame->StoreProjectAttrs();
    QVERIFY(frame->CloseProject());
    for (int list = 0; list < 3; ++list) VLogSink::TheLog->Clear(list);

    QVERIFY(frame->OpenProject(ToVString(project.path)));
    QVERIFY(frame->GetStorage() && frame->GetSession());
    QCOMPARE(frame->windowTitle(), project.path + " - Korvane Studio Free");
    QCOMPARE(CountLogged("The project 'Variants.kvp' has been loaded successfully."), 1);
    QCOMPARE(VStudioSettings::GetRecentFiles().value(0), project.path);

    QVERIFY(frame->CloseProject());
    QVERIFY(!frame->GetStorage() && !frame->GetSession());
    QCOMPARE(frame->windowTitle(), QString("Korvane Studio Free"));
    // Closing removes the project's messages from the first list and leaves the banner as its only
    // entry.
    QCOMPARE(VLogSink::TheLog->GetCount(0), 1);
    QVERIFY(dynamic_cast<VLogWelcome*>(VLogSink::TheLog->At(0, 0)));

    // Something the user must read keeps the success message away.
    VLogSink::TheLog->Add(new VLogWarning(u"look here"), 0);
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    QCOMPARE(CountLogged("The project 'Variants.kvp'"), 0);

    // A project that does not load leaves the frame without one.
    QVERIFY(frame->CloseProject());
    QVERIFY(!frame->OpenProject(ToVString(project.dir.filePath("Missing.kvp"))));
    QVERIFY(!frame->GetStorage() && !frame->GetSession());
    QCOMPARE(frame->windowTitle(), QString("Korvane Studio Free"));
  }

  // A path that is no project file is said so in the log and to the
  // welcome screen; from the recent list it leaves the open project open.
  void MissingOrFolderPathsAreReported() {
    TempProject project;
    auto frame = Created();
    QVERIFY(frame);
    QStringList told;
    // Takes the place of the welcome screen and collects what it would be told.
    frame->GetDialogs().welcomeMessage = [&told](const VString& text) { told << ToQString(text); };
    const struct {
      QString path;
      QString message;
    } cases[] = {{project.dir.filePath("Missing.kvp"), "The project file '%1' does not exist."},
                 {project.dir.path(), "'%1' is a folder, not a project file."}};
    for (const auto& c : cases) {
      told.clear();
      // The path is put into the text, so the message must name exactly the path that was asked
      // for.
      const QString message = c.message.arg(c.path);
      QVERIFY(!frame->OpenProject(ToVString(c.path)));
      QCOMPARE(CountLogged(message), 1);
      QCOMPARE(told.size(), 1);
      // Only the beginning is compared, since the text for the welcome screen may go on after the
      // message.
      QVERIFY(told[0].startsWith(message));

      QVERIFY(frame->OpenProject(ToVString(project.path)));
      // The newest entry comes first in the recent list, so the command below tries to open the
      // bad path. The good project was opened before that, to show that it stays open.
      VStudioSettings::AddRecentFile(c.path);
      frame->RunCommand(57616);
      QCOMPARE(CountLogged(message), 2);
      QCOMPARE(ToQString(frame->GetProjectFile()), project.path);
      QVERIFY(frame->CloseProject());
    }
  }

  void ProjectAttributesSurviveSaveAndReopen() {
    TempProject project;
    auto frame = Created();
    QVERIFY(frame && frame->OpenProject(ToVString(project.path)));
    // Refers into the session, so it must not be used after CloseProject; the reopened project
    // gets a reference of its own further down.
    VViewsAttrs& attrs = frame->GetSession()->attrs;
    // Defaults are written out once the frame stores its attributes.
    frame->StoreProjectAttrs();
    QCOMPARE(ToQString(attrs.Get(u"extractDoc_Title")), QString("Documentation"));
    QCOMPARE(ToQString(attrs.Get(u"extractDoc_Destination")), QString("./HtmlDoc"));
    // The second argument is the opposite of the expected result in these checks, so a call that
    // merely gave it back would fail.
    QCOMPARE(attrs.GetBool(u"extractDoc_ClassOverview", 0), 1);
    QCOMPARE(attrs.GetBool(u"extractDoc_IgnoreAccessors", 0), 1);
    QCOMPARE(attrs.GetBool(u"search_WildCards", 1), 0);
    QVERIFY(!attrs.Find(u"codeInspector"));
    attrs.Set(u"extractDoc_Title", u"Manual");
    attrs.SetBool(u"search_WholeWords", 1);
    attrs.SetBool(u"debug_TrackUpdates", 1);
    QVERIFY(frame->GetSession()->Save(VFile(ToVString(project.path))));
    QVERIFY(frame->CloseProject());
    QVERIFY(frame->OpenProject(ToVString(project.path)));
    // Storing again after the reopen must not put the defaults back over the values that were
    // loaded.
    frame->StoreProjectAttrs();
    const VViewsAttrs& again = frame->GetSession()->attrs;
    QCOMPARE(ToQString(again.Get(u"extractDoc_Title")), QString("Manual"));
    QCOMPARE(again.GetBool(u"search_WholeWords", 0), 1);
    QCOMPARE(again.GetBool(u"debug_TrackUpdates", 0), 1);
  }

  void SaveQuestionsDecideWhetherTheProjectGoes() {
    TempProject project, other("Other");
    ScriptedPrompter prompter;
    auto frame = Created();
    QVERIFY(frame && frame->OpenProject(ToVString(project.path)));

    // Cancel in the first question keeps everything.
    frame->GetStorage()->GetTree()->SetModified(1);
    prompter.answers = {QMessageBox::Cancel};
    frame->RunCommand(32775);
    QVERIFY(frame->GetStorage());
    QCOMPARE(prompter.asked.size(), 1);
    QVERIFY(prompter.asked[0].startsWith("The project contains changes not yet saved in the project file. Do you wish "
                                         "to save the project file 'Variants.kvp'?"));

    // Cancel in a unit question keeps it too.
    Touch(frame.get(), u"Application::Label");
    // The first answer goes to the project's question and the second to the unit's. A No saves
    // nothing but does not yet settle the close, so the later Cancel still keeps the project open.
    prompter.answers = {QMessageBox::No, QMessageBox::Cancel};
    frame->RunCommand(32775);
    QVERIFY(frame->GetStorage());
    QVERIFY(prompter.asked.last().startsWith("The unit 'Application' contains changes not yet saved"));

    // Yes, then Cancel in the file dialog: saved, and still open.
    prompter.answers = {QMessageBox::Yes, QMessageBox::Yes};
    frame->RunCommand(32773);
    QVERIFY(frame->GetStorage());
    // The save comes before the file dialog, so cancelling the dialog does not take it back.
    QVERIFY(!frame->GetStorage()->IsModified());
    QCOMPARE(CountLogged("The project file 'Variants.kvp' has been saved successfully."), 1);
    QCOMPARE(CountLogged("The unit 'Application' has been saved successfully."), 1);

    // No to all opens the next project and writes nothing.
    frame->GetStorage()->GetTree()->SetModified(1);
    Touch(frame.get(), u"Application::Label");
    // Read before the command runs, to compare with the files after the project has gone.
    const QByteArray saved = project.Read("Variants.kvp"), unit = project.Read("Application.kvu");
    prompter.answers = {QMessageBox::No, QMessageBox::No};
    // The file the open dialog returns this time, which lets the command go on to the other
    // project.
    prompter.files = {other.path};
    frame->RunCommand(32773);
    QCOMPARE(ToQString(frame->GetProjectFile()), other.path);
    QCOMPARE(project.Read("Variants.kvp"), saved);
    QCOMPARE(project.Read("Application.kvu"), unit);

    // A write-protected project file fails the save and cancels the close.
    frame->GetStorage()->GetTree()->SetModified(1);
    // The failure depends on file permissions, so it needs a user whom they bind; a superuser
    // could still write.
    QFile::setPermissions(other.path, QFile::ReadOwner | QFile::ReadGroup);
    prompter.answers = {QMessageBox::Yes};
    // QWidget::close returns false when the window refuses to close, here because the agreed save
    // did not succeed.
    QVERIFY(!frame->close());
    QCOMPARE(ToQString(frame->GetProjectFile()), other.path);
    QFile::setPermissions(other.path, QFile::ReadOwner | QFile::WriteOwner);
  }

  void FrameworkUnitsAreNeverWritten() {
    TempProject project;
    ScriptedPrompter prompter;
    auto frame = Created();
    QVERIFY(frame && frame->OpenProject(ToVString(project.path)));
    // Compared at the very end, so it covers the save, the question on closing and the autosave
    // together.
    const QByteArray core = project.Read("Core.kvu");
    Touch(frame.get(), u"Core::Root");
    QVERIFY(frame->GetStorage()->IsUnitModified(VPath(u"Core")));

    frame->SaveAll();
    const QString saveText = "It seems you have modified the Wevra framework unit 'Core'.";
    QCOMPARE(CountLogged(saveText), 1);
    // The refusal has to be the newest entry of the first list and a fatal error, not a mere
    // warning.
    VLogItem* last = VLogSink::TheLog->At(VLogSink::TheLog->GetCount(0) - 1, 0);
    QVERIFY(dynamic_cast<VLogFatalError*>(last));
    QVERIFY(ToQString(last->GetMsg()).endsWith("The unit 'Core' has not been saved!"));

    prompter.answers = {QMessageBox::Cancel};
    // QuerySave returns 0 when the user cancels and 1 when the caller may go on. For a framework
    // unit the question offers only OK and Cancel, since saving is no choice: OK accepts that the
    // changes are lost.
    QCOMPARE(frame->QuerySave(), 0);
    QCOMPARE(prompter.buttons.last(), QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(prompter.asked.last().endsWith("The modifications of the unit 'Core' will be discarded."));
    prompter.answers = {QMessageBox::Ok};
    QCOMPARE(frame->QuerySave(), 1);

    // The unit is still modified, because OK in the question only allows the loss and discards
    // nothing yet. Autosave logs the same opening sentence, which brings the count to 2, but as a
    // warning.
    frame->AutoSave();
    QVERIFY(dynamic_cast<VLogWarning*>(VLogSink::TheLog->At(VLogSink::TheLog->GetCount(0) - 1, 0)));
    QCOMPARE(CountLogged(saveText), 2);
    QCOMPARE(project.Read("Core.kvu"), core);
    // The names are compared with regard to case: "Core" is a framework unit and "core" is not.
    QVERIFY(VMainFrame::IsFrameworkUnit(u"OldResources") && !VMainFrame::IsFrameworkUnit(u"core"));
  }

  void AutoSaveSkipsOldProjectsAndModalWork() {
    TempProject project;
    auto frame = Created();
    QVERIFY(frame && frame->OpenProject(ToVString(project.path)));
    const QByteArray before = project.Read("Variants.kvp");
    frame->GetStorage()->GetTree()->SetModified(1);
    // Together with the modified mark this gives autosave something to write that it must leave
    // alone until the user agrees to the update.
    frame->GetStorage()->GetTree()->SetOldVersion(1);
    const QString warning = "The project file 'Variants.kvp' has been created with an older version of Korvane. "
                            "Unless you save the project explicitly and confirm the question to update the project to "
                            "the current version 10.00, the autosave";
    // The warning is repeated at each autosave and not given just once, so both counts equal the
    // number of the tick.
    for (int tick = 1; tick <= 2; ++tick) {
      frame->AutoSave();
      QCOMPARE(CountLogged(warning), tick);
      QCOMPARE(CountLogged("Autosave the project ..."), tick);
    }
    QCOMPARE(project.Read("Variants.kvp"), before);

    // While modal work is under way autosave does not even log its start, so the count stays at 2.
    frame->BeginModalWork();
    frame->AutoSave();
    QCOMPARE(CountLogged("Autosave the project ..."), 2);
    frame->EndModalWork();

    // Autosave runs from its timer only when switched on.
    frame->GetStorage()->GetTree()->SetOldVersion(0);
    // Calls the timer's handler directly. The switch is read at each tick: the same frame does
    // nothing now and saves once the setting below is written.
    frame->OnTimer(VMainFrame::TimerAutoSave);
    QCOMPARE(CountLogged("Autosave the project ..."), 2);
    VStudioSettings::WriteProfileInt("AutoSaveEnabled", 1);
    frame->OnTimer(VMainFrame::TimerAutoSave);
    QCOMPARE(CountLogged("Autosave the project ..."), 3);
    QVERIFY(!frame->GetStorage()->IsProjectModified());
  }

  void NewProjectIsNamedAfterItsFolder() {
    TempProject sample;
    QTemporaryDir target;
    auto frame = Created();
    QVERIFY(frame);
    // The project takes the folder's name up to the dot, so "Alpha.2" gives "Alpha.kvp". Neither
    // "Work" nor the folder in it exists yet, so the command has to create both.
    const QString folder = target.filePath("Work/Alpha.2");
    // Stands in for the dialog: it fills in the template and the target folder, and true means
    // that the user agreed.
    frame->GetDialogs().newProject = [&](VFile& templateFile, VFile& destination) {
      templateFile = VFile(ToVString(sample.path));
      destination = VFile(ToVString(folder));
      return true;
    };
    frame->RunCommand(32772);
    QCOMPARE(ToQString(frame->GetProjectFile()), folder + "/Alpha.kvp");
    QVERIFY(QFile::exists(folder + "/Alpha.kvp"));
    // The unit keeps its name; only the project file is renamed after the folder.
    QVERIFY(QFile::exists(folder + "/Application.kvu"));
    QVERIFY(!frame->GetStorage()->IsModified());

    // Cancel in the dialog keeps the open project.
    frame->GetDialogs().newProject = [](VFile&, VFile&) { return false; };
    frame->RunCommand(32772);
    QCOMPARE(ToQString(frame->GetProjectFile()), folder + "/Alpha.kvp");
  }

  // A project made from the shipped blank template starts without a
  // warning: the template carries its session file.
  void BlankTemplateMakesAProjectWithoutWarnings() {
    QTemporaryDir target;
    auto frame = Created();
    QVERIFY(frame);
    // The template is looked up beside the running program, so it must have been put there before
    // the tests start. The check below tells a missing template from a failure of the command.
    const QString blank = QCoreApplication::applicationDirPath() + "/ProjectTemplates/01.Blank project/default.kvp";
    QVERIFY(QFile::exists(blank));
    frame->GetDialogs().newProject = [&](VFile& templateFile, VFile& destination) {
      templateFile = VFile(ToVString(blank));
      destination = VFile(ToVString(target.filePath("Blank")));
      return true;
    };
    frame->RunCommand(32772);
    QCOMPARE(ToQString(frame->GetProjectFile()), target.filePath("Blank/Blank.kvp"));
    // Collects whatever is not information, success or the banner. Comparing with an empty list
    // makes a failure print the texts themselves.
    QStringList warnings;
    for (int i = 0; i < VLogSink::TheLog->GetCount(0); ++i)
      if (VLogItem* item = VLogSink::TheLog->At(i, 0); !dynamic_cast<VLogInformation*>(item) &&
                                                      !dynamic_cast<VLogSuccess*>(item) &&
                                                      !dynamic_cast<VLogWelcome*>(item))
        warnings << ToQString(item->GetMsg());
    QCOMPARE(warnings, QStringList());
  }

  void ChangedOutsideUnitsAreOfferedForReload() {
    TempProject project;
    ScriptedPrompter prompter;
    auto frame = Created();
    QVERIFY(frame && frame->OpenProject(ToVString(project.path)));
    // An unknown unit gives false.
    QVERIFY(!frame->ReloadUnit(u"Nowhere"));
    prompter.answers = {QMessageBox::No};
    // True although the user declines: the result says that the unit could be offered for reload,
    // not that it was reloaded.
    QVERIFY(frame->ReloadUnit(u"Application"));
    QCOMPARE(prompter.asked.last(), QString("Do you really want to reload the content of the unit 'Application'?"));
    prompter.answers = {QMessageBox::Yes};
    QVERIFY(frame->ReloadUnit(u"Application"));
  }

  // An offer made before the unit's file went (a rename saved and undone)
  // must not cost the work: nothing to reload, the unit stays fit to save.
  void AReloadOfferForAGoneFileKeepsTheUnit() {
    TempProject project;
    ScriptedPrompter prompter;
    auto frame = Created();
    QVERIFY(frame && frame->OpenProject(ToVString(project.path)));
    VStorage* storage = frame->GetStorage();
    // Removed while the unit is loaded, so the content in memory is the only one left.
    QVERIFY(QFile::remove(project.dir.filePath("Application.kvu")));
    // A Yes stands ready, but the question must not come up at all: agreeing to it would drop the
    // content with nothing to load in its place.
    prompter.answers = {QMessageBox::Yes};
    QVERIFY(!frame->ReloadUnit(u"Application"));
    QVERIFY2(prompter.asked.isEmpty(), qPrintable(prompter.asked.join('\n')));
    QVERIFY(storage->IsUnitLoaded(VPath(u"Application")));
    // The result 1 shows that the unit can still be written although its file was gone.
    QCOMPARE(storage->SaveUnit(VPath(u"Application")), 1);
  }

  void AnOutsideChangeAloneLosesNothingOnClose() {
    TempProject project;
    ScriptedPrompter prompter;
    auto frame = Created();
    QVERIFY(frame && frame->OpenProject(ToVString(project.path)));
    VStorage* storage = frame->GetStorage();
    // The copied project file differs from what the studio writes: saved once, nothing is left to save.
    frame->SaveAll();
    QVERIFY(!storage->IsModified());
    // Called once before the file is changed, so that the change is met by the later call and the
    // single warning belongs to it.
    storage->UpdateUnits();
    const QString file = project.dir.filePath("Application.kvu");
    {
      // The block closes the file before its time is set; a write flushed later would replace that
      // time.
      QFile out(file);
      QVERIFY(out.open(QIODevice::Append));
      out.write("\n");
    }
    const std::filesystem::path path = file.toStdString();
    // Moves the file time forward by a clear margin, since a write shortly after the last save
    // could carry the same time on a coarse file system.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
    storage->UpdateUnits();
    const QString warning = "The unit 'Application' has been changed outside Korvane.";
    QCOMPARE(CountLogged(warning), 1);
    // The outside change alone marks the unit as modified, so QuerySave has to tell this from the
    // user's own changes.
    QVERIFY(storage->IsUnitModified(VPath(u"Application")));

    // The user changed nothing: closing asks nothing and writes nothing.
    const QByteArray outside = project.Read("Application.kvu");
    prompter.asked.clear();
    // Kept in a variable so that an unexpected question is reported with its text before the
    // result is compared.
    const int answer = frame->QuerySave();
    QVERIFY2(prompter.asked.isEmpty(), qPrintable(prompter.asked.join('\n')));
    QCOMPARE(answer, 1);
    QCOMPARE(project.Read("Application.kvu"), outside);

    // Saved over on purpose: the warning leaves the log.
    prompter.answers = {QMessageBox::Yes};
    // An explicit save does write the unit, but first asks whether to replace the file that was
    // changed outside.
    frame->SaveAll();
    QCOMPARE(prompter.asked.size(), 1);
    QVERIFY(prompter.asked.last().startsWith("The original file for the unit 'Application' seems to be modified"));
    QCOMPARE(CountLogged("The unit 'Application' has been saved successfully."), 1);
    QCOMPARE(CountLogged(warning), 0);
  }
};

}  // namespace

QObject* NewProjectTest() { return new ProjectTest; }

#include "ProjectTest.moc"
