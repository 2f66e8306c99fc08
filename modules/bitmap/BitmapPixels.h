#pragma once

#include "foundation/VGenerator.h"
#include "foundation/VStream.h"
#include "foundation/VString.h"
#include "imaging/VCompressor.h"

// The pixel blocks of one language variant in the resource file. Each returns
// the bytes it wrote, for the code metric.
namespace BitmapPixels {

// "KV_BITMAP_PIXEL" with the rotation suffix, a comment with the ratio,
// then the compressor's output as 32-bit words.
int EmitCompressedPixels(VGenerator* body, VFrameCompressor* compressor, int orientation, const VString& name,
                         const VString& language);
// One block per non-empty plane, named by the bits per pixel of the plane.
int EmitDirectPixels(VGenerator* body, VMemoryStream* plane1, int bits1, VMemoryStream* plane2, int bits2,
                     int orientation, const VString& name, const VString& language);
// "%.02f" for a ratio, with "." whatever the locale.
VString FormatRatio(double ratio);
// "_R90", "_R180", "_R270" for the codes 1 to 3.
VString RotationSuffix(int orientation);

}  // namespace BitmapPixels
