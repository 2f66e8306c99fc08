#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BitmapBuilder.h"
#include "BitmapRecord.h"
#include "IntrinsicsInfo.h"
#include "foundation/VModule.h"

// The hex numbers of a generated block: from the line starting with the
// marker up to the next line that names a macro; width gives the bytes of
// each number, read back in little-endian order.
inline std::vector<uint8_t> DumpBytes(const std::string& body, const std::string& marker, int width) {
  std::vector<uint8_t> bytes;
  size_t at = body.find(marker);
  if (at == std::string::npos) return bytes;
  at = body.find('\n', at);
  const size_t end = body.find("KV_", at);
  const std::string block = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
  for (size_t x = block.find("0x"); x != std::string::npos; x = block.find("0x", x + 2)) {
    const uint64_t value = std::stoull(block.substr(x + 2, static_cast<size_t>(2 * width)), nullptr, 16);
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  return bytes;
}

// The x, y, width, height and offsets of every generated frame line.
inline std::vector<XBitmapFrame> FrameLines(const std::string& body) {
  std::vector<XBitmapFrame> frames;
  const std::string mark = "KV_BITMAP_FRAME( ";
  for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at + 1)) {
    XBitmapFrame f{};
    unsigned o1 = 0, o2 = 0;
    sscanf(body.c_str() + at + mark.size(), "%d, %d, %d, %d, 0x%x, 0x%x", &f.x, &f.y, &f.width, &f.height, &o1, &o2);
    f.offset1 = static_cast<int32_t>(o1), f.offset2 = static_cast<int32_t>(o2);
    frames.push_back(f);
  }
  return frames;
}

inline bool operator==(const XBitmapFrame& a, const XBitmapFrame& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.offset1 == b.offset1 &&
         a.offset2 == b.offset2;
}

struct RecordDeleter {
  void operator()(XBitmapResource* record) const { BitmapRecord::Delete(record); }
};
using Record = std::unique_ptr<XBitmapResource, RecordDeleter>;

// The Linux package's graphics engine with its intrinsics and display
// conversion, in an environment of its own as a prototyper loads it.
struct GraphicsEngine {
  struct Dib {
    int32_t width, height;
    uint8_t* pixel;
    uint8_t* alpha;
  };
  using CreateFn = uint32_t (*)(void*);
  using BlendFn = void (*)(uint32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, void*);
  using ConvertFn = void (*)(Dib*, uint32_t, int32_t, int32_t, int32_t, int32_t, void*);
  using LinkFn = void (*)(XModuleContext*, void*);

  explicit GraphicsEngine(const char16_t* package = u"RGBA8888") {
    const std::string file =
        (VModule::GetExePath().GetPath() + u"/Platforms/Test/Linux/" + package + u"/GraphicsEngine.kvi").ToUtf8();
    module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return;
    using TableFn = const IntrinsicEntry* (*)();
    for (auto* entry = reinterpret_cast<TableFn>(dlsym(module, "GetIntrinsicsTable"))(); entry->name; ++entry) {
      if (VString(entry->name) == u"GraphicsCreateBitmap") create = reinterpret_cast<CreateFn>(entry->function);
      if (VString(entry->name) == u"GraphicsBlendFrame") blend = reinterpret_cast<BlendFn>(entry->function);
    }
    convert = reinterpret_cast<ConvertFn>(dlsym(module, "KvConvertToDisplay"));
    link = reinterpret_cast<LinkFn>(dlsym(module, "KvLinkModule"));
    using InitFn = void* (*)(void*);
    if (auto init = reinterpret_cast<InitFn>(dlsym(module, "KvInitModule"))) context = init(nullptr);
  }
  ~GraphicsEngine() {
    // Done lets go of the canvas's frame buffer.
    using DoneFn = void (*)(void*, void*);
    if (auto done = module ? reinterpret_cast<DoneFn>(dlsym(module, "KvDoneModule")) : nullptr) done(context, nullptr);
    if (module) dlclose(module);
  }
  bool Ready() const { return module && create && blend && convert && link && context; }

  // Links the engine with a bitmap converter of the given module context
  // and with itself, as the prototyper links its modules.
  void Link(void* converter) {
    XModuleContext modules[3] = {};
    const std::u16string names[2] = {u"ResourcesBitmap", u"GraphicsEngine"};
    for (int i = 0; i < 2; ++i) names[i].copy(modules[i].name, names[i].size());
    modules[0].context = converter;
    modules[1].context = context;
    link(modules, context);
  }

  // Frame n of the bitmap drawn at (1, 2) on a screen two pixels larger on
  // each side, as the display shows it: red, green, blue in bits 0 to 23.
  std::vector<uint32_t> Draw(uint32_t bitmap, int n, int width, int height) {
    const int w = width + 4, h = height + 4, stride = ((w * 24 + 31) >> 3) & ~3;
    std::vector<uint8_t> pixel(static_cast<size_t>(stride) * h, 0x55), alpha(static_cast<size_t>(w) * h, 0);
    Dib dib{w, h, pixel.data(), alpha.data()};
    const uint32_t canvas = create(nullptr);
    blend(canvas, 1, 2, 1 + width, 2 + height, bitmap, n, context);
    convert(&dib, canvas, 0, 0, w, h, context);
    std::vector<uint32_t> shown;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = pixel.data() + static_cast<size_t>(h - 1 - y) * stride + x * 3;
        EXPECT_EQ(alpha[static_cast<size_t>(h - 1 - y) * w + x], 255) << x << "," << y;
        shown.push_back(p[2] | p[1] << 8 | p[0] << 16);
      }
    return shown;
  }

  void* module = nullptr;
  CreateFn create = nullptr;
  BlendFn blend = nullptr;
  ConvertFn convert = nullptr;
  LinkFn link = nullptr;
  void* context = nullptr;
};

// The picture the display shows for the image's pixels (red in bits 0 to 7)
// at (1, 2) on the cleared screen: colours over black.
inline std::vector<uint32_t> Shown(const std::vector<uint32_t>& image, int stride, int left, int width, int height) {
  std::vector<uint32_t> shown;
  for (int y = 0; y < height + 4; ++y)
    for (int x = 0; x < width + 4; ++x) {
      const int ix = x - 1, iy = y - 2;
      uint32_t c = 0;
      if (ix >= 0 && iy >= 0 && ix < width && iy < height) {
        const uint32_t p = image[static_cast<size_t>(iy) * stride + left + ix], a = p >> 24;
        for (int shift = 0; shift < 24; shift += 8) c |= ((p >> shift & 0xFF) * a / 255) << shift;
      }
      shown.push_back(c);
    }
  return shown;
}

// Each channel within one step: translucent colours pass the premultiplication.
inline ::testing::AssertionResult Near(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& expected) {
  if (shown.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < shown.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int(shown[i] >> shift & 0xFF) - int(expected[i] >> shift & 0xFF)) > 1)
        return ::testing::AssertionFailure() << "pixel " << i << ": " << std::hex << shown[i] << " for " << expected[i];
  return ::testing::AssertionSuccess();
}
