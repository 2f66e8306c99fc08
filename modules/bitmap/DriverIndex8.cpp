// The driver part of the Index8 build: every bitmap maps into the one global
// colour table held in the module context.
#include "BitmapDriver.h"
#include "BitmapFrames.h"
#include "BitmapModule.h"
#include "GlobalClut.h"
#include "build/VBuilder.h"
#include "XGlobalClut.h"
#include "foundation/VException.h"

namespace {

constinit const VString kVariant{u"KV_DRIVER_VARIANT_INDEX8"};
constinit const VString kNoTable{u"The global color table is not loaded."};

// The frame as indices into the global table.
VBitmap CopyIndexed(VMultiFrameBitmap* bitmap, int frame, void* context) {
  // The context is the object KvInitModule made. Its palette stays null until KvEmitGlobals or
  // KvLinkGlobals has succeeded, so a frame converted before that ends in this exception.
  auto* clut = static_cast<XGlobalClut*>(context);
  if (!clut || !clut->palette) throw VException(kNoTable);
  VBitmap copy(*clut->palette);
  bitmap->CopyFrame(copy, frame);
  return copy;
}

// Narrows each pixel word to one byte. Nothing is lost, because the global table has at most 256
// colours and the indices therefore end at 255.
std::vector<uint8_t> Indices(const VBitmap& copy) {
  std::vector<uint8_t> bytes = BitmapFrames::MakeBuffer(copy.GetPixelCount());
  for (size_t i = 0; i < copy.GetPixelCount(); ++i) bytes.push_back(static_cast<uint8_t>(copy.GetPixel()[i]));
  return bytes;
}

}  // namespace

// Starts with null pointers, which lets CopyIndexed detect a table that is not loaded and lets
// KvDoneModule run at any time.
KV_EXPORT void* KvInitModule(void*) { return new XGlobalClut{nullptr, nullptr, 0, nullptr}; }

// The context owns all three blocks. After a build only the palette may be set, since EmitGlobals
// leaves the two arrays alone; deleting the null pointers does nothing.
KV_EXPORT void KvDoneModule(void* context, void*) {
  auto* clut = static_cast<XGlobalClut*>(context);
  if (!clut) return;
  delete[] clut->colors;
  delete[] clut->indexTable;
  delete clut->palette;
  delete clut;
}

// Has to succeed before native frames are converted in a build, as it leaves the palette they need
// in the context.
KV_EXPORT int KvEmitGlobals(VBuilder* builder, void* context) {
  return GlobalClut::EmitGlobals(builder, static_cast<XGlobalClut*>(context));
}

KV_EXPORT int KvLinkGlobals(VEnvironment* environment, void* context) {
  return GlobalClut::LinkGlobals(environment, static_cast<XGlobalClut*>(context));
}

namespace BitmapDriver {

const VString& GetDriverVariant() { return kVariant; }
// The native format is already Index8 (code 11), with one shared table, so a separate Index8
// format for single bitmaps is not offered.
int IsIndex8Supported() { return 0; }
int IsRGB565Supported() { return 0; }
int GetNativeFormatCode() { return 11; }
int GetNativeBitsPerPixel() { return 8; }
int GetNativeBitsPerPixel2() { return 0; }

int CompressNativeFrame(VFrameCompressor* compressor, VMultiFrameBitmap* bitmap, int frame, void* context) {
  const VBitmap copy = CopyIndexed(bitmap, frame, context);
  // A pixel is one byte here, so the row length in bytes equals the width.
  return BitmapFrames::CompressFrameBytes(compressor, Indices(copy), copy.GetWidth());
}

int CompressNativeFrame2(VFrameCompressor*, VMultiFrameBitmap*, int, void*) { return 0; }

int StoreNativeFrame(VEnvironment*, VMemoryStream* stream, VMultiFrameBitmap* bitmap, int frame, void* context) {
  const VBitmap copy = CopyIndexed(bitmap, frame, context);
  return BitmapFrames::StoreByteFrame(stream, Indices(copy), copy.GetWidth(), copy.GetHeight());
}

int StoreNativeFrame2(VEnvironment*, VMemoryStream*, VMultiFrameBitmap*, int, void*) { return 0; }

// Index8 is never chosen in this build.
VPalette* CreateBitmapPalette(VEnvironment*, const VString&, const VString&, VMultiFrameBitmap*) { return nullptr; }
int CompressIndex8Frame(VFrameCompressor*, VMultiFrameBitmap*, int, VPalette*) { return 0; }
int StoreIndex8Frame(VEnvironment*, VMemoryStream*, VMultiFrameBitmap*, int, VPalette*) { return 0; }
void StoreCompressedClut(VMemoryStream*, VPalette*) {}
void StoreDirectClut(VEnvironment*, VMemoryStream*, VPalette*) {}

}  // namespace BitmapDriver
