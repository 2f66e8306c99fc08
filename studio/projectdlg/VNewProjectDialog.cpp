/*
 * Lets the user choose a template, a project name and a location, and turns them into a template
 * file and a project folder for the caller. OnInitDialog fills the template list and proposes a
 * location; after that, changes to the name, the location or the selection run through
 * UpdateProjectPath, which shows the joined path and enables the create button. OnOK takes the
 * folder from that shown path, asks before using an existing one and refuses where a file would be
 * replaced. It creates the location and sets the two results last, just before closing.
 */
#include "projectdlg/VNewProjectDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>

#include "controls/ControlEvents.h"
#include "controls/VButton.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VException.h"
#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "model/VNewStorage.h"
#include "projectdlg/VProjectTemplates.h"

// constinit makes the compiler insist on constant initialisation, so these texts are ready before
// any static constructor runs.
constinit const VString VNewProjectDialog::MsgMissingTemplates{u"Missing project templates folder '%0'."};
constinit const VString VNewProjectDialog::MsgFolderExists{
    u"The folder '%0' already exists. You want to continue and create the new Korvane Project inside this already "
    u"existing folder?"};
constinit const VString VNewProjectDialog::MsgFileExists{
    u"The file '%0' already exists. Choose another name or location for the new Korvane Project."};
constinit const VString VNewProjectDialog::MsgError{u"%0."};

namespace {

// Compares UTF-16 units up to the zero that ends the refused list. An empty text holds nothing
// refused and gives false, so callers test for emptiness themselves.
bool ContainsAny(const QString& text, const char16_t* refused) {
  for (QChar c : text)
    for (const char16_t* r = refused; *r; ++r)
      if (c.unicode() == *r) return true;
  return false;
}

}  // namespace

VNewProjectDialog::VNewProjectDialog(QWidget* parent) : VDialog(parent) {
  setObjectName("VNewProjectDialog");
  setWindowTitle(QString::fromLatin1(Caption));
  setFixedSize(480, 420);
  templates_ = new VProjectTemplates(this);
  templates_->setGeometry(10, 10, 460, 250);
  auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
  nameLabel->setGeometry(10, 272, 70, 18);
  name_ = new QLineEdit(this);
  name_->setObjectName("NameEdit");
  name_->setGeometry(80, 270, 390, 22);
  nameLabel->setBuddy(name_);
  auto* locationLabel = new QLabel(QStringLiteral("&Location:"), this);
  locationLabel->setGeometry(10, 302, 70, 18);
  location_ = new QLineEdit(this);
  location_->setObjectName("LocationEdit");
  location_->setGeometry(80, 300, 300, 22);
  locationLabel->setBuddy(location_);
  select_ = new VButton(VButton::PushButton, QStringLiteral("&Select ..."), this);
  select_->setGeometry(390, 299, 80, 24);
  auto* pathLabel = new QLabel(QStringLiteral("Project will be created at:"), this);
  pathLabel->setGeometry(10, 332, 460, 18);
  path_ = new QLabel(this);
  path_->setObjectName("PathStatic");
  path_->setGeometry(10, 350, 460, 18);
  create_ = new VButton(VButton::DefaultPushButton, QStringLiteral("Create new project"), this);
  create_->setGeometry(250, 384, 130, 26);
  create_->setDefault(true);
  cancel_ = new VButton(VButton::PushButton, QStringLiteral("Cancel"), this);
  cancel_->setGeometry(390, 384, 80, 26);
  // The filter sees key presses before the edit does and can swallow them. Pasted text does not
  // pass it as typed characters, which is why ProjectPath checks the name again.
  name_->installEventFilter(this);
  location_->installEventFilter(this);
  connect(name_, &QLineEdit::textChanged, this, [this] { UpdateProjectPath(); });
  connect(location_, &QLineEdit::textChanged, this, [this] { UpdateProjectPath(); });
  // The selection counts as much as the texts, because the create button needs a chosen template.
  connect(templates_, &VProjectEntries::selectionChanged, this, [this] { UpdateProjectPath(); });
  connect(select_, &QPushButton::clicked, this, Protect([this] { OnSelectLocation(); }));
  connect(create_, &QPushButton::clicked, this, Protect([this] { OnOK(); }));
  connect(cancel_, &QPushButton::clicked, this, [this] { done(IdCancel); });
}

VNewProjectDialog::~VNewProjectDialog() = default;

// An id without a button gives null, so callers must be ready for it.
VButton* VNewProjectDialog::GetButton(int id) const {
  switch (id) {
    case 1:
      return create_;
    case 2:
      return cancel_;
    case 1076:
      return select_;
    default:
      return nullptr;
  }
}

bool VNewProjectDialog::OnInitDialog() {
  VDialog::OnInitDialog();
  VLogSink* log = VLogSink::TheLog;
  const VFile programTemplates = VFile(u"ProjectTemplates").AbsoluteTo(VModule::GetExePath());
  // A missing program folder is logged as an error, while the user's folder further down is
  // optional and passed over silently.
  if (programTemplates.Exists() && programTemplates.IsDirectory())
    templates_->LoadFolder(programTemplates, log);
  else if (log)
    log->Add(new VLogFatalError(MsgMissingTemplates.Format(programTemplates)), 0);
  const VFile userTemplates = VFile(u"ProjectTemplates").AbsoluteTo(VModule::GetUserPath());
  if (userTemplates.Exists() && userTemplates.IsDirectory()) templates_->LoadFolder(userTemplates, log);
  // Choosing the first template at once leaves the name as the one thing the user has to supply.
  if (templates_->GetCount() > 0) templates_->SetCurSel(0);
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty()) location_->setText(documents + "/" + ProjectsFolder);
  // Needed where the system names no documents folder: the location is then not set and no text
  // change has updated the path and the button.
  UpdateProjectPath();
  return true;
}

