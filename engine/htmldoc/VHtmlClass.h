#pragma once

#include "htmldoc/VHtmlWriter.h"

// The page of one class: the chain of boxes from the class up through its
// ancestors, the class's description and the definitions of its documented
// members.
class VHtmlClass : public VHtmlWriter {
public:
  VHtmlClass(VStorage* storage, VHtmlOptions* options, VHtmlGenerator* generator, VLogSink* sink);

  int Write(const VString& classPath);

protected:
  // The box of one class, then those of its ancestors. names holds the
  // members shown so far, so that an ancestor lists them even undescribed.
  void WriteTable(const VString& classPath, int ancestor, VStringList* names);
  void WriteTableItems(VStringList* paths, const VString& classPath);
  void WriteDefs(VStringList* paths);

  // The classes drawn so far; ends the chain at a repeated class.
  VStringList Shown;
};
