#include "shells/VProtoServices.h"

#include <cstdint>
#include <vector>

#include "model/VEntity.h"
#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

namespace VProtoServices {

int ProcessSignals(VPrototyper*) { return 1; }
int AnyPendingSignals(VPrototyper*) { return 0; }
void CancelSignals(VPrototyper*) {}
void CancelObservers(VPrototyper*) {}

void StartGC(VPrototyper* prototyper, const VPath& root) {
  if (!prototyper || root.Length()) return;
  // Nothing is reachable without a root: every object goes, newest first so
  // that owners outlive nothing they created.
  std::vector<VPath> objects;
  if (VTag* heap = prototyper->GetHeap())
    for (VTag* object = heap->GetFirst(); object; object = object->GetNext())
      if (auto* heapObject = dynamic_cast<VObject*>(object)) objects.push_back(VPrototyper::GetObjectPath(heapObject));
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (prototyper->GetObject(*it)) prototyper->DeleteObject(*it);
}

const VStatisticList* GetStatistic(VPrototyper*) { return nullptr; }

void GetMemorySummary(VPrototyper*, int32_t* figures) {
  for (int i = 0; i < 25; ++i) figures[i] = 0;
}

VEntity* LoadClass(VPrototyper* prototyper, const VPath& cls, int) {
  VEntity* entity = prototyper ? prototyper->FindEntity(cls) : nullptr;
  if (!entity || (entity->GetEntityID() != IdCLAS && entity->GetEntityID() != IdVCLA)) return nullptr;
  return entity;
}

int RenameObject(VPrototyper* prototyper, const VPath& oldPath, const VPath& newPath) {
  // References to the object keep the old path until the prototyper rewrites them itself.
  VTag* object = prototyper ? prototyper->GetTag(oldPath) : nullptr;
  if (!object) return 0;
  const int dot = newPath.FindLast(u'.');
  object->SetName(dot >= 0 ? newPath.Middle(dot + 1, newPath.Length() - dot - 1) : VString(newPath));
  return 1;
}

void RemoveAllBreakpoints(VPrototyper*) {}
int UpdateBreakpoints(VPrototyper* prototyper, const VString& method) {
  return prototyper && prototyper->GetTag(VPath(method)) ? 1 : 0;
}

}  // namespace VProtoServices

int VProtoTimers::Process() { return 0; }
int VProtoTimers::Expire() { return 1; }