bool VNewProjectDialog::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(VString(HelpKeyword));
    return true;
  }
  return VDialog::event(event);
}

bool VNewProjectDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == name_ || watched == location_)) {
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    // Keys without text, such as the arrows, give an empty string and pass. The two edits differ:
    // "/" beeps in the name but is accepted in the location. Returning true keeps the refused
    // character out of the edit.
    if (typed.size() == 1 && ContainsAny(typed, watched == name_ ? NameRefused : LocationRefused)) {
      VPrompter::Current().Beep();
      return true;
    }
  }
  return VDialog::eventFilter(watched, event);
}

bool VNewProjectDialog::IsValidLocation(const VString& location) {
  // The length is tested first, so that the first character is not read from an empty text.
  // "/home/a" and "/" are valid, "home/a" is not.
  if (!location.Length() || location[0] != u'/') return false;
  // "/." also refuses hidden folders: "/home/.cache" is not a valid location.
  for (const char16_t* bad : {u"..", u"//", u"/.", u"./"})
    if (location.Find(bad) >= 0) return false;
  // "/home/a." holds none of the pairs above and is refused here.
  return location.GetLastChar() != u'.';
}

// An empty result means "not valid"; UpdateProjectPath and OnOK both rely on that instead of a
// separate flag.
VString VNewProjectDialog::ProjectPath(const VString& name, const VString& location) {
  // A pasted name may hold what typing refuses; it must stay one folder name.
  if (!name.Length() || ContainsAny(ToQString(name), NameRefused) || !IsValidLocation(location)) return VString();
  // "/home/a" and "Demo" give "/home/a/Demo". A location that ends with "/" gets no second one, so
  // "/" gives "/Demo".
  return location.GetLastChar() == u'/' ? location + name : location + VString(u"/") + name;
}

VFile VNewProjectDialog::ProjectFileIn(const VString& folder) {
  const VFile destination(folder);
  // The file lies inside the folder and repeats its name: "/home/a/Demo" gives
  // "/home/a/Demo/Demo.kvp".
  return VFile(destination.GetPath(), destination.GetFileName(), u"kvp");
}

// The storage must hold the loaded template, since it is asked which files it would create. The
// search stops at the first file that exists, as one is enough to refuse the folder.
VString VNewProjectDialog::FindExistingFile(VNewStorage& storage, const VFile& projectFile) {
  std::vector<VFile> files = storage.GetCreatedFiles(projectFile);
  // The project file is written even when the template left it unchanged.
  files.push_back(projectFile);
  for (const VFile& file : files)
    if (file.Exists()) return file.GetPath();
  return VString();
}

void VNewProjectDialog::UpdateProjectPath() {
  // Trimming comes before the check, so that blanks around a pasted name or location do not end up
  // in the path.
  const VString path =
      ProjectPath(ToVString(name_->text()).SimpleTrim(), ToVString(location_->text()).SimpleTrim());
  // The label is more than display: OnOK reads the project folder back from it.
  path_->setText(ToQString(path));
  // Without a chosen template there is nothing to build from.
  create_->setEnabled(path.Length() > 0 && templates_->GetCurSel() >= 0);
}

void VNewProjectDialog::OnSelectLocation() {
  // The chooser opens on the location's parent with the location itself
  // proposed, so that confirming at once keeps it.
  const VFile location(ToVString(location_->text()).SimpleTrim());
  const VString extension = location.GetExtension();
  const VString name = extension.Length() ? location.GetShortPath() : location.GetFileName();
  const QString chosen = VPrompter::Current().ChooseLocation(this, QString::fromLatin1(LocationTitle),
                                                             ToQString(location.GetDirectory()), ToQString(name));
  // An empty answer means that nothing was chosen, and the location stays as it was.
  if (chosen.isEmpty()) return;
  location_->setText(chosen);
  UpdateProjectPath();
}

void VNewProjectDialog::OnOK() {
  // Taking the text of the label guarantees that the folder used is the one the user saw.
  const VString folder = ToVString(path_->text());
  VProjectEntries::VItem* entry = templates_->GetEntry(templates_->GetCurSel());
  // Guards the method for calls that do not come through the enabled button: without a valid path
  // or a template it does nothing and the dialog stays open.
  if (!folder.Length() || !entry) return;
  const VString location = ToVString(location_->text()).SimpleTrim();
  const VFile folderFile(folder);
  if (folderFile.Exists()) {
    // Any answer but Yes goes back to the open dialog, with the entered texts kept.
    if (VPrompter::Current().Message(this, ToQString(MsgFolderExists.Format(folder)), QMessageBox::Warning,
                                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
    // The folder may hold a project already: never write over its files.
    VNewStorage storage(nullptr);
    // The template is loaded into a local storage just to learn its file names; the caller later
    // builds the project from TemplateFile itself.
    if (storage.Load(entry->projectFile)) {
      storage.ModifyProject();
      const VString existing = FindExistingFile(storage, ProjectFileIn(folder));
      if (existing.Length()) {
        VPrompter::Current().Message(this, ToQString(MsgFileExists.Format(existing)), QMessageBox::Critical,
                                     QMessageBox::Ok);
        return;
      }
    }
  }
  try {
    // This creates the location, not the project folder below it. A failure is shown and leaves
    // the dialog open, so that another location can be tried.
    VFile(location).CreateDirectory();
  } catch (const VException& e) {
    VPrompter::Current().Message(this, ToQString(MsgError.Format(e)), QMessageBox::Critical, QMessageBox::Ok);
    return;
  }
  // The results are set after the last early return, so a refused attempt leaves them unchanged.
  ProjectFolder = folder;
  TemplateFile = entry->projectFile;
  done(IdOk);
}
