#pragma once

// The folder of one benchmark process below the system's temporary folder,
// made on first use and removed with everything in it when the process
// ends, so that runs leave nothing behind.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench_folder {

inline const std::string& Path() {
  struct VFolder {
    std::string path;
    bool made = false;
    VFolder() {
      std::error_code error;
      const std::filesystem::path base = std::filesystem::temp_directory_path(error);
      std::string name = ((error ? std::filesystem::path("/tmp") : base) / "korvane-bench-XXXXXX").string();
      made = mkdtemp(name.data()) != nullptr;
      // Without a folder of its own the process works in the temporary
      // folder itself, which it then leaves as it is.
      path = made ? name : (error ? std::string("/tmp") : base.string());
    }
    ~VFolder() {
      std::error_code error;
      if (made) std::filesystem::remove_all(path, error);
    }
  };
  static const VFolder folder;
  return folder.path;
}

}  // namespace bench_folder
