/*
 * A caller holds one context per search: BeginSearch makes it, SearchNext advances it over the
 * sink, and EndSearch deletes it and returns how far the sink's count has grown since the start,
 * so the pointer is dead afterwards.
 */
#include "foundation/VLogSink.h"
#include "model/VSearchContext.h"
#include "model/VStorage.h"

VSearchContext* VStorage::BeginSearch(const VSearchString& text, const VPath& path, int skipDescriptions,
                                      int skipFrameworkUnits) {
  if (!sink_) return nullptr;
  return new VSearchContext(text, path, skipDescriptions, skipFrameworkUnits, sink_->GetCount(1), FindTag(path));
}

// A null context, which BeginSearch gives without a sink, yields 0.
int VStorage::SearchNext(VSearchContext* context) {
  if (!context) return 0;
  return context->SearchNext(sink_, [this](const VPath& unit) { return IsWevraMember(unit); });
}

int VStorage::EndSearch(VSearchContext* context) {
  if (!context) return 0;
  int found = sink_->GetCount(1) - context->GetFoundAtStart();
  delete context;
  return found;
}
