/*
 * Checks how a logical font description becomes a table of bitmap glyphs: the metrics arithmetic
 * first, then whole conversions, then the disk cache and its cleanup. A conversion fills the VFont
 * it was given, may write back into the face description, and for a large range goes through a
 * per-process folder below the user's folder. The fixture's temporary user folder keeps one test's
 * cache files from being found by the next. The expected values are tuned to DejaVu Sans, so that
 * font must be installed.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/Foundation.h"
#include "foundation/tests/UserFolder.h"
#include "foundation/tests/Thrown.h"
#include "imaging/Imaging.h"

namespace {

// A hand-written bitmap font of one character.
const char kBitmapFont[] =
    "STARTFONT 2.1\n"
    "FONT -Korvane-KvBitmap-Medium-R-Normal--8-80-75-75-C-60-ISO10646-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 6 8 0 -1\n"
    "STARTPROPERTIES 6\n"
    "FAMILY_NAME \"KvBitmap\"\n"
    "WEIGHT_NAME \"Medium\"\n"
    "CHARSET_REGISTRY \"ISO10646\"\n"
    "CHARSET_ENCODING \"1\"\n"
    "FONT_ASCENT 7\n"
    "FONT_DESCENT 1\n"
    "ENDPROPERTIES\n"
    "CHARS 1\n"
    "STARTCHAR A\n"
    "ENCODING 65\n"
    "SWIDTH 750 0\n"
    "DWIDTH 6 0\n"
    "BBX 5 7 0 0\n"
    "BITMAP\n20\n50\n88\nF8\n88\n88\n88\n"
    "ENDCHAR\n"
    "ENDFONT\n";

VLogFont Font(const char16_t* face, int height) {
  VLogFont font;
  font.lfHeight = height;
  font.SetFaceName(face);
  return font;
}

// Re-exports GetCacheFile as public and inherits the constructors, so a test can ask for a cache
// path, and trigger the folder setup behind it, without converting a font.
class Converter : public VFontConverter {
public:
  using VFontConverter::GetCacheFile;
  using VFontConverter::VFontConverter;
};

// The per-user folder lies in a fresh temporary folder for each test; the
// global log catches the converter's information message.
struct FontConverter : ::testing::Test {
  UserFolder temp;
  VLogSink log;
  int Messages() const { return log.GetCount(0); }
  // A folder that does not exist yet counts as zero files, so a test can ask before anything was
  // cached.
  int CacheFiles() const {
    VFiles files;
    const VFile folder = VFontConverter::GetCacheFolder();
    return folder.Exists() ? files.AddDirectory(folder, VFile(u"*.kvc")) : 0;
  }
};

// With height 20 and 13 + 4 = 17, the ascent becomes 13 * 20 / 17 = 15.3, so 15, and the descent
// takes the remaining 5. In the last case 3 * 10 / 12 = 2.5 rounds up to 3 and leaves 7; rounding
// the descent's 7.5 separately would give 8 and a sum of 11. A negative height, or a sum that
// already fits, changes nothing.
TEST_F(FontConverter, MetricsOfACellHeightAndAWidthFactor) {
  struct Case {
    int lfHeight, ascent, descent, wantAscent, wantDescent;
  } cases[] = {
      {20, 13, 4, 15, 5},
      {-20, 13, 4, 13, 4},
      {17, 13, 4, 13, 4},
      {10, 3, 9, 3, 7},
  };
  for (const Case& c : cases) {
    int a = c.ascent, d = c.descent;
    VFontConverter::ScaleMetrics(c.lfHeight, &a, &d);
    EXPECT_EQ(a, c.wantAscent) << c.lfHeight;
    EXPECT_EQ(d, c.wantDescent) << c.lfHeight;
  }
  // Halves round up: 10.5 gives 11 and 3.5 gives 4.
  EXPECT_EQ(VFontConverter::ScaleWidth(7, 1.5f), 11);
  EXPECT_EQ(VFontConverter::ScaleWidth(7, 0.5f), 4);
}

TEST_F(FontConverter, ConvertsARangeWithTheMissingCharacterShape) {
  VFont font(Index4);
  VLogFont face = Font(u"DejaVu Sans", -16);
  VFontConverter(&font).Convert(face, 32, 126, 0, 1.0f, 0, 0);
  // The codes 32 to 126 make 95 glyphs; the extra one sits at code 1, outside the range, and
  // becomes the default character.
  EXPECT_EQ(font.GetNoOfCharacter(), 95 + 1);
  ASSERT_NE(font[1], nullptr);
  EXPECT_EQ(font.GetDefaultChar(), 1);
  EXPECT_GT(font.GetAscent(), 0);
  EXPECT_GT(font.GetDescent(), 0);
  EXPECT_EQ(font.GetRowDistance(), font.GetAscent() + font.GetDescent() + font.GetExtLeading());
  const VGlyph* a = font['A'];
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->GetWidth(), 5);
  EXPECT_LT(a->GetOriginY(), 0) << "the box starts above the baseline";
  EXPECT_GT(a->GetAdvanceX(), 5);
  int top = 0;
  for (unsigned i = 0; i < a->GetDataSize(); ++i) top = std::max<int>(top, (*a)[i]);
  // Index4 pixels run from 0 to 15, so a fully covered pixel of the letter has to reach 15.
  EXPECT_EQ(top, 15);
  // A space has no pixels, yet it must keep an advance or words would run together.
  EXPECT_EQ(font[' ']->GetDataSize(), 0u);
  EXPECT_GT(font[' ']->GetAdvanceX(), 0);

  VFont withOne(Index1);
  // This range covers code 1 itself, so the missing-character shape adds no further glyph. The
  // last argument sets the row distance to 20 instead of the sum checked above.
  VFontConverter(&withOne).Convert(face, 1, 126, 0, 1.0f, 0, 20);
  EXPECT_EQ(withOne.GetNoOfCharacter(), 126);
  EXPECT_EQ(withOne.GetRowDistance(), 20);
  EXPECT_TRUE(withOne.IsRowDistanceGiven());
  for (unsigned i = 0; i < withOne['A']->GetDataSize(); ++i) EXPECT_LE((*withOne['A'])[i], 1);
}

TEST_F(FontConverter, CellHeightSetsAscentPlusDescent) {
  // A positive height sizes the cell, a negative one the em.
  const XTextMetrics cell = VFontFace(Font(u"DejaVu Sans", 20)).GetMetrics();
  // Ascent and descent are whole pixels, so the face's own metrics may miss the requested height
  // by one.
  EXPECT_NEAR(cell.tmAscent + cell.tmDescent, 20, 1);
  const XTextMetrics em = VFontFace(Font(u"DejaVu Sans", -20)).GetMetrics();
  EXPECT_GT(em.tmAscent + em.tmDescent, 20);
  // Internal leading is the part of the cell that exceeds the em, here the cell height less 20.
  EXPECT_EQ(em.tmInternalLeading, em.tmAscent + em.tmDescent - 20);

  VFont font(Index8);
  VLogFont face = Font(u"DejaVu Sans", 20);
  VFontConverter(&font).Convert(face, 65, 66, 0, 1.0f, 0, 0);
  // Unlike the face's metrics above, the converted font must hit the requested cell height
  // exactly.
  EXPECT_EQ(font.GetAscent() + font.GetDescent(), 20);
}

TEST_F(FontConverter, WidthFactorScalesTheAverageWidth) {
  VLogFont natural = Font(u"DejaVu Sans", -16);
  const int average = VFontFace(natural).GetMetrics().tmAveCharWidth;
  ASSERT_GT(average, 0);
  VFont font(Index8);
  VLogFont face = natural;
  face.lfWidth = 3;
  // Convert writes the width it used back into the face: the 3 set above is replaced by the
  // natural average times 1.5.
  VFontConverter(&font).Convert(face, 'M', 'M', 0, 1.5f, 0, 0);
  EXPECT_EQ(face.lfWidth, VFontConverter::ScaleWidth(average, 1.5f));
  VFont plain(Index8);
  VFontConverter(&plain).Convert(natural, 'M', 'M', 0, 1.0f, 0, 0);
  EXPECT_GT(font['M']->GetAdvanceX(), plain['M']->GetAdvanceX());
}

TEST_F(FontConverter, KerningPairsLeaveOutGlyphsMovedToATarget) {
  VFont font(Index8);
  VLogFont face = Font(u"DejaVu Sans", -32);
  VFontConverter(&font).Convert(face, 65, 90, 0, 1.0f, 1, 0);
  VKerningPairs pairs;
  ASSERT_GT(font.GetKerningPairs(&pairs), 0);
  int av = 0;
  for (int i = 0; i < pairs.GetCount(); ++i)
    if (pairs.At(i)->GetFirst() == 'A' && pairs.At(i)->GetSecond() == 'V') av = pairs.At(i)->GetAmount();
  EXPECT_LT(av, 0) << "A and V move closer";
  EXPECT_GT(av, -8) << "the amount is in pixels of the 32-pixel em";
  for (int i = 0; i < pairs.GetCount(); ++i) {
    // Pairs that would not move anything at this size are not listed.
    EXPECT_NE(pairs.At(i)->GetAmount(), 0);
    EXPECT_GE(pairs.At(i)->GetFirst(), 65);
    EXPECT_LE(pairs.At(i)->GetSecond(), 90);
  }

  VFont moved(Index8);
  // The fourth argument moves the 26 letters to 0xE000 through 0xE019. Their kerning codes still
  // name the source character, so 0xE001 reports 66, while the glyph at code 1 stays where it is.
  VFontConverter(&moved).Convert(face, 65, 90, 0xE000, 1.0f, 1, 0);
  for (int code = 0xE000; code <= 0xE019; ++code) {
    ASSERT_NE(moved[static_cast<uint16_t>(code)], nullptr);
    EXPECT_EQ(moved[static_cast<uint16_t>(code)]->GetKerningCode(), code - 0xE000 + 65);
  }
  EXPECT_EQ(moved['A'], nullptr);
  EXPECT_NE(moved[1], nullptr);
  EXPECT_EQ(moved.GetKerningPairs(&pairs), 0);
}

TEST_F(FontConverter, FailuresEndWithTheConverterMessages) {
  TempFolder fonts;
  fonts.Write("KvBitmap.bdf", kBitmapFont);
  // The system configuration refuses bitmap fonts when scanning; the
  // pattern goes into the application set directly.
  FcConfig* config = FcConfigGetCurrent();
  // Fontconfig returns no application set until an application font has been added, so a DejaVu
  // file is added first to bring the set into being.
  if (!FcConfigGetFonts(config, FcSetApplication))
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  int count = 0;
  FcPattern* pattern =
      FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(fonts.Path("KvBitmap.bdf").c_str()), 0, nullptr, &count);
  ASSERT_NE(pattern, nullptr);
  // The set takes over the pattern, so it must not be destroyed here.
  ASSERT_TRUE(FcFontSetAdd(FcConfigGetFonts(config, FcSetApplication), pattern));

  VFont font(Index8);
  VLogFont bitmap = Font(u"KvBitmap", 8);
  EXPECT_EQ(Thrown<VFontConverter::VFontError>([&] { VFontConverter(&font).Convert(bitmap, 65, 65, 0, 1, 0, 0); }),
            VString(u"Font conversion failed. The given Windows font is not a True Type Font"));

  VFont rgba(Rgba8888);
  VLogFont face = Font(u"DejaVu Sans", 20);
  EXPECT_EQ(Thrown<VFontConverter::VFontError>([&] { VFontConverter(&rgba).Convert(face, 65, 65, 0, 1, 0, 0); }),
            VString(u"Font conversion failed. Internal Error"));
  // The metrics are already set when the unsupported pixel format ends the conversion, so a failed
  // call can leave the font changed.
  EXPECT_EQ(rgba.GetAscent() + rgba.GetDescent(), 20);
  EXPECT_EQ(Thrown<VFontConverter::VFontError>([&] { VFontConverter(nullptr).Convert(face, 65, 65, 0, 1, 0, 0); }),
            VString(u"Font conversion failed. Internal Error"));
}

TEST_F(FontConverter, LargeRangesAreCachedAndReloadedSilently) {
  VLogFont face = Font(u"DejaVu Sans", -10);
  VFont small(Index2);
  // The range 0x20 to 0x420 has 1025 codes and stays uncached; the one further code in the next
  // conversion is enough to cause both the cache file and the message.
  VFontConverter(&small).Convert(face, 0x20, 0x420, 0, 1.0f, 0, 0);
  EXPECT_EQ(CacheFiles(), 0);
  EXPECT_EQ(Messages(), 0);

  VFont first(Index2);
  VFontConverter(&first).Convert(face, 0x20, 0x421, 0, 1.0f, 0, 0);
  EXPECT_EQ(CacheFiles(), 1);
  ASSERT_EQ(Messages(), 1);
  EXPECT_EQ(log.At(0, 0)->GetMsg(),
            VString(u"Converting font 'DejaVu Sans' with large number of glyphs. This can take a few moments ..."));

  VFont second(Index2);
  VFontConverter(&second).Convert(face, 0x20, 0x421, 0, 1.0f, 0, 0);
  EXPECT_EQ(Messages(), 1);
  EXPECT_EQ(second.GetNoOfCharacter(), first.GetNoOfCharacter());
  // Code 1 lies outside the requested range, so finding it here shows that the missing-character
  // glyph is cached too.
  for (uint16_t code : {1, 0x41, 0x3A9, 0x421}) {
    ASSERT_NE(second[code], nullptr);
    EXPECT_TRUE(second[code]->IsEqual(first[code]));
  }

  // A cache file that holds fewer glyphs is taken as it is.
  VFiles files;
  files.AddDirectory(VFontConverter::GetCacheFolder(), VFile(u"*.kvc"));
  {
    // The inner scope ends the stream before the next conversion reads the file.
    VFileStream stream(files.At(0), VStream::amWrite);
    first.Store(&stream, 'A', 'A');
  }
  VFont third(Index2);
  VFontConverter(&third).Convert(face, 0x20, 0x421, 0, 1.0f, 0, 0);
  // One glyph instead of 1026 proves that the glyphs came from the file and that nothing was added
  // after loading.
  EXPECT_EQ(third.GetNoOfCharacter(), 1);
}

TEST_F(FontConverter, CacheFileNamesStayInsideTheCacheFolder) {
  VFont font(Index4);
  Converter converter(&font);
  VLogFont face = Font(u"../x/y\\z", -12);
  face.lfItalic = 1;
  const VFile file = converter.GetCacheFile(face, 32, 2000, 0xE000, Index4);
  EXPECT_EQ(file.GetDirectory(), VFontConverter::GetCacheFolder().GetPath());
  // The name joins the range, the target 0xE000 as 57344, the format and the face's values; the
  // double hyphen comes from the height -12. Dots, slashes and backslashes in the face name turn
  // into underscores, so "../x/y\z" cannot lead out of the folder.
  EXPECT_EQ(file.GetShortPath(), VString(u"32-2000-57344-I4--12-0-400-1-___x_y_z-2.kvc"));
  EXPECT_TRUE(VFontConverter::GetCacheFolder().IsDirectory());
  EXPECT_EQ(VFontConverter::GetCacheFolder().GetPath(),
            temp.Text("Korvane/FontCache/" + std::to_string(getpid())));
}

TEST_F(FontConverter, FoldersOfEndedProcessesAreRemovedOnFirstUse) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // Waiting reaps the child; until then its process id would still count as existing.
  waitpid(child, nullptr, 0);
  temp.MakeFolder("Korvane/FontCache/" + std::to_string(child));
  temp.MakeFolder("Korvane/FontCache/" + std::to_string(getpid()));
  // A leftover folder may carry this process's own id, since ids are reused. Its old content must
  // go while the folder itself remains usable.
  temp.Write("Korvane/FontCache/" + std::to_string(getpid()) + "/stale.kvc", "old");
  temp.MakeFolder("Korvane/FontCache/1");

  VFont font(Index4);
  Converter(&font).GetCacheFile(Font(u"DejaVu Sans", 10), 0, 2000, 0, Index4);
  EXPECT_FALSE(std::filesystem::exists(temp.Path("Korvane/FontCache/" + std::to_string(child))));
  EXPECT_FALSE(std::filesystem::exists(temp.Path("Korvane/FontCache/" + std::to_string(getpid()) + "/stale.kvc")));
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("Korvane/FontCache/" + std::to_string(getpid()))));
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("Korvane/FontCache/1"))) << "a live process keeps its folder";
}

TEST_F(FontConverter, TheCacheFolderGoesWithTheProcess) {
  VFont parent(Index4);
  // The parent's folder must exist before the fork, so that the child starts with the parent's
  // cache state and still has to set up a folder of its own.
  Converter(&parent).GetCacheFile(Font(u"DejaVu Sans", 10), 0, 2000, 0, Index4);
  // Output still buffered at the fork would be printed twice, because the child's std::exit
  // flushes its copy.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    VFont font(Index4);
    Converter(&font).GetCacheFile(Font(u"DejaVu Sans", 10), 0, 2000, 0, Index4);
    // std::exit runs the exit handlers and static destructors, which _exit would skip. Exit code 3
    // reports that the child had no folder while it was running.
    std::exit(VFontConverter::GetCacheFolder().Exists() ? 0 : 3);
  }
  int status = -1;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("Korvane/FontCache")));
  EXPECT_FALSE(std::filesystem::exists(temp.Path("Korvane/FontCache/" + std::to_string(child))));
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path("Korvane/FontCache/" + std::to_string(getpid()))))
      << "a child that ends leaves its parent's cache alone";
}

}  // namespace
