/*
 * Presents the installed and the user's template gallery as one list and runs the commands that
 * change it on disk. Names are matched without letter case, and an installed entry takes
 * precedence over a user's entry of the same name. Panels learn of the content by events: a newly
 * attached panel is sent the whole list, later changes go to all handlers. A command does its file
 * work inside Guarded and sends its event after that work, so a file error is logged and not
 * announced as a change.
 */
#include "shells/VTemplatesShell.h"

#include <vector>

#include "foundation/VLogSink.h"
#include "model/VTemplateFile.h"
#include "shells/VCourier.h"

using VTS = VTemplatesShell;

constinit const VString VTS::MsgReload{u"Can not reload the gallery content. %0"};
constinit const VString VTS::MsgReloadFolder{u"Can not reload the gallery content of the folder '%0'. %1"};
constinit const VString VTS::MsgDeleteInstalledFolder{
    u"The folder '%0' belongs to Korvane installation and can't be deleted."};
constinit const VString VTS::MsgRenameInstalledFolder{
    u"The folder '%0' belongs to Korvane installation and can't be renamed."};
constinit const VString VTS::MsgFolderExists{u"The folder '%0' already exists."};
constinit const VString VTS::MsgDeleteInstalledTemplate{
    u"The template '%0' belongs to Korvane installation and can't be deleted."};
constinit const VString VTS::MsgRenameInstalledTemplate{
    u"The template '%0' belongs to Korvane installation and can't be renamed."};
constinit const VString VTS::MsgTemplateExists{u"The template '%0' already exists."};
constinit const VString VTS::MsgInvalidName{u"The name '%0' can't be used in the gallery."};
constinit const VString VTS::NewFolder{u"New folder"};
constinit const VString VTS::NewTemplate{u"New template"};

namespace {

bool IsFolder(const VFile& path) { return path.Exists() && path.IsDirectory(); }
bool IsFile(const VFile& path) { return path.Exists() && !path.IsDirectory(); }

// The entries of a folder with the extension (in any case), folders or
// files, sorted; none when the folder is missing.
std::vector<VFile> Entries(const VFile& folder, const VString& extension, bool folders) {
  std::vector<VFile> entries;
  if (!IsFolder(folder)) return entries;
  VFiles found;
  if (folders)
    found.AddSubDirectories(folder, VFile(u"*"));
  else
    found.AddDirectory(folder, VFile(u"*"));
  for (int i = 0; i < found.GetCount(); ++i) {
    VFile entry = found.At(i);
    if (entry.GetExtension().CompareI(extension) != 0) continue;
    // Tests the type as well as the extension: a directory that happens to carry the template
    // extension is not listed as a template.
    if (folders ? IsFolder(entry) : IsFile(entry)) entries.push_back(entry);
  }
  return entries;
}

// The entry of that name and extension, matched without case (the exact
// spelling first); the exact new path when there is none.
VFile Lookup(const VFile& folder, const VString& name, const VString& extension) {
  // The result may name nothing on disk. Callers test it with IsFile or IsFolder, or use it as the
  // place for a new entry.
  VFile exact(folder, name, extension);
  if (exact.Exists() || !IsFolder(folder)) return exact;
  const VString lower = name.LowerCase();
  VFiles found;
  found.AddDirectory(folder, VFile(u"*"));
  for (int i = 0; i < found.GetCount(); ++i) {
    VFile entry = found.At(i);
    if (entry.GetFileName().LowerCase() == lower && entry.GetExtension().CompareI(extension) == 0) return entry;
  }
  return exact;
}

// Names already announced, without case.
class VSeen {
public:
  // False for a repeated name: after "Clock", adding "CLOCK" changes nothing.
  bool Add(const VString& name) {
    VString lower = name.LowerCase();
    for (const VString& known : names_)
      if (known == lower) return false;
    names_.push_back(lower);
    return true;
  }

private:
  std::vector<VString> names_;
};

}  // namespace

// --- Shell -----------------------------------------------------------------------

VTS::VTemplatesShell(VLogSink* log) : VTemplatesShell(log, VTemplateFolder::GetMainPath(Installation)) {}

