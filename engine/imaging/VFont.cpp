/*
 * Stores a bitmap font as a table with one optional glyph per 16-bit code, together with the
 * font's metrics and kerning. Glyphs hold one byte per pixel and are packed to 1, 2, 4 or 8 bits
 * on request. Glyphs enter the table by creation for a renderer to fill or by reading a stream,
 * and each replaces the glyph its code had before. A glyph keeps a plain pointer to its kerning
 * source, which must outlive that use; sources made through the font belong to the font. The
 * kerning list is built by matching the pairs of each source against the glyphs present.
 */
#include "imaging/VFont.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {
constexpr int kCodes = 65536;

// Zero stands for a format that is no glyph format, and the packing methods test for it before
// they divide by the bit count.
int BitsOf(VColorFormat format) {
  switch (format) {
    case Index8: return 8;
    case Index4: return 4;
    case Index2: return 2;
    case Index1: return 1;
    default: return 0;
  }
}

// The block starts zeroed, which the packing loop needs because it only ORs bits in. A size of 0
// still gets one byte, so a glyph with an empty box has a non-null pixel pointer.
std::unique_ptr<uint8_t[]> Allocate(size_t size) {
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size ? size : 1]());
  if (!block) throw VOutOfMemory();
  return block;
}

// A lone end marker, so a walk over a source without pairs stops at once and needs no null check.
const XKerningPair kNoPairs[1] = {{0, 0, 0}};
}  // namespace

// --- VGlyph ----------------------------------------------------------------

VGlyph::VGlyph(uint16_t code, int kernOffset, uint16_t width, uint16_t height, VKerningSource* source,
               VColorFormat format)
    : width_(width),
      height_(height),
      advanceX_(static_cast<int16_t>(width)),
      code_(code),
      format_(format),
      source_(source),
      kerningCode_(static_cast<uint16_t>(code + kernOffset)) {
  // The size comes from width_ and height_, which the initialiser list has already set.
  pixels_ = Allocate(GetDataSize());
}

// Every early return leaves width, height and pixels at their empty defaults, though fields
// decoded before the return stay set. The header is 11 fields of 4 bytes, 44 in all.
VGlyph::VGlyph(VStream* stream, VKerningSource* source) : source_(source) {
  uint8_t header[RecordHeaderSize];
  if (stream->ReadData(header, RecordHeaderSize) != RecordHeaderSize) return;
  // Builds each field from its bytes, lowest first, so the result does not depend on the machine's
  // byte order.
  auto field = [&](int i) {
    const uint8_t* p = header + 4 * i;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  };
  if (field(0) != Magic) return;
  originX_ = static_cast<int16_t>(field(1));
  originY_ = static_cast<int16_t>(field(2));
  const uint32_t width = field(3);
  const uint32_t height = field(4);
  advanceX_ = static_cast<int16_t>(field(5));
  advanceY_ = static_cast<int16_t>(field(6));
  code_ = static_cast<uint16_t>(field(7));
  kerningCode_ = static_cast<uint16_t>(field(8));
  format_ = static_cast<VColorFormat>(field(9));
  // Both sides are limited to 0xFFFF before they are multiplied, so the product, at most
  // 0xFFFE0001, cannot overflow 32 bits. A count of 0 also ends here: a blank glyph keeps its
  // advance but comes back with a 0 x 0 box.
  const uint32_t count = field(10);
  // A box that its pixels do not fill stays empty, so that nobody reads
  // pixels that are not there.
  const bool fits = width <= 0xFFFF && height <= 0xFFFF && count != 0 && count == width * height &&
                    count <= static_cast<uint32_t>(std::max(0, stream->GetSize() - stream->GetPosition()));
  if (!fits) return;
  // The pixels go to a local block first, so a short read leaves the box empty instead of half
  // filled.
  std::unique_ptr<uint8_t[]> pixels = Allocate(count);
  if (stream->ReadData(pixels.get(), static_cast<int>(count)) != static_cast<int>(count)) return;
  width_ = static_cast<uint16_t>(width);
  height_ = static_cast<uint16_t>(height);
  pixels_ = std::move(pixels);
}

