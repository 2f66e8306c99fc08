/*
 * Checks which example projects the open dialog lists, in what order, and which project file it
 * hands back. Each test writes the example folders into the studio's settings before it builds the
 * dialog, and most create small example trees in a temporary folder. The settings are shared by
 * the tests, so cleanup empties the group after each one.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ProjectDlgTests.h"
#include "controls/VButton.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "projectdlg/VOpenExampleDialog.h"
#include "projectdlg/VProjectTemplates.h"

namespace {

// The whole group is removed first, so that names left by an earlier call can't add folders. An
// empty map therefore leaves no folder named at all.
void SetExampleFolders(const QMap<QString, QString>& values) {
  QSettings settings(VStudioSettings::Organisation, VStudioSettings::Application);
  settings.remove(VStudioSettings::ExamplesGroup);
  settings.beginGroup(VStudioSettings::ExamplesGroup);
  for (auto it = values.begin(); it != values.end(); ++it) settings.setValue(it.key(), it.value());
}

// Writes the two files that make a folder an example. The description holds the project's name, so
// that a test can tell whose text it got.
void MakeExample(const QString& folder, const QString& project) {
  WriteFile(folder + "/info.txt", "About " + project.toUtf8());
  WriteFile(folder + "/" + project, "x");
}

QStringList Names(VExamples* list) {
  QStringList names;
  for (int i = 0; i < list->GetCount(); ++i) names << ToQString(list->GetEntry(i)->name);
  return names;
}

}  // namespace

class ExamplesTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { SetExampleFolders({}); }

  void foldersListThemselvesFirstThenTheirSubfolders() {
    QTemporaryDir dir;
    const QString first = dir.filePath("Set.One");
    MakeExample(first, "Own.kvp");
    // The second folder is made before the first, so the expected order can't come from the order
    // of creation.
    MakeExample(first + "/2.Second", "Second.kvp");
    MakeExample(first + "/1.First", "First.kvp");
    MakeExample(first + "/Twice", "A.kvp");
    // A second project file makes the folder ambiguous, so it isn't listed.
    WriteFile(first + "/Twice/B.kvp", "x");
    WriteFile(first + "/NoInfo/NoInfo.kvp", "x");
    MakeExample(first + "/FolderProject", "Other.txt");
    // A folder whose name ends in ".kvp" doesn't count as a project file, which leaves this
    // example without one.
    QDir().mkpath(first + "/FolderProject/Only.kvp");
    MakeExample(dir.filePath("Later/Third"), "Third.kvp");
    // Value names decide the order; a trailing "/" is dropped; missing folders are skipped.
    SetExampleFolders({{"B", dir.filePath("Later")}, {"A", first + "/"}, {"C", dir.filePath("Missing")}});
    QCOMPARE(VOpenExampleDialog::ExampleFolders(),
             QStringList({first, dir.filePath("Later"), dir.filePath("Missing")}));

    VOpenExampleDialog dialog;
    dialog.show();
    // "Set.One" shows as "One" because the text up to the first dot only sorts. "Later" has no
    // example of its own and adds just its subfolder.
    QCOMPARE(Names(dialog.GetExamples()), QStringList({"One", "First", "Second", "Third"}));
    QCOMPARE(ToQString(dialog.GetExamples()->GetEntry(0)->projectFile.GetPath()), first + "/Own.kvp");
    QCOMPARE(ToQString(dialog.GetExamples()->GetEntry(1)->info), QString("About First.kvp"));
    QCOMPARE(dialog.GetExamples()->GetCurSel(), 0);
    QVERIFY(dialog.GetButton(1)->isEnabled());
  }

  void withoutExamplesOnlyCancelRemains() {
    SetExampleFolders({{"A", "/nowhere/at/all"}});
    VOpenExampleDialog dialog;
    dialog.show();
    QCOMPARE(dialog.GetExamples()->GetCount(), 0);
    QVERIFY(!dialog.GetButton(1)->isEnabled());
    // A double click on the empty list opens nothing.
    QTest::mouseDClick(dialog.GetExamples()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(dialog.isVisible());
  }

  // Started straight from the program folder, nothing has named an examples
  // folder: the examples shipped beside the program are listed.
  void withoutNamedFoldersTheShippedExamplesShow() {
    SetExampleFolders({});
    const QString shipped = QCoreApplication::applicationDirPath() + "/Examples";
    QCOMPARE(VOpenExampleDialog::ExampleFolders(), QStringList{shipped});
    VOpenExampleDialog dialog;
    dialog.show();
    QVERIFY(Names(dialog.GetExamples()).contains("Hello views"));
    QVERIFY(ToQString(dialog.GetExamples()->GetEntry(0)->projectFile.GetPath()).startsWith(shipped + "/"));
    QVERIFY(dialog.GetButton(1)->isEnabled());
  }

  void aDoubleClickOpensTheEntry() {
    QTemporaryDir dir;
    MakeExample(dir.filePath("Examples/A"), "A.kvp");
    MakeExample(dir.filePath("Examples/B"), "B.kvp");
    SetExampleFolders({{"X", dir.filePath("Examples")}});
    VOpenExampleDialog dialog;
    WhenModal([](QWidget* modal) {
      auto* list = static_cast<VOpenExampleDialog*>(modal)->GetExamples();
      // The first entry is selected when the dialog opens, so the second one is used to prove that
      // the click decides the result.
      const QPoint second = list->GetItemRect(1).center();
      QTest::mousePress(list->viewport(), Qt::LeftButton, {}, second);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, second);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    });
    QCOMPARE(dialog.DoModal(), int(VDialog::IdOk));
    QCOMPARE(ToQString(dialog.ProjectFile.GetPath()), dir.filePath("Examples/B/B.kvp"));
  }
};

// Lets code outside this file create the test without knowing its class.
QObject* NewExamplesTest() { return new ExamplesTest; }

#include "ExamplesTest.moc"
