// The C code of bitmap resources.
#include <clocale>
#include <cstdlib>
#include <fstream>

#include "BitmapBuilder.h"

namespace {

using BitmapEmission::EmitResource;
using BitmapEmission::EmitVariantsTable;

// Checks the C text, imports and size metrics that bitmap resources produce. Each emission test
// prepares a BuildProject, sets attributes on its resource, runs Emit or EmitVariantsTable, and
// then reads the sections the builder collected by file name and section. Profile choices such as
// orientation, styles and target width go to the builder before the emission, since they shape its
// output. Expected text is put together by this helper, which ends each entry with a newline, so
// an empty entry stands for a blank line.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return text;
}

TEST(BitmapEmission, CleanPatternsCoverEveryFileTheConverterWrites) {
  BuildProject project;
  BitmapEmission::CleanPatterns(project.builder);
  EXPECT_EQ(project.builder->clean, (std::vector<std::string>{"src/*.c", "inc/*.h", "src/*.h"}));
}

// One resource spreads over three files: the declaration in the unit's public header, an include
// line in the unit's source, and the definition with its pixels in a header of its own.
TEST(BitmapEmission, OneCompressedLanguage) {
  BuildProject project;
  project.Set(u"FileName", project.Solid("red.png", 2, 2, 0xFF0000FF));
  ASSERT_EQ(project.Emit(), 1) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_EQ(project.builder->Section(u"inc/Application.h", VEmitter::secForwards),
            Lines({"", "/* Bitmap resource : 'Application::Logo' */", "KV_DECLARE_BITMAP_RES( ApplicationLogo )"}));
  EXPECT_EQ(project.builder->Section(u"src/Application.c", VEmitter::secBody),
            Lines({"", "/* Include a file containing the bitmap resource : 'Application::Logo' */",
                   "#include \"_ApplicationLogo.h\""}));
  EXPECT_EQ(project.builder->Section(u"src/_ApplicationLogo.h", VEmitter::secHead), "#include \"kvrte.h\"\n");
  EXPECT_EQ(project.builder->Section(u"src/_ApplicationLogo.h", VEmitter::secFoot), "\n/* end */\n");
  const std::string body = project.Body();
  const std::string start = Lines({"", "/* Bitmap resource : 'Application::Logo' */",
                                   "KV_DEFINE_BITMAP_RES( ApplicationLogo )",
                                   "  KV_BITMAP_FRAMES( ApplicationLogo, Default, KV_DRIVER_VARIANT_RGBA8888, 2, 2, 0 )",
                                   "    KV_BITMAP_FRAME( 0, 0, 2, 2, 0x00000000, 0x00000000 )",
                                   "    KV_BITMAP_MAPPING( ApplicationLogo, Default )", ""}) +
                            "  KV_BITMAP_PIXEL( ApplicationLogo, Default ) ";
  // Only the beginning and the end of the body are compared as text. The compressed pixels and the
  // ratio between them are left open, so this test does not depend on the exact output of the
  // compressor.
  EXPECT_EQ(body.substr(0, start.size()), start) << body;
  const size_t ratio = body.find("/* ratio ");
  ASSERT_NE(ratio, std::string::npos);
  // The distance from the last newline, less one, is the number of characters before the comment
  // on its line, so the ratio must start after exactly 64 characters.
  EXPECT_EQ(ratio - body.rfind('\n', ratio) - 1, 64u);
  const std::string end = Lines({"", "  KV_BITMAP_CLUT_EMPTY( ApplicationLogo, Default )", "", "  KV_BITMAPS_TABLE( ApplicationLogo )",
                                 "    KV_BITMAP( ApplicationLogo, Default )", "KV_END_OF_BITMAP_RES( ApplicationLogo )"});
  // Without this check a body shorter than the expected end would make the subtraction below wrap
  // around, and substr would throw instead of reporting a failure.
  ASSERT_GE(body.size(), end.size());
  EXPECT_EQ(body.substr(body.size() - end.size()), end) << body;
  EXPECT_EQ(project.builder->OpenMetrics(), 0);
  EXPECT_EQ(project.builder->completed.size(), 1u);
}

