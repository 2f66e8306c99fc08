#pragma once

#include <memory>

#include "foundation/VString.h"
#include "model/VPath.h"

class VEntity;
class VStorage;

// Which classes derive from which, as the class view of one profile sees
// them: the build's class view runs the preprocessor over each "SuperClass"
// for the profile. Without a known profile the super classes count as written;
// tests may install a maker of their own.
class VClassDerivation {
public:
  using VMaker = std::unique_ptr<VClassDerivation> (*)(VStorage* storage, const VString& profile);

  VClassDerivation() = default;
  VClassDerivation(const VClassDerivation&) = delete;
  VClassDerivation& operator=(const VClassDerivation&) = delete;
  virtual ~VClassDerivation() = default;

  // Whether the class is the class at the path or one of its super classes
  // is; a walk that meets a class again stops. Null or no class: 0.
  virtual int IsDerivedFrom(VEntity* cls, const VPath& path) = 0;

  // The view for the profile, from the installed maker.
  static std::unique_ptr<VClassDerivation> Create(VStorage* storage, const VString& profile);
  // Installs the maker of the views (null: super classes as written); returns
  // the one before.
  static VMaker SetMaker(VMaker maker);
};
