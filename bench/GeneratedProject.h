/*
 * Writes a synthetic project to disk and records its files and total size for the benchmarks.
 * TheProject builds one Project on first use: the constructor writes a Core unit with the class
 * View that the generated classes derive from, then the units filled by ClassText, then the
 * project file. A walk over the finished folder comes last. The text depends only on the loop
 * counters, so each run gets the same input.
 */
#pragma once

// A generated project of more than 20 MB of unit text for the storage
// benchmarks: hundreds of units, thousands of classes, every fourth unit split.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace generated {

// With 12 classes each this gives 3840 classes. The 80 split units take 13 files apiece and the
// other 240 one, so with Core.kvu and Bench.kvp the folder holds 1282 files.
constexpr int kUnits = 320;
constexpr int kClassesPerUnit = 12;
constexpr int kMembersPerClass = 32;

// One class of a few kilobytes: variables, properties and methods with bodies.
inline std::string ClassText(int unit, int number) {
  std::string name = "Class" + std::to_string(unit) + "_" + std::to_string(number);
  std::string text = "// A generated class with the number " + std::to_string(number) + ".\r\n";
  text += "$rect <10,10,150,50>\r\nclass " + name + " : Core::View\r\n{\r\n";
  for (int m = 0; m < kMembersPerClass; ++m) {
    std::string id = std::to_string(m);
    text += "  $rect <10,10,150,50>\r\n";
    switch (m % 3) {
      case 0:
        text += "  var int32 Count" + id + " = " + id + ";\r\n\r\n";
        break;
      case 1:
        // The literal is cut after \x9F because the following "e" is a hex digit and would
        // otherwise be read as part of the escape.
        text += "  // The caption of the part " + id + ".\r\n  property string Caption" + id +
                " = \"Gr\xC3\xBC\xC3\x9F" + "e " + id + "\";\r\n\r\n";
        break;
      default:
        text += "  method int32 Compute" + id + "( arg int32 aValue, arg string aText )\r\n  {\r\n";
        // Count0 is declared by member 0 of the same class, so the bodies refer to a member that
        // exists.
        for (int line = 0; line < 4; ++line)
          text += "    if ( aValue > " + std::to_string(line) + " )\r\n      aValue = aValue * Count0 + " +
                  std::to_string(line) + ";\r\n";
        text += "    return aValue;\r\n  }\r\n\r\n";
    }
  }
  return text + "}\r\n\r\n";
}

inline void Write(const std::filesystem::path& file, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the later size count sees complete
  // files, the three bytes of the mark included.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" << text;
}

// The project folder, made once: every fourth unit is split into one file per class.
struct Project {
  std::filesystem::path folder;
  std::vector<std::filesystem::path> files;
  int64_t bytes = 0;

  Project() {
    char name[] = "/tmp/korvane-bench-XXXXXX";
    folder = mkdtemp(name);
    std::filesystem::create_directories(folder / "Core");
    Write(folder / "Core" / "Core.kvu", "$version 10.00\r\n\r\nclass View\r\n{\r\n  var int32 Count = 0;\r\n}\r\n");
    std::string project = "$version 10.00\r\n\r\nunit Core\r\n{\r\n  attr Directory = .\\Core;\r\n}\r\n\r\n";
    for (int u = 0; u < kUnits; ++u) {
      std::string unit = "Unit" + std::to_string(u);
      project += "unit " + unit + "\r\n{\r\n  attr Directory = .\\;\r\n}\r\n\r\n";
      if (u % 4 == 0) {
        std::filesystem::path split = folder / (unit + ".kvu");
        std::filesystem::create_directories(split);
        std::string index = "$version 10.00\r\n\r\n";
        for (int c = 0; c < kClassesPerUnit; ++c) {
          // Include line and file name must share this stem; the class inside also carries the
          // unit, as in Class4_7.
          std::string member = "Class" + std::to_string(c);
          index += "$include " + member + "\r\n";
          Write(split / (member + ".kvui"), "$version 10.00\r\n\r\n" + ClassText(u, c));
        }
        Write(split / ".dir", index);
      } else {
        std::string text = "$version 10.00\r\n\r\n";
        for (int c = 0; c < kClassesPerUnit; ++c) text += ClassText(u, c);
        Write(folder / (unit + ".kvu"), text);
      }
    }
    Write(folder / "Bench.kvp", project);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      // Split units are directories named like unit files; only their contents count.
      if (!entry.is_regular_file()) continue;
      files.push_back(entry.path());
      bytes += static_cast<int64_t>(entry.file_size());
    }
  }
  ~Project() { std::filesystem::remove_all(folder); }
};

inline const Project& TheProject() {
  static Project project;
  return project;
}

}  // namespace generated