TEST(BitmapEmission, LanguageTableOrdersDefaultLast) {
  // The first case sets Default before German, yet German must come first in the table. Entries
  // are separated by commas, so the last one has none. A resource with German alone gets no
  // Default entry.
  const struct {
    std::vector<const char16_t*> languages;
    std::string table;
  } cases[] = {
      {{u"Default", u"German"},
       Lines({"  KV_BITMAPS_TABLE( ApplicationLogo )", "    KV_BITMAP( ApplicationLogo, German ),",
              "    KV_BITMAP( ApplicationLogo, Default )", "KV_END_OF_BITMAP_RES( ApplicationLogo )"})},
      {{u"German"},
       Lines({"  KV_BITMAPS_TABLE( ApplicationLogo )", "    KV_BITMAP( ApplicationLogo, German )",
              "KV_END_OF_BITMAP_RES( ApplicationLogo )"})},
  };
  for (const auto& c : cases) {
    BuildProject project;
    const VString file = project.Solid("red.png", 2, 2, 0xFF0000FF);
    for (const char16_t* language : c.languages) project.Set(u"FileName", file, language);
    ASSERT_EQ(project.Emit(), 1) << ::testing::PrintToString(Messages(project.sink));
    const std::string body = project.Body();
    EXPECT_EQ(body.substr(body.size() - c.table.size()), c.table) << body;
  }
}

// With no FileName in any language there is no image to define. Emit still succeeds and declares
// the resource, but neither the unit's source nor the pixel header is opened.
TEST(BitmapEmission, WithoutOwnLanguagesOnlyTheDeclaration) {
  BuildProject project;
  ASSERT_EQ(project.Emit(), 1);
  EXPECT_NE(project.builder->Section(u"inc/Application.h", VEmitter::secForwards), "");
  EXPECT_EQ(project.builder->Find(u"src/Application.c"), nullptr);
  EXPECT_EQ(project.builder->Find(u"src/_ApplicationLogo.h"), nullptr);
}

TEST(BitmapEmission, MissingTemplateWritesNothing) {
  // A missing foot would only matter at the end of the pixel header, so finding no
  // inc/Application.h shows that both templates are checked before the first file is opened.
  for (const char* missing : {"head", "foot"}) {
    BuildProject project;
    project.Set(u"FileName", project.Solid("red.png", 2, 2, 0xFF0000FF));
    project.builder->templates.erase(missing);
    EXPECT_EQ(project.Emit(), 0);
    EXPECT_EQ(project.builder->Find(u"inc/Application.h"), nullptr);
  }
}

TEST(BitmapEmission, AnimationMapsRepeatedFrames) {
  BuildProject project;
  project.Animation();
  ASSERT_EQ(project.Emit(), 1) << ::testing::PrintToString(Messages(project.sink));
  const std::string body = project.Body();
  // The ten frames use four distinct images, and the mapping gives the image for each frame: frame
  // 4 shows image 0 again, frame 8 shows image 3. The last entry keeps its comma, and a blank line
  // closes the list.
  EXPECT_NE(body.find(Lines({"    KV_BITMAP_MAPPING( ApplicationLogo, Default )",
                             "      0x0000, 0x0001, 0x0002, 0x0003, 0x0000, 0x0001, 0x0002, 0x0003, 0x0003, 0x0000,",
                             ""})),
            std::string::npos)
      << body;
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n') > 0, true);
}

TEST(BitmapEmission, DirectAndRotatedPixelNames) {
  // Direct pixels are named after their element width: U32 for Native, U16 for RGB565, U8 for
  // Alpha8 and Index8. Compressed pixels have no width in the name. A rotation adds its angle, and
  // Normal adds nothing. The compressed line has no newline here because the ratio comment follows
  // on the same line.
  const struct {
    const char16_t* mode;
    const char16_t* format;
    const char16_t* orientation;
    const char* line;
  } cases[] = {
      {u"Compressed", u"Native", u"Rotated_270", "  KV_BITMAP_PIXEL_R270( ApplicationLogo, Default )"},
      {u"DirectAccess", u"Native", u"Rotated_270", "  KV_BITMAP_PIXEL_U32_R270( ApplicationLogo, Default )\n"},
      {u"DirectAccess", u"Alpha8", u"Normal", "  KV_BITMAP_PIXEL_U8( ApplicationLogo, Default )\n"},
      {u"DirectAccess", u"RGB565", u"Rotated_90", "  KV_BITMAP_PIXEL_U16_R90( ApplicationLogo, Default )\n"},
      {u"DirectAccess", u"Index8", u"Normal", "  KV_BITMAP_PIXEL_U8( ApplicationLogo, Default )\n"},
  };
  for (const auto& c : cases) {
    BuildProject project;
    project.builder->SetOrientation(c.orientation);
    // The image is 20 x 20 because a small Index8 bitmap falls back to Native, which would change
    // the expected name and colour table.
    project.Set(u"FileName", project.Solid("red.png", 20, 20, 0xFF0000FF));
    project.Set(u"Mode", c.mode);
    project.Set(u"Format", c.format);
    ASSERT_EQ(project.Emit(), 1) << ::testing::PrintToString(Messages(project.sink));
    const std::string body = project.Body();
    EXPECT_NE(body.find(c.line), std::string::npos) << body;
    const bool index8 = VString(c.format) == u"Index8";
    // Exactly one of the two colour table forms is expected: the filled one for Index8, the empty
    // one for the other formats. Alpha8 shares the U8 name with Index8 but has no colours.
    EXPECT_EQ(body.find("KV_BITMAP_CLUT_EMPTY") == std::string::npos, index8);
    EXPECT_EQ(body.find("  KV_BITMAP_CLUT( ApplicationLogo, Default )\n") != std::string::npos, index8);
  }
}

