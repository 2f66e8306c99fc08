// The prototyper's in-memory bitmaps hold what a build writes for the same
// resource and language.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "RecordRead.h"
#include "IntrinsicsInfo.h"
#include "foundation/VHandleTable.h"

namespace {

// Builds a record without registering it, so it has no id. The returned owner passes it to
// BitmapRecord::Delete at the end of its scope; tests that need an id use Link or add the record
// to the registry themselves.
Record Make(BuildProject& project, void* context = nullptr) {
  return Record(BitmapRecord::Create(project.builder, project.resource, u"Default", context));
}

// Emit and Make work on the same project, so the text of the build, read back with DumpBytes and
// FrameLines, serves as the expected value for the record's bytes and frames.
TEST(BitmapRecord, SingleFrameHoldsTheBuildsFramesAndPixels) {
  // The code is the expected record format. The width must fit the named macro, because DumpBytes
  // takes two hex digits per byte: compressed blocks are read as 4-byte numbers even for Alpha8
  // and Index8, direct ones as 4, 2 or 1 bytes.
  const struct {
    const char16_t* mode;
    const char16_t* format;
    int code;
    const char* pixels;  // the block of the build
    int width;
  } cases[] = {
      {u"Compressed", u"Native", 1, "KV_BITMAP_PIXEL( ", 4},
      {u"DirectAccess", u"Native", 1, "KV_BITMAP_PIXEL_U32( ", 4},
      {u"DirectAccess", u"RGB565", 7, "KV_BITMAP_PIXEL_U16( ", 2},
      {u"Compressed", u"Alpha8", 12, "KV_BITMAP_PIXEL( ", 4},
      {u"DirectAccess", u"Alpha8", 12, "KV_BITMAP_PIXEL_U8( ", 1},
      {u"Compressed", u"Index8", 11, "KV_BITMAP_PIXEL( ", 4},
      {u"DirectAccess", u"Index8", 11, "KV_BITMAP_PIXEL_U8( ", 1},
  };
  for (const auto& c : cases) {
    const std::string label = VString(c.mode).ToUtf8() + " " + VString(c.format).ToUtf8();
    BuildProject project;
    // Large enough for Index8; transparent but for three pixels of the second row.
    std::vector<uint32_t> pixels(20 * 18, 0x00000000);
    // A row holds 20 pixels, so index 21 is row 1, column 1. The three pixels are opaque red,
    // half-transparent green and opaque blue, with red in the lowest byte. Row 0 stays
    // transparent, which is why the frame is later expected to start at y = 1.
    pixels[21] = 0xFF0000FF, pixels[22] = 0x8000FF00, pixels[23] = 0xFFFF0000;
    project.Set(u"FileName", project.Png("logo.png", 20, 18, pixels));
    project.Set(u"Mode", c.mode);
    project.Set(u"Format", c.format);
    project.Set(u"FrameDelay", u"40");
    ASSERT_EQ(project.Emit(), 1) << label << ::testing::PrintToString(Messages(project.sink));
    const std::string body = project.Body();
    Record record = Make(project);
    ASSERT_NE(record, nullptr) << label;
    EXPECT_EQ(record->magic, 0x626D7064u);
    EXPECT_EQ(record->format, c.code) << label;
    EXPECT_EQ(record->frameWidth, 20);
    EXPECT_EQ(record->frameHeight, 18);
    EXPECT_EQ(record->frameDelay, 40) << label;
    ASSERT_EQ(record->storedFrames, 1);
    // With a single frame the mapping holds no frame numbers and begins with the end mark at once.
    EXPECT_EQ(record->mapping[0], 0xFFFF);
    EXPECT_EQ(std::string(record->name), "Application::Logo");
    const auto frames = FrameLines(body);
    ASSERT_EQ(frames.size(), 1u) << body;
    EXPECT_TRUE(frames[0] == record->frames[0]) << label;
    if (c.code != 12) {
      EXPECT_EQ(frames[0].y, 1) << label;  // the opaque area
    }
    const bool compressed = VString(c.mode) == u"Compressed";
    EXPECT_EQ(record->compressed, compressed ? 1 : 0);
    // Compressed records point pixel and pixel2 at the same block, while direct ones must not. Cut
    // depends on this sharing.
    EXPECT_EQ(record->pixel == record->pixel2, compressed) << label;
    // DumpBytes returns nothing when the macro is absent from the text. The check for an empty
    // result stops the comparison from passing on zero bytes.
    const std::vector<uint8_t> built = DumpBytes(body, c.pixels, c.width);
    ASSERT_FALSE(built.empty()) << label << body;
    EXPECT_EQ(std::memcmp(record->pixel, built.data(), built.size()), 0) << label;
    EXPECT_EQ(record->pixelSize, built.size()) << label;
    const bool index8 = c.code == 11;
    // Only Index8 has a colour table. This has to be fatal, since the lines below read through
    // clut.
    ASSERT_EQ(record->clut != nullptr, index8) << label;
    if (index8) {
      const std::vector<uint8_t> clut = DumpBytes(body, "KV_BITMAP_CLUT( ", 4);
      ASSERT_FALSE(clut.empty());
      EXPECT_EQ(std::memcmp(record->clut, clut.data(), clut.size()), 0) << label;
      EXPECT_EQ(record->clutSize, clut.size()) << label;
    }
  }
}

// The animation has ten frames but only four different ones. Each mapping entry gives the stored
// frame to use, so frame 8 takes stored frame 3 and frame 9 takes stored frame 0; the eleventh
// entry is the end mark.
TEST(BitmapRecord, RepeatedFramesAreMappedAndEndWithTheMark) {
  BuildProject project;
  project.Animation();
  project.Set(u"Mode", u"DirectAccess");
  ASSERT_EQ(project.Emit(), 1);
  Record record = Make(project);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->storedFrames, 4);
  const std::vector<uint16_t> mapping(record->mapping, record->mapping + 11);
  EXPECT_EQ(mapping, (std::vector<uint16_t>{0, 1, 2, 3, 0, 1, 2, 3, 3, 0, 0xFFFF}));
  const auto frames = FrameLines(project.Body());
  ASSERT_EQ(frames.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(frames[static_cast<size_t>(i)] == record->frames[i]) << i;
}

// Link creates the record and registers it in one step, and Free must undo both exactly once.
TEST(BitmapRecord, HandlesComeFromTheRegistryAndAreFreedOnce) {
  BuildProject project;
  project.Set(u"FileName", project.Solid("red.png", 2, 2, 0xFF0000FF));
  VHandleTable& registry = VHandleTable::Registry();
  // The registry is shared by the whole process, so the test compares with the count found here
  // and not with zero.
  const int before = registry.GetCount();
  const uint32_t id = BitmapRecord::Link(project.builder, project.resource, u"Default", nullptr);
  ASSERT_NE(id, 0u);
  auto* record = static_cast<XBitmapResource*>(registry.Find(id));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->magic, 0x626D7064u);
  EXPECT_EQ(record->pixel, record->pixel2);
  // Neither 0 nor an id that is not registered may disturb the table: the count must still include
  // the one record linked above.
  BitmapRecord::Free(0);
  BitmapRecord::Free(id + 1000);
  EXPECT_EQ(registry.GetCount(), before + 1);
  BitmapRecord::Free(id);
  EXPECT_EQ(registry.GetCount(), before);
  BitmapRecord::Free(id);  // already gone: nothing
  EXPECT_EQ(registry.Find(id), nullptr);
}

