/*
 * Exercises the folder and file choosers and the registration that binds property types to their
 * assistants. A scripted prompter, installed for the whole run, answers in place of a real dialog
 * and records the title, start folder, filter and proposed name, which the cases compare after
 * Open returns. initTestCase loads the project into the storage that the shell hands to the
 * assistants, so the path cases depend on it. One case bypasses the script and drives the real
 * dialogs from a timer. The registration case reads the global registries, the lookup functions
 * and the property grid's hooks, which must agree with each other.
 */
#include <memory>

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QTimer>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QHeaderView>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "AssistantTests.h"
#include "assistants/VAssistants.h"
#include "assistants/VColorAssistant.h"
#include "assistants/VDlgAssistants.h"
#include "assistants/VInspectorAssistants.h"
#include "assistants/VListAssistant.h"
#include "assistants/Assistants.h"
#include "foundation/VLogSink.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "inspector/VPropertiesList.h"
#include "model/Model.h"
#include "inspector/VShortInfo.h"
#include "shells/VAttrShell.h"
#include "shells/VShell.h"

namespace {
// Answers the choosers in place of the user and notes what they asked.
class ScriptedPrompter : public VPrompter {
public:
  // The answer is returned by the next question, and an empty one stands for a cancelled chooser.
  // The other strings hold the arguments of the latest call; name is written by ChooseFolder
  // alone, so it keeps its old value across ChooseFile.
  QString answer, title, start, filter, name;
  int asked = 0;
  QString ChooseFile(QWidget*, const QString& t, const QString& folder, const QString& f) override {
    ++asked;
    title = t;
    start = folder;
    filter = f;
    return answer;
  }
  QString ChooseFolder(QWidget*, const QString& t, const QString& folder, const QString& proposed) override {
    ++asked;
    title = t;
    start = folder;
    name = proposed;
    return answer;
  }
};

// The least a shell has to offer here: it hands out the storage and does not own it.
class ProjectShell : public VShell {
public:
  explicit ProjectShell(VStorage* storage) : storage_(storage) {}
  VStorage* GetStorage() const override { return storage_; }

private:
  VStorage* storage_;
};

// The macro is joined to the path by literal concatenation, so the build must define it as a
// string literal.
QString ProjectFolder() { return QStringLiteral(KORVANE_FIXTURES "/projects/Assistants"); }

class ChooserTest : public QObject {
  Q_OBJECT

  VLogSink sink_;
  // Declared after sink_, whose address it gets, and before shell_, which keeps a raw pointer to
  // it. Members are destroyed in reverse order, so each goes before the one it points to.
  std::unique_ptr<VStorage> storage_;
  std::unique_ptr<ProjectShell> shell_;
  // A folder below the program folder, and one outside everything.
  QTemporaryDir below_{QCoreApplication::applicationDirPath() + "/kvtest-XXXXXX"}, elsewhere_;
  QString program_ = QCoreApplication::applicationDirPath();
  ScriptedPrompter prompter_;
  QLineEdit edit_;

  // The name of the folder below the program folder.
  QString Below() const { return QDir(below_.path()).dirName(); }

  // Opens the assistant on the value; the edit's text afterwards.
  QString Choose(VAssistant& assistant, const QString& value, const QString& answer,
                 const VPath& scope = VPath()) {
    // Value and answer are both in place before Open, because the prompter is asked from within
    // it. The text is read straight after, so the assistant has to write its result before Open
    // returns.
    edit_.setText(value);
    prompter_.answer = answer;
    assistant.Open(&edit_, VString(), scope, shell_.get());
    return edit_.text();
  }

private slots:
  void initTestCase() {
    QVERIFY(below_.isValid() && elsewhere_.isValid());
    // Platforms/Test exists for the cases below the program folder; Platforms/missing is never
    // made, since one case needs a folder that is not there.
    QVERIFY(QDir(below_.path()).mkpath(QStringLiteral("Platforms/Test")));
    QVERIFY(QDir(elsewhere_.path()).mkpath(QStringLiteral("out")));
    storage_ = std::make_unique<VStorage>(&sink_);
    // A failed check in initTestCase keeps Qt Test from running the test functions, so none of
    // them meets a null shell_.
    QCOMPARE(storage_->Load(VFile(ToVString(ProjectFolder() + "/Assistants.kvp"))), 1);
    shell_ = std::make_unique<ProjectShell>(storage_.get());
    VPrompter::Install(&prompter_);
  }
  // Takes the pointer to prompter_ back before this object, and the member with it, is destroyed.
  void cleanupTestCase() { VPrompter::Install(nullptr); }