TEST(BitmapEmission, ColourTableOfACompressedIndex8BitmapStartsWithItsCount) {
  BuildProject project;
  std::vector<uint32_t> pixels(400, 0xFF0000FF);
  pixels[5] = 0xFF00FF00;
  project.Set(u"FileName", project.Png("two.png", 20, 20, pixels));
  project.Set(u"Format", u"Index8");
  ASSERT_EQ(project.Emit(), 1) << ::testing::PrintToString(Messages(project.sink));
  const std::string body = project.Body();
  // The image has two colours, red and a single green pixel, but the count is 3 because entry 0 of
  // the palette is the transparent one.
  const size_t clut = body.find("  KV_BITMAP_CLUT( ApplicationLogo, Default )\n    0x00000003, ");
  EXPECT_NE(clut, std::string::npos) << body;
  EXPECT_NE(body.find("KV_DRIVER_VARIANT_INDEX8, 20, 20, 0 )"), std::string::npos);
}

TEST(BitmapEmission, RatioIgnoresTheProcessLocale) {
  EXPECT_EQ(BitmapPixels::FormatRatio(12.345), VString(u"12.35"));
  EXPECT_EQ(BitmapPixels::FormatRatio(0), VString(u"0.00"));
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  // The text is copied because a later setlocale call may overwrite the storage behind the
  // returned pointer.
  const std::string saved = previous ? previous : "C";
  // Either locale writes a decimal comma, which would show up as 1,50. If neither is installed
  // both calls return null and this part is skipped.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    EXPECT_EQ(BitmapPixels::FormatRatio(1.5), VString(u"1.50"));
  }
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  setlocale(LC_NUMERIC, saved.c_str());
}

std::vector<VString> Slots(std::initializer_list<std::pair<int, const char16_t*>> filled) {
  // Slots not listed stay empty, which means no variant. The index is not checked, so it must lie
  // between 0 and 33.
  std::vector<VString> slots(34);
  for (const auto& [slot, variant] : filled) slots[static_cast<size_t>(slot)] = variant;
  return slots;
}

