#pragma once

#include <memory>
#include <vector>

#include "foundation/VFile.h"
#include "foundation/VList.h"

// A folder watched for changes made by other programs: files written,
// created, removed or renamed, and folders created, removed or renamed.
// Watches of one folder are shared by all its observers, and a watch the
// host refuses stays as an invalid watch that never reports.
class VObservedDir : public VNamedItem {
public:
  // With subtree nonzero, the subfolders (also the ones made later) count too.
  VObservedDir(const VFile& folder, int subtree);
  VObservedDir(const VObservedDir&) = delete;
  VObservedDir& operator=(const VObservedDir&) = delete;
  ~VObservedDir() override;

  // 1 when something changed since the last call; never waits.
  int IsChanged();
  bool IsValid() const { return valid_; }

private:
  friend class VWatchHub;

  int subtree_;
  bool valid_ = false;
  bool signalled_ = false;
  // The host's watch descriptors of the folder and its watched subfolders.
  std::vector<int> watches_;
};

// The watched folders of a project, one watch per folder path.
class VObservedDirs : public VNamedList {
public:
  VObservedDirs() : VNamedList(0) {}
  ~VObservedDirs() override;

  // The index of the folder's watch; a folder already watched keeps its watch
  // (and its subtree flag).
  int Add(const VFile& folder, int subtree);
  VObservedDir* At(int index) const { return static_cast<VObservedDir*>(VList::At(index)); }
  // The folders that changed since the last poll, each once; null when none did.
  std::unique_ptr<VFiles> GetChangedDirs();
};
