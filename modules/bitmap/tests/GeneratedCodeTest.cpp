// Generated bitmap code compiles against the stand-in run-time headers.
#include <fstream>
#include <iterator>

#include "BitmapBuilder.h"

namespace {

// Builds eight bitmap resources in a temporary project and checks that the C code generated for
// them compiles without a word from gcc. A table of resources drives the test: it fills one entity
// per row, emits bitmap and variants table for each, and later names the files and metrics to
// check. The sections that the code generator would write around the bitmaps are put in by hand.
// SaveAll has to run before the compile step, because gcc reads the files from disk.
TEST(GeneratedBitmapCode, EveryFileCompiles) {
  BuildProject project;
  TestBuilder* builder = project.builder;
  builder->SetStyles(VStringVector(VString(u"Dark"), VString(u"Light")));
  const VString red = project.Solid("red.png", 24, 24, 0xFF0000FF);
  std::vector<uint32_t> photo;
  // The multiplier is odd, so the low 24 bits differ for all 1024 pixels, far more colours than a
  // table of 256 can hold. For i = 1 the product is 0x9E3779B1 and the pixel 0xFF3779B1.
  for (int i = 0; i < 32 * 32; ++i) photo.push_back(0xFF000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF));
  const VString colourful = project.Png("photo.png", 32, 32, photo);
  std::vector<uint32_t> strip;
  // Sixteen equal pixels per frame, so frame f has its colour at index f * 16. Frames 0, 2 and 5
  // are alike, and so are 1 and 4, which gives the animation repeated frames.
  for (int k : {0, 1, 0, 2, 1, 0}) strip.insert(strip.end(), 16, k == 0 ? 0xFF0000FFu : k == 1 ? 0x8000FF00u : 0xFFFF0000u);
  const VString animation = project.Png("anim.png", 24, 4, [&] {
    // Six frames of 4 x 4 side by side.
    std::vector<uint32_t> pixels(24 * 4);
    // The image row is 24 pixels wide and holds one row of each frame. Frame 2, y = 1, x = 3 lands
    // at 24 + 8 + 3 = 35 and takes strip[32].
    for (int f = 0; f < 6; ++f)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pixels[static_cast<size_t>(y * 24 + f * 4 + x)] = strip[static_cast<size_t>(f * 16)];
    return pixels;
  }());

  struct Resource {
    const char16_t* name;
    const char16_t* format;
    const char16_t* mode;
    VString file;
    const char16_t* frameSize;
  } resources[] = {
      {u"Logo", u"Native", u"Compressed", red, u"<0,0>"},
      {u"Direct", u"Native", u"DirectAccess", red, u"<0,0>"},
      {u"Mask", u"Alpha8", u"DirectAccess", red, u"<0,0>"},
      {u"Photo", u"Index8", u"Compressed", colourful, u"<0,0>"},
      {u"PhotoDirect", u"Index8", u"DirectAccess", colourful, u"<0,0>"},
      {u"Flat", u"RGB565", u"Compressed", colourful, u"<0,0>"},
      {u"FlatDirect", u"RGB565", u"DirectAccess", colourful, u"<0,0>"},
      {u"Anim", u"Native", u"Compressed", animation, u"<4,4>"},
  };
  std::vector<VEntity*> entities;
  for (const Resource& r : resources) {
    VEntity* entity = r.name == VString(u"Logo") ? project.resource : AddEntity(project.Entity(u"Application"), r.name, IdRESO);
    // The Set calls below name no entity and work on the project's current resource, so it must be
    // switched first.
    project.resource = entity;
    project.Set(u"FileName", r.file);
    project.Set(u"FileName", r.file, u"German");
    project.Set(u"Format", r.format);
    project.Set(u"Mode", r.mode);
    project.Set(u"FrameSize", r.frameSize);
    entities.push_back(entity);
  }
  // With 33 slots, index 32 is the last one; the slots between 1 and 32 stay empty, so the table
  // has gaps.
  VStringVector slots(33);
  slots.Set(1, u"Unit::LogoBig");
  slots.Set(32, u"Unit::LogoSmall");
  entities[0]->Add(new VVariantsTag(slots), nullptr);
  for (VEntity* entity : entities) {
    ASSERT_EQ(BitmapEmission::EmitResource(builder, entity, nullptr), 1)
        << entity->GetName().ToUtf8() << ::testing::PrintToString(Messages(project.sink));
    ASSERT_EQ(BitmapEmission::EmitVariantsTable(builder, entity), 1);
  }
  EXPECT_EQ(builder->OpenMetrics(), 0);

  // What the code generator writes around the converter's sections: the
  // run-time header and the imported units.
  VEmitter* source = builder->Find(u"src/Application.c");
  ASSERT_NE(source, nullptr);
  VDependencies* imports = source->GetImports();
  ASSERT_EQ(imports->GetCount(), 2);
  VGenerator* head = source->GetSection(VEmitter::secHead);
  head->Put(u"#include \"kvrte.h\"\n#include \"Application.h\"\n#include \"Unit.h\"\n");
  builder->GetIncEmitter(u"Application.h")->GetSection(VEmitter::secHead)->Put(u"#include \"kvrte.h\"\n");
  VGenerator* unit = builder->GetIncEmitter(u"Unit.h")->GetSection(VEmitter::secForwards);
  // The two variants exist only as names in the slots above, so their declarations are written
  // here. The include comes first because it brings the macro.
  unit->Put(u"#include \"kvrte.h\"\nKV_DECLARE_BITMAP_RES( UnitLogoBig )\nKV_DECLARE_BITMAP_RES( UnitLogoSmall )\n");
  builder->SaveAll();

  const std::string out = project.folder.Path("out");
  const std::string log = project.folder.Path("gcc.log");
  std::vector<std::string> files{out + "/inc/Application.h", out + "/src/Application.c"};
  for (const Resource& r : resources) files.push_back(out + "/src/_Application" + VString(r.name).ToUtf8() + ".h");
  for (const std::string& file : files) EXPECT_EQ(CompileGenerated(file, log), 0) << file;
  // gcc can return 0 and still warn, so the log has to be empty as well.
  std::ifstream messages(log);
  const std::string text((std::istreambuf_iterator<char>(messages)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "");
  // Metrics of the pixel data: one per language and resource, all filled.
  for (const Resource& r : resources) {
    const std::string pixel = "Application::" + VString(r.name).ToUtf8() + " / Bitmap Resource Pixel";
    EXPECT_GT(builder->metrics[pixel], 0) << pixel;
  }
}

}  // namespace