// galleries_ is indexed by Installation and User, so the order of its initialisers must follow
// those constants.
VTS::VTemplatesShell(VLogSink* log, const VFile& installation)
    : log_(log), galleries_{installation, VTemplateFolder::GetMainPath(User)} {
  try {
    // A failure is logged and the shell still comes up; a missing user gallery then simply lists
    // as empty.
    galleries_[User].CreateDirectory();
  } catch (const VException& e) {
    LogFatalError(e);
  }
}

// The panel is attached first and then filled alone, because the panels already there have had
// these events.
void VTS::Attach(VHandler* panel) {
  VCore::Attach(panel);
  ReloadFolders(panel);
}

VLogSink* VTS::GetLogSink() const { return log_; }

// A name becomes a single part of a path, so separators, the two dot names and a zero unit are
// refused: "a/b" and ".." fail, "v1.2" passes.
bool VTS::IsValidName(const VString& name) {
  if (name == VString(u".") || name == VString(u"..")) return false;
  for (char16_t unit : name.View())
    if (unit == u'/' || unit == u'\\' || unit == 0) return false;
  return true;
}

VFile VTS::GetFolderPath(int side, const VString& folder) const {
  return Lookup(galleries_[side], folder, VTemplateFolder::Ext);
}

// Folder and template are both looked up without case, so the path returned can be spelled
// differently from the arguments.
VFile VTS::GetTemplatePath(int side, const VString& folder, const VString& name) const {
  return Lookup(GetFolderPath(side, folder), name, VTemplateFile::Ext);
}

bool VTS::HasFolder(int side, const VString& folder) const { return IsFolder(GetFolderPath(side, folder)); }

bool VTS::HasTemplate(int side, const VString& folder, const VString& name) const {
  return IsFile(GetTemplatePath(side, folder, name));
}

// A null handler means everyone attached.
void VTS::Announce(VEvent* event, VHandler* handler) {
  if (handler)
    handler->OnEvent(event);
  else
    Event(event);
}

void VTS::ReloadFolders(VHandler* handler) {
  try {
    // Both sides are listed before the first event, so a folder that can't be read here leaves no
    // half-announced list.
    std::vector<VFile> installed = Entries(galleries_[Installation], VTemplateFolder::Ext, true);
    std::vector<VFile> own = Entries(galleries_[User], VTemplateFolder::Ext, true);
    VSeen seen;
    for (const std::vector<VFile>* side : {&installed, &own}) {
      for (const VFile& entry : *side) {
        VString name = entry.GetFileName();
        // With "Forms" installed and "forms" and "Mine" in the user's gallery, "Forms" and "Mine"
        // are announced. The user's "forms" is not lost: ReloadFolder looks "Forms" up on both
        // sides and merges the templates.
        if (!seen.Add(name)) continue;
        VOnAddFolder event(name);
        Announce(&event, handler);
        // Catches its own errors, so one unreadable folder is logged and the walk goes on with the
        // next.
        ReloadFolder(name, handler);
      }
    }
  } catch (const VException& e) {
    LogFatalError(MsgReload.Format(e));
  }
}

void VTS::ReloadFolder(const VString& folder, VHandler* handler) {
  try {
    std::vector<VFile> installed = Entries(GetFolderPath(Installation, folder), VTemplateFile::Ext, false);
    std::vector<VFile> own = Entries(GetFolderPath(User, folder), VTemplateFile::Ext, false);
    VSeen seen;
    for (const std::vector<VFile>* side : {&installed, &own}) {
      for (const VFile& entry : *side) {
        VString name = entry.GetFileName();
        // Installed templates come first in the walk, so a user's template of the same name is the
        // one left out, in line with the choice GetTemplate makes.
        if (!seen.Add(name)) continue;
        VOnAddTemplate event(folder, name);
        Announce(&event, handler);
      }
    }
  } catch (const VException& e) {
    LogFatalError(MsgReloadFolder.Format(folder, e));
  }
}

int VTS::GetTemplate(const VString& folder, const VString& name, VCourier* courier) {
  for (const VString* text : {&folder, &name}) {
    // Both names are tested before any path is built from them.
    if (!IsValidName(*text)) {
      LogFatalError(MsgInvalidName.Format(*text));
      return 0;
    }
  }
  try {
    VFile path = GetTemplatePath(Installation, folder, name);
    // The installed file wins; the user's path is taken without a test, and an exception from
    // loading it ends in the log with result 0.
    if (!IsFile(path)) path = GetTemplatePath(User, folder, name);
    VMemoryStream text(4096);
    VTemplateFile(path).Load(&text);
    courier->LoadContent(&text, nullptr);
    courier->SetName(name);
    return 1;
  } catch (const VException& e) {
    LogFatalError(e);
    return 0;
  }
}

