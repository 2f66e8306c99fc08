/*
 * Walks a tag subtree one step per call, keeping its place in current_ between calls.
 */
#include "model/VSearchContext.h"

#include "model/AttrNames.h"
#include "model/VEntity.h"
#include "model/VTag.h"

VSearchContext::VSearchContext(const VSearchString& text, const VPath& path, int skipDescriptions,
                               int skipFrameworkUnits, int foundAtStart, VTag* start)
    : VSearchString(text),
      path_(path),
      skipDescriptions_(skipDescriptions),
      skipFrameworkUnits_(skipFrameworkUnits),
      foundAtStart_(foundAtStart),
      current_(start),
      start_(start) {}

int VSearchContext::SearchNext(VLogSink* sink, const VFrameworkTest& isFrameworkUnit) {
  if (!current_) return 0;
  // Neither the unit nor anything below it is searched; an empty test skips nothing.
  if (skipFrameworkUnits_ && dynamic_cast<VUnitEntity*>(current_) && isFrameworkUnit &&
      isFrameworkUnit(current_->GetPath()))
    return Skip();
  // Only this tag's own search is left out; its children are still visited.
  if (!skipDescriptions_ || current_->GetName() != AttrDescription) current_->SearchString(*this, sink);
  if (VTag* child = current_->GetFirst()) {
    current_ = child;
    return 1;
  }
  return Skip();
}

// Climbs to the nearest tag with a next sibling, stopping at start_ so that the start tag's
// siblings stay out: if B holds only C and D follows B, C leads to D.
int VSearchContext::Skip() {
  for (VTag* tag = current_; tag && tag != start_; tag = tag->GetOwner()) {
    if (VTag* next = tag->GetNext()) {
      current_ = next;
      return 1;
    }
  }
  // Done: a further step starts over.
  current_ = start_;
  return 0;
}
