#pragma once

#include "htmldoc/VHtmlWriter.h"

// The page of one unit: its classes as a tree, boxes of its other documented
// members, its description and their definitions.
class VHtmlUnit : public VHtmlWriter {
public:
  using VHtmlWriter::VHtmlWriter;

  // 0 and nothing written when the unit has nothing to document.
  int Write(const VString& unitPath);

protected:
  void WriteTable(VStringList* paths, const VString& title);
  void WriteDefs(VStringList* paths);
  void WriteEnumDefs(VStringList* paths);
  // With a table of the described items.
  void WriteEnumDef(const VString& path, const VString& id);
};
