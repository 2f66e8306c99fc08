/*
 * Answers whether a class derives from another, through one of two views. One follows the super
 * class attributes as they are written, the other asks the build's VClass for a profile. Create
 * chooses: an installed maker comes first, then the profile's view, then the written one. The
 * installed maker is the only state shared between calls.
 */
#include "assistants/VClassDerivation.h"

#include <set>

#include "build/VClass.h"
#include "build/VProfile.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

namespace {

// Super classes as the project text writes them.
class VWrittenDerivation : public VClassDerivation {
public:
  explicit VWrittenDerivation(VStorage* storage) : storage_(storage) {}

  int IsDerivedFrom(VEntity* cls, const VPath& path) override {
    std::set<VEntity*> met;
    VPath wanted = VPath(path.Trim());
    // The set ends a circle of super classes: if A names B and B names A, the second visit to A
    // fails to insert and the result is 0. The walk also ends at an entity that is not a class.
    while (cls && cls->GetEntityID() == IdCLAS && met.insert(cls).second) {
      // Tested before the step upwards, so a class counts as derived from itself.
      if (cls->GetPath(0) == wanted) return 1;
      VString super = VAttribute::Attribute(cls, AttrSuperClass, VString::Empty).Trim();
      cls = super.Length() > 0 ? dynamic_cast<VEntity*>(storage_->FindTag(VPath(super))) : nullptr;
    }
    return 0;
  }

private:
  // Not owned; the storage must outlive the view.
  VStorage* storage_;
};

// The class view of the profile: super classes as its preprocessor resolves them.
class VProfileDerivation : public VClassDerivation {
public:
  VProfileDerivation(VStorage* storage, const VString& profile) : view_(storage, nullptr, profile, nullptr) {}

  int IsDerivedFrom(VEntity* cls, const VPath& path) override { return view_.IsDerivedFrom(cls, path); }

private:
  VClass view_;
};

VClassDerivation::VMaker maker_ = nullptr;

}  // namespace

std::unique_ptr<VClassDerivation> VClassDerivation::Create(VStorage* storage, const VString& profile) {
  // An installed maker gets every request, even one with an empty profile.
  if (maker_) return maker_(storage, profile);
  if (profile.Length() > 0) {
    try {
      // Only an invalid profile falls back to the written view; other exceptions go on to the
      // caller.
      return std::make_unique<VProfileDerivation>(storage, profile);
    } catch (const VProfile::VInvalidProfile&) {
      // Without a profile to resolve for, the super classes count as written.
    }
  }
  return std::make_unique<VWrittenDerivation>(storage);
}

// The returned maker lets a caller put the former one back with a second call.
VClassDerivation::VMaker VClassDerivation::SetMaker(VMaker maker) {
  VMaker before = maker_;
  maker_ = maker;
  return before;
}
