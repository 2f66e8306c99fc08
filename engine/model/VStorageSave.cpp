// Writing an open project back to disk: the project file, single unit files
// and split-unit folders. Every file is replaced by renaming a complete
// temporary file over it, so a failed save leaves what was on disk before,
// and each backup stays until its replacement is complete.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/VFileSaver.h"
#include "foundation/VScanner.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VPathLocator.h"
#include "model/VStorage.h"
#include "model/VWriter.h"

constinit const VString VStorage::MsgProjectProtected{
    u"Can not write to the project file '%0' because the file is protected for writing operations. Remove the write "
    u"protection and save the project again."};
constinit const VString VStorage::MsgProjectBackupFailed{
    u"Could not create the backup copy of the project file '%0'. The saving of the project is aborted."};
constinit const VString VStorage::MsgProjectSaveFailed{u"The saving of the project file '%0' is failed."};
constinit const VString VStorage::MsgProjectSaved{u"The project file '%0' has been saved successfully."};
constinit const VString VStorage::MsgSaveNoUnit{
    u"Can not save the unit '%0' because the unit does not exist in the project. Probably the unit has been removed "
    u"from the project by the user."};
constinit const VString VStorage::MsgUnitSaveFailed{u"The saving of the unit '%0' is failed."};
constinit const VString VStorage::MsgUnitOldBackup{
    u"Could not delete the old backup copy of the unit '%0'. The saving of this unit is aborted."};
constinit const VString VStorage::MsgUnitBackupFailed{
    u"Could not create the backup copy of the unit '%0'. The saving of this unit is aborted."};
constinit const VString VStorage::MsgUnitSaved{u"The unit '%0' has been saved successfully."};
constinit const VString VStorage::MsgSavedInPart{
    u"The project was saved only in part. These files hold the new content: %0. These files still hold their "
    u"previous content: %1."};
constinit const VString VStorage::MsgUnitNotLoaded{
    u"Can not save the unit '%0' because the loading of the unit has failed. Its file is left as it is. Reload the "
    u"unit before saving it."};

namespace {

bool IsSplitAttribute(const VTag* tag) {
  auto* attribute = dynamic_cast<const VAttribute*>(tag);
  return attribute && attribute->GetName() == AttrSplit;
}

}  // namespace

VString VStorage::GetCaseMask(const VString& name) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  VString mask;
  int bits = 0, count = 0;
  for (char16_t unit : name.View()) {
    bits = bits << 1 | (unit >= u'A' && unit <= u'Z');
    if (++count == 4) {
      mask += VString(kDigits[bits], 1);
      bits = count = 0;
    }
  }
  if (count > 0) mask += VString(kDigits[bits], 1);
  return mask;
}

int VStorage::Save(const VFile& file) {
  VFile full;
  try {
    full = file.GetFullPath();
  } catch (const VException& e) {
    ReportException(e, nullptr);
    FatalError(MsgProjectSaveFailed.Format(file), nullptr);
    return 0;
  }
  // Saved under another name, the project file must be written even when
  // nothing changed, or the storage would point at a file that is not there.
  int moved = !(full == projectFile_) || !full.Exists();
  projectFile_ = full;
  observed_.reset();
  int result = 1;
  if (IsProjectModified() || moved) result &= SaveProject(file);
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    if (IsUnitModified(unit)) result &= SaveUnit(unit->GetPath());
  }
  ReportSaveOutcome();
  return result;
}

void VStorage::ReportSaveOutcome() {
  SavePass pass = std::move(pass_);
  pass_ = SavePass();
  if (pass.project.GetPath().Length() == 0 || !pass.failed) return;
  auto list = [](const std::vector<VFile>& files) {
    VString text;
    for (const VFile& file : files) text += (text.Length() ? u", '" : u"'") + file.GetPath() + u"'";
    return text;
  };
  std::vector<VFile> previous;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    if (IsUnitModified(unit)) previous.push_back(GetUnitFile(unit->GetPath()));
  }
  pass.saved.insert(pass.saved.begin(), pass.project);
  Warning(MsgSavedInPart.Format(list(pass.saved), list(previous)), nullptr);
}

