#pragma once

#include <cstdint>

#include "XBitmapResource.h"
#include "foundation/VString.h"

class VEnvironment;
class VEntity;

// The prototyper's bitmaps: the frames, mapping, pixel data and colour
// table a build writes for a resource and language, in memory.
namespace BitmapRecord {

// A new record, or null when no bitmap was loaded (the reason is logged).
// Throws what the conversion throws, after freeing all it made.
XBitmapResource* Create(VEnvironment* environment, VEntity* resource, const VString& language, void* context);
void Delete(XBitmapResource* record);

// The record registered in the engine's handle registry: its id, or 0.
uint32_t Link(VEnvironment* environment, VEntity* resource, const VString& language, void* context);
// Frees the record of the id once; 0 and unknown ids do nothing.
void Free(uint32_t handle);

}  // namespace BitmapRecord