  // Chosen folders are written as the project writes them.
  void folderChooserWritesTheProjectsConvention() {
    VDirDlgAssistant assistant(u"OutputDirectory", QUuid("{03A92240-216A-48EA-8E19-68F69D5A392D}"));
    const QString project = ProjectFolder(), program = program_, other = elsewhere_.path() + "/out";
    // The project folder itself becomes ".\", a folder below it ".\" and the rest, and the program
    // folder "$". Below the program folder the path follows the "$" without a separator and keeps
    // its forward slashes. A folder outside both stays absolute.
    const struct {
      QString answer, expected;
    } cases[] = {
        {project, QStringLiteral(".\\")},
        {program, QStringLiteral("$")},
        {below_.path() + "/Platforms/Test", "$" + Below() + "/Platforms/Test"},
        {project + "/Framework", QStringLiteral(".\\Framework")},
        {other, other},
    };
    for (const auto& c : cases) {
      // The starting text "value" differs from all the expected results, so a match shows that the
      // edit was rewritten.
      QCOMPARE(Choose(assistant, QStringLiteral("value"), c.answer), c.expected);
      QCOMPARE(prompter_.title, QStringLiteral("Choose the folder"));
    }
    // The chooser remembers where it ended, under its identifier.
    QCOMPARE(assistant.GetLastFolder(), other);
    // Cancelled: the value stays.
    QCOMPARE(Choose(assistant, QStringLiteral("$nothing"), QString()), QStringLiteral("$nothing"));
  }

  // The chooser starts in the parent of the folder the value names, or of
  // its nearest existing parent, with that folder proposed; "$" values are
  // below the program folder.
  void folderChooserStartsFromTheValue() {
    VDirDlgAssistant assistant(u"Directory", QUuid("{AD051FB0-2672-44E2-970E-84E1816BDED9}"));
    const QString project = ProjectFolder(), program = program_, below = "$" + Below();
    // The second value has blanks around it, mixed separators and two missing levels. It walks up
    // to Framework, so the chooser starts in the project folder and proposes "Framework".
    const struct {
      QString value, folder;
    } cases[] = {
        {QStringLiteral(".\\Framework"), project + "/Framework"},
        {QStringLiteral("  .\\Framework\\gone/deeper "), project + "/Framework"},
        {QStringLiteral(".\\"), project},
        {below + "/Platforms/Test", below_.path() + "/Platforms/Test"},
        {QStringLiteral("$"), program},
        {below + "/Platforms/missing", below_.path() + "/Platforms"},
    };
    for (const auto& c : cases) {
      // The empty answer cancels, so only the recorded question matters here.
      Choose(assistant, c.value, QString());
      // With the path cleaned, path() gives the parent and fileName() the last part. For ".\" that
      // is the folder "projects" with "Assistants" proposed.
      const QFileInfo folder(QDir::cleanPath(c.folder));
      QCOMPARE(QDir::cleanPath(prompter_.start), folder.path());
      QCOMPARE(prompter_.name, folder.fileName());
    }
  }

