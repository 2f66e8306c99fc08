// A project with bitmap resources built end to end by the builder: the code
// generator and the converter loaded from the packages as in a real build,
// and every generated file compiled with gcc against the run-time stand-in.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BitmapTesting.h"
#include "GccCheck.h"
#include "build/VBuilder.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The framework's bitmap class, as the converter expects the resources' class.
constexpr std::u16string_view kResources = uR"(
$output true
class Bitmap
{
  var handle bitmap = null;

  $output true
  method void Init( arg handle aArg )
  {
    bitmap = aArg;
  }
}
)";

// The images are named by their place holders; the test puts their paths in.
constexpr std::u16string_view kGallery = uR"(
$output true
resource Resources::Bitmap Logo
{
  attr bitmapformat Format = Native;
  attr string FileName =
  (
    Default = @red;
    French = @blue;
  );
  attr bitmapmode Mode = Compressed;
}

$variant Dark
vresource LogoDark : Gallery::Logo
{
  attr FileName = @blue;
}

$output true
resource Resources::Bitmap Direct
{
  attr bitmapformat Format = Native;
  attr string FileName = @red;
  attr bitmapmode Mode = DirectAccess;
}

$output true
resource Resources::Bitmap Mask
{
  attr bitmapformat Format = Alpha8;
  attr string FileName = @icon;
  attr bitmapmode Mode = DirectAccess;
}

$output true
resource Resources::Bitmap Photo
{
  attr bitmapformat Format = Index8;
  attr string FileName = @photo;
  attr bitmapmode Mode = Compressed;
}

$output true
resource Resources::Bitmap PhotoDirect
{
  attr bitmapformat Format = Index8;
  attr string FileName = @photo;
  attr bitmapmode Mode = DirectAccess;
}

$output true
resource Resources::Bitmap Flat
{
  attr bitmapformat Format = RGB565;
  attr string FileName = @photo;
  attr bitmapmode Mode = Compressed;
}

$output true
resource Resources::Bitmap FlatDirect
{
  attr bitmapformat Format = RGB565;
  attr string FileName = @icon;
  attr bitmapmode Mode = DirectAccess;
}

$output true
resource Resources::Bitmap Anim
{
  attr bitmapformat Format = Native;
  attr string FileName = @anim;
  attr framesize FrameSize = <4,4>;
  attr bitmapmode Mode = Compressed;
}

$output true
class Viewer : Core::View
{
  var Resources::Bitmap Shown = Gallery::Logo;

  $output true
  method Resources::Bitmap Pick( arg bool aAnimated )
  {
    if ( aAnimated )
      return Gallery::Anim;
    return Gallery::Photo;
  }
}
)";

std::u16string Replaced(std::u16string text, const std::u16string& from, const VString& to) {
  const std::u16string with(to.Get(), static_cast<size_t>(to.Length()));
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + with.size()))
    text.replace(at, from.size(), with);
  return text;
}

struct GalleryBuild {
  UserFolder user;
  TempFolder folder;
  DemoProject project;
  std::unique_ptr<VBuilder> builder;

