#pragma once

#include "foundation/VFile.h"
#include "foundation/VString.h"

// Where a message points: the studio opens that place. Other subsystems add
// their own kinds (a member of the model, a cursor in a member, a shell).
class VLocator {
public:
  VLocator() = default;
  VLocator(const VLocator&) = default;
  VLocator& operator=(const VLocator&) = default;
  virtual ~VLocator();

  // A text that names the place.
  virtual VString GetLocation() const;
};

// A document file.
class VDocLocator : public VLocator {
public:
  explicit VDocLocator(const VString& path) : path_(path) {}

  VString GetLocation() const override;
  VFile GetFile() const { return VFile(path_); }

private:
  VString path_;
};

// A position in a text file; line and column count from 0.
class VFileLocator : public VLocator {
public:
  VFileLocator(const VString& path, const VStringCursor& cursor) : path_(path), cursor_(cursor) {}

  // The path and " (line:column)", counted from 1.
  VString GetLocation() const override;
  VFile GetFile() const { return VFile(path_); }
  const VStringCursor& GetCursor() const { return cursor_; }

private:
  VString path_;
  VStringCursor cursor_;
};
