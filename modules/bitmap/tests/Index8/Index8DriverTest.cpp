// The Index8 build generates neither Index8 nor RGB565 bitmaps of their own.
#include "BitmapDriver.h"
#include "BitmapTesting.h"
#include "BitmapTexts.h"

namespace {

// Asks the Index8 build for bitmaps in Index8 and RGB565 and expects format 0, the native one,
// together with a single warning located at the Format attribute. The native format is then
// checked by its code and its size.
TEST(Index8Driver, OtherFormatsFallBackToNative) {
  const struct {
    const char16_t* format;
    // Refers to the text in BitmapTexts, whose Format call later fills in the resource and format
    // names.
    const VString& warning;
  } cases[] = {
      {u"Index8", BitmapTexts::UnsupportedIndex8},
      {u"RGB565", BitmapTexts::UnsupportedRGB565},
  };
  for (const auto& c : cases) {
    BitmapProject project;
    project.Set(u"FileName", project.Solid("big.png", 32, 32, 0x800000FF));
    project.Set(u"Format", c.format);
    auto bitmap = project.Load();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(BitmapFrames::GetDriverFormat(project.env.get(), project.resource, u"Default", bitmap.get()), 0);
    EXPECT_EQ(Messages(project.sink, true),
              std::vector<std::string>{Warn(c.warning.Format(u"Application::Logo", c.format)) +
                                       " @ Application::Logo.Format.Default"});
  }
  EXPECT_EQ(BitmapDriver::GetDriverVariant(), VString(u"KV_DRIVER_VARIANT_INDEX8"));
  EXPECT_EQ(BitmapDriver::GetNativeFormatCode(), 11);
  // Eight bits per pixel leave room for one index into a table of 256 colours.
  EXPECT_EQ(BitmapDriver::GetNativeBitsPerPixel(), 8);
}

}  // namespace
