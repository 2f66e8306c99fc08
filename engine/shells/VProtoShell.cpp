/*
 * Joins the prototype interface, its profiler and the shell in one object. A collection event is
 * turned into a profiler update and then passed on to VShell, and a profiler row can be followed
 * through the storage to the framework class that serves as its help keyword.
 */
#include "shells/VProtoShell.h"

#include "build/VClass.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

VProtoShell::VProtoShell(VStorage* storage, const VString& profile, const VString& language,
                         const VStringVector& styles, VHandler* handler, int colorStatistic, int trackUpdates,
                         int classLoading, VLogSink* sink)
    : VProtoIfc(this, handler, colorStatistic, trackUpdates, classLoading),
      VProfilerIfc(this),
      storage_(storage),
      sink_(sink),
      profile_(profile),
      language_(language),
      styles_(styles) {}

VProtoShell::~VProtoShell() { Done(); }

int VProtoShell::OnEvent(VEvent* event) {
  if (auto* gc = dynamic_cast<VProtoIfc::VOnGCDone*>(event)) {
    const VProfilerSummary summary(gc->strings, gc->stringBytes, gc->objects, gc->objectBytes, gc->signals,
                                   gc->observers, gc->signalBytes, gc->observerBytes, gc->bitmapBytes,
                                   gc->glyphBytes, gc->otherBytes, gc->decompressStrings, gc->decompressOther,
                                   gc->glyphWidth, gc->glyphHeight, gc->issueTasks);
    UpdateProfiler(gc->statistics, summary, gc->gcCounter);
  }
  return VShell::OnEvent(event);
}

// Any detach destroys the shell, so it must have been made with new and must not be touched
// afterwards.
void VProtoShell::OnDetach(VHandler*) { delete this; }

int VProtoShell::Reclaim() { return 0; }

void VProtoShell::GetHelpContext(int row, VString& out) {
  // Cleared first, so that each early return below leaves the keyword empty.
  out = VString();
  VProfilerIfc* profiler = FindProfilerIfc(this);
  VProfilerItem* item = profiler ? profiler->GetProfilerItem(row) : nullptr;
  if (!item || item->className.Length() == 0 || !storage_) return;
  // The cast also filters out a path that is missing or leads to something other than an entity.
  auto* cls = dynamic_cast<VEntity*>(storage_->FindTag(VPath(item->className)));
  if (!cls) return;
  try {
    VClass view(storage_, nullptr, profile_, nullptr);
    if (VEntity* framework = view.GetWevraClass(cls)) out = framework->GetPath();
  } catch (const VException&) {
    // An unknown profile has no framework to name.
  }
}
