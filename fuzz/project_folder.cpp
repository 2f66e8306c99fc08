// A whole project as the storage loads it: the project file, its unit files,
// split-unit folders with their index and member files, and units of the
// program folder. The input holds the files one after another, cut by lines
// "=====": first the project file, then files whose first line is the path
// below the project folder ("../Program/" leads to the program folder).

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "foundation/VLogSink.h"
#include "model/Model.h"

namespace {

namespace fs = std::filesystem;

class VFuzzStorage : public VStorage {
public:
  using VStorage::VStorage;

protected:
  VFile GetProgramPath() const override { return VFile(VString::FromUtf8((fuzz::ScratchFolder() / "Program").string())); }
};

// A path of plain names, at most three deep; empty when it is none.
std::string PlainPath(std::string_view path) {
  std::string plain;
  int depth = 0;
  bool program = path.starts_with("../Program/");
  if (program) path.remove_prefix(3);
  for (size_t start = 0; start <= path.size(); ++depth) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == ".." || depth >= 3) return {};
    for (char c : name)
      if (!(isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return {};
    if (!plain.empty()) plain += '/';
    plain += name;
    start = end + 1;
  }
  return program ? plain : "Project/" + plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& scratch = fuzz::ScratchFolder();
  fuzz::ClearFolder(scratch);
  fs::create_directories(scratch / "Project");
  fs::create_directories(scratch / "Program");
  std::vector<std::string_view> parts = fuzz::Split(data, size, "=====");
  fuzz::WriteFile(scratch / "Project" / "App.kvp", parts[0]);
  for (size_t i = 1; i < parts.size() && i < 16; ++i) {
    std::string_view part = parts[i];
    size_t line = std::min(part.find('\n'), part.size());
    std::string path = PlainPath(part.substr(0, line));
    if (path.empty()) continue;
    std::error_code error;
    fs::create_directories((scratch / path).parent_path(), error);
    if (error || fs::is_directory(scratch / path)) continue;
    fuzz::WriteFile(scratch / path, part.substr(std::min(line + 1, part.size())));
  }
  VLogSink sink;
  VFuzzStorage storage(&sink);
  storage.Load(VFile(VString::FromUtf8((scratch / "Project" / "App.kvp").string())));
  return 0;
}
