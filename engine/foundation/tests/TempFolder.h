/*
 * Gives a test its own directory and helpers that turn names relative to it into full paths, as
 * UTF-8 or VString.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/VString.h"

// A fresh folder below /tmp, removed with everything in it.
class TempFolder {
public:
  TempFolder() {
    char name[] = "/tmp/korvane-test-XXXXXX";
    // mkdtemp fills in the X characters in place, so the array must be writable; on failure the
    // path stays empty.
    if (mkdtemp(name)) path_ = name;
  }
  ~TempFolder() {
    // The error code overload keeps the destructor from throwing on a failed removal.
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  VString Text() const { return VString::FromUtf8(path_); }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  VString Text(const std::string& name) const { return VString::FromUtf8(Path(name)); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  void MakeFolder(const std::string& name) const { std::filesystem::create_directories(Path(name)); }

private:
  std::string path_;
};
