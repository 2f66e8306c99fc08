#pragma once

#include "foundation/VStringVector.h"
#include "model/VTag.h"

// The variant table of an entity, kept as its child "_variants": 34 model
// paths, slots 0 to 31 for the profile's styles by index, 32 for the variant
// that applies unconditionally, 33 for the default variant. An empty path is
// a free slot.
class VVariantsTag : public VTag {
  V_TAG_POOL(VVariantsTag);

  static constexpr int Slots = 34;
  static constexpr int TrueSlot = 32;
  static constexpr int DefaultSlot = 33;

  explicit VVariantsTag(const VStringVector& variants);

  VTag* Clone() const override;

  const VStringVector& GetVariants() const { return variants_; }
  void SetVariants(const VStringVector& variants) { variants_ = variants; }

  // The entity's table, or null.
  static VVariantsTag* Of(const VTag* entity);

  // Only slots below 32 belong to a style: the slots of "true" and "default"
  // must never be taken as an index into a style list.
  static int IsStyleSlot(int slot) { return slot >= 0 && slot < TrueSlot; }
  // The variant a run with the active styles takes: the first style slot
  // whose style is active, else slot 32, else slot 33; empty for none.
  static VString Select(const VStringVector& table, const VStringVector& styles, const VStringVector& active);
  // The variant that a build selects statically: slot 32, else slot 33.
  static VString GetStatic(const VStringVector& table);

private:
  VStringVector variants_;
};