// --- Commands --------------------------------------------------------------------

VTS* VTS::VGalleryCmd::GetGallery() const { return dynamic_cast<VTS*>(GetShell()); }

int VTS::VGalleryCmd::CheckNames(const VString& a, const VString& b) const {
  for (const VString* name : {&a, &b}) {
    if (!IsValidName(*name)) {
      LogFatalError(MsgInvalidName.Format(*name));
      return 0;
    }
  }
  return 1;
}

namespace {

// Runs a command's file work; a failure is logged through the command.
template <class F>
int Guarded(const VCmd* cmd, F&& work) {
  // The result of the work is the result of the command. Only VException is caught here; other
  // exceptions pass through.
  try {
    return work();
  } catch (const VException& e) {
    cmd->LogFatalError(e);
    return 0;
  }
}

// A path of its own for a folder's backup, so that no other backup is lost.
VFile NewBackupPath(const VFile& folder) { return folder.GetBackupPath().GetUniquePath(1); }

}  // namespace

VTS::VAddFolder::VAddFolder() {
  const VFile gallery = VTemplateFolder::GetMainPath(User);
  const VFile plain(gallery, NewFolder, VTemplateFolder::Ext);
  VFile path = plain.GetUniquePath(0);
  // Free without case too, so that no folder hides it.
  while (Lookup(gallery, path.GetFileName(), VTemplateFolder::Ext).Exists()) path = plain.GetUniquePath(0);
  // Chosen once in the constructor, so that a Redo after an Undo brings back the folder under the
  // same name.
  name_ = path.GetFileName();
}

int VTS::VAddFolder::Redo() {
  VTS* gallery = GetGallery();
  if (!gallery) return 0;
  return Guarded(this, [&] {
    gallery->GetFolderPath(User, name_).CreateDirectory();
    VOnAddFolder event(name_);
    Event(&event);
    return 1;
  });
}

int VTS::VAddFolder::Undo() {
  VTS* gallery = GetGallery();
  if (!gallery) return 0;
  return Guarded(this, [&] {
    VFile folder = gallery->GetFolderPath(User, name_);
    // The folder is moved aside and not deleted, so whatever was put into it meanwhile stays on
    // disk.
    backup_ = NewBackupPath(folder);
    folder.Move(backup_);
    VOnDeleteFolder event(name_);
    Event(&event);
    return 1;
  });
}

VTS::VAddTemplate::VAddTemplate(const VString& folder, VCourier* courier) : folder_(folder) {
  // The content is stored in the command's own stream now, so Redo and a later repeat of it do not
  // need the courier.
  courier->StoreContent(&content_);
  proposed_ = courier->GetName().Length() > 0 ? courier->GetName() : NewTemplate;
}

int VTS::VAddTemplate::Redo() {
  VTS* gallery = GetGallery();
  if (!gallery || !CheckNames(folder_, proposed_)) return 0;
  return Guarded(this, [&] {
    VFile folder = gallery->GetFolderPath(User, folder_);
    // The folder may exist in the installation alone; the new template then goes into a user
    // folder of the same name, which the list merges with the installed one.
    if (!IsFolder(folder)) folder.CreateDirectory();
    auto taken = [&](const VString& name) {
      // Both sides are asked, because an installed template of that name would hide the new one.
      return gallery->HasTemplate(User, folder_, name) || gallery->HasTemplate(Installation, folder_, name);
    };
    // Starts from the proposed name at each Redo, so a repeated Redo can end at another number
    // when names were taken in between.
    name_ = proposed_;
    if (taken(name_)) {
      // Button3 is followed by Button4, Clock by "Clock 1".
      std::u16string_view proposed = proposed_.View();
      // stem ends up as the length before the trailing digits. "Button3" gives stem 6, base
      // "Button" and counter 3, raised to 4. "Item007" continues as "Item8", without the zeros,
      // and "12" has an empty base and continues as "13".
      size_t stem = proposed.size();
      while (stem > 0 && proposed[stem - 1] >= u'0' && proposed[stem - 1] <= u'9') --stem;
      VString base = proposed_.Left(static_cast<int>(stem));
      unsigned long long counter = 1;
      if (stem < proposed.size()) {
        counter = 0;
        // Digits are added only while the counter is below 10 to the 17th, so it stays below 10 to
        // the 18th and can't overflow; further digits are ignored.
        for (size_t i = stem; i < proposed.size(); ++i)
          if (counter < 100000000000000000ull) counter = counter * 10 + (proposed[i] - u'0');
        ++counter;
      } else {
        base += u" ";
      }
      do {
        name_ = base + VString::Int(counter++);
      } while (taken(name_));
    }
    // The path is built directly from name_, since the test above has just found no template of
    // that name in any spelling.
    VTemplateFile(VFile(folder, name_, VTemplateFile::Ext)).Store(&content_);
    VOnAddTemplate event(folder_, name_);
    Event(&event);
    return 1;
  });
}