int VStorage::SaveProject(const VFile& file) {
  VMemoryStream text(4096);
  VWriter writer(&text, sink_);
  observed_.reset();
  pass_ = SavePass();
  if (!writer.WriteVersion() || !writer.Write(root_.get())) {
    FatalError(MsgProjectSaveFailed.Format(file), nullptr);
    return 0;
  }
  static const VString* const messages[] = {&MsgProjectProtected, &MsgProjectBackupFailed, &MsgProjectSaveFailed};
  if (!ReplaceFile(file, &text, messages, nullptr)) return 0;
  Success(MsgProjectSaved.Format(file.GetShortPath()), nullptr);
  pass_.project = file;

  root_->SetModified(0);
  for (VTag* child = root_->GetFirst(); child; child = child->GetNext()) {
    auto* unit = dynamic_cast<VUnitEntity*>(child);
    if (!unit) {
      child->ClearModified();
      continue;
    }
    unit->SetModified(0);
    for (VTag* tag = unit->GetFirst(); tag; tag = tag->GetNext())
      if (!dynamic_cast<VEntity*>(tag) && !IsSplitAttribute(tag)) tag->ClearModified();
  }
  root_->SetOldVersion(0);
  return 1;
}

int VStorage::SaveUnit(const VPath& path) {
  VUnitEntity* unit = FindUnitToSave(path);
  if (!unit) {
    pass_.failed = 1;
    return 0;
  }
  VFile file = GetUnitFile(path);
  VFile backup = file.GetBackupPath();
  VFile temp = VFileSaver::GetTempPath(file);
  int split = VAttribute::Attribute(unit, AttrSplit, VString()).SimpleTrim() == VString(u"true");
  // A unit that becomes a folder, a file again, or appears for the first time
  // is watched at another place than before.
  const bool existed = file.Exists();
  const bool moved = !existed || file.IsDirectory() != static_cast<bool>(split);
  int result = split ? SaveUnit2(unit, temp) : SaveUnit1(unit, temp);
  if (result) {
    // The old backup goes only when there is no file to take its place; else
    // each of its files is replaced once the new copy is complete. The new
    // files are then renamed into place, never copied a second time.
    struct Step {
      void (*run)(const VFile& file, const VFile& backup, const VFile& temp);
      const VString& message;
    } steps[] = {
        {[](const VFile& f, const VFile& b, const VFile&) {
           if (!f.Exists()) DeleteFiles(b);
         },
         MsgUnitOldBackup},
        {[](const VFile& f, const VFile&, const VFile&) { VFileSaver::Backup(f); }, MsgUnitBackupFailed},
        {[](const VFile& f, const VFile&, const VFile& t) { VFileSaver::MoveFiles(t, f); }, MsgUnitSaveFailed},
    };
    for (const Step& step : steps) {
      try {
        step.run(file, backup, temp);
      } catch (const VException& e) {
        ReportException(e, VPathLocator::New(path));
        FatalError(step.message.Format(path), VPathLocator::New(path));
        result = 0;
        break;
      }
    }
    if (result) PutAsideLeftFile(unit, file, existed);
  } else {
    FatalError(MsgUnitSaveFailed.Format(path), VPathLocator::New(path));
  }
  // The disk's date, so that the watch does not take this save for a change from outside.
  unit->SetLastChange(GetLastChangeDate(file));
  unit->SetDiskPath(file.GetPath());
  try {
    DeleteFiles(temp);
  } catch (const VException&) {
  }
  if (!result) {
    pass_.failed = 1;
    return 0;
  }
  if (pass_.project.GetPath().Length()) pass_.saved.push_back(file);

  if (moved) observed_.reset();
  DropChangedOutside(path);
  Success(MsgUnitSaved.Format(path), nullptr);
  unit->SetFileModified(0);
  unit->SetChangedOutside(0);
  unit->SetOldVersion(0);
  for (VTag* tag = unit->GetFirst(); tag; tag = tag->GetNext()) {
    if (IsSplitAttribute(tag))
      tag->SetModified(0);
    else if (dynamic_cast<VEntity*>(tag))
      tag->ClearModified();
  }
  return 1;
}

