#include "build/VVariantsTag.h"

#include "model/AttrNames.h"

V_TAG_POOL_DEFINE(VVariantsTag)

VVariantsTag::VVariantsTag(const VStringVector& variants) : VTag(AttrVariantsTag), variants_(variants) {}

VTag* VVariantsTag::Clone() const { return new VVariantsTag(variants_); }

VVariantsTag* VVariantsTag::Of(const VTag* entity) {
  return entity ? dynamic_cast<VVariantsTag*>(entity->Find(AttrVariantsTag)) : nullptr;
}