  explicit GalleryBuild(const VString& package = VString(), const VString& galleryUnit = u"Gallery") {
    if (package.Length()) project.Attribute(AttrPlatform)->SetValue(package);
    std::u16string gallery = Replaced(std::u16string(kGallery), u"Gallery::", galleryUnit + u"::");
    std::vector<uint32_t> photo;
    for (int i = 0; i < 32 * 32; ++i) photo.push_back(0xFF000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF));
    std::vector<uint32_t> icon;
    for (int i = 0; i < 16 * 16; ++i) icon.push_back(static_cast<uint32_t>(i % 16 * 16) << 24 | 0x00FF8040u);
    // Six frames of 4 x 4 side by side, the first shown three times.
    std::vector<uint32_t> anim(24 * 4);
    const uint32_t colours[] = {0xFF0000FFu, 0x8000FF00u, 0xFF0000FFu, 0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 24; ++x) anim[static_cast<size_t>(y * 24 + x)] = colours[x / 4];
    const struct {
      const char16_t* name;
      int width, height;
      std::vector<uint32_t> pixels;
    } images[] = {{u"red", 8, 8, std::vector<uint32_t>(64, 0xFF0000FFu)},
                  {u"blue", 8, 8, std::vector<uint32_t>(64, 0xFFFF0000u)},
                  {u"photo", 32, 32, photo},
                  {u"icon", 16, 16, icon},
                  {u"anim", 24, 4, anim}};
    for (const auto& image : images) {
      VMemoryStream stream;
      EXPECT_TRUE(ImageCodecs::EncodePng(image.pixels.data(), image.width, image.height, stream));
      const auto bytes = Bytes(stream);
      const std::string file = VString(image.name).ToUtf8() + ".png";
      folder.Write(file, std::string(bytes.begin(), bytes.end()));
      gallery = Replaced(gallery, u"@" + std::u16string(image.name), folder.Text(file));
    }
    for (auto [name, text] : {std::pair<VString, std::u16string_view>{u"Resources", kResources},
                              {galleryUnit, gallery}}) {
      VUnitEntity* unit = project.AddUnit(name, text);
      if (!unit) continue;
      unit->Add(new VAttribute(AttrUnitDirectory, u".\\"), nullptr);
      unit->Add(new VAttribute(AttrDescription, VString()), nullptr);
    }
    project.Attribute(AttrOutputDirectory)->SetValue(folder.Text("out"));
    builder = std::make_unique<VBuilder>(&project.storage, u"Demo", &project.sink);
  }

  std::string Run() {
    if (builder->Init() != 1 || builder->Emit() != 1 || builder->Save() != 1)
      return ::testing::PrintToString(Messages(project.sink));
    return "ok";
  }

  // gcc's words on every generated source, with the headers and resource
  // files it includes; "ok" when it had none.
  std::string Compile() {
    const std::string source = builder->GetSrcDirectory().ToUtf8();
    return CompileAllC(source, {std::string(KORVANE_FIXTURES) + "/rte", builder->GetIncDirectory().ToUtf8(), source});
  }

  std::string Source(const VString& name) { return Read(builder->GetSrcEmitterFile(name)); }
  std::string Read(const VFile& file) {
    std::ifstream in(file.ToHost(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST(ProjectBuild, BitmapResourcesOfAWholeBuildCompile) {
  GalleryBuild build;
  ASSERT_EQ(build.Run(), "ok");
  const std::string gallery = build.Source(u"Gallery.c");
  EXPECT_TRUE(Contains(gallery, "KV_RES_VARIANT( Dark, GalleryLogoDark ),")) << gallery;
  // Each bitmap's file came from the converter; the logo has both languages.
  for (const char16_t* name : {u"_GalleryLogo.h", u"_GalleryDirect.h", u"_GalleryMask.h", u"_GalleryPhoto.h",
                               u"_GalleryPhotoDirect.h", u"_GalleryFlat.h", u"_GalleryFlatDirect.h", u"_GalleryAnim.h"})
    EXPECT_TRUE(Contains(gallery, "#include \"kv" + VString(name).ToUtf8() + "\"")) << VString(name).ToUtf8();
  const std::string logo = build.Source(u"_GalleryLogo.h");
  EXPECT_TRUE(Contains(logo, "KV_BITMAP( GalleryLogo, French ),")) << logo;
  EXPECT_TRUE(Contains(build.Source(u"_GalleryAnim.h"), "KV_BITMAP_CLUT_EMPTY( GalleryAnim, Default )"));
  EXPECT_EQ(build.Compile(), "ok") << gallery;
}

// A unit named as long as its own file allows makes longer file names: the
// class header and the bitmap files, and with a longer output prefix the
// unit's files too. Those get shortened names, and every include and every
// file list names them so.
TEST(ProjectBuild, FilesOfLongNamesFitAndEveryReferenceFindsThem) {
  const std::u16string tail(246, u'a');
  const VString unit = VString(u"G") + VString(tail.data(), tail.data() + tail.size());
  GalleryBuild build(VString(), unit);
  build.project.Attribute(AttrOutputPrefix)->SetValue(u"kvproject_");
  ASSERT_EQ(build.Run(), "ok");
  const std::string out = build.builder->GetOutputDirectory().ToUtf8();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
    EXPECT_LE(entry.path().filename().string().size(), 255u) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 10);
  // The unit's source by the name each list gives it.
  const std::string source = build.builder->GetSrcDirectory().ToUtf8() + "/";
  const std::string start = "kvproject_" + unit.Left(50).ToUtf8();
  for (const char16_t* list : {u"kvfiles.lst", u"kvfiles.inc", u"kvfiles.cmake"}) {
    const std::string text = build.Read(build.builder->GetEmitterFile(list));
    const size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string file = text.substr(at, text.find_first_of("\";\r\n ", at) - at);
    EXPECT_TRUE(std::filesystem::exists(source + file)) << VString(list).ToUtf8() << ": " << file;
  }
  // A module name longer than the list's column stays apart from its file.
  EXPECT_NE(build.Read(build.builder->GetEmitterFile(u"kvfiles.lst")).find("module " + unit.ToUtf8() + " file \""),
            std::string::npos);
  // gcc finds every header and bitmap file the sources include.
  EXPECT_EQ(build.Compile(), "ok");
}

// The Index8 package builds the same project over its default table; the
// report shows what the table takes.
TEST(ProjectBuild, Index8BuildReportsItsGlobalClut) {
  GalleryBuild build(u"Test.Linux.Index8");
  ASSERT_EQ(build.Run(), "ok");
  EXPECT_TRUE(Contains(build.Source(u"DefaultClut.c"), "const int KvGlobalClutCount = "));
  ASSERT_EQ(build.builder->EmitBuildReport(), 1);
  const std::string report =
      build.Read(VFile(VBuilder::ReportFile).AbsoluteTo(VFile(build.builder->GetOutputDirectory())));
  EXPECT_TRUE(Contains(report, "Estimated memory (flash) usage for the global CLUT only")) << report;
  EXPECT_EQ(build.Compile(), "ok");
}

// The sample project "Variants" names its images as plain file names, which the
// real converter finds beside the project.
TEST(ProjectBuild, VariantsSampleBuildsWithTheRealConverter) {
  UserFolder user;
  TempFolder folder;
  VLogSink sink;
  VStorage storage{&sink};
  ASSERT_EQ(storage.Load(FixtureFile("projects/Variants/Variants.kvp")), 1);
  VEntity* profile = ProfileToBuild(storage, u"Linux", folder.Text("out"));
  ASSERT_NE(profile, nullptr);
  // The profile's own package holds the stand-in converter.
  dynamic_cast<VAttribute*>(profile->Find(AttrPlatform))->SetValue(u"Test.Linux.RGBA8888");
  sink.Clear(0);
  VBuilder builder(&storage, u"Linux", &sink);
  ASSERT_TRUE(builder.Init() == 1 && builder.Emit() == 1 && builder.Save() == 1)
      << ::testing::PrintToString(Messages(sink, true));
  std::ifstream in(builder.GetSrcEmitterFile(u"_ApplicationLogo.h").ToHost(), std::ios::binary);
  std::stringstream logo;
  logo << in.rdbuf();
  EXPECT_TRUE(Contains(logo.str(), "KV_BITMAP( ApplicationLogo, German ),")) << logo.str();
  const std::string source = builder.GetSrcDirectory().ToUtf8();
  EXPECT_EQ(CompileAllC(source, {std::string(KORVANE_FIXTURES) + "/rte", builder.GetIncDirectory().ToUtf8(), source}),
            "ok");
}

}  // namespace
