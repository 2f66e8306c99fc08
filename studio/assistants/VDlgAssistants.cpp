/*
 * Lets a property row's path be picked in a folder or file chooser. Open turns the row's text into
 * a start path, asks the prompter and writes the choice back relative to the unit, project or
 * program folder where it lies in one. StartPath and WritePath are the two directions of that
 * conversion, so a change to the prefixes in one needs the same change in the other. Both choosers
 * store their last folder in the settings under their identifier, and the file chooser falls back
 * to it when its start folder is gone.
 */
#include "assistants/VDlgAssistants.h"

#include <QDir>
#include <QLineEdit>
#include <QSettings>

#include "foundation/VModule.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "model/VStorage.h"
#include "shells/VShell.h"

const VString VDirDlgAssistant::Title = u"Choose the folder";
const VString VFileDlgAssistant::Title = u"Choose the file";

namespace {
const char* const ChoosersGroup = "Choosers";

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// An empty path is neither folder nor file, so an unset VFile fails both tests without a look at
// the disk.
bool IsFolder(const VFile& file) { return file.GetPath().Length() > 0 && file.Exists() && file.IsDirectory(); }
bool IsFile(const VFile& file) { return file.GetPath().Length() > 0 && file.Exists() && !file.IsDirectory(); }

// The chosen path below the folder, or empty when it lies elsewhere; "." for
// the folder itself.
VString Below(const VFile& chosen, const VFile& folder) {
  // An unset folder, such as that of a row without a unit, contains nothing.
  if (folder.GetPath().Length() == 0 || !chosen.IsRelativeTo(folder)) return VString();
  const VString rest = chosen.RelativeTo(folder).GetPath();
  return rest.Length() ? rest : VString(u".");
}

VString Joined(const VFile& folder, const VString& name) {
  if (!name.Length()) return folder.GetPath();
  const VString path = folder.GetPath();
  // Adds a slash only where one is missing: "C:/a" and "C:/a/" both give "C:/a/b.png" for "b.png".
  return path.Length() && IsSeparator(path.GetLastChar()) ? path + name : path + u"/" + name;
}
}  // namespace

// Common part

VDlgAssistant::VDlgAssistant(const VString& name, const QUuid& identifier)
    : VAssistant(name), identifier_(identifier) {}

QString VDlgAssistant::GetLastFolder() const {
  QSettings settings(VStudioSettings::Organisation, VStudioSettings::Application);
  settings.beginGroup(ChoosersGroup);
  // The key is the identifier in upper case without braces and must be formed the same way in
  // SetLastFolder. A missing entry reads as an empty string.
  return settings.value(identifier_.toString(QUuid::WithoutBraces).toUpper()).toString();
}

void VDlgAssistant::SetLastFolder(const QString& folder) const {
  QSettings settings(VStudioSettings::Organisation, VStudioSettings::Application);
  settings.beginGroup(ChoosersGroup);
  settings.setValue(identifier_.toString(QUuid::WithoutBraces).toUpper(), folder);
}

VFile VDlgAssistant::Resolve(const VString& value, const VFile& folder) {
  if (!value.Length()) return folder;
  return VFile(value).AbsoluteTo(folder);
}

VFile VDlgAssistant::ProgramFolder() { return VModule::GetExePath().GetFullPath(); }

VFile VDlgAssistant::ProjectFolderOf(VStorage* storage) {
  if (!storage || !storage->GetProjectFile().GetPath().Length()) return ProgramFolder();
  return VFile(storage->GetProjectFile().GetFullPath().GetDirectory());
}

VString VDlgAssistant::NameOf(const VFile& file) {
  const VString extension = file.GetExtension();
  return extension.Length() ? file.GetFileName() + u"." + extension : file.GetFileName();
}

// Folders

VDirDlgAssistant::VDirDlgAssistant(const VString& name, const QUuid& identifier) : VDlgAssistant(name, identifier) {}

VFile VDirDlgAssistant::StartPath(const VString& value, const VFile& project, const VFile& program) {
  VFile path;
  if (value.Length() && value[0] == u'$') {
    // The separators after "$" are dropped so that the rest stays relative: "$tools", "$/tools"
    // and "$\tools" all mean "tools" below the program folder, and "$" alone is that folder
    // itself.
    VString rest = value.Middle(1, INT32_MAX);
    while (rest.Length() && IsSeparator(rest[0])) rest = rest.Middle(1, INT32_MAX);
    path = Resolve(rest, program);
  } else {
    path = Resolve(value, project);
  }
  // Climbs to the nearest folder that exists: from "C:/proj/gone/sub" over "C:/proj/gone" to
  // "C:/proj". At a root the parent equals the path itself; clearing the path there ends the loop,
  // and the program folder is used.
  while (path.GetPath().Length() && !IsFolder(path)) {
    const VString up = path.GetDirectory();
    path = up == path.GetPath() ? VFile() : VFile(up);
  }
  return path.GetPath().Length() ? path : program;
}

VString VDirDlgAssistant::WritePath(const VFile& chosen, const VFile& project, const VFile& program) {
  const VString inProject = Below(chosen, project), inProgram = Below(chosen, program);
  // The exact folders are tested before the paths below them, so a program folder inside the
  // project is still written as "$". With project C:/proj and program C:/studio, C:/proj/out
  // becomes ".\out", C:/studio/tools becomes "$tools" and D:/x stays as it is.
  if (inProject == VString(u".")) return u".\\";
  if (inProgram == VString(u".")) return u"$";
  if (inProject.Length()) return VString(u".\\") + inProject;
  if (inProgram.Length()) return VString(u"$") + inProgram;
  return chosen.GetPath();
}

