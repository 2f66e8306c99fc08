// Native frames of the Index8 build are indices into the global table, in a
// build and in the prototyper's record alike.
#include <fstream>
#include <iterator>

#include "GlobalClut.h"
#include "RecordRead.h"

// Checks that frames of the Index8 build hold indices into the global colour table, from the image
// file to the generated code, the prototyper's record and the drawn result. The module's init
// function creates the context, LinkGlobals or EmitGlobals loads the table into it, and the bitmap
// calls then look up their colours there. The table must therefore be loaded before a bitmap is
// converted. The done function releases the context with its table.
extern "C" void* KvInitModule(void*);
extern "C" void KvDoneModule(void*, void*);

namespace {

// The position in this list is the index: red 0, green 1, blue 2.
const char kClut[] = "clut { #FF0000FF, #00FF00FF, #0000FFFF }";

struct Index8Project : BuildProject {
  XGlobalClut* context = nullptr;

  Index8Project() { context = static_cast<XGlobalClut*>(KvInitModule(nullptr)); }
  // Runs before the base class is torn down, so the project still exists while the context is
  // released.
  ~Index8Project() { KvDoneModule(context, nullptr); }
  void LoadClut() {
    folder.Write("Clut.txt", kClut);
    builder->SetClut(folder.Text("Clut.txt"));
    // A failed ASSERT leaves only this method, and the calling test goes on.
    ASSERT_EQ(GlobalClut::LinkGlobals(builder, context), 1);
  }
  // Blue, red, green in one row.
  void Image(const char16_t* mode, const char16_t* format) {
    // Pixels have alpha in the top byte and red in the lowest, so 0xFFFF0000 is blue.
    Set(u"FileName", Png("rgb.png", 3, 1, {0xFFFF0000, 0xFF0000FF, 0xFF00FF00}));
    Set(u"Mode", mode);
    Set(u"Format", format);
  }
};

TEST(Index8Frames, TableColoursMapToTheirIndices) {
  // Index8 falls back to the native format in this build, so both names must give the same bytes.
  for (const char16_t* format : {u"Native", u"Index8"}) {
    Index8Project project;
    project.LoadClut();
    project.Image(u"DirectAccess", format);
    ASSERT_EQ(BitmapEmission::EmitResource(project.builder, project.resource, project.context), 1)
        << ::testing::PrintToString(Messages(project.sink));
    const std::string body = project.Body();
    EXPECT_NE(body.find("KV_DRIVER_VARIANT_INDEX8, 3, 1, 0 )"), std::string::npos) << body;
    EXPECT_NE(body.find("  KV_BITMAP_CLUT_EMPTY( ApplicationLogo, Default )\n"), std::string::npos) << body;
    // The 3 x 1 image has a border of one pixel, which makes 5 x 3 = 15 bytes. The middle row is
    // 0, 2, 0, 1, 0: blue, red and green between two border bytes.
    const std::vector<uint8_t> expected{0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DumpBytes(body, "KV_BITMAP_PIXEL_U8( ", 1), expected);

    Record record(BitmapRecord::Create(project.builder, project.resource, u"Default", project.context));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->format, 11);
    // The table is the global one, in the module context.
    EXPECT_EQ(record->clut, nullptr);
    EXPECT_EQ(record->clutSize, 0u);
    EXPECT_EQ(std::vector<uint8_t>(record->pixel, record->pixel + expected.size()), expected);
  }
}

// The stand-in engine of the Index8 package draws the indices through the
// global table, which it finds in the converter's module context.
TEST(Index8Frames, TheStandInEngineShowsTheImageInTheTablesColours) {
  const std::vector<uint32_t> image{0xFFFF0000, 0xFF0000FF, 0xFF00FF00};
  // What the area looks like when three fully transparent pixels are drawn, the result expected
  // whenever the engine has no table.
  const std::vector<uint32_t> nothing = Shown(std::vector<uint32_t>(3, 0), 3, 0, 3, 1);
  for (const char16_t* mode : {u"DirectAccess", u"Compressed"}) {
    Index8Project project;
    project.LoadClut();
    project.Image(mode, u"Native");
    const uint32_t id = BitmapRecord::Link(project.builder, project.resource, u"Default", project.context);
    ASSERT_NE(id, 0u) << ::testing::PrintToString(Messages(project.sink));
    GraphicsEngine engine(u"Index8");
    ASSERT_TRUE(engine.Ready()) << dlerror();
    // The record exists already, but its indices have no colours until the engine is linked with
    // the context.
    EXPECT_EQ(engine.Draw(id, 0, 3, 1), nothing) << "not linked";
    engine.Link(project.context);
    EXPECT_TRUE(Near(engine.Draw(id, 0, 3, 1), Shown(image, 3, 0, 3, 1))) << VString(mode).ToUtf8();
    // Linked with the RGBA8888 build, whose context is null.
    engine.Link(nullptr);
    EXPECT_EQ(engine.Draw(id, 0, 3, 1), nothing);
    BitmapRecord::Free(id);
  }
}

TEST(Index8Frames, WithoutTheTableTheRecordFailsWithoutLeaks) {
  Index8Project project;
  project.Image(u"Compressed", u"Native");
  EXPECT_THROW(BitmapRecord::Create(project.builder, project.resource, u"Default", project.context), VException);
  // A context without a table and no context at all must both end in an exception.
  EXPECT_THROW(BitmapRecord::Create(project.builder, project.resource, u"Default", nullptr), VException);
}

TEST(Index8Frames, DoneFreesTheLoadedTableAndIgnoresNull) {
  KvDoneModule(nullptr, nullptr);
  Index8Project project;
  project.LoadClut();
  // The project's destructor then frees a context that really holds a table.
  EXPECT_EQ(project.context->count, 3);
}

TEST(Index8Frames, GeneratedTableAndBitmapsCompile) {
  Index8Project project;
  project.folder.Write("GeneratedClut.txt", kClut);
  project.builder->SetClut(project.folder.Text("GeneratedClut.txt"));
  // Also fills the context, which the bitmaps emitted below need for their indices.
  ASSERT_EQ(GlobalClut::EmitGlobals(project.builder, project.context), 1);
  project.builder->GetSrcEmitter(u"GeneratedClut.c")->GetSection(VEmitter::secBody);
  VEntity* second = AddEntity(project.Entity(u"Application"), u"Direct", IdRESO);
  // Kept before project.resource is switched, because Image writes to the current resource.
  VEntity* first = project.resource;
  project.Image(u"Compressed", u"Native");
  project.resource = second;
  project.Image(u"DirectAccess", u"Index8");
  for (VEntity* entity : {first, second})
    ASSERT_EQ(BitmapEmission::EmitResource(project.builder, entity, project.context), 1)
        << ::testing::PrintToString(Messages(project.sink));
  project.builder->SaveAll();
  const std::string out = project.folder.Path("out");
  const std::string log = project.folder.Path("gcc.log");
  for (const std::string file : {"/src/GeneratedClut.c", "/src/_ApplicationLogo.h", "/src/_ApplicationDirect.h"})
    EXPECT_EQ(CompileGenerated(out + file, log), 0) << file;
  std::ifstream messages(log);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(messages)), std::istreambuf_iterator<char>()), "");
}

}  // namespace
