/*
 * Writes the project held below root_ into new files: the project file first, if it counts as
 * modified, then one file for each modified unit. The text is built in memory before ReplaceFile
 * puts it in place, so a failure to build it leaves the file on disk as it was. The first failure
 * ends Create with 0.
 */
#include "model/VNewStorage.h"

#include "foundation/VFile.h"
#include "foundation/VStream.h"
#include "model/VEntity.h"
#include "model/VWriter.h"

constinit const VString VNewStorage::MsgProjectProtected{
    u"Can not create the project file '%0' because the file is protected for writing operations. Remove the write "
    u"protection and create the project again."};
constinit const VString VNewStorage::MsgProjectBackupFailed{
    u"Could not create the backup copy of the project file '%0'. The creation of the new project is failed."};
constinit const VString VNewStorage::MsgProjectFailed{u"The creation of the new project file '%0' is failed."};
constinit const VString VNewStorage::MsgUnitProtected{
    u"Can not create the unit file '%0' because the file is protected for writing operations. Remove the write "
    u"protection and create the project again."};
constinit const VString VNewStorage::MsgUnitBackupFailed{
    u"Could not create the backup copy of the unit file '%0'. The creation of the new project is failed."};
constinit const VString VNewStorage::MsgUnitFailed{
    u"Could not create the unit file '%0'. The creation of the new project is failed."};
constinit const VString VNewStorage::MsgCreated{u"The new project has been created successfully."};

VNewStorage::VNewStorage(VLogSink* sink) : VStorage(sink) {}

VNewStorage::~VNewStorage() = default;

int VNewStorage::Create(const VFile& file) {
  // Set before the units are asked for their state and files, as in GetCreatedFiles; the two
  // methods must work from the same location, or the list would not match what is written.
  projectFile_ = file.GetFullPath();
  if (IsProjectModified() && !CreateProject(file)) return 0;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit)) {
    if (IsUnitModified(unit) && !CreateUnit(unit->GetPath())) return 0;
  }
  Success(MsgCreated, nullptr);
  return 1;
}

// Follows the tests and the order of Create, so a change to one needs the same change in the
// other. projectFile_ points to the new location just for these questions and is then put back.
std::vector<VFile> VNewStorage::GetCreatedFiles(const VFile& file) {
  const VFile previous = projectFile_;
  projectFile_ = file.GetFullPath();
  std::vector<VFile> files;
  if (IsProjectModified()) files.push_back(projectFile_);
  for (VUnitEntity* unit = VUnitEntity::FindNext(root_.get(), nullptr); unit;
       unit = VUnitEntity::FindNext(root_.get(), unit))
    if (IsUnitModified(unit)) files.push_back(GetUnitFile(unit->GetPath()));
  projectFile_ = previous;
  return files;
}

int VNewStorage::CreateProject(const VFile& file) {
  VMemoryStream text(4096);
  VWriter writer(&text, sink_);
  if (!writer.WriteVersion() || !writer.Write(root_.get())) {
    FatalError(MsgProjectFailed.Format(file), nullptr);
    return 0;
  }
  // The texts are told apart by position: protected file, failed backup, other failure. CreateUnit
  // keeps the same order.
  static const VString* const messages[] = {&MsgProjectProtected, &MsgProjectBackupFailed, &MsgProjectFailed};
  return ReplaceFile(file, &text, messages, nullptr);
}

int VNewStorage::CreateUnit(const VPath& path) {
  VUnitEntity* unit = FindUnitToSave(path);
  if (!unit) return 0;
  VFile file = GetUnitFile(path);
  VMemoryStream text(4096);
  if (!WriteMembers(unit, &text)) {
    FatalError(MsgUnitFailed.Format(file), nullptr);
    return 0;
  }
  // A unit stored in its own folder below the project needs that folder.
  try {
    // An exception here does not end the method; the result comes from ReplaceFile.
    VFile(file.GetDirectory()).CreateDirectory();
  } catch (const VException&) {
  }
  static const VString* const messages[] = {&MsgUnitProtected, &MsgUnitBackupFailed, &MsgUnitFailed};
  return ReplaceFile(file, &text, messages, &path);
}
