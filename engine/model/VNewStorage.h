#pragma once

#include <vector>

#include "foundation/VFile.h"
#include "foundation/VString.h"
#include "model/VPath.h"
#include "model/VStorage.h"

// Writes a loaded template project to a new place: the project file and every
// unit marked as changed (see VStorage::ModifyProject), each unit as a single
// unit file. Units in the program folder or at absolute paths stay shared.
class VNewStorage : public VStorage {
public:
  static const VString MsgProjectProtected, MsgProjectBackupFailed, MsgProjectFailed, MsgUnitProtected,
      MsgUnitBackupFailed, MsgUnitFailed, MsgCreated;

  explicit VNewStorage(VLogSink* sink);
  ~VNewStorage() override;

  // Stops at the first file that cannot be written; what was written stays.
  int Create(const VFile& file);
  int CreateProject(const VFile& file);
  int CreateUnit(const VPath& unit);
  // The files Create(file) would write, the project file first; a new
  // project must not replace any of them.
  std::vector<VFile> GetCreatedFiles(const VFile& file);
};
