#pragma once

#include "foundation/VString.h"
#include "foundation/VStringVector.h"

// What one documentation run writes: the user's choices, kept by the studio
// while a project is open and stored nowhere.
class VHtmlOptions {
public:
  VHtmlOptions();
  VHtmlOptions(const VHtmlOptions& other) = default;
  VHtmlOptions& operator=(const VHtmlOptions& other) = default;
  ~VHtmlOptions();

  // Nonzero when the name is one of Units exactly, case included.
  int IsUnit(const VString& name) const;

  VString Title;
  // An introduction page inside the destination folder; empty for none.
  VString Topic;
  // Relative to the project file's folder; empty means the default folder.
  VString Destination;
  VStringVector Units;
  int ClassOverview;
  int Variants;
  int Profiles;
  int ExcludeUndescribed;
  int ExcludeOnGetOnSet;
};
