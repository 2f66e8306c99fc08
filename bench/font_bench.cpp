// Converting 20000 codes of DejaVu Sans into a 4-bit glyph font, in ranges
// small enough to bypass the font cache, beside the same work done with bare
// FreeType: open the face for every range, load and render the same
// characters at the same size and pack their coverage into 4 bits a pixel.
// One difference stays: Convert finds the font file by its name through
// fontconfig, the peer is given the file. Reloading the same codes from the
// cache has no peer and reports absolute figures only.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "imaging/Imaging.h"

namespace {

constexpr int kFirst = 0x20;
constexpr int kCodes = 20000;
constexpr int kChunk = 1000;

VLogFont Face() {
  VLogFont font;
  font.lfHeight = -16;
  font.SetFaceName(u"DejaVu Sans");
  return font;
}

void Convert(benchmark::State& state) {
  for (auto _ : state) {
    VFont font(Index4);
    VLogFont face = Face();
    for (int first = kFirst; first < kFirst + kCodes; first += kChunk)
      VFontConverter(&font).Convert(face, static_cast<uint16_t>(first), static_cast<uint16_t>(first + kChunk - 1), 0,
                                    1.0f, 0, 0);
    benchmark::DoNotOptimize(font.GetNoOfCharacter());
  }
  state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(Convert)->Unit(benchmark::kMillisecond);

void ConvertFromCache(benchmark::State& state) {
  setenv("XDG_DATA_HOME", bench_folder::Path().c_str(), 1);
  VLogFont face = Face();
  {
    VFont warm(Index4);
    VFontConverter(&warm).Convert(face, kFirst, kFirst + kCodes - 1, 0, 1.0f, 0, 0);
  }
  for (auto _ : state) {
    VFont font(Index4);
    VFontConverter(&font).Convert(face, kFirst, kFirst + kCodes - 1, 0, 1.0f, 0, 0);
    benchmark::DoNotOptimize(font.GetNoOfCharacter());
  }
  state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(ConvertFromCache)->Unit(benchmark::kMillisecond);

void BareFreeType(benchmark::State& state) {
  std::vector<uint8_t> glyphs;
  for (auto _ : state) {
    glyphs.clear();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    for (int code = kFirst; code < kFirst + kCodes; ++code) {
      // The face is opened anew for every range, as Convert opens it.
      if ((code - kFirst) % kChunk == 0) {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        FT_Init_FreeType(&library);
        FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face);
        FT_Set_Pixel_Sizes(face, 0, 16);
      }
      if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER)) continue;
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* coverage = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned x = 0; x < bitmap.width; x += 2) {
          const unsigned high = coverage[x] >> 4;
          const unsigned low = x + 1 < bitmap.width ? coverage[x + 1] >> 4 : 0;
          glyphs.push_back(static_cast<uint8_t>(high << 4 | low));
        }
      }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    benchmark::DoNotOptimize(glyphs.data());
  }
  state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BareFreeType)->Unit(benchmark::kMillisecond);

}  // namespace