int VTS::VAddTemplate::Undo() {
  VTS* gallery = GetGallery();
  if (!gallery) return 0;
  return Guarded(this, [&] {
    // Removes the template alone: a folder that Redo had to create stays. The content remains in
    // content_ for the next Redo.
    gallery->GetTemplatePath(User, folder_, name_).Delete();
    VOnDeleteTemplate event(folder_, name_);
    Event(&event);
    return 1;
  });
}

VTS::VDeleteFolder::VDeleteFolder(const VString& folder) : folder_(folder) {}

int VTS::VDeleteFolder::Redo() {
  VTS* gallery = GetGallery();
  if (!gallery || !CheckNames(folder_)) return 0;
  // An installed folder blocks the command even if the user has one of the same name, as the two
  // are shown as one.
  if (gallery->HasFolder(Installation, folder_)) {
    LogFatalError(MsgDeleteInstalledFolder.Format(folder_));
    return 0;
  }
  return Guarded(this, [&] {
    // Kept as found on disk, so that Undo moves the backup to the same place and spelling.
    path_ = gallery->GetFolderPath(User, folder_);
    backup_ = NewBackupPath(path_);
    path_.Move(backup_);
    VOnDeleteFolder event(folder_);
    Event(&event);
    return 1;
  });
}

int VTS::VDeleteFolder::Undo() {
  VTS* gallery = GetGallery();
  if (!gallery) return 0;
  return Guarded(this, [&] {
    backup_.Move(path_);
    VOnAddFolder event(folder_);
    Event(&event);
    // The event above names just the folder, so its templates have to be announced again, to
    // everyone.
    gallery->ReloadFolder(folder_, nullptr);
    return 1;
  });
}

VTS::VDeleteTemplate::VDeleteTemplate(const VString& folder, const VString& name) : name_(name), folder_(folder) {}

int VTS::VDeleteTemplate::Redo() {
  VTS* gallery = GetGallery();
  if (!gallery || !CheckNames(folder_, name_)) return 0;
  return Guarded(this, [&] {
    VFile target = gallery->GetTemplatePath(Installation, folder_, name_);
    if (IsFile(target)) {
      // An installed template is refused only when its file is read-only; a writable one is
      // deleted like the user's own.
      if (target.IsReadOnly()) {
        LogFatalError(MsgDeleteInstalledTemplate.Format(name_));
        return 0;
      }
    } else {
      target = gallery->GetTemplatePath(User, folder_, name_);
    }
    // Redo can run again after an Undo, so the content of the former run is dropped first. The
    // file is read before it is deleted: if reading fails, it is still there.
    content_.Reset();
    VTemplateFile(target).Load(&content_);
    target.Delete();
    // Records which of the two galleries the template came from; Undo writes there and needs no
    // lookup.
    path_ = target;
    VOnDeleteTemplate event(folder_, name_);
    Event(&event);
    return 1;
  });
}

int VTS::VDeleteTemplate::Undo() {
  return Guarded(this, [&] {
    VTemplateFile(path_).Store(&content_);
    VOnAddTemplate event(folder_, name_);
    Event(&event);
    return 1;
  });
}

VTS::VRenameFolder::VRenameFolder(const VString& oldName, const VString& newName)
    : newName_(newName), oldName_(oldName) {}

