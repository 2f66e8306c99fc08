#pragma once

#include "foundation/VFile.h"
#include "foundation/VStringVector.h"

class VLogSink;

// The TrueType and OpenType font files of a project's folders, installed for
// this process only while the project is open, so that the studio can use
// them by name without installing them for the whole computer.
class VTTFFiles : public VFiles {
public:
  explicit VTTFFiles(VLogSink* sink) : sink_(sink) {}

  // Collects the ".ttf" and ".otf" files (any case) of the folders; folders
  // that do not exist are skipped.
  void AddFolders(const VStringVector& folders);
  // Installs the collected files and reports each to the log; afterwards the
  // list holds exactly the installed fonts.
  void Install();
  // Removes the installed fonts again; the list stays as it is.
  void Deinstall();

private:
  VLogSink* sink_;
};
