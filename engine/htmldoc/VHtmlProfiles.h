#pragma once

#include "htmldoc/VHtmlWriter.h"

// The page of all profiles and their macros.
class VHtmlProfiles : public VHtmlWriter {
public:
  using VHtmlWriter::VHtmlWriter;

  // 0 and nothing written when the project has no profile.
  int Write();

protected:
  void WriteProfileTable(VStringList* names);
  void WriteMacroTable(VStringList* names);
  void WriteProfileDefs(VStringList* names);
  // With a table of the profile's described macros.
  void WriteProfileDef(const VString& profile, const VString& id);
};
