/*
 * Turns a stored font description into a sized FreeType face and reads metrics, glyph images and
 * kerning pairs from it. The constructor works in a fixed order: fontconfig picks a file, FreeType
 * opens it, the requested height becomes a character size, and the metrics are scaled from font
 * units to pixels. Only then does status_ become Ok; with another status rendering returns false
 * and the kerning list is empty. Both rely on the face and scale the constructor left behind.
 */
#include "imaging/VFontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "foundation/VFileStream.h"

VString VLogFont::GetFaceName() const {
  // A name that fills all 32 units has no closing 0, so the bound must end the loop as well.
  int n = 0;
  while (n < 32 && lfFaceName[n]) ++n;
  return VString(lfFaceName, lfFaceName + n);
}

void VLogFont::SetFaceName(const VString& name) {
  const int n = std::min(name.Length(), 31);
  for (int i = 0; i < 32; ++i) lfFaceName[i] = i < n ? name[i] : u'\0';
}

namespace {
// Pixels from 26.6 fixed point, rounded to the nearest (halves upward).
int Round26(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Cell height used for lfHeight 0.
constexpr int kDefaultCellHeight = 16;
}  // namespace

struct VFontFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  // The face goes first, because FT_Done_FreeType also destroys the faces of its library. Either
  // pointer is still null when the constructor stopped early.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// An early return leaves status_ at its initial Missing, and Impl releases whatever was opened so
// far.
VFontFace::VFontFace(const VLogFont& font) : impl_(std::make_unique<Impl>()) {
  std::string file;
  int index = 0;
  {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return;
    const std::string family = font.GetFaceName().ToUtf8();
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // A weight of 0 or less counts as normal, 400; larger values are cut at 1000, the top of the
    // OpenType scale.
    const int weight = font.lfWeight > 0 ? std::clamp(font.lfWeight, 1, 1000) : 400;
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern. It
    // returns the nearest font, so an unknown family usually ends in a replacement, not in
    // Missing.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return;
    // The string belongs to match, so it is copied into file before that pattern is destroyed.
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
  }
  if (file.empty()) return;
  // FreeType opens the file itself: a device or a pipe would hold it up, and
  // it maps the file whole.
  try {
    VFileStream::CheckInput(VFile(VString::FromUtf8(file)), VFileStream::FontLimit);
  } catch (const VException&) {
    return;
  }
  if (FT_Init_FreeType(&impl_->library)) return;
  if (FT_New_Face(impl_->library, file.c_str(), index, &impl_->face)) return;
  FT_Face face = impl_->face;
  if (!FT_IS_SCALABLE(face)) {
    status_ = NotScalable;
    return;
  }

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  long ascent = face->ascender;
  long descent = -face->descender;
  // FreeType marks an absent OS/2 table with version 0xFFFF. Without usable Windows values the
  // face's own ascent and descent stay in force.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  double emY;
  if (font.lfHeight < 0)
    emY = -static_cast<double>(font.lfHeight);
  else {
    // The cell spans ascent plus descent and is converted to the em: with ascent 1900, descent 660
    // and 2048 units per em, a cell of 20 gives 20 x 2048 / 2560 = 16 pixels.
    const double cell = font.lfHeight > 0 ? font.lfHeight : kDefaultCellHeight;
    emY = ascent + descent > 0 ? cell * upem / static_cast<double>(ascent + descent) : cell;
  }
  double emX = emY;
  // A requested width changes the horizontal size alone: lfWidth 8 with an average of 1024 units
  // in an em of 2048 gives emX 16.
  if (font.lfWidth > 0 && os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
    emX = font.lfWidth * upem / os2->xAvgCharWidth;
  // At 72 dpi a point is a pixel, so these are pixels in 26.6 form. The minimum is 1 because
  // FreeType replaces a 0 by the other dimension.
  if (FT_Set_Char_Size(face, std::max<FT_F26Dot6>(1, std::lround(emX * 64)),
                       std::max<FT_F26Dot6>(1, std::lround(emY * 64)), 72, 72))
    return;

  const FT_Fixed xScale = face->size->metrics.x_scale;
  const FT_Fixed yScale = face->size->metrics.y_scale;
  metrics_.tmAscent = Round26(FT_MulFix(ascent, yScale));
  metrics_.tmDescent = Round26(FT_MulFix(descent, yScale));
  metrics_.tmInternalLeading =
      std::max(0, metrics_.tmAscent + metrics_.tmDescent - Round26(FT_MulFix(face->units_per_EM, yScale)));
  if (hhea) {
    // The line gap counts only as far as the cell has not used it up: gap 100, cell 2400 and hhea
    // height 2350 leave 50 units. Descender is negative, hence the subtraction.
    const long gap = hhea->Line_Gap - ((ascent + descent) - (hhea->Ascender - hhea->Descender));
    metrics_.tmExternalLeading = std::max(0, Round26(FT_MulFix(gap, yScale)));
  }
  metrics_.tmAveCharWidth = os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0
                                ? Round26(FT_MulFix(os2->xAvgCharWidth, xScale))
                                : Round26(face->size->metrics.max_advance) / 2;
  status_ = Ok;
}

VFontFace::~VFontFace() = default;

bool VFontFace::Render(uint16_t code, bool mono, XGlyphImage* out) {
  if (status_ != Ok) return false;
  FT_Face face = impl_->face;
  // Code 1 stands for the font's own shape of a missing character, glyph 0.
  const FT_UInt index = code == 1 ? 0 : FT_Get_Char_Index(face, code);
  // Outlines only: embedded bitmaps would bypass the coverage levels.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT))) return false;
  if (FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  *out = XGlyphImage();
  out->originX = slot->bitmap_left;
  out->originY = slot->bitmap_top;
  out->advanceX = Round26(slot->advance.x);
  out->advanceY = Round26(slot->advance.y);
  const int width = static_cast<int>(bitmap.width);
  const int height = static_cast<int>(bitmap.rows);
  // A blank such as a space succeeds with its advance set and its box and rows left empty.
  if (width <= 0 || height <= 0 || !bitmap.buffer) return true;
  const bool isMono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (mono != isMono || (!isMono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)) return false;
  out->width = width;
  out->height = height;
  out->pitch = mono ? (width + 7) / 8 : width;
  out->rows.resize(static_cast<size_t>(out->pitch) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    uint8_t* target = out->rows.data() + static_cast<size_t>(y) * out->pitch;
    // Mono rows are copied as they are; grey bytes are scaled with rounding, 255 to 64 and 128 to
    // (8192 + 127) / 255 = 32.
    if (mono) {
      std::copy(row, row + out->pitch, target);
    } else {
      // Coverage 0 to 64, as the glyph formats expect it.
      for (int x = 0; x < width; ++x) target[x] = static_cast<uint8_t>((row[x] * 64 + 127) / 255);
    }
  }
  return true;
}

std::vector<XKerningPair> VFontFace::GetKerningPairs() {
  std::vector<XKerningPair> pairs;
  if (status_ != Ok) return pairs;
  FT_Face face = impl_->face;
  FT_ULong length = 0;
  // A null buffer with length 0 only asks for the table's size.
  if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) || length < 4) return pairs;
  std::vector<uint8_t> table(length);
  if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length)) return pairs;
  // Only the classic table (version 0) of format-0 subtables is read.
  if (Be16(table.data()) != 0) return pairs;
  std::map<uint32_t, int> amounts;  // left glyph << 16 | right glyph
  const int subtables = Be16(table.data() + 2);
  size_t offset = 4;
  for (int i = 0; i < subtables && offset + 6 <= length; ++i) {
    const uint8_t* header = table.data() + offset;
    const size_t size = Be16(header + 2);
    const uint16_t coverage = Be16(header + 4);
    // Accepts format 0 with horizontal kerning; the bits for minimum values and cross-stream
    // amounts must be clear.
    const bool usable = (coverage >> 8) == 0 && (coverage & 0x7) == 0x1;
    if (usable && offset + 14 <= length) {
      const size_t count = Be16(header + 6);
      // The entry count comes from the file, so the end is cut to the bytes loaded and a partial
      // last entry is not read.
      const size_t end = std::min<size_t>(length, offset + 14 + count * 6);
      const bool replace = coverage & 0x8;
      for (size_t p = offset + 14; p + 6 <= end; p += 6) {
        const uint8_t* entry = table.data() + p;
        const uint32_t key = static_cast<uint32_t>(Be16(entry)) << 16 | Be16(entry + 2);
        const int value = static_cast<int16_t>(Be16(entry + 4));
        if (replace)
          amounts[key] = value;
        else
          amounts[key] += value;
      }
    }
    // A size below the 6-byte header cannot lead to a next subtable; 0 would read the same one
    // again.
    if (size < 6) break;
    offset += size;
  }
  if (amounts.empty()) return pairs;

  // Several characters may share a glyph, so one glyph pair can yield several character pairs.
  std::multimap<FT_UInt, uint16_t> codes;
  FT_UInt glyph = 0;
  // FreeType reports the end of the character map with glyph 0. Code 0 is left out, so no pair can
  // look like the all-zero entry that closes a list.
  for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(face, c, &glyph))
    if (c != 0) codes.emplace(glyph, static_cast<uint16_t>(c));
  const FT_Fixed xScale = face->size->metrics.x_scale;
  for (const auto& [key, value] : amounts) {
    const auto left = codes.equal_range(key >> 16);
    const auto right = codes.equal_range(key & 0xFFFF);
    if (left.first == left.second || right.first == right.second) continue;
    // A 26.6 amount of -32, half a pixel, rounds to 0; such zero pairs are kept.
    const int amount = Round26(FT_MulFix(value, xScale));
    for (auto l = left.first; l != left.second; ++l)
      for (auto r = right.first; r != right.second; ++r) pairs.push_back({l->second, r->second, amount});
  }
  std::sort(pairs.begin(), pairs.end(), [](const XKerningPair& a, const XKerningPair& b) {
    return a.wFirst != b.wFirst ? a.wFirst < b.wFirst : a.wSecond < b.wSecond;
  });
  return pairs;
}
