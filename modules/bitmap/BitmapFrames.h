#pragma once

#include <cstdint>
#include <vector>

#include "foundation/VStream.h"
#include "foundation/VString.h"
#include "imaging/VCompressor.h"
#include "imaging/VMultiFrameBitmap.h"

class VEnvironment;
class VEntity;

// Loading of a bitmap resource's image for one language and the frame data
// of the formats every build generates. Frame producers return the offset of
// the frame's data in bytes.
namespace BitmapFrames {

enum VDriverFormat { dfNative = 0, dfIndex8 = 1, dfAlpha8 = 2, dfRGB565 = 3 };

// A new bitmap the caller deletes, or null after a logged error.
VMultiFrameBitmap* LoadBitmapResource(VEnvironment* environment, VEntity* resource, const VString& language);
// The pixel format the language variant is generated in; warns where the
// build falls back to the native format.
int GetDriverFormat(VEnvironment* environment, VEntity* resource, const VString& language, VMultiFrameBitmap* bitmap);

int CompressAlpha8Frame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame);
int CompressRGB565Frame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame);
int StoreAlpha8Frame(VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame);
int StoreRGB565Frame(VEnvironment* environment, VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame);

// Helpers shared with the driver parts.
// Feeds one frame's bytes, then restarts the code table at a 32-bit boundary;
// returns the offset the frame starts at.
int CompressFrameBytes(VFrameCompressor* compressor, const std::vector<uint8_t>& bytes, int bytesPerRow);
// Writes a zero-bordered frame of bytes (one byte per pixel) with a top
// border row shared with the previous frame; returns its offset.
int StoreByteFrame(VMemoryStream* stream, const std::vector<uint8_t>& pixels, int width, int height);
// A buffer of that many bytes; VOutOfMemory when it cannot be had.
std::vector<uint8_t> MakeBuffer(size_t bytes);
void PutUInt16(std::vector<uint8_t>& bytes, uint16_t value);
void PutUInt32(std::vector<uint8_t>& bytes, uint32_t value);

}  // namespace BitmapFrames
