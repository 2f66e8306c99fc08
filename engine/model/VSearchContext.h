#pragma once

#include <functional>

#include "foundation/VString.h"
#include "model/VPath.h"

class VLogSink;
class VTag;

// One running search of the model, advanced one tag per step so that the
// studio stays responsive. Each hit is a found item that the visited tag
// adds to the sink. The context holds plain pointers into the model, which
// must not change while the search runs.
class VSearchContext : public VSearchString {
public:
  // Answers whether the unit named by the path lies in the framework folder.
  using VFrameworkTest = std::function<int(const VPath&)>;

  VSearchContext(const VSearchString& text, const VPath& path, int skipDescriptions, int skipFrameworkUnits,
                 int foundAtStart, VTag* start);
  VSearchContext(const VSearchContext&) = delete;
  VSearchContext& operator=(const VSearchContext&) = delete;

  // Searches the current tag and moves on in pre-order below the start tag.
  // 1 while tags remain, 0 when the search is done; a call after that starts
  // over at the start tag.
  int SearchNext(VLogSink* sink, const VFrameworkTest& isFrameworkUnit);

  const VPath& GetPath() const { return path_; }
  int GetSkipDescriptions() const { return skipDescriptions_; }
  int GetSkipFrameworkUnits() const { return skipFrameworkUnits_; }
  int GetFoundAtStart() const { return foundAtStart_; }
  VTag* GetCurrent() const { return current_; }
  VTag* GetStart() const { return start_; }

private:
  // Moves past the current tag's subtree; 0 when the walk is done.
  int Skip();

  VPath path_;
  int skipDescriptions_;
  int skipFrameworkUnits_;
  int foundAtStart_;
  VTag* current_;
  VTag* start_;
};
