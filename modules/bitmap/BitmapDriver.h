#pragma once

#include "foundation/VStream.h"
#include "foundation/VString.h"
#include "imaging/VCompressor.h"
#include "imaging/VMultiFrameBitmap.h"
#include "imaging/VPalette.h"

class VEnvironment;

// What the shared part of the converter asks of the driver part of its
// colour format; every build links exactly one driver part. Producers return
// the byte offset of the frame's data.
namespace BitmapDriver {

const VString& GetDriverVariant();
int IsIndex8Supported();
int IsRGB565Supported();
// The format code of the native format in the prototyper's bitmap record.
int GetNativeFormatCode();
int GetNativeBitsPerPixel();
int GetNativeBitsPerPixel2();

int CompressNativeFrame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame, void* context);
int CompressNativeFrame2(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame, void* context);
int StoreNativeFrame(VEnvironment* environment, VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame,
                     void* context);
int StoreNativeFrame2(VEnvironment* environment, VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame,
                      void* context);

// A new palette of at most 256 colours for the bitmap; the caller deletes it.
VPalette* CreateBitmapPalette(VEnvironment* environment, const VString& path, const VString& language,
                              VMultiFrameBitmap* bitmap);
int CompressIndex8Frame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame, VPalette* palette);
int StoreIndex8Frame(VEnvironment* environment, VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame,
                     VPalette* palette);
void StoreCompressedClut(VMemoryStream* stream, VPalette* palette);
void StoreDirectClut(VEnvironment* environment, VMemoryStream* stream, VPalette* palette);

}  // namespace BitmapDriver