VGlyph::~VGlyph() = default;

void VGlyph::Store(VStream* stream) const {
  const unsigned long count = pixels_ ? GetDataSize() : 0;
  // Signed values are widened with their sign: an origin of -3 is written as 0xFFFFFFFD and
  // becomes -3 again when the reader narrows it to 16 bits.
  const uint32_t fields[11] = {Magic,
                               static_cast<uint32_t>(static_cast<int32_t>(originX_)),
                               static_cast<uint32_t>(static_cast<int32_t>(originY_)),
                               width_,
                               height_,
                               static_cast<uint32_t>(static_cast<int32_t>(advanceX_)),
                               static_cast<uint32_t>(static_cast<int32_t>(advanceY_)),
                               code_,
                               kerningCode_,
                               static_cast<uint32_t>(format_),
                               static_cast<uint32_t>(count)};
  for (uint32_t value : fields) stream->WriteUInt32(value);
  if (count) stream->WriteData(pixels_.get(), static_cast<int>(count));
}

void VGlyph::SetOrigin(int x, int y) {
  originX_ = static_cast<int16_t>(x);
  originY_ = static_cast<int16_t>(y);
}

void VGlyph::SetAdvance(int x, int y) {
  advanceX_ = static_cast<int16_t>(x);
  advanceY_ = static_cast<int16_t>(y);
}

uint8_t VGlyph::operator[](unsigned index) const {
  return pixels_ && index < GetDataSize() ? pixels_[index] : 0;
}