// A failed Link returns 0, leaves no entry behind in the registry and reports the reason in the
// project's message sink.
TEST(BitmapRecord, MissingImageGivesNoHandle) {
  BuildProject project;
  project.Set(u"FileName", project.folder.Text("none.png"));
  const int before = VHandleTable::Registry().GetCount();
  EXPECT_EQ(BitmapRecord::Link(project.builder, project.resource, u"Default", nullptr), 0u);
  EXPECT_EQ(VHandleTable::Registry().GetCount(), before);
  EXPECT_FALSE(Messages(project.sink).empty());
}

// The record's name has one byte per character. U+0141 is cut to 0x41, which is the letter A, and
// U+00E9 to 0xE9, so distinct resource names can end up with the same text.
TEST(BitmapRecord, NameKeepsTheLowByteOfEachCharacter) {
  BuildProject project;
  project.resource->SetName(u"Logo\u0141\u00E9");
  project.Set(u"FileName", project.Solid("red.png", 1, 1, 0xFF0000FF));
  Record record = Make(project);
  ASSERT_NE(record, nullptr) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_EQ(std::string(record->name), "Application::LogoA\xE9");
}

// The engine is loaded as a shared library and is given nothing but the id. It can only describe
// the bitmap if it finds the record through the same registry that Link used.
TEST(BitmapRecord, GraphicsEngineReadsTheRecordBehindTheId) {
  const std::string file =
      (VModule::GetExePath().GetPath() + u"/Platforms/Test/Linux/RGBA8888/GraphicsEngine.kvi").ToUtf8();
  // RTLD_NOW resolves all functions at once, so an unresolved one fails here with a dlerror text
  // and not later in the middle of a call.
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  using TableFn = const IntrinsicEntry* (*)();
  using InfoFn = const char16_t* (*)(uint32_t, void*);
  InfoFn info = nullptr;
  // The table has no count; an entry with a null name ends it.
  for (auto* entry = reinterpret_cast<TableFn>(dlsym(module, "GetIntrinsicsTable"))(); entry->name; ++entry)
    if (VString(entry->name) == u"GraphicsBitmapInfo") info = reinterpret_cast<InfoFn>(entry->function);
  ASSERT_NE(info, nullptr);

  BuildProject project;
  project.Set(u"FileName", project.Solid("red.png", 2, 2, 0xFF0000FF));
  project.Set(u"Mode", u"DirectAccess");
  const uint32_t id = BitmapRecord::Link(project.builder, project.resource, u"Default", nullptr);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(VString(info(id, nullptr)).ToUtf8(), "1 2x2, 1/1, 0, 0, 80610200, Application::Logo");
  BitmapRecord::Free(id);
  // After Free the id must no longer resolve, and the engine answers with an empty text, the same
  // as for id 0.
  EXPECT_EQ(VString(info(id, nullptr)).ToUtf8(), "");
  EXPECT_EQ(VString(info(0, nullptr)).ToUtf8(), "");
  // The info pointer leads into the module, so the module may be closed only after the last call.
  dlclose(module);
}