void VDirDlgAssistant::Open(QLineEdit* target, const VString&, const VPath&, VShell* shell) {
  // Set first because GetTargetText below reads the row's value from it; the text argument is not
  // used.
  target_ = target;
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  const VFile program = ProgramFolder(), project = ProjectFolderOf(storage);
  // The dialog starts in the folder's parent with the folder proposed, so
  // that accepting at once keeps the value.
  const VFile path = StartPath(GetTargetText().Trim(), project, program);
  const QString chosen = VPrompter::Current().ChooseFolder(target, ToQString(Title), ToQString(path.GetDirectory()),
                                                           ToQString(NameOf(path)));
  // An empty answer means cancelled: the target is let go and its value stays.
  if (chosen.isEmpty()) {
    target_.clear();
    return;
  }
  // Made a full path because the folders it is compared with in WritePath are full paths too.
  const VFile full = VFile(ToVString(chosen)).GetFullPath();
  SetLastFolder(ToQString(full.GetPath()));
  Accept(WritePath(full, project, program));
}

// Files

VFileDlgAssistant::VFileDlgAssistant(const VString& name, const VString& filter, const QUuid& identifier)
    : VDlgAssistant(name, identifier), filters_(filter, -1) {}

QString VFileDlgAssistant::GetDialogFilter() const {
  QStringList types;
  // Each name and pattern pair becomes one type: "Batch files (*.bat;*.cmd)" with "*.bat;*.cmd"
  // gives "Batch files (*.bat *.cmd)". Qt wants spaces between patterns and ";;" between types.
  for (int i = 0; i + 1 < filters_.GetSize(); i += 2) {
    QString label = ToQString(filters_.Get(i)).trimmed();
    // The patterns shown go in parentheses, which is where the dialog reads them.
    if (label.endsWith(u')') && label.contains(u'(')) label = label.left(label.lastIndexOf(u'(')).trimmed();
    QStringList patterns;
    for (const QString& pattern : ToQString(filters_.Get(i + 1)).split(u';', Qt::SkipEmptyParts))
      patterns << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : pattern.trimmed());
    // Both texts go into one arg call, so a "%2" inside the label would not be replaced.
    types << QStringLiteral("%1 (%2)").arg(label, patterns.join(u' '));
  }
  return types.join(QStringLiteral(";;"));
}

void VFileDlgAssistant::StartPath(const VString& value, const VFile& unit, const VFile& project, VFile* folder,
                                  VString* name) {
  const VFile byUnit = unit.GetPath().Length() ? Resolve(value, unit) : VFile();
  const VFile byProject = Resolve(value, project);
  // For "img/a.png" with unit folder C:/proj/ui and project C:/proj, an existing
  // C:/proj/ui/img/a.png wins, then C:/proj/img/a.png. If neither exists, C:/proj/img and "a.png"
  // are still proposed. An empty value starts in the project folder with no name.
  if (value.Length() && IsFile(byUnit)) {
    *folder = VFile(byUnit.GetDirectory());
    *name = NameOf(byUnit);
  } else if (value.Length() && IsFile(byProject)) {
    *folder = VFile(byProject.GetDirectory());
    *name = NameOf(byProject);
  } else if (value.Length()) {
    *folder = VFile(byProject.GetDirectory());
    *name = NameOf(byProject);
  } else {
    *folder = project;
    *name = VString();
  }
}

VString VFileDlgAssistant::WritePath(const VFile& chosen, const VFile& unit, const VFile& project) {
  // The unit comes before the project, in the order StartPath tries them. Both are written with
  // ".\", so only that order and the files present tell them apart when the value is read again.
  const VString inUnit = Below(chosen, unit);
  if (inUnit.Length() && inUnit != VString(u".")) return VString(u".\\") + inUnit;
  const VString inProject = Below(chosen, project);
  if (inProject.Length() && inProject != VString(u".")) return VString(u".\\") + inProject;
  return chosen.GetPath();
}

void VFileDlgAssistant::Open(QLineEdit* target, const VString&, const VPath& scope, VShell* shell) {
  target_ = target;
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  const VFile project = ProjectFolderOf(storage);
  VFile unit;
  // Without a storage or a unit file the unit stays empty, and the project folder alone decides.
  if (storage) {
    const VFile file = storage->GetUnitFile(VPath(scope.Scope(0)));
    if (file.GetPath().Length()) unit = VFile(file.GetFullPath().GetDirectory());
  }
  VFile folder;
  VString name;
  StartPath(GetTargetText().Trim(), unit, project, &folder, &name);
  // A folder that is gone: where this chooser ended last time.
  if (!IsFolder(folder)) {
    const QString last = GetLastFolder();
    // The remembered folder may be gone as well; then the first one is passed to the chooser
    // unchanged.
    if (!last.isEmpty() && QDir(last).exists()) folder = VFile(ToVString(last));
  }
  const QString chosen = VPrompter::Current().ChooseFile(target, ToQString(Title), ToQString(Joined(folder, name)),
                                                         GetDialogFilter());
  if (chosen.isEmpty()) {
    target_.clear();
    return;
  }
  const VFile full = VFile(ToVString(chosen)).GetFullPath();
  // Only the directory is remembered, since it has to serve as a start folder.
  SetLastFolder(ToQString(full.GetDirectory()));
  Accept(WritePath(full, unit, project));
}
