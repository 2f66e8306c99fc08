// A gallery template file, read for its description and type and rewritten
// with a new description, as the gallery does.

#include <stdlib.h>

#include <filesystem>

#include "FuzzSupport.h"
#include "model/Model.h"

namespace {
const VString Folder = u"Fuzz";
const VString Name = u"Template";
}  // namespace

// The per-user folder, where the templates are, lies in the scratch folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_DATA_HOME", fuzz::ScratchFolder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path folder = fuzz::ScratchFolder() / "Korvane" / "Templates" / "Fuzz.KVGF";
  std::filesystem::create_directories(folder);
  fuzz::WriteFile(folder / "Template.KVG", std::string_view(reinterpret_cast<const char*>(data), size));
  VTemplateFile file(Folder, Name, 1);
  try {
    file.GetTemplateDescr();
    file.GetTemplateType();
    file.SetTemplateDescr(u"A new description\nof two lines");
    file.GetTemplateType();
  } catch (const VException&) {
  }
  return 0;
}
