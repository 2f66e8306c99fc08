#include "prototyper/VObject.h"

V_TAG_POOL_DEFINE(VObject)
V_TAG_POOL_DEFINE(VVariantScope)

VObject::~VObject() = default;

VTag* VObject::Clone() const { return new VObject(GetName()); }
