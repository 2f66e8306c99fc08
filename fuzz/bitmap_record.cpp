// The stand-in graphics engine over any bitmap record a converter module may
// hand it: the record's fields, its blocks and the global colour table of the
// converter it is linked with come from the input. The record keeps the shape
// its producers promise (a frames table of stored-frames entries, a mapping
// that ends with 0xFFFF, a terminated name, true block sizes); everything else
// is arbitrary. Every sanitizer report is a fault.
//
// Input: 16 header bytes, then 4 bytes of first offset per stored frame, 2
// bytes per mapping entry, the pixel data, the colour table, and the global
// table's colours.
//   0  format (bits 0-1: RGBA8888, Index8, RGB565, Alpha8), compressed (bit 2),
//      own table (bit 3), engine linked with the table (bit 4)
//   1  frame width, 2 frame height (see Size)
//   3  stored frames (signed, at most 8), 4 frame number (signed)
//   5-8 area left, top, right, bottom (signed; -128 the farthest int32)
//   9  global table's count (signed, times 3)
//   10-11 pixel data bytes, 12-13 colour table bytes (little-endian)
//   14 mapping entries (at most 15)

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "IntrinsicsInfo.h"
#include "XBitmapResource.h"
#include "XGlobalClut.h"
#include "foundation/VHandleTable.h"
#include "foundation/VModule.h"

namespace {

using CreateFn = uint32_t (*)(void*);
using BlendFn = void (*)(uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, void*);
using InfoFn = const char16_t* (*)(uint32_t, void*);
using InitFn = void* (*)(void*);
using DoneFn = void (*)(void*, void*);
using LinkFn = void (*)(XModuleContext*, void*);
using UnlinkFn = void (*)(void*);

// The Index8 package's engine, loaded once.
struct Engine {
  CreateFn create = nullptr;
  BlendFn blend = nullptr;
  InfoFn info = nullptr;
  InitFn init = nullptr;
  DoneFn done = nullptr;
  LinkFn link = nullptr;
  UnlinkFn unlink = nullptr;

  Engine() {
    const std::string file =
        (VModule::GetExePath().GetPath() + u"/Platforms/Test/Linux/Index8/GraphicsEngine.kvi").ToUtf8();
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) abort();
    using TableFn = const IntrinsicEntry* (*)();
    for (auto* entry = reinterpret_cast<TableFn>(dlsym(module, "GetIntrinsicsTable"))(); entry->name; ++entry) {
      const std::u16string name(entry->name);
      if (name == u"GraphicsCreateBitmap") create = reinterpret_cast<CreateFn>(entry->function);
      if (name == u"GraphicsBlendFrame") blend = reinterpret_cast<BlendFn>(entry->function);
      if (name == u"GraphicsBitmapInfo") info = reinterpret_cast<InfoFn>(entry->function);
    }
    init = reinterpret_cast<InitFn>(dlsym(module, "KvInitModule"));
    done = reinterpret_cast<DoneFn>(dlsym(module, "KvDoneModule"));
    link = reinterpret_cast<LinkFn>(dlsym(module, "KvLinkModule"));
    unlink = reinterpret_cast<UnlinkFn>(dlsym(module, "KvUnlinkModule"));
    if (!create || !blend || !info || !init || !done || !link || !unlink) abort();
  }
};

// Reads the input front to back; past its end every read gives zeros.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
    return value;
  }
  // The next count bytes, fewer when the input ends, in a block of exactly that size.
  std::unique_ptr<uint8_t[]> Block(size_t count, uint32_t& taken) {
    if (count > size - at) count = size - at;
    auto block = std::make_unique<uint8_t[]>(count);
    if (count) std::memcpy(block.get(), data + at, count);
    at += count;
    taken = static_cast<uint32_t>(count);
    return block;
  }
};

// Small sizes mostly; a few at and past the engine's limits.
int32_t Size(uint8_t v) {
  constexpr int32_t far[] = {4095, 4096, 4097, 65536, std::numeric_limits<int32_t>::max(), -1, -4096, 0};
  return v < 200 ? v : far[v % 8];
}

int32_t Coordinate(uint8_t v, bool low) {
  if (v == 0x80) return low ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  return static_cast<int8_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine engine;
  Input in{data, size};
  const uint8_t flags = in.Byte();
  constexpr int32_t formats[] = {KV_BITMAP_FORMAT_RGBA8888, KV_BITMAP_FORMAT_INDEX8, KV_BITMAP_FORMAT_RGB565,
                                 KV_BITMAP_FORMAT_ALPHA8};
  XBitmapResource r{};
  r.magic = KV_BITMAP_RECORD_MAGIC;
  r.format = formats[flags & 3];
  r.compressed = flags >> 2 & 1;
  r.frameWidth = Size(in.Byte());
  r.frameHeight = Size(in.Byte());
  r.storedFrames = static_cast<int8_t>(in.Byte());
  if (r.storedFrames > 8) r.storedFrames = 8;
  const int32_t frame = static_cast<int8_t>(in.Byte());
  const int32_t left = Coordinate(in.Byte(), true), top = Coordinate(in.Byte(), true);
  const int32_t right = Coordinate(in.Byte(), false), bottom = Coordinate(in.Byte(), false);
  const int32_t count = static_cast<int8_t>(in.Byte()) * 3;
  const uint32_t pixelBytes = in.Word(2), clutBytes = in.Word(2);
  const size_t mappingEntries = in.Byte() & 15;
  in.Byte();

  const size_t frames = r.storedFrames > 0 ? static_cast<size_t>(r.storedFrames) : 0;
  auto frameTable = std::make_unique<XBitmapFrame[]>(frames);
  for (size_t i = 0; i < frames; ++i) frameTable[i].offset1 = static_cast<int32_t>(in.Word(4));
  auto mapping = std::make_unique<uint16_t[]>(mappingEntries + 1);
  for (size_t i = 0; i < mappingEntries; ++i) mapping[i] = static_cast<uint16_t>(in.Word(2));
  mapping[mappingEntries] = KV_BITMAP_MAPPING_END;
  std::unique_ptr<uint8_t[]> pixel = in.Block(pixelBytes, r.pixelSize);
  std::unique_ptr<uint8_t[]> clut;
  if (flags & 8) clut = in.Block(clutBytes, r.clutSize);
  uint32_t colors[256] = {};
  for (uint32_t& color : colors) color = in.Word(4);
  char name[] = "Fuzz::Bitmap";

  r.frames = frameTable.get();
  r.mapping = mapping.get();
  r.pixel = r.pixel2 = pixel.get();
  r.pixel2Size = r.pixelSize;
  r.clut = clut.get();
  r.name = name;

  XGlobalClut global{colors, nullptr, count, nullptr};
  void* context = engine.init(nullptr);
  if (flags & 16) {
    XModuleContext modules[2] = {};
    const std::u16string converter = u"ResourcesBitmap";
    converter.copy(modules[0].name, converter.size());
    modules[0].context = &global;
    engine.link(modules, context);
  }
  const uint32_t id = VHandleTable::Registry().Add(&r);
  engine.blend(engine.create(context), left, top, right, bottom, id, frame, context);
  engine.info(id, context);
  VHandleTable::Registry().Remove(id);
  engine.unlink(context);
  engine.done(context, nullptr);
  return 0;
}
