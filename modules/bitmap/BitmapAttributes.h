#pragma once

#include "foundation/VString.h"
#include "model/VPath.h"

class VEnvironment;
class VEntity;

// Verification of a bitmap resource while an environment loads it: 1 to go
// on, 0 after a logged error.
namespace BitmapAttributes {

int VerifyResource(VEnvironment* environment, VEntity* resource);
// Replaces the value by its normalised text; on a 0 the value is unchanged.
int VerifyAttribute(VEnvironment* environment, VEntity* resource, const VString& name, VString& value,
                    const VPath& path);

}  // namespace BitmapAttributes