// Draw sends each bitmap through the engine's own blending and display conversion, while Shown
// computes the expected picture straight from the source pixels. Near then allows a rounding
// difference of one step per channel.
TEST(BitmapRecord, TheStandInEngineShowsEveryFrameAsTheImage) {
  GraphicsEngine engine;
  ASSERT_TRUE(engine.Ready()) << dlerror();
  // Three frames of 5 x 4 side by side: the third repeats the first.
  const int width = 5, height = 4, frames = 3;
  std::vector<uint32_t> image;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * frames; ++x) {
      // Columns 0 to 4 give f = 0, 5 to 9 give 1, and 10 to 14 give 2 % 2 = 0, so the third frame
      // equals the first. Here fx is the column inside the frame.
      const int f = x / width % 2, fx = x % width;
      // Every frame has a transparent first column, a half-transparent second one and opaque ones
      // after that, so all three kinds of blending occur.
      const uint32_t alpha = fx == 0 ? 0x00 : fx == 1 ? 0x80 : 0xFF;
      // The ramp lies in red for even frames and in green for the odd one. At x = 7, y = 1 it is
      // 40 + 60 = 100, giving 0xFFC06400. Its largest value, 120 + 120 = 240, still fits in one
      // byte and cannot spill into the next channel.
      image.push_back(alpha << 24 | static_cast<uint32_t>(40 * y + 30 * fx) << (f ? 8 : 0) | (f ? 0xC00000u : 0x30u));
    }
  // Channel order and premultiplication change the stored bytes but not the picture: Shown knows
  // nothing of either, so all three formats must give the same result.
  const struct {
    const char16_t* order;
    const char16_t* premultiplied;
    const char16_t* mode;
  } formats[] = {{u"Red,Green,Blue,Alpha", u"true", u"DirectAccess"},
                 {u"Alpha,Blue,Green,Red", u"false", u"DirectAccess"},
                 {u"Red,Green,Blue,Alpha", u"true", u"Compressed"}};
  for (const auto& format : formats) {
    const std::string label = (VString(format.order) + u" " + format.mode).ToUtf8();
    BuildProject project;
    project.builder->SetChannels(format.order, format.premultiplied);
    project.Set(u"Mode", format.mode);
    project.Set(u"FileName", project.Png("frames.png", width * frames, height, image));
    project.Set(u"FrameSize", u"<5,4>");
    const uint32_t id = BitmapRecord::Link(project.builder, project.resource, u"Default", nullptr);
    ASSERT_NE(id, 0u) << ::testing::PrintToString(Messages(project.sink));
    // Frame n begins at column n * 5 of the source image. The record has to stay registered until
    // the last Draw, because the engine looks it up by id.
    for (int n = 0; n < frames; ++n)
      EXPECT_TRUE(Near(engine.Draw(id, n, width, height), Shown(image, width * frames, n * width, width, height)))
          << label << " frame " << n;
    BitmapRecord::Free(id);

    // One frame alone: the whole image.
    BuildProject single;
    single.builder->SetChannels(format.order, format.premultiplied);
    single.Set(u"Mode", format.mode);
    single.Set(u"FileName", single.Png("single.png", width * frames, height, image));
    const uint32_t whole = BitmapRecord::Link(single.builder, single.resource, u"Default", nullptr);
    ASSERT_NE(whole, 0u) << ::testing::PrintToString(Messages(single.sink));
    EXPECT_TRUE(Near(engine.Draw(whole, 0, width * frames, height), Shown(image, width * frames, 0, width * frames, height)))
        << label;
    BitmapRecord::Free(whole);
  }

  // A bitmap with a table of its own, a few colours and some translucency.
  const int w = 24, h = 20;
  std::vector<uint32_t> few;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) few.push_back(x < 8 ? 0xFF2040E0u : x < 16 ? 0x80E04020u : y < 10 ? 0xFF20C040u : 0u);
  for (const char16_t* mode : {u"DirectAccess", u"Compressed"}) {
    BuildProject indexed;
    indexed.Set(u"Mode", mode);
    indexed.Set(u"Format", u"Index8");
    indexed.Set(u"FileName", indexed.Png("few.png", w, h, few));
    // Confirms that the builder really chose Index8; otherwise the drawing below could pass in
    // another format. The temporary record is deleted at the end of this statement.
    ASSERT_EQ(Make(indexed)->format, KV_BITMAP_FORMAT_INDEX8);
    const uint32_t id = BitmapRecord::Link(indexed.builder, indexed.resource, u"Default", nullptr);
    ASSERT_NE(id, 0u) << ::testing::PrintToString(Messages(indexed.sink));
    EXPECT_TRUE(Near(engine.Draw(id, 0, w, h), Shown(few, w, 0, w, h))) << "Index8 " << VString(mode).ToUtf8();
    BitmapRecord::Free(id);
  }

  // Noise that fills the compressor's code table several times over.
  const int big = 96;
  std::vector<uint32_t> noise;
  uint32_t seed = 12345;
  for (int i = 0; i < big * big; ++i) {
    // A fixed seed gives the same noise on every run, and the unsigned multiplication wraps by
    // definition. The lowest eight bits are dropped because in such a generator they repeat after
    // short periods.
    seed = seed * 1103515245u + 12345u;
    noise.push_back(0xFF000000u | (seed >> 8 & 0xFFFFFFu));
  }
  BuildProject packed;
  packed.Set(u"Mode", u"Compressed");
  packed.Set(u"FileName", packed.Png("noise.png", big, big, noise));
  const uint32_t id = BitmapRecord::Link(packed.builder, packed.resource, u"Default", nullptr);
  ASSERT_NE(id, 0u) << ::testing::PrintToString(Messages(packed.sink));
  EXPECT_TRUE(Near(engine.Draw(id, 0, big, big), Shown(noise, big, 0, big, big)));
  BitmapRecord::Free(id);
}

