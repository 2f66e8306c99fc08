#pragma once

// The folder and project file of a generated build benchmark: one profile on
// the given platform package, the Core unit of the framework and one unit
// "Gen" whose Application class the caller writes.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bench_project {

namespace fs = std::filesystem;

inline void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" << text;
}

// A fresh folder below /tmp holding "Bench.kvp".
inline fs::path MakeFolder(const std::string& prefix, const std::string& platform) {
  std::string name = "/tmp/" + prefix + "-XXXXXX";
  const fs::path folder = mkdtemp(name.data());
  Write(folder / "Bench.kvp",
        "$version 10.00\r\n\r\nprofile Bench : " + platform + "\r\n{\r\n"
        "  attr Verbose = false;\r\n  attr Obfuscation = false;\r\n  attr ScreenSize = <480,272>;\r\n"
        "  attr Clut;\r\n  attr ScreenOrientation = Normal;\r\n  attr ModeOfBitmapResources = Compressed;\r\n"
        "  attr ModeOfStringConstants = Compressed;\r\n  attr ColorPremultipliedAlpha = true;\r\n"
        "  attr ColorChannelsOrder = Red,Green,Blue,Alpha;\r\n  attr ColorChannelsOrderOfRGB565 = Red,Green,Blue;\r\n"
        "  attr OutputDirectory = Generated;\r\n  attr OutputSrcDirectory;\r\n  attr OutputIncDirectory;\r\n"
        "  attr OutputResDirectory;\r\n  attr OutputPrefix;\r\n  attr CleanOutputDirectories = true;\r\n"
        "  attr OutputFileNameExtension = c;\r\n  attr PostProcess;\r\n"
        "  attr ApplicationClass = Gen::Application;\r\n  attr ApplicationTitle = \"Bench\";\r\n"
        "  attr ApplicationName = Bench;\r\n  attr Is64BitCPU = false;\r\n}\r\n\r\n"
        "language Default;\r\n\r\nunit Core\r\n{\r\n  attr Directory = $Wevra\\Core;\r\n}\r\n\r\n"
        "unit Gen\r\n{\r\n  attr Directory = .\\;\r\n}\r\n");
  return folder;
}

}  // namespace bench_project