namespace {

// A unit is written to a temporary file or folder beside it first; a failure
// there names the unit's own file, the one the user knows.
VException InUnitFile(const VException& e, const VFile& temp, const VFile& file) {
  const std::u16string_view from = temp.GetPath().View(), to = file.GetPath().View();
  std::u16string text(e.View());
  if (from.empty() || from == to) return e;
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return VException(VString(text.data(), text.data() + text.size()), e.GetCause());
}

}  // namespace

int VStorage::SaveUnit1(VUnitEntity* unit, const VFile& file) {
  VPath path = unit->GetPath();
  VMemoryStream text(4096);
  if (!WriteMembers(unit, &text)) return 0;
  try {
    VFile(file.GetDirectory()).CreateDirectory();
    VFileSaver::WriteText(file, text);
  } catch (const VException& e) {
    ReportException(InUnitFile(e, file, GetUnitFile(path)), VPathLocator::New(path));
    return 0;
  }
  return 1;
}

VUnitEntity* VStorage::FindUnitToSave(const VPath& path) const {
  VUnitEntity* unit = FindUnit(path);
  if (!unit) {
    FatalError(MsgSaveNoUnit.Format(path), nullptr);
  } else if (!IsUnitLoaded(unit)) {
    // Its members are not what its file holds; writing them would destroy the file.
    FatalError(MsgUnitNotLoaded.Format(path), VPathLocator::New(path));
    unit = nullptr;
  }
  return unit;
}

int VStorage::WriteMembers(VUnitEntity* unit, VStream* text) const {
  VWriter writer(text, sink_);
  int written = writer.WriteVersion();
  for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member && written;
       member = VEntity::FindNext(unit, 0, member))
    written = writer.Write(member);
  return written;
}

int VStorage::ReplaceFile(const VFile& file, VStream* text, const VString* const messages[3],
                          const VPath* unit) const {
  int writeProtected = 0;
  try {
    writeProtected = VFileSaver::IsWriteProtected(file);
  } catch (const VException&) {
  }
  if (writeProtected) {
    FatalError(messages[0]->Format(file), nullptr);
    return 0;
  }
  // The backup is a copy: the file itself is replaced only once its new
  // content is complete on disk, so a failure leaves it as it was.
  try {
    VFileSaver::Backup(file);
  } catch (const VException& e) {
    ReportException(e, nullptr);
    FatalError(messages[1]->Format(file), nullptr);
    return 0;
  }
  try {
    VFileSaver::WriteText(file, *text);
  } catch (const VException& e) {
    ReportException(e, unit ? VPathLocator::New(*unit) : nullptr);
    FatalError(messages[2]->Format(file), nullptr);
    return 0;
  }
  return 1;
}

void VStorage::ReportException(const VException& e, VLocator* locator) const {
  FatalError(e.GetSentence(), locator);
}

VString VStorage::GetMemberFileName(const VString& name, int twin, int salt) {
  VString file = twin ? name + u"-" + GetCaseMask(name) : name;
  const int room = VFile::LongestName - 1 - IncExt.Length();
  // Twins differ in the digest of the name, whatever the case of the host's names.
  if (!salt && static_cast<int>(file.ToUtf8().size()) <= room) return file;
  return VFile::ShortenName(name, room, static_cast<uint32_t>(salt));
}

int VStorage::GetLongestName(const VPath& path) const {
  const VUnitEntity* unit = FindUnit(path);
  return unit ? GetLongestName(unit) : VScanner::MaxToken;
}

