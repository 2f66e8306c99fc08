/*
 * Builds a bitmap in memory for the prototyper, with the same frame data a build writes as C code.
 * Create loads the image, fills a record with the frames, mapping, pixels and clut, and returns
 * it; Link registers that record under an id, and Free removes and deletes it. The record owns its
 * arrays, which Delete releases, taking account of a pixel block that both planes may share.
 */
#include "BitmapRecord.h"

#include <cstring>
#include <memory>
#include <new>

#include "BitmapDriver.h"
#include "BitmapEmission.h"
#include "BitmapFrames.h"
#include "BitmapTexts.h"
#include "foundation/VHandleTable.h"

namespace BitmapRecord {

namespace {

// The parentheses set the elements to zero, which the name's terminator and the spare bytes in
// Block rely on.
template <class T>
T* Allocate(size_t count) {
  try {
    return new T[count]();
  } catch (const std::bad_alloc&) {
    throw VOutOfMemory();
  }
}

XBitmapResource* NewRecord() {
  try {
    return new XBitmapResource();
  } catch (const std::bad_alloc&) {
    throw VOutOfMemory();
  }
}

// A block of the stream's bytes, 4 bytes larger than its content.
uint8_t* Block(const void* data, size_t bytes) {
  // The 4 extra bytes are zero. They also mean that empty content gives a real block and not a
  // null pointer.
  uint8_t* block = Allocate<uint8_t>(bytes + 4);
  if (bytes) std::memcpy(block, data, bytes);
  return block;
}

int FormatCode(int format) {
  switch (format) {
    case BitmapFrames::dfRGB565: return KV_BITMAP_FORMAT_RGB565;
    case BitmapFrames::dfAlpha8: return KV_BITMAP_FORMAT_ALPHA8;
    case BitmapFrames::dfIndex8: return KV_BITMAP_FORMAT_INDEX8;
    default: return BitmapDriver::GetNativeFormatCode();
  }
}

// Releases a half-filled record with all its arrays when an exception leaves Create.
struct Deleter {
  void operator()(XBitmapResource* record) const { Delete(record); }
};

}  // namespace

void Delete(XBitmapResource* record) {
  if (!record) return;
  delete[] record->name;
  // Compressed records point both planes at one block, so it must not be deleted twice.
  if (record->pixel2 != record->pixel) delete[] record->pixel2;
  delete[] record->pixel;
  delete[] record->clut;
  delete[] record->frames;
  delete[] record->mapping;
  delete record;
}

// Returns null when the image could not be loaded; otherwise the caller owns the record and must
// release it with Delete.
XBitmapResource* Create(VEnvironment* environment, VEntity* resource, const VString& language, void* context) {
  using namespace BitmapFrames;
  const VString path = resource->GetPath();
  std::unique_ptr<VMultiFrameBitmap> bitmap(LoadBitmapResource(environment, resource, language));
  const int format = GetDriverFormat(environment, resource, language, bitmap.get());
  if (!bitmap) return nullptr;

  VFrameCompressor compressor;
  VMemoryStream plane1(4096), plane2(4096), clut(4096);
  std::unique_ptr<XBitmapResource, Deleter> record(NewRecord());
  XBitmapResource* r = record.get();
  r->magic = KV_BITMAP_RECORD_MAGIC;
  r->format = FormatCode(format);
  r->frameWidth = bitmap->frameWidth;
  r->frameHeight = bitmap->frameHeight;
  r->frameDelay = bitmap->frameDelay;
  r->storedFrames = bitmap->noOfDistinctFrames;
  r->compressed = bitmap->compressed != 0;
  r->name = Allocate<char>(static_cast<size_t>(path.Length()) + 1);
  // Keeps the low byte of each character, so characters above 0xFF lose their upper part.
  for (int i = 0; i < path.Length(); ++i) r->name[i] = static_cast<char>(path[i] & 0xFF);
  const bool repeated = bitmap->noOfFrames > bitmap->noOfDistinctFrames && bitmap->frameIndex;
  // With 6 frames of which 4 are distinct, the mapping gets 6 indices and the end mark. Without
  // repeated frames it holds the end mark alone.
  const int shown = repeated ? bitmap->noOfFrames : 0;
  r->mapping = Allocate<uint16_t>(static_cast<size_t>(shown) + 1);
  for (int i = 0; i < shown; ++i) r->mapping[i] = static_cast<uint16_t>(bitmap->frameIndex[i]);
  r->mapping[shown] = KV_BITMAP_MAPPING_END;
  // At least one entry is allocated, even when no frame is stored.
  r->frames = Allocate<XBitmapFrame>(static_cast<size_t>(r->storedFrames > 0 ? r->storedFrames : 1));

  std::unique_ptr<VPalette> palette;
  if (format == dfIndex8) {
    palette.reset(BitmapDriver::CreateBitmapPalette(environment, path, language, bitmap.get()));
    // The clut is stored before the frames are produced, when the compressor is still empty, so
    // the bitmap's own flag decides its layout here.
    if (bitmap->compressed)
      BitmapDriver::StoreCompressedClut(&clut, palette.get());
    else
      BitmapDriver::StoreDirectClut(environment, &clut, palette.get());
  }
  if (bitmap->noOfDistinctFrames > 100)
    environment->LogInformation(BitmapTexts::ManyFrames.Format(path, language, VString::Int(bitmap->noOfDistinctFrames)),
                                VPathLocator::New(VPath(path)));
  for (int n = 0; n < r->storedFrames; ++n) {
    const VRect area = bitmap->GetOpaqueArea(n);
    XBitmapFrame& frame = r->frames[n];
    frame.x = area.left, frame.y = area.top, frame.width = area.Width(), frame.height = area.Height();
    int offset = 0, offset2 = 0;
    // Each call appends to the compressor or the planes, so the offsets are valid only if the
    // frames are produced in ascending order.
    BitmapEmission::ProduceFrame(environment, bitmap.get(), n, format, &compressor, &plane1, &plane2,
                                 palette.get(), context, offset, offset2);
    frame.offset1 = offset, frame.offset2 = offset2;
  }
  if (compressor.GetSize(0) > 0) {
    compressor.Finish();
    // The compressor reports bits and the record holds bytes. One stream serves both planes, so
    // they share size and block.
    r->pixelSize = r->pixel2Size = static_cast<uint32_t>(compressor.GetSize(0) / 8);
    r->pixel = Block(compressor.GetData(0), r->pixelSize);
    r->pixel2 = r->pixel;
  } else {
    r->pixelSize = static_cast<uint32_t>(plane1.GetSize());
    r->pixel2Size = static_cast<uint32_t>(plane2.GetSize());
    r->pixel = Block(plane1.GetMemory(), r->pixelSize);
    r->pixel2 = Block(plane2.GetMemory(), r->pixel2Size);
  }
  // A native Index8 frame has no table of its own: it indexes the global
  // one, which the graphics engine finds in this module's context.
  if (format == dfIndex8) {
    r->clutSize = static_cast<uint32_t>(clut.GetSize());
    r->clut = Block(clut.GetMemory(), r->clutSize);
  }
  return record.release();
}

// Returns 0 when no record could be created.
uint32_t Link(VEnvironment* environment, VEntity* resource, const VString& language, void* context) {
  std::unique_ptr<XBitmapResource, Deleter> record(Create(environment, resource, language, context));
  if (!record) return 0;
  const uint32_t id = VHandleTable::Registry().Add(record.get());
  // Given up after Add has returned, so that an exception from Add still deletes the record. From
  // here on the registry's id is the way to reach it.
  record.release();
  return id;
}

void Free(uint32_t handle) {
  if (handle == 0) return;
  // Taking the record out of the registry first means the id no longer leads to it once it is
  // deleted.
  Delete(static_cast<XBitmapResource*>(VHandleTable::Registry().Remove(handle)));
}

}  // namespace BitmapRecord