  // A file beside the unit's file opens there and comes back as ".\" and
  // its name; one beside the project file is relative to the project.
  void fileChooserPrefersTheUnitFolder() {
    VFileDlgAssistant assistant(u"Resources::Bitmap.FileName",
                                u"Image files (*.png;*.jpg;*.bmp),*.png;*.jpg;*.bmp,All files (*.*),*.*",
                                QUuid("{76BA94B0-00B1-47ED-BE24-A6D1B6CB62A6}"));
    const QString project = ProjectFolder(), framework = ProjectFolder() + "/Framework";
    // The rows depend on their order. "pictures/new.png" names a missing folder and is expected to
    // start in the project folder, where the row before it ended. Its own answer lies outside the
    // project, yet the empty value after it is expected to start in the project folder again.
    const struct {
      QString value, start, answer, expected;
    } cases[] = {
        {QStringLiteral("Effects.kvu"), framework + "/Effects.kvu", framework + "/Effects.kvu",
         QStringLiteral(".\\Effects.kvu")},
        {QStringLiteral(".\\logo.png"), project + "/logo.png", project + "/logo.png", QStringLiteral(".\\logo.png")},
        // No such folder: the chooser's last folder, with the name proposed.
        {QStringLiteral("pictures/new.png"), project + "/new.png", elsewhere_.path() + "/x.png",
         elsewhere_.path() + "/x.png"},
        {QString(), project, project + "/Framework/Core.kvu", QStringLiteral(".\\Core.kvu")},
    };
    for (const auto& c : cases) {
      // The scope is what makes Framework the unit's folder: Core.kvu chosen there comes back as
      // ".\Core.kvu", without the folder's name.
      QCOMPARE(Choose(assistant, c.value, c.answer, VPath(u"Core::View")), c.expected);
      QCOMPARE(QDir::cleanPath(prompter_.start), QDir::cleanPath(c.start));
      QCOMPARE(prompter_.title, QStringLiteral("Choose the file"));
    }
    // The comma-separated pairs given to the constructor arrive in Qt's form: blanks between
    // patterns instead of semicolons, ";;" between the entries, and "*" for "*.*".
    QCOMPARE(prompter_.filter, QStringLiteral("Image files (*.png *.jpg *.bmp);;All files (*)"));
  }

