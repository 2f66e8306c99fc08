/*
 * Gives a documentation run its defaults and tells, by comparing names one by one, whether a unit
 * belongs to it.
 */
#include "htmldoc/VHtmlOptions.h"

VHtmlOptions::VHtmlOptions()
    : Title(u"Documentation"),
      Destination(u"./HtmlDoc"),
      ClassOverview(1),
      Variants(0),
      Profiles(0),
      ExcludeUndescribed(1),
      ExcludeOnGetOnSet(1) {}

VHtmlOptions::~VHtmlOptions() = default;

int VHtmlOptions::IsUnit(const VString& name) const {
  for (int i = Units.GetSize() - 1; i >= 0; --i)
    if (Units.Get(i) == name) return 1;
  return 0;
}