TEST(BitmapEmission, VariantsTable) {
  const VString none;
  // With the styles Dark and Light, slot 0 gives Dark and slot 1 gives Light; an empty slot is
  // skipped. The macro family depends on whether the resource has languages of its own besides its
  // variants. Imports name just the variants that reach the table, so Unit::Beyond and Unit::S33
  // are absent from them.
  const struct {
    std::vector<VString> slots;  // 34 entries at most
    bool ownLanguages;
    std::string text;
    std::vector<std::string> imports;
  } cases[] = {
      {{}, true, Lines({"KV_RES_WITHOUT_VARIANTS( ApplicationLogo )"}), {}},
      {{none, u"Unit::LogoBig"}, true,
       Lines({"KV_DEFINE_RES_WITH_VARIANTS( ApplicationLogo )", "  KV_RES_VARIANT( Light, UnitLogoBig ),",
              "KV_END_OF_RES_WITH_VARIANTS( ApplicationLogo )"}),
       {"Unit::LogoBig"}},
      // Slot 32 is the static entry; slot 33 stands in only for an empty slot 32; slots beyond the
      // profile's styles have no style name.
      {Slots({{0, u"Unit::A"}, {3, u"Unit::Beyond"}, {33, u"Unit::Static"}}), false,
       Lines({"KV_DEFINE_RES_VARIANTS_ONLY( ApplicationLogo )", "  KV_RES_VARIANT( Dark, UnitA ),",
              "  KV_STATIC_RES_VARIANT( UnitStatic ),", "KV_END_OF_RES_VARIANTS_ONLY( ApplicationLogo )"}),
       {"Unit::A", "Unit::Static"}},
      {Slots({{32, u"Unit::S32"}, {33, u"Unit::S33"}}), true,
       Lines({"KV_DEFINE_RES_WITH_VARIANTS( ApplicationLogo )", "  KV_STATIC_RES_VARIANT( UnitS32 ),",
              "KV_END_OF_RES_WITH_VARIANTS( ApplicationLogo )"}),
       {"Unit::S32"}},
  };
  for (const auto& c : cases) {
    BuildProject project;
    project.builder->SetStyles(VStringVector(VString(u"Dark"), VString(u"Light")));
    // The file x.png is not created. The table depends on the language being present, not on an
    // image that can be loaded.
    if (c.ownLanguages) project.Set(u"FileName", u"x.png");
    // An empty list leaves the tag off altogether, so the first case covers a resource without a
    // variants tag.
    if (!c.slots.empty()) {
      VStringVector slots(static_cast<int>(c.slots.size()));
      for (size_t i = 0; i < c.slots.size(); ++i) slots.Set(static_cast<int>(i), c.slots[i]);
      project.resource->Add(new VVariantsTag(slots), nullptr);
    }
    EXPECT_EQ(EmitVariantsTable(project.builder, project.resource), 1);
    const std::string text = project.builder->Section(u"src/Application.c", VEmitter::secBody);
    const std::string comment = "\n/* Table with links to derived variants of the bitmap resource : 'Application::Logo' */\n";
    EXPECT_EQ(text, comment + c.text);
    std::vector<std::string> imports;
    VDependencies* recorded = project.builder->Find(u"src/Application.c")->GetImports();
    for (int i = 0; i < recorded->GetCount(); ++i) imports.push_back(recorded->At(i)->GetName().ToUtf8());
    EXPECT_EQ(imports, c.imports);
  }
}

}  // namespace

namespace {

TEST(BitmapEmission, MetricsFollowTheTargetWidth) {
  std::map<std::string, int> sizes[2];
  // The same project is emitted once for each target width, and the flag also serves as the index
  // into the sizes.
  for (int is64 : {0, 1}) {
    BuildProject project;
    project.builder->Set64Bit(is64);
    project.builder->SetStyles(VStringVector(VString(u"Dark")));
    project.Set(u"FileName", project.Solid("red.png", 2, 2, 0xFF0000FF));
    VStringVector slots(33);
    slots.Set(0, u"Unit::LogoBig");
    project.resource->Add(new VVariantsTag(slots), nullptr);
    ASSERT_EQ(project.Emit(), 1);
    sizes[is64] = project.builder->metrics;
    // The variants table records its size under the same key as the resource itself, so the first
    // result is copied and the map cleared before the second emission.
    project.builder->metrics.clear();
    ASSERT_EQ(BitmapEmission::EmitVariantsTable(project.builder, project.resource), 1);
    sizes[is64]["variants"] = project.builder->metrics["Application::Logo / Bitmap Resource"];
  }
  // 52 + "ApplicationLogo" + 1, a frame of 24, the mapping, the empty colour table and one table entry.
  EXPECT_EQ(sizes[0]["Application::Logo / Bitmap Resource"], 52 + 16 + 24 + 4 + 8);
  // The 64-bit sum is 132 against 104: the fixed part grows by 24 and the end of the sum by 4,
  // while the name and the frame keep their sizes.
  EXPECT_EQ(sizes[1]["Application::Logo / Bitmap Resource"], 76 + 16 + 24 + 4 + 8 + 4);
  // Pixel data contains nothing that depends on the target width.
  EXPECT_EQ(sizes[0]["Application::Logo / Bitmap Resource Pixel"], sizes[1]["Application::Logo / Bitmap Resource Pixel"]);
  EXPECT_EQ(sizes[0]["variants"], 12 + 8);
  // The variants table with its single entry grows from 20 to 32.
  EXPECT_EQ(sizes[1]["variants"], 20 + 12);
}

}  // namespace