// The block of a record cut to its first bytes, allocated exactly so that a
// read past it is caught.
void Cut(XBitmapResource* record, uint8_t* XBitmapResource::*block, uint32_t XBitmapResource::*size, uint32_t keep) {
  uint8_t* old = record->*block;
  auto* cut = new uint8_t[keep];
  // The caller must keep no more bytes than the old block holds, since the copy reads that many
  // from it.
  std::memcpy(cut, old, keep);
  // In a compressed record pixel2 is the same block, so it has to move along before the old one is
  // deleted, or it would be left dangling. In a direct record pixel2 is a separate block and stays
  // as it is.
  if (block == &XBitmapResource::pixel && record->pixel2 == old) record->pixel2 = cut, record->pixel2Size = keep;
  record->*block = cut;
  record->*size = keep;
  delete[] old;
}

// Records are the engine's input: whatever they hold, it reads only inside
// the blocks they give and shows only colours of the image.
TEST(BitmapRecord, TheStandInEngineReadsMalformedRecordsWithinTheirBlocks) {
  GraphicsEngine engine;
  ASSERT_TRUE(engine.Ready()) << dlerror();
  const int w = 24, h = 20;
  std::vector<uint32_t> image;
  uint32_t seed = 99;
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The first four columns are transparent and the rest is opaque noise, so a pixel decoded from
    // the wrong place almost surely shows a colour that the comparison rejects.
    image.push_back(i % w < 4 ? 0u : 0xFF000000u | (seed >> 8 & 0xFFFFFFu));
  }
  std::vector<uint32_t> few;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) few.push_back(x < 8 ? 0xFF2040E0u : x < 16 ? 0xFFE04020u : y < 10 ? 0xFF20C040u : 0u);
  using Mutate = void (*)(XBitmapResource*);
  // The mutations capture nothing and so convert to plain function pointers. Each one spoils a
  // freshly made record in a single respect: a block length, a frame offset or the size of the
  // colour table.
  const struct {
    const char* name;
    const char16_t* mode;
    const char16_t* format;
    Mutate mutate;
    bool blank;  // nothing may show
  } cases[] = {
      {"LZW block cut in the middle", u"Compressed", u"Native",
       [](XBitmapResource* r) { Cut(r, &XBitmapResource::pixel, &XBitmapResource::pixelSize, r->pixelSize / 2); },
       false},
      {"LZW block cut to one byte", u"Compressed", u"Native",
       [](XBitmapResource* r) { Cut(r, &XBitmapResource::pixel, &XBitmapResource::pixelSize, 1); }, true},
      {"frame offset past the data", u"Compressed", u"Native",
       [](XBitmapResource* r) { r->frames[0].offset1 = static_cast<int32_t>(r->pixelSize) + 8; }, true},
      {"direct frame larger than its data", u"DirectAccess", u"Native",
       [](XBitmapResource* r) { Cut(r, &XBitmapResource::pixel, &XBitmapResource::pixelSize, r->pixelSize - 1); },
       true},
      {"negative frame offset", u"DirectAccess", u"Native", [](XBitmapResource* r) { r->frames[0].offset1 = -4; },
       true},
      {"count above the compressed table", u"Compressed", u"Index8",
       [](XBitmapResource* r) { Cut(r, &XBitmapResource::clut, &XBitmapResource::clutSize, 12); }, false},
      {"indices past the direct table", u"DirectAccess", u"Index8",
       [](XBitmapResource* r) { Cut(r, &XBitmapResource::clut, &XBitmapResource::clutSize, 12); }, false},
      {"table shorter than its header", u"DirectAccess", u"Index8",
       [](XBitmapResource* r) { Cut(r, &XBitmapResource::clut, &XBitmapResource::clutSize, 2); }, true},
  };
  for (const auto& c : cases) {
    const std::vector<uint32_t>& pixels = VString(c.format) == u"Index8" ? few : image;
    BuildProject project;
    project.Set(u"Mode", c.mode);
    project.Set(u"Format", c.format);
    project.Set(u"FileName", project.Png("image.png", w, h, pixels));
    Record record = Make(project);
    ASSERT_NE(record, nullptr) << c.name;
    c.mutate(record.get());
    // The record is registered by hand after it was spoiled. The local owner still holds it, so
    // the id is taken back with Remove and not with BitmapRecord::Free, and this must happen
    // before the owner deletes the record at the end of the pass.
    const uint32_t id = VHandleTable::Registry().Add(record.get());
    const std::vector<uint32_t> shown = engine.Draw(id, 0, w, h), expected = Shown(pixels, w, 0, w, h);
    VHandleTable::Registry().Remove(id);
    int drawn = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      // Black counts as not drawn, so missing pixels are accepted. Any other pixel must have the
      // colour the intact image has at that very place.
      if (!shown[i]) continue;
      ++drawn;
      ASSERT_TRUE(Near({shown[i]}, {expected[i]})) << c.name << ": pixel " << i;
    }
    // This works both ways: a blank case may show nothing, and the others must still show at least
    // one pixel, so an engine that simply refuses every damaged record fails.
    EXPECT_EQ(drawn == 0, c.blank) << c.name << ": " << drawn << " pixels";
  }
}

}  // namespace