int VStorage::GetLongestName(const VUnitEntity* unit) const {
  // The name of the file's backup is the longest: Name.kvu.bak.
  const VString backup = u"." + UnitExt + u".bak";
  const VFile folder(GetUnitPath(unit).GetDirectory());
  // The folder is made on the first save; its nearest existing ancestor
  // tells the file system.
  long nameMax = -1;
  for (VFile at = folder; nameMax < 0 && at.GetPath().Length() > 0;) {
    nameMax = pathconf(at.ToHost().c_str(), _PC_NAME_MAX);
    const VFile up(at.GetDirectory());
    if (up.GetPath() == at.GetPath()) break;
    at = up;
  }
  if (nameMax < 0) nameMax = VFile::LongestName;
  const long byName = nameMax - backup.Length();
  const long byPath = PATH_MAX - 1 - static_cast<long>(folder.ToHost().size()) - 1 - backup.Length();
  return static_cast<int>(std::max(0L, std::min({byName, byPath, static_cast<long>(VScanner::MaxToken)})));
}

int VStorage::SaveUnit2(VUnitEntity* unit, const VFile& folder) {
  VPath path = unit->GetPath();
  auto written = [&](VMemoryStream& text, const VFile& file) {
    try {
      VFileSaver::WriteText(file, text);
      return 1;
    } catch (const VException& e) {
      ReportException(InUnitFile(e, folder, GetUnitFile(path)), VPathLocator::New(path));
      return 0;
    }
  };
  try {
    folder.CreateDirectory();
  } catch (const VException& e) {
    ReportException(InUnitFile(e, folder, GetUnitFile(path)), VPathLocator::New(path));
    return 0;
  }
  // Names that differ only in case would share a file on hosts that ignore case.
  std::set<std::u16string> seen, twins, files;
  for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member)) {
    std::u16string lower(member->GetName().LowerCase().View());
    if (!seen.insert(lower).second) twins.insert(lower);
  }
  std::vector<VString> names;
  for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member)) {
    const VString& name = member->GetName();
    const int twin = twins.count(std::u16string(name.LowerCase().View())) > 0;
    VString fileName = GetMemberFileName(name, twin);
    // Cut names could meet; a different digest parts them.
    for (int salt = 1; !files.insert(std::u16string(fileName.LowerCase().View())).second; ++salt)
      fileName = GetMemberFileName(name, twin, salt);
    VMemoryStream text(4096);
    VWriter writer(&text, sink_);
    if (!writer.WriteVersion() || !writer.Write(member)) return 0;
    if (!written(text, VFile(folder.GetPath(), fileName, IncExt))) return 0;
    names.push_back(fileName);
  }
  VMemoryStream text(4096);
  VWriter writer(&text, sink_);
  VStringVector includes(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) includes.Set(static_cast<int>(i), names[i]);
  if (!writer.WriteVersion() || !writer.WriteIncludes(includes)) return 0;
  return written(text, VFile(IncFile).AbsoluteTo(folder));
}

void VStorage::PutAsideLeftFile(const VUnitEntity* unit, const VFile& file, bool existed) {
  const VFile left(unit->GetDiskPath());
  // A unit moved to another folder leaves its old one alone.
  if (!IsUnitElsewhere(unit, file) || !(left.GetDirectory() == file.GetDirectory()) || !left.Exists()) return;
  for (VUnitEntity* other = VUnitEntity::FindNext(root_.get(), nullptr); other;
       other = VUnitEntity::FindNext(root_.get(), other))
    if (other != unit && GetUnitFile(other) == left) return;
  // The file left behind becomes the backup of the new one, as the old form
  // does when a unit turns from file to folder; where the new name had a
  // file already, the backup holds that one and the left file keeps its own.
  const VFile leftBackup = left.GetBackupPath();
  try {
    VFileSaver::MoveFiles(left, existed ? leftBackup : file.GetBackupPath());
    DeleteFiles(left);
    if (!existed) DeleteFiles(leftBackup);
  } catch (const VException& e) {
    ReportException(e, VPathLocator::New(unit->GetPath()));
  }
}

void VStorage::CopyFiles(const VFile& source, const VFile& target) { VFileSaver::CopyFiles(source, target); }

void VStorage::DeleteFiles(const VFile& file) { VFileSaver::DeleteFiles(file); }
