#pragma once

#include "foundation/VFile.h"
#include "foundation/VGeometry.h"
#include "foundation/VString.h"
#include "model/VPath.h"

class VTag;
class VValue;

// What the writing end of a build asks of the environment it builds for:
// the profile's settings and the lookup of the files it reads. The
// environment implements it; the report, the code templates and the
// preprocessor context see no more of it than this.
class VEnvironmentIfc {
public:
  VEnvironmentIfc() = default;
  VEnvironmentIfc(const VEnvironmentIfc&) = delete;
  VEnvironmentIfc& operator=(const VEnvironmentIfc&) = delete;
  virtual ~VEnvironmentIfc() = default;

  virtual VString GetProfile() const = 0;
  // The name of the profile's platform package.
  virtual VString GetPlatform() const = 0;
  virtual VString GetBitmapsMode() const = 0;
  virtual VString GetStringsMode() const = 0;
  // The Default value of the profile's macro of that name, or null.
  virtual VValue* FindMacro(const VString& name) = 0;
  virtual VPoint GetScreenSize() const = 0;
  virtual VString GetOrientation() const = 0;
  virtual VPath GetAppClass() const = 0;
  virtual VString GetAppTitle() const = 0;
  virtual VString GetAppName() const = 0;
  // The project file, whose folder is searched first for relative names.
  virtual VFile GetProjectFile() const = 0;

  // Resolves a file name: a full path stays; "$name" lies below the program
  // folder when it exists there; any other name is looked for beside the
  // project file, then in the platform package's folder and each folder
  // above it up to "Platforms". The first existing file wins; else the name
  // comes back unchanged. This base ignores the tag: only the environment
  // knows the unit files that a tag would add to the search.
  virtual VFile GetFile(const VFile& name, VTag* tag = nullptr);
};