  // The choosers themselves: the folder chooser starts in the parent with
  // the folder proposed, so that OK at once keeps the value; narrowed, the
  // file chooser's names keep their room and the other columns give it up.
  void theChoosersStartInPlaceAndNamesKeepTheirRoom() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("Output"));
    for (const char* name : {"a rather long picture name of the project.png", "logo.png", "splash screen.png"}) {
      QFile file(folder.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(5000, 'x'));
    }
    // The base class is called directly, so the installed script is not asked and a real dialog
    // opens.
    VPrompter real;
    QString start, proposed;
    // Queued before the blocking call, so that it runs inside the dialog's own event loop. The
    // locals captured by reference are still alive then, because ChooseFolder has not returned.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      start = dialog->directory().absolutePath();
      // "fileNameEdit" is an object name inside Qt's own dialog, and a native one has no such
      // child. The proposed name would stay empty and the compare below would fail.
      if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) proposed = edit->text();
      // QFileDialog declares accept() protected while QDialog has it public. The cast only gets
      // past the access check; the call is virtual and still runs the file dialog's version.
      static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(real.ChooseFolder(nullptr, "Choose the folder", folder.path(), "Output"), folder.filePath("Output"));
    QCOMPARE(start, QDir(folder.path()).absolutePath());
    QCOMPARE(proposed, QString("Output"));

    // The measurements at one dialog width: the viewport, the name column, the sum of the visible
    // columns, and the width the longest name asks for.
    struct Columns {
      int room = 0, name = 0, sum = 0, wantedName = 0;
    };
    QList<Columns> seen;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // The columns belong to the detail view; the list view has no header to measure.
      dialog->setViewMode(QFileDialog::Detail);
      auto* view = dialog->findChild<QTreeView*>("treeView");
      // Wide first, because seen[0] is checked as the wide case at the end, and then narrower so
      // that the columns have to give up room.
      for (int width : {1000, 450, 350}) {
        dialog->resize(width, 400);
        // Lets the resize and any layout that follows it take effect; the file system model also
        // fills its rows asynchronously.
        QTest::qWait(200);
        QHeaderView* header = view->header();
        Columns c;
        c.room = view->viewport()->width();
        c.name = header->sectionSize(0);
        QStyleOptionViewItem option;
        option.initFrom(view);
        // The delegate is asked for the hint of each row under the root index, so the wanted width
        // includes whatever the style adds around the text.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
          c.wantedName = std::max(c.wantedName,
                                  view->itemDelegate()->sizeHint(option, view->model()->index(row, 0, view->rootIndex())).width());
        for (int i = 0; i < header->count(); ++i)
          if (!header->isSectionHidden(i)) c.sum += header->sectionSize(i);
        seen << c;
      }
      dialog->reject();
    });
    QVERIFY(real.ChooseFile(nullptr, "Choose the file", folder.path(), "Images (*.png)").isEmpty());
    // Three entries show that the callback ran to its end. Without this check the loop below could
    // pass on an empty list, and seen[0] needs an element.
    QCOMPARE(seen.size(), 3);
    for (const Columns& c : seen) {
      // All columns in view, the names in full or on two thirds at least.
      QVERIFY2(c.sum <= c.room + 1, qPrintable(QString("%1 > %2").arg(c.sum).arg(c.room)));
      // In a viewport of 330 pixels, a longest name that wants 300 must get at least 220, while
      // one that wants 150 must get its 150.
      QVERIFY(c.name >= std::min(c.wantedName, 2 * c.room / 3));
    }
    // Wide, the names take what the other columns leave.
    QCOMPARE(seen[0].sum, seen[0].room);
  }

  // The registration: keys, kinds, providers, the checkable lists and the
  // file types, and the property grid's hooks.
  void registrationBindsTheKeys() {
    RegisterInspectorAssistants();
    const int popups = PopupAssistants.GetCount(), dialogs = DialogAssistants.GetCount();
    // Registering again must leave both counts as the first call left them.
    RegisterInspectorAssistants();
    QCOMPARE(PopupAssistants.GetCount(), popups);
    QCOMPARE(DialogAssistants.GetCount(), dialogs);
    // The counts are exact, so adding or dropping a registration means changing these numbers too.
    QCOMPARE(popups, 59);
    QCOMPARE(dialogs, 10);

    VShell* shell = shell_.get();
    const int list = VPropertyRow::ListAssistant, dialog = VPropertyRow::DialogAssistant;
    // A type's row says which button it offers, or 0 for none, and for list types the provider and
    // whether the entries can be ticked. A null provider ends the checks after the lookups.
    const struct {
      const char16_t* type;
      int offered;
      VAssistantProvider provider;
      int checkable;
    } cases[] = {
        {u"^Core::View", list, AssistantRefToObjectProvider, 0},
        {u"^int32", list, AssistantRefToProvider, 0},
        {u"Core::View", list, AssistantObjectProvider, 0},
        {u"bool", list, AssistantBoolProvider, 0},
        {u"Resources::Font.Bold", list, AssistantBoolProvider, 0},
        {u"styles", list, AssistantStylesProvider, 1},
        {u"\u00a7set", list, AssistantSetItemProvider, 1},
        {u"VariantCond", list, AssistantVariantCondProvider, 1},
        {u"ApplicationClass", list, AssistantApplicationClassProvider, 0},
        {u"OutputSrcDirectory", dialog, nullptr, 0},
        {u"Clut", dialog, nullptr, 0},
        {u"int32", 0, nullptr, 0},
    };
    for (const auto& c : cases) {
      QCOMPARE(LookupInspectorAssistant(c.type, shell), c.offered);
      // The grid asks through this hook, so it must give the same answer as the direct lookup.
      QCOMPARE(VPropertiesListEx::GetAssistantHooks().lookup(c.type, shell), c.offered);
      if (!c.provider) continue;
      // GetProviderType turns the row's type into the key under which the registry is searched.
      // The cast then fails on a missing entry as well as on one of another kind.
      auto* assistant = dynamic_cast<VListAssistant*>(PopupAssistants.Find(GetProviderType(shell, c.type)));
      QVERIFY(assistant);
      QVERIFY(assistant->GetProvider() == c.provider);
      QCOMPARE(assistant->IsCheckable(), c.checkable);
    }
    // The constant's own colour row: the picker without a list.
    auto* constant = dynamic_cast<VColorAssistant*>(PopupAssistants.Find(GetProviderType(shell, u"\u00a7color")));
    QVERIFY(constant && constant->GetProvider() == AssistantEmptyProvider);
    // Both keys hold a VColorAssistant, so the provider is what tells the two rows apart here.
    auto* property = dynamic_cast<VColorAssistant*>(PopupAssistants.Find(u"color"));
    QVERIFY(property && property->GetProvider() == AssistantColorProvider);

    QVERIFY(dynamic_cast<VDirDlgAssistant*>(DialogAssistants.Find(u"OutputSrcDirectory")));
    // The last folder is kept under this identifier, so a changed one would no longer find what
    // was stored before.
    QCOMPARE(static_cast<VDlgAssistant*>(DialogAssistants.Find(u"OutputSrcDirectory"))->GetIdentifier(),
             QUuid("{03A92240-216A-48EA-8E19-68F69D5A392D}"));
    auto* clut = dynamic_cast<VFileDlgAssistant*>(DialogAssistants.Find(u"Clut"));
    QVERIFY(clut);
    QCOMPARE(clut->GetDialogFilter(), QStringLiteral("CLUT files (*.txt);;All Files (*)"));
    auto* post = dynamic_cast<VFileDlgAssistant*>(DialogAssistants.Find(u"PostProcess"));
    QVERIFY(post && post->GetDialogFilter().startsWith(QStringLiteral("Shell scripts (*.sh)")));
    QVERIFY(post->GetDialogFilter().contains(QStringLiteral("Batch files (*.bat *.cmd)")));
    // The bitmap chooser offers every file the image readers take, without "All files".
    auto* bitmap = dynamic_cast<VFileDlgAssistant*>(DialogAssistants.Find(u"Resources::Bitmap.FileName"));
    QVERIFY(bitmap);
    const QStringList filters = bitmap->GetDialogFilter().split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 3);
    // Splitting at blanks and brackets leaves whole patterns, so each extension has to stand as an
    // entry of its own.
    for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp"})
      QVERIFY2(filters[0].split(QRegularExpression(QStringLiteral("[ ()]"))).contains(QLatin1String(pattern)),
               pattern);
    QCOMPARE(filters[1], QStringLiteral("Motion JPG files (*.avi *.mjpeg)"));

    // The grid's rows: a dialog button alone, a list button alone, none.
    VAttrShellList attrs;
    // The order of these types is the order of the rows, and the buttons table below follows it.
    for (const char16_t* type : {u"OutputSrcDirectory", u"^Core::View", u"int32"})
      attrs.Add(new VAttrItem(VAttrName(type), type, type, VString(), 0, 0, 1, 0, 0, 0));
    VShortInfo info;
    VPropertiesListEx grid(&info);
    grid.resize(300, 200);
    // isVisible() is true only when the parents are shown as well, so the grid must be on screen
    // before the buttons are checked.
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.ReplaceRows(VPropertiesListEx::MakeRows(attrs, shell));
    const struct {
      bool dialog, list;
    } buttons[] = {{true, false}, {false, true}, {false, false}};
    for (int row = 0; row < 3; ++row) {
      // The panel's buttons belong to the selected row, so the selection has to move before they
      // are read.
      grid.SetCurSel(row);
      QCOMPARE(grid.GetPanel()->GetButton(VPropertyPanel::DialogButtonId)->isVisible(), buttons[row].dialog);
      QCOMPARE(grid.GetPanel()->GetButton(VPropertyPanel::ListButtonId)->isVisible(), buttons[row].list);
    }

    // The grid's opener shows the dialog registered for the row's key.
    edit_.setText(QStringLiteral(".\\"));
    prompter_.answer = ProjectFolder() + "/Framework";
    // The hook gets the edit as an argument, so the result arrives in edit_ and not in one of the
    // grid's rows.
    VPropertiesListEx::GetAssistantHooks().open(dialog, &edit_, u"OutputSrcDirectory", VPath(), shell);
    QCOMPARE(edit_.text(), QStringLiteral(".\\Framework"));
    QCOMPARE(prompter_.title, QStringLiteral("Choose the folder"));
  }
};
}  // namespace

// The members read the program folder during construction, so an application object must exist
// first. The result has no parent and is the caller's to delete.
QObject* NewChooserTest() { return new ChooserTest; }

#include "ChooserTest.moc"