int VTS::VRenameFolder::Redo() {
  VTS* gallery = GetGallery();
  if (!gallery || !CheckNames(oldName_, newName_)) return 0;
  if (gallery->HasFolder(Installation, oldName_)) {
    LogFatalError(MsgRenameInstalledFolder.Format(oldName_));
    return 0;
  }
  // The new name must not be an installed folder's either, or the two would be shown as one.
  if (gallery->HasFolder(Installation, newName_)) {
    LogFatalError(MsgFolderExists.Format(newName_));
    return 0;
  }
  return Rename(oldName_, newName_);
}

// Runs the same move with the names exchanged; the checks of Redo are not repeated.
int VTS::VRenameFolder::Undo() { return Rename(newName_, oldName_); }

int VTS::VRenameFolder::Rename(const VString& from, const VString& to) {
  VTS* gallery = GetGallery();
  if (!gallery) return 0;
  return Guarded(this, [&] {
    VFile source = gallery->GetFolderPath(User, from);
    // The lookup ignores case, so renaming "icons" to "Icons" finds the existing folder for both
    // names. The target is then built from the new spelling, or the folder would be moved onto
    // itself.
    VFile target = gallery->GetFolderPath(User, to);
    // Only the letter case changes: the folder itself is no obstacle.
    if (target == source) target = VFile(gallery->GetGalleryPath(User), to, VTemplateFolder::Ext);
    source.Move(target);
    VOnRenameFolder event(from, to);
    Event(&event);
    return 1;
  });
}

VTS::VRenameTemplate::VRenameTemplate(const VString& folder, const VString& oldName, const VString& newName,
                                      const VString& newDescription)
    : newName_(newName), oldName_(oldName), folder_(folder), newDescription_(newDescription) {}

int VTS::VRenameTemplate::Redo() {
  VTS* gallery = GetGallery();
  if (!gallery || !CheckNames(folder_, oldName_) || !CheckNames(newName_)) return 0;
  return Guarded(this, [&] {
    VFile installed = gallery->GetTemplatePath(Installation, folder_, oldName_);
    VFile own = gallery->GetTemplatePath(User, folder_, oldName_);
    if (IsFile(installed) && installed.IsReadOnly()) {
      LogFatalError(MsgRenameInstalledTemplate.Format(oldName_));
      return 0;
    }
    // With equal names only the description changes, and there is no conflict to look for.
    if (!(newName_ == oldName_)) {
      for (int side : {Installation, User}) {
        VFile existing = gallery->GetTemplatePath(side, folder_, newName_);
        // A match that is the template's own file is no conflict: renaming "clock" to "Clock"
        // finds "clock" itself, since the lookup ignores case.
        if (IsFile(existing) && !(existing == (side == Installation ? installed : own))) {
          LogFatalError(MsgTemplateExists.Format(newName_));
          return 0;
        }
      }
    }
    // Remembered so that Undo works in the same gallery instead of choosing again.
    side_ = IsFile(installed) ? Installation : User;
    if (IsFile(installed))
      oldDescription_ = VTemplateFile(installed).GetTemplateDescr();
    else if (IsFile(own))
      oldDescription_ = VTemplateFile(own).GetTemplateDescr();
    return Rename(oldName_, newName_, oldDescription_, newDescription_);
  });
}

int VTS::VRenameTemplate::Undo() { return Rename(newName_, oldName_, newDescription_, oldDescription_); }

// Shared by Redo and Undo, which swap both pairs of arguments; side_ must have been set by Redo
// before.
int VTS::VRenameTemplate::Rename(const VString& from, const VString& to, const VString& fromDescription,
                                 const VString& toDescription) {
  VTS* gallery = GetGallery();
  if (!gallery) return 0;
  return Guarded(this, [&] {
    VFile source = gallery->GetTemplatePath(side_, folder_, from);
    VFile target = source;
    if (!(from == to)) {
      // Built directly, as a lookup would return the old spelling when only the case changes.
      target = VFile(source.GetDirectory(), to, VTemplateFile::Ext);
      source.Move(target);
    }
    // Written after the move and to the target, because the source path is no longer valid by
    // then.
    if (!(fromDescription == toDescription)) VTemplateFile(target).SetTemplateDescr(toDescription);
    VOnRenameTemplate event(folder_, from, to);
    Event(&event);
    return 1;
  });
}