void VGlyph::GetData(uint8_t* out) const {
  const int bits = BitsOf(format_);
  if (!bits || !pixels_) return;
  const unsigned long count = GetDataSize();
  if (bits == 8) {
    std::memcpy(out, pixels_.get(), count);
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  const int perByte = 8 / bits;
  // Cleared first because the loop only ORs bits in. Rows follow each other without padding: a 3 x
  // 3 box at 1 bit takes 9 bits, rounded up to 2 bytes.
  std::memset(out, 0, (count * bits + 7) / 8);
  for (unsigned long i = 0; i < count; ++i) {
    // At 2 bits, pixel 0 gets shift 6, pixel 1 shift 4 and pixel 3 shift 0.
    const int shift = 8 - bits * (static_cast<int>(i % perByte) + 1);
    out[i / perByte] = static_cast<uint8_t>(out[i / perByte] | (pixels_[i] & mask) << shift);
  }
}

// Fill the pixels before the first call: below 8 bits the packed copy is not rebuilt when they
// change later. At 8 bits the pixels themselves are returned. The glyph owns the result either
// way.
const void* VGlyph::GetPackedData() {
  const int bits = BitsOf(format_);
  if (!bits || !pixels_ || GetDataSize() == 0) return nullptr;
  if (bits == 8) return pixels_.get();
  if (!packed_) {
    const unsigned long count = GetDataSize();
    const int perByte = 8 / bits;
    std::unique_ptr<uint8_t[]> packed = Allocate((count * bits + 7) / 8);
    // Values are taken as they are; a value above the format's range spills
    // into its neighbour, as embedding code has always seen it.
    for (unsigned long i = 0; i < count; ++i) {
      // The reverse order of GetData: at 2 bits, pixel 0 gets shift 0 and pixel 3 shift 6.
      const int shift = bits * static_cast<int>(i % perByte);
      packed[i / perByte] = static_cast<uint8_t>(packed[i / perByte] | pixels_[i] << shift);
    }
    packed_ = std::move(packed);
  }
  return packed_.get();
}

int VGlyph::GetPackedSize() const { return static_cast<int>(GetDataSize()) * BitsOf(format_); }

// Compares looks and metrics only; the code, the kerning code and the source are left out, so
// glyphs of different codes can be equal.
bool VGlyph::IsEqual(const VGlyph* other) const {
  if (!other) return false;
  if (width_ != other->width_ || height_ != other->height_ || originX_ != other->originX_ ||
      originY_ != other->originY_ || advanceX_ != other->advanceX_ || advanceY_ != other->advanceY_ ||
      format_ != other->format_)
    return false;
  const unsigned long count = GetDataSize();
  if (!count) return true;
  if (!pixels_ || !other->pixels_) return pixels_ == other->pixels_;
  return std::memcmp(pixels_.get(), other->pixels_.get(), count) == 0;
}

// A glyph stored under another code than the one it was rendered from does not count, because the
// source's pairs name the font's own codes.
int VGlyph::IsKerningSource(const VKerningSource* source) const {
  return source_ == source && code_ == kerningCode_ ? 1 : 0;
}

// --- Kerning ---------------------------------------------------------------

int VKerningPairs::Compare(const VItem* a, const VItem* b) const {
  return static_cast<int32_t>(static_cast<const VKerningPair*>(a)->GetKey() -
                              static_cast<const VKerningPair*>(b)->GetKey());
}

// The old pairs go first, so a font without pairs leaves the source empty. The extra zeroed entry
// at the end is what stops GetKerningPairs loops.
void VKerningSource::LoadKerningPairs(const VLogFont& font) {
  pairs_.reset();
  VFontFace face(font);
  const std::vector<XKerningPair> pairs = face.GetKerningPairs();
  if (pairs.empty()) return;
  pairs_ = std::make_unique<XKerningPair[]>(pairs.size() + 1);
  std::copy(pairs.begin(), pairs.end(), pairs_.get());
  pairs_[pairs.size()] = XKerningPair{0, 0, 0};
}

const XKerningPair* VKerningSource::GetKerningPairs() const { return pairs_ ? pairs_.get() : kNoPairs; }

// Only these five fields tell sources apart. Lower case lets "Arial" and "ARIAL" share one, as in
// "24-0-400-0-arial".
VString VKerningSources::GetItemName(const VLogFont& font) {
  return (VString::Int(font.lfHeight) + u"-" + VString::Int(font.lfWidth) + u"-" + VString::Int(font.lfWeight) +
          u"-" + VString::Int(static_cast<int>(font.lfItalic)) + u"-" + font.GetFaceName())
      .LowerCase();
}

VKerningSource* VKerningSources::Add(const VLogFont& font) {
  const VString key = GetItemName(font);
  const int index = IndexOf(key);
  if (index >= 0) return At(index);
  auto source = std::make_unique<VKerningSource>(key);
  source->LoadKerningPairs(font);
  // Released only after the list has taken it, so an exception on the way still frees the source.
  VNamedList::Add(source.get());
  return source.release();
}

// --- VFont -----------------------------------------------------------------

VFont::VFont(VColorFormat format) : format_(format), glyphs_(std::make_unique<std::unique_ptr<VGlyph>[]>(kCodes)) {}

// Members go in reverse order, sources_ before glyphs_, so a glyph's destructor must not touch its
// source.
VFont::~VFont() = default;

VGlyph* VFont::CreateGlyph(uint16_t code, int kernOffset, uint16_t width, uint16_t height, VKerningSource* source) {
  // Frees the old glyph before the new one is allocated; pointers to it end here, and the slot
  // stays empty if the allocation throws.
  glyphs_[code].reset();
  glyphs_[code] = std::make_unique<VGlyph>(code, kernOffset, width, height, source, format_);
  return glyphs_[code].get();
}

int VFont::GetNoOfCharacter() const {
  int count = 0;
  for (int i = 0; i < kCodes; ++i)
    if (glyphs_[i]) ++count;
  return count;
}

// The default glyph itself is kept. Empty slots pass through harmlessly, since IsEqual gives false
// for null.
void VFont::DisposeDefaultGlyphs() {
  const VGlyph* defaultGlyph = glyphs_[defaultChar_].get();
  if (!defaultGlyph) return;
  for (int i = 0; i < kCodes; ++i) {
    // The space and the no-break space are empty on purpose, even where the
    // missing-character shape is empty too.
    if (i == 32 || i == 160 || glyphs_[i].get() == defaultGlyph) continue;
    if (defaultGlyph->IsEqual(glyphs_[i].get())) glyphs_[i].reset();
  }
}

// With a given row distance of 30, ascent 18 and descent 5 the result is 7; it is negative when
// the rows are set tighter than the glyphs.
int VFont::GetExtLeading() const { return rowDistanceGiven_ ? rowDistance_ - descent_ - ascent_ : extLeading_; }

// The metrics start at 0 and only grow, so one font can take ranges from several system fonts.
void VFont::RaiseMetrics(int ascent, int descent, int intLeading, int extLeading) {
  ascent_ = static_cast<int16_t>(std::max<int>(ascent_, ascent));
  descent_ = static_cast<int16_t>(std::max<int>(descent_, descent));
  intLeading_ = static_cast<int16_t>(std::max<int>(intLeading_, intLeading));
  extLeading_ = static_cast<int16_t>(std::max<int>(extLeading_, extLeading));
}

// Once a distance was given the flag stays set, even if later calls pass a computed one.
void VFont::RaiseRowDistance(int rowDistance, int given) {
  if (given) rowDistanceGiven_ = 1;
  rowDistance_ = std::max(rowDistance_, rowDistance);
}

int VFont::GetKerningPairs(VKerningPairs* out) const {
  out->DeleteAll();
  for (int s = 0; s < sources_.GetCount(); ++s) {
    VKerningSource* source = sources_.At(s);
    // A zero in either code ends the walk.
    for (const XKerningPair* p = source->GetKerningPairs(); p->wFirst && p->wSecond; ++p) {
      if (!p->iKernAmount) continue;
      const VGlyph* first = glyphs_[p->wFirst].get();
      const VGlyph* second = glyphs_[p->wSecond].get();
      // Both glyphs must come from this very source, so a pair never joins glyphs of two fonts.
      if (!first || !second || !first->IsKerningSource(source) || !second->IsKerningSource(source)) continue;
      auto pair = std::make_unique<VKerningPair>(p->wFirst, p->wSecond, p->iKernAmount);
      int index = 0;
      // The amount found first stays; the duplicate is freed with its unique_ptr.
      if (out->Find(pair.get(), &index)) continue;
      out->Add(pair.release());
    }
  }
  return out->GetCount();
}

void VFont::Store(VStream* stream, uint16_t first, uint16_t last) const {
  // The counter is an int because a 16-bit one would wrap after 65535 and never pass last.
  for (int code = first; code <= last; ++code) {
    const VGlyph* glyph = glyphs_[code].get();
    if (!glyph) continue;
    stream->WriteUInt32(VGlyph::Magic);
    stream->WriteUInt32(static_cast<uint32_t>(code));
    glyph->Store(stream);
  }
}

void VFont::Load(VStream* stream, VKerningSource* source) {
  uint8_t prefix[8];
  auto read = [&] { return stream->ReadData(prefix, 8) == 8; };
  auto word = [&](int at) {
    return static_cast<uint32_t>(prefix[at]) | static_cast<uint32_t>(prefix[at + 1]) << 8 |
           static_cast<uint32_t>(prefix[at + 2]) << 16 | static_cast<uint32_t>(prefix[at + 3]) << 24;
  };
  while (read() && word(0) == VGlyph::Magic) {
    const uint32_t code = word(4);
    // The table has one entry per code unit; a larger code ends the stream.
    if (code > 0xFFFF) break;
    // The table slot follows the prefix code, not the one in the record. The glyph is complete
    // before it replaces the old one, so an exception leaves the slot as it was.
    auto glyph = std::make_unique<VGlyph>(stream, source);
    glyphs_[code] = std::move(glyph);
  }
}
