#include "prototyper/VObject.h"

V_TAG_POOL_DEFINE(VObject)
V_TAG_POOL_DEFINE(VVariantScope)

VObject::~VObject() = default;

void VObject::NameByNumber(uint32_t number) {
  SetOwnName(VString::Filled(9, [number](char16_t* out) {
    out[0] = u'@';
    for (int i = 8; i > 0; --i) out[i] = u"0123456789ABCDEF"[(number >> (4 * (8 - i))) & 0xF];
    return 9;
  }));
}

VTag* VObject::Clone() const { return new VObject(GetName()); }
