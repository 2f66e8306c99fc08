/*
 * Names, resets and prefetches heap objects. Renew leaves the name and the member index in place,
 * so an object can be used again.
 */
#include "prototyper/VObject.h"

#include "model/VAttribute.h"

V_TAG_POOL_DEFINE(VObject)
V_TAG_POOL_DEFINE(VVariantScope)

VObject::~VObject() = default;

VString VObject::NameOfNumber(uint32_t number) {
  return VString::Filled(9, [number](char16_t* out) {
    out[0] = u'@';
    // Fills from the right, lowest four bits first: 26 gives @0000001A.
    for (int i = 8; i > 0; --i) out[i] = u"0123456789ABCDEF"[(number >> (4 * (8 - i))) & 0xF];
    return 9;
  });
}

void VObject::Renew() {
  mark_ = number_ = sweep_ = 0;
  locator_.reset();
  location_ = VPath();
  position_ = VStringCursor();
  SetMemberFlags(0, VUnheard());
  SetEnvFlags(0);
}

VTag* VObject::Clone() const { return new VObject(GetName()); }

void VObject::FetchMemberValues() const {
  for (VValue* value : members_) __builtin_prefetch(&value->GetValue(), 1);
}
