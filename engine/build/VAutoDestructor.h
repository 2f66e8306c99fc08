#pragma once

class VTag;

// Deletes a half-built tag when an exception leaves the scope that builds
// it; disarmed once the tag has found its owner.
class VAutoDestructor {
public:
  explicit VAutoDestructor(VTag* tag) : tag_(tag) {}
  VAutoDestructor(const VAutoDestructor&) = delete;
  VAutoDestructor& operator=(const VAutoDestructor&) = delete;
  virtual ~VAutoDestructor();

  void Disarm() { tag_ = nullptr; }

private:
  VTag* tag_;
};
