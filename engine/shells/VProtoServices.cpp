/*
 * Empties the prototype's heap when called with an empty root, and answers the statistics and
 * timer calls with fixed results.
 */
#include "shells/VProtoServices.h"

#include <vector>

#include "prototyper/VObject.h"
#include "prototyper/VPrototyper.h"

namespace VProtoServices {

void StartGC(VPrototyper* prototyper, const VPath& root) {
  if (!prototyper || root.Length()) return;
  // Nothing is reachable without a root: every object goes, newest first.
  std::vector<VPath> objects;
  // Paths are gathered before anything is deleted, so the walk does not follow links of deleted
  // objects.
  if (VTag* heap = prototyper->GetHeap())
    for (VTag* object = heap->GetFirst(); object; object = object->GetNext())
      if (auto* heapObject = dynamic_cast<VObject*>(object)) objects.push_back(VPrototyper::GetObjectPath(heapObject));
  // Each path is looked up again, since an earlier deletion may have taken that object along.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (prototyper->GetObject(*it)) prototyper->DeleteObject(*it);
}

const VStatisticList* GetStatistic(VPrototyper*) { return nullptr; }

void GetMemorySummary(VPrototyper*, int32_t* figures) {
  for (int i = 0; i < 25; ++i) figures[i] = 0;
}

}  // namespace VProtoServices

int VProtoTimers::Process() { return 0; }
int VProtoTimers::Expire() { return 1; }
