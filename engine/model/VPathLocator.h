#pragma once

#include "foundation/VLocator.h"
#include "foundation/VString.h"
#include "model/VPath.h"

// Points a log message at a tag of the model.
class VPathLocator : public VLocator {
public:
  explicit VPathLocator(const VPath& path) : path_(path) {}

  // On the engine library's heap, for log items that the engine's sink deletes.
  static VPathLocator* New(const VPath& path);

  VString GetLocation() const override;
  const VPath& GetPath() const { return path_; }

private:
  VPath path_;
};

// Points a log message at a line and column of a tag's text.
class VCursorLocator : public VPathLocator {
public:
  VCursorLocator(const VPath& path, const VStringCursor& cursor) : VPathLocator(path), cursor_(cursor) {}

  static VCursorLocator* New(const VPath& path, const VStringCursor& cursor);

  // The path, without a last "Default" or "Body" element so that it names the
  // member, and " (line:column)" counted from 1.
  VString GetLocation() const override;
  const VStringCursor& GetCursor() const { return cursor_; }

private:
  VStringCursor cursor_;
};

// A message about loading a unit file.
class VLoadUnitFile : public VPathLocator {
public:
  explicit VLoadUnitFile(const VPath& path) : VPathLocator(path) {}
};

// A message about a unit file not yet saved.
class VSaveUnitFile : public VPathLocator {
public:
  explicit VSaveUnitFile(const VPath& path) : VPathLocator(path) {}
};

// A message about the project file not yet saved.
class VSaveRootFile : public VPathLocator {
public:
  VSaveRootFile() : VPathLocator(VPath::Root) {}
};
