#pragma once

#include <stdlib.h>

#include <string>

#include "TempFolder.h"

// A fresh temporary folder that serves as the per-user data folder
// ($XDG_DATA_HOME) while the object lives; the old value comes back after.
class UserFolder : public TempFolder {
public:
  UserFolder() {
    if (const char* value = getenv("XDG_DATA_HOME")) {
      had_ = true;
      saved_ = value;
    }
    setenv("XDG_DATA_HOME", Path().c_str(), 1);
  }
  ~UserFolder() {
    if (had_)
      setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

private:
  std::string saved_;
  bool had_ = false;
};
