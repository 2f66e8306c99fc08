#include "model/VStorage.h"

#include "foundation/VLogSink.h"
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
