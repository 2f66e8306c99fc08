#pragma once

#include <string>
#include <vector>

#include "foundation/VLogSink.h"
#include "model/Model.h"

// A storage whose protected operations the tests call directly, with a
// program folder of the test's choice.
class TestStorage : public VStorage {
public:
  using VStorage::VStorage;
  using VStorage::GetLastChangeDate;
  using VStorage::MayHoldResources;
  using VStorage::RefactorOldRes;
  using VStorage::RefactorSteelRes;
  using VStorage::UpdateIDR;

  void SetProjectFile(const VFile& file) { projectFile_ = file; }

  VFile program;

protected:
  VFile GetProgramPath() const override { return program.GetPath().Length() ? program : VStorage::GetProgramPath(); }
};

// "Class: message" for every item of the sink's message list, in order;
// with locations, " @ location" follows each item that has a locator.
inline std::vector<std::string> Messages(const VLogSink& sink, bool locations = false) {
  std::vector<std::string> lines;
  for (int i = 0; i < sink.GetCount(0); ++i) {
    VLogItem* item = sink.At(i, 0);
    std::string line = item->GetLogClass().ToUtf8() + ": " + item->GetMsg().ToUtf8();
    if (locations && item->GetLocator()) line += " @ " + item->GetLocator()->GetLocation().ToUtf8();
    lines.push_back(line);
  }
  return lines;
}
