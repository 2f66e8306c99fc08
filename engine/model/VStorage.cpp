#include "model/VStorage.h"

#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"

constinit const VString VStorage::ProjectExt{u"kvp"};
constinit const VString VStorage::UnitExt{u"kvu"};
constinit const VString VStorage::IncExt{u"kvui"};
const VFile VStorage::IncFile{u".dir"};

VStorage::VStorage(VLogSink* sink) : root_(new VRoot()), sink_(sink) { Start(3000, 3000); }

VStorage::~VStorage() = default;

VTag* VStorage::FindTag(const VPath& path) const { return FindTag(path, root_.get()); }

VTag* VStorage::FindTag(const VPath& path, VTag* start) const {
  VTag* tag = path.IsAbsolute() ? root_.get() : start;
  for (int i = 0; tag; ++i) {
    VString name = path.Scope(i);
    if (name.Length() == 0) break;
    tag = name == VPath::Point ? tag->GetOwner() : tag->Find(name);
  }
  return tag;
}

VFile VStorage::GetUnitFile(const VPath& path) const {
  VUnitEntity* unit = FindUnit(path);
  if (!unit) return VFile();
  VString folder = VAttribute::Attribute(unit, AttrUnitDirectory, VString()).SimpleTrim();
  VFile base = projectFile_.GetDirectory();
  if (folder[0] == u'$') {
    folder = folder.Middle(1, folder.Length() - 1);
    base = GetProgramPath();
  }
  return VFile(folder, unit->GetName(), UnitExt).AbsoluteTo(base).MatchCase();
}

VFile VStorage::GetProgramPath() const { return VModule::GetExePath(); }

VDate VStorage::GetLastChangeDate(const VFile& file) {
  VDate newest(0u);
  try {
    if (!file.Exists()) return newest;
    if (!file.IsDirectory()) return file.GetLastChangeDate();
    VFiles entries;
    entries.AddDirectory(file, VFile(u"*"));
    for (int i = 0; i < entries.GetCount(); ++i) {
      VDate date = entries.At(i).GetLastChangeDate();
      if (newest.Compare(date) > 0) newest = date;
    }
  } catch (const VException&) {
    return VDate(0u);
  }
  return newest;
}

namespace {

void Report(VLogSink* sink, VLogItem* item) {
  if (sink) {
    sink->Add(item, -1);
  } else {
    delete item;
  }
}

}  // namespace

void VStorage::FatalError(const VString& text, VLocator* locator) const {
  Report(sink_, new VLogFatalError(text, locator));
}

void VStorage::Information(const VString& text, VLocator* locator) const {
  Report(sink_, new VLogInformation(text, locator));
}

void VStorage::Success(const VString& text, VLocator* locator) const { Report(sink_, new VLogSuccess(text, locator)); }

void VStorage::Warning(const VString& text, VLocator* locator) const { Report(sink_, new VLogWarning(text, locator)); }
