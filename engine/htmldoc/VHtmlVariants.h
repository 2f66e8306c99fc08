#pragma once

#include "htmldoc/VHtmlWriter.h"

// The page of the project's languages and styles.
class VHtmlVariants : public VHtmlWriter {
public:
  using VHtmlWriter::VHtmlWriter;

  // 0 and nothing written when the project has neither.
  int Write();

protected:
  void WriteTable(VStringList* names, const VString& title);
  void WriteDefs(VStringList* names);
};
