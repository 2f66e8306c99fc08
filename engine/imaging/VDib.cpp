/*
 * Draws on a 24-bit colour surface that keeps opacity in a separate plane of one byte per pixel.
 * Rectangle fills and copies first have ClipRect or ClipSource cut the area to the surface, then
 * store, tint or composite the pixels that remain; the bitmap operations share ForBitmap and
 * differ in the pixel function they pass. Text clips the same way and turns glyph pixels into
 * opacities. Realloc creates the pixel, alpha and header blocks together or not at all. An empty
 * surface has size 0 and null blocks, and drawing on it does nothing.
 */
#include "imaging/VDib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/VException.h"
#include "imaging/VDibPixels.h"
#include "imaging/VFont.h"

namespace {
// Entry n is 255 * 256 / n rounded up, so that a multiplication and a shift by 16 stand in for a
// division by the resulting opacity. For n = 100 it is 652.8, stored as 653.
struct VBlendTable {
  uint16_t t[256];
  constexpr VBlendTable() : t() {
    // Reached when opacity 0 is blended over alpha 0: the factor 0 then makes the pixel black and
    // leaves its alpha at 0.
    t[0] = 0;
    for (int n = 1; n < 256; ++n) t[n] = static_cast<uint16_t>((65280 + n - 1) / n);
  }
};
constexpr VBlendTable kBlend;
}  // namespace

const uint16_t* VDib::GetBlendTable() { return kBlend.t; }

namespace {
// Inline here: the shared library's own functions are called through its
// symbol table, which costs more than the blending of one pixel.
inline void BlendPixel(uint8_t* p, uint8_t* d, uint32_t color, int a) {
  using namespace dib;
  // Weights run from 1 to 256, so a shift by 8 can replace a division by 255. Even opacity 0 keeps
  // a weight of 1: black at opacity 0 over an opaque channel of 200 gives 199.
  const uint32_t v = static_cast<uint32_t>(a) + 1;
  if (*d == 255) {
    // Over an opaque pixel w = 256 - v, n = 255 and T[255] = 256: the same
    // sums without the table, and none can pass 255.
    const uint32_t keep = 256 - v;
    p[0] = static_cast<uint8_t>((Blue(color) * v + p[0] * keep) >> 8);
    p[1] = static_cast<uint8_t>((Green(color) * v + p[1] * keep) >> 8);
    p[2] = static_cast<uint8_t>((Red(color) * v + p[2] * keep) >> 8);
    return;
  }
  // w is the share left to the old pixel and n the new alpha. Opacity 127 over alpha 127 gives v =
  // 128, w = 128 * 128 / 256 = 64, n = 191 and t = 342; a channel of 255 over 0 becomes 255 * 128
  // * 342 >> 16 = 170.
  const uint32_t w = ((*d + 1u) * (256 - v)) >> 8;
  const uint32_t n = v + w - 1;
  const uint32_t t = kBlend.t[n];
  // Over nearly transparent pixels the reciprocal overshoots by up to one
  // step; a channel must not wrap from white to black.
  auto mix = [&](uint32_t s, uint8_t c) {
    return static_cast<uint8_t>(std::min<uint32_t>(255, ((s * v + c * w) * t) >> 16));
  };
  p[0] = mix(Blue(color), p[0]);
  p[1] = mix(Green(color), p[1]);
  p[2] = mix(Red(color), p[2]);
  *d = static_cast<uint8_t>(n);
}

// Opacity 0 must return here, as BlendPixel would still shift the pixel slightly. Values outside 0
// to 255 are treated as the nearer end.
inline void CompositePixel(uint8_t* p, uint8_t* d, uint32_t color, int a) {
  if (a <= 0) return;
  if (a >= 255) {
    dib::Put(p, color);
    *d = 255;
    return;
  }
  BlendPixel(p, d, color, a);
}
}  // namespace

namespace dib {
void Blend(uint8_t* p, uint8_t* d, uint32_t color, int a) { BlendPixel(p, d, color, a); }

void Composite(uint8_t* p, uint8_t* d, uint32_t color, int a) { CompositePixel(p, d, color, a); }
}  // namespace dib

using namespace dib;

VDib::VDib(int width, int height) : width_(width), height_(height) {
  // One bad side empties both, so the two sizes are either both positive or both 0.
  if (width_ <= 0 || height_ <= 0) width_ = height_ = 0;
  Realloc();
}

VDib::VDib(const VBitmap& bitmap) : width_(bitmap.GetWidth()), height_(bitmap.GetHeight()) {
  if (width_ <= 0 || height_ <= 0) {
    width_ = height_ = 0;
    return;
  }
  Realloc();
  CopyBitmap(bitmap, 0, 0, 0, 0, width_, height_);
}

VDib::VDib(const VDib& other) : width_(other.width_), height_(other.height_) {
  Realloc();
  Copy(other);
}

VDib& VDib::operator=(const VDib& other) {
  // Without this test Release would free the very blocks that are to be copied.
  if (this == &other) return *this;
  Release();
  width_ = other.width_;
  height_ = other.height_;
  // The old content is already gone, so when this throws the surface is left empty.
  Realloc();
  Copy(other);
  return *this;
}

VDib::~VDib() { Release(); }

// Clearing the pointers makes a second call harmless; assignment releases first and then again
// inside Realloc.
void VDib::Release() {
  std::free(pixel_);
  std::free(alpha_);
  std::free(info_);
  pixel_ = alpha_ = nullptr;
  info_ = nullptr;
}

void VDib::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) width = height = 0;
  width_ = width;
  height_ = height;
  // The old content is lost even when the size stays the same. The new surface is black and fully
  // opaque.
  Realloc();
}

void VDib::Realloc() {
  Release();
  if (width_ <= 0 || height_ <= 0) {
    width_ = height_ = 0;
    return;
  }
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets (120 + 31) / 8 = 18,
  // cut down to 16. The 64-bit type keeps the products below from overflowing an int.
  const int64_t stride = ((static_cast<int64_t>(width_) * 24 + 31) >> 3) & ~int64_t{3};
  const int64_t pixelBytes = stride * height_ + stride + 16;
  const int64_t alphaBytes = static_cast<int64_t>(width_) * height_ + width_ + 16;
  // The header records the image size in 32 bits.
  if (stride * height_ <= UINT32_MAX) {
    pixel_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(pixelBytes), 1));
    alpha_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(alphaBytes)));
    info_ = static_cast<XBitmapInfoHeader*>(std::calloc(1, sizeof(XBitmapInfoHeader)));
  }
  // A surface too large for the header skips the allocations, and its pointers, still null from
  // Release, lead into the same error path as a failed allocation.
  if (!pixel_ || !alpha_ || !info_) {
    Release();
    // Without blocks there is nothing to draw into: an empty surface.
    width_ = height_ = 0;
    throw VOutOfMemory();
  }
  std::memset(alpha_, 255, static_cast<size_t>(alphaBytes));
  info_->biSize = sizeof(XBitmapInfoHeader);
  info_->biWidth = width_;
  info_->biHeight = height_;
  info_->biPlanes = 1;
  info_->biBitCount = 24;
  info_->biCompression = 0;
  info_->biSizeImage = static_cast<uint32_t>(stride * height_);
  info_->biClrUsed = 0;
}

void VDib::Copy(const VDib& other) {
  if (!pixel_ || !other.pixel_) return;
  const int w = std::min(width_, other.width_);
  const int h = std::min(height_, other.height_);
  // Copies the common top left part row by row, since surfaces of different widths have different
  // strides.
  for (int y = 0; y < h; ++y) {
    std::memcpy(PixelAt(0, y), other.PixelAt(0, y), static_cast<size_t>(w) * 3);
    std::memcpy(AlphaAt(0, y), other.AlphaAt(0, y), static_cast<size_t>(w));
  }
}

// Hands out the surface's own blocks, not copies. The pointers become invalid with the next
// SetSize, assignment or destruction.
void VDib::GetDibStruct(_XDibStruct* out) const {
  if (!out) return;
  out->width = width_;
  out->height = height_;
  out->pixel = pixel_;
  out->alpha = alpha_;
}

bool VDib::ClipRect(int x, int y, int w, int h, VClip* clip) const {
  if (!pixel_) return false;
  // Widened to 64 bits because x + w may exceed an int. With width 5, x = -3 and w = 10 leave
  // columns 0 to 4; a zero or negative w leaves none.
  const int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + w, width_);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + h, height_);
  if (x0 >= x1 || y0 >= y1) return false;
  *clip = VClip{static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y0), static_cast<int>(y1), 0, 0};
  return true;
}

bool VDib::ClipSource(int sourceWidth, int sourceHeight, int& dstX, int& dstY, int& srcX, int& srcY, int& w, int& h,
                      VClip* clip) const {
  if (!pixel_) return false;
  int64_t dx = dstX, dy = dstY, sx = srcX, sy = srcY, cw = w, ch = h;
  // A negative source start moves the target along and shortens the run: srcX = -2, dstX = 5, w =
  // 10 becomes source 0, target 7, width 8. The offset stored in the clip is then 0 - 7 = -7, and
  // adding it to a target column gives the source column. The caller's variables stay unchanged.
  if (sx < 0) {
    dx -= sx;
    cw += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    ch += sy;
    sy = 0;
  }
  const int64_t y0 = std::max<int64_t>(dy, 0);
  const int64_t y1 = std::min<int64_t>(dy + std::min<int64_t>(sourceHeight - sy, ch), height_);
  const int64_t x0 = std::max<int64_t>(dx, 0);
  const int64_t x1 = std::min<int64_t>(dx + std::min<int64_t>(sourceWidth - sx, cw), width_);
  if (x0 >= x1 || y0 >= y1) return false;
  *clip = VClip{static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y0), static_cast<int>(y1),
                static_cast<int>(sx - dx), static_cast<int>(sy - dy)};
  return true;
}

// --- Fills -------------------------------------------------------------------

void VDib::Clear(uint32_t color) {
  if (!pixel_) return;
  // One call covers the plane because alpha rows are exactly width_ bytes long, without the
  // padding of pixel rows.
  std::memset(alpha_, static_cast<int>(Alpha(color)), static_cast<size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y) {
    uint8_t* p = PixelAt(0, y);
    for (int x = 0; x < width_; ++x, p += 3) Put(p, color);
  }
}

void VDib::ClearChessPattern(uint32_t colorA, uint32_t colorB, int x, int y, int w, int h) {
  FillChessPattern(colorA, colorB, x, y, w, h, 0, 0);
}

void VDib::FillChessPattern(uint32_t colorA, uint32_t colorB, int x, int y, int w, int h, int phaseX, int phaseY) {
  VClip clip;
  if (!ClipRect(x, y, w, h, &clip)) return;
  for (int Y = clip.y0; Y < clip.y1; ++Y) {
    // The remainder keeps the dividend's sign: negative sums count as the low half.
    const bool lowY = (phaseY + Y) % 10 < 5;
    for (int X = clip.x0; X < clip.x1; ++X) {
      // Squares are 5 pixels wide in a period of 10. With both phases 0, the square at the origin
      // is low in both directions and gets colorB; its neighbour from X = 5 gets colorA.
      const uint32_t color = ((phaseX + X) % 10 < 5) != lowY ? colorA : colorB;
      Put(PixelAt(X, Y), color);
      *AlphaAt(X, Y) = static_cast<uint8_t>(Alpha(color));
    }
  }
}

void VDib::FillPixelPattern(uint32_t colorA, uint32_t colorB, int x, int y, int w, int h, int phaseX, int phaseY) {
  VClip clip;
  if (!ClipRect(x, y, w, h, &clip)) return;
  for (int Y = clip.y0; Y < clip.y1; ++Y)
    for (int X = clip.x0; X < clip.x1; ++X) {
      // The lowest bit of the exclusive or tells whether column and row differ in parity, which
      // alternates the colours pixel by pixel; the origin gets colorB when both phases are 0.
      Tint(PixelAt(X, Y), ((Y + phaseY) ^ (X + phaseX)) & 1 ? colorA : colorB);
      *AlphaAt(X, Y) = 255;
    }
}

void VDib::FillGridPattern(uint32_t color, int originX, int originY, int cellSize, double zoom, double aspect) {
  if (!pixel_) return;
  double hs = cellSize * zoom, vs = cellSize * zoom;
  if (aspect >= 1)
    hs *= aspect;
  else
    vs /= aspect;
  // Written as a negation so that NaN is refused too. Zero or negative spacing would never reach 5
  // in the loops below. Doubling thins out a dense grid while its points stay on true grid
  // positions: a spacing of 2 becomes 4, then 8.
  if (!(hs > 0) || !(vs > 0)) return;
  while (hs < 5) hs *= 2;
  while (vs < 5) vs *= 2;
  // Finds the first grid position at or after 0. fmod keeps the sign of the dividend, so origin 3
  // with spacing 8 gives -3, moved up to 5.
  auto start = [](int origin, double spacing) {
    double first = std::fmod(-static_cast<double>(origin), spacing);
    return first < 0 ? first + spacing : first;
  };
  const double x0 = start(originX, hs);
  // The position is summed as a double and truncated only for drawing, so a fractional spacing
  // does not build up rounding errors of whole pixels.
  for (double y = start(originY, vs); y < height_; y += vs)
    for (double x = x0; x < width_; x += hs) {
      const int X = static_cast<int>(x), Y = static_cast<int>(y);
      Put(PixelAt(X, Y), color);
      *AlphaAt(X, Y) = static_cast<uint8_t>(Alpha(color));
    }
}

void VDib::FillSolidColor(uint32_t color, int x, int y, int w, int h) {
  VClip clip;
  if (!ClipRect(x, y, w, h, &clip)) return;
  for (int Y = clip.y0; Y < clip.y1; ++Y)
    for (int X = clip.x0; X < clip.x1; ++X) SolidBlend(PixelAt(X, Y), AlphaAt(X, Y), color);
}

void VDib::FillVeilPattern(uint32_t color, int x, int y, int w, int h) {
  const uint32_t a = Alpha(color);
  VClip clip;
  if (a == 0 || !ClipRect(x, y, w, h, &clip)) return;
  // The pixels not tinted are darkened instead, by at most about a tenth: alpha 255 gives 255 - 25
  // = 230, which turns a channel of 200 into 179. Their alpha stays as it was, and each further
  // call darkens them again.
  const uint32_t keep = 255 - a / 10;
  for (int Y = clip.y0; Y < clip.y1; ++Y)
    for (int X = clip.x0; X < clip.x1; ++X) {
      uint8_t* p = PixelAt(X, Y);
      if ((X ^ Y) & 1) {
        for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((p[i] * keep) >> 8);
      } else {
        SolidBlend(p, AlphaAt(X, Y), color);
      }
    }
}

// --- Copies and composites ---------------------------------------------------

namespace {
// The colour of a bitmap pixel, through the palette where it has one.
inline uint32_t SourceColor(const VPalette* palette, const uint32_t* row, int x) {
  // With a palette only the low byte of the word counts, as the index.
  const uint32_t word = row[x];
  return palette ? palette->GetColor(static_cast<uint8_t>(word)) : word;
}
}  // namespace

// Calls op with the pixel, alpha byte and source colour of each visible position. Clipping is
// finished before the loops, so op needs no bounds checks.
template <class Op>
void VDib::ForBitmap(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h, Op op) {
  VClip c;
  if (!bitmap.GetPixel() || !ClipSource(bitmap.GetWidth(), bitmap.GetHeight(), dstX, dstY, srcX, srcY, w, h, &c))
    return;
  const VPalette* palette = bitmap.GetPalette();
  for (int Y = c.y0; Y < c.y1; ++Y) {
    // Bitmap rows are exactly GetWidth() words long. The cast makes the product pointer-sized, as
    // an int could overflow on large bitmaps.
    const uint32_t* row = bitmap.GetPixel() + static_cast<ptrdiff_t>(Y + c.offY) * bitmap.GetWidth() + c.offX;
    uint8_t* p = PixelAt(c.x0, Y);
    uint8_t* d = AlphaAt(c.x0, Y);
    if (palette) {
      for (int X = c.x0; X < c.x1; ++X, p += 3, ++d) op(p, d, SourceColor(palette, row, X));
    } else {
      for (int X = c.x0; X < c.x1; ++X, p += 3, ++d) op(p, d, row[X]);
    }
  }
}

void VDib::CopyBitmap(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h) {
  ForBitmap(bitmap, dstX, dstY, srcX, srcY, w, h, [](uint8_t* p, uint8_t* d, uint32_t color) {
    Put(p, color);
    *d = static_cast<uint8_t>(Alpha(color));
  });
}

void VDib::DrawBitmap(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h) {
  ForBitmap(bitmap, dstX, dstY, srcX, srcY, w, h, [](uint8_t* p, uint8_t* d, uint32_t color) {
    CompositePixel(p, d, color, static_cast<int>(Alpha(color)));
  });
}

void VDib::DrawBitmapWithAlpha(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h,
                               int opacity) {
  if (opacity <= 0) return;
  // At 255 the scaling below would return the source alpha unchanged, so the plain path gives the
  // same result with less work.
  if (opacity >= 255) {
    DrawBitmap(bitmap, dstX, dstY, srcX, srcY, w, h);
    return;
  }
  ForBitmap(bitmap, dstX, dstY, srcX, srcY, w, h, [opacity](uint8_t* p, uint8_t* d, uint32_t color) {
    // Adding 1 lets the shift by 8 replace a division: opacity 127 with a source alpha of 255
    // gives 128 * 255 >> 8 = 127.
    CompositePixel(p, d, color, static_cast<int>(((opacity + 1) * Alpha(color)) >> 8));
  });
}

void VDib::DrawBitmapWithColor(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h,
                               uint32_t color) {
  const uint32_t ac = Alpha(color);
  if (ac == 0) return;
  // The bitmap serves only as a mask: its alpha scales that of the given colour, and its own
  // colours are not used.
  ForBitmap(bitmap, dstX, dstY, srcX, srcY, w, h, [color, ac](uint8_t* p, uint8_t* d, uint32_t mask) {
    const uint32_t weight = (ac + 1) * Alpha(mask);
    if (weight < 256) return;
    // 65280 is 256 * 255, reached only when colour and mask are both fully opaque. Below 256 the
    // shifted opacity would be 0.
    if (weight == 65280) {
      Put(p, color);
      *d = 255;
      return;
    }
    CompositePixel(p, d, color, static_cast<int>(weight >> 8));
  });
}

void VDib::CopyDib(const VDib& dib, int dstX, int dstY, int srcX, int srcY, int w, int h) {
  VClip c;
  if (!dib.pixel_ || !ClipSource(dib.width_, dib.height_, dstX, dstY, srcX, srcY, w, h, &c)) return;
  // memmove: the source may be this surface itself.
  for (int Y = c.y0; Y < c.y1; ++Y) {
    std::memmove(PixelAt(c.x0, Y), dib.PixelAt(c.x0 + c.offX, Y + c.offY), static_cast<size_t>(c.x1 - c.x0) * 3);
    std::memmove(AlphaAt(c.x0, Y), dib.AlphaAt(c.x0 + c.offX, Y + c.offY), static_cast<size_t>(c.x1 - c.x0));
  }
}

void VDib::DrawDib(const VDib& dib, int dstX, int dstY, int srcX, int srcY, int w, int h) {
  VClip c;
  if (!dib.pixel_ || !ClipSource(dib.width_, dib.height_, dstX, dstY, srcX, srcY, w, h, &c)) return;
  for (int Y = c.y0; Y < c.y1; ++Y)
    for (int X = c.x0; X < c.x1; ++X) {
      const uint8_t* s = dib.PixelAt(X + c.offX, Y + c.offY);
      // Pixels are stored as blue, green, red, while the packed colour built here has red in its
      // lowest byte.
      const uint32_t color = static_cast<uint32_t>(s[2]) | static_cast<uint32_t>(s[1]) << 8 |
                             static_cast<uint32_t>(s[0]) << 16;
      Composite(PixelAt(X, Y), AlphaAt(X, Y), color, *dib.AlphaAt(X + c.offX, Y + c.offY));
    }
}

// --- Text ----------------------------------------------------------------------

namespace {
// The default character may be missing as well, so the result can be null; callers skip such a
// character without advancing.
const VGlyph* GlyphFor(const VFont* font, char16_t code) {
  if (const VGlyph* glyph = font->GetGlyph(code)) return glyph;
  return font->GetGlyph(font->GetDefaultChar());
}

bool IsEmpty(const VRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The union as the host's rectangle union forms it: empty rectangles add
// nothing, and two of them give the all-zero rectangle.
VRect Union(const VRect& a, const VRect& b) {
  if (IsEmpty(a)) return IsEmpty(b) ? VRect() : b;
  if (IsEmpty(b)) return a;
  return VRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom));
}
}  // namespace

void VDib::DrawString(const VString& text, int x, int y, const VFont* font, uint32_t color, int clipX, int clipY,
                      int clipW, int clipH) {
  VClip clip;
  if (!font || !ClipRect(clipX, clipY, clipW, clipH, &clip)) return;
  uint32_t palette[256];
  uint8_t mask = 255;
  const uint32_t rgb = color & 0xFFFFFF;
  const uint32_t a = Alpha(color);
  switch (font->GetFormat()) {
    case Index4: mask = 15; break;
    case Index2: mask = 3; break;
    case Index1: mask = 1; break;
    default: break;
  }
  // Spreads the opacity evenly over the glyph levels: with mask 15 and a = 255, level 5 gets 255 *
  // 5 / 15 = 85. The counter must be wider than a byte, or it could never pass 255 to end the
  // loop.
  for (uint32_t i = 0; i <= mask; ++i) palette[i] = rgb | ((a * i) / mask) << 24;
  if (mask == 1) palette[0] = 0, palette[1] = color;

  // Text ends at its length or at the first zero character, whichever comes first.
  for (int i = 0; i < text.Length() && text[i]; ++i) {
    const VGlyph* glyph = GlyphFor(font, text[i]);
    if (!glyph) continue;
    const uint8_t* pixels = glyph->GetPixel();
    // A glyph without pixels draws nothing but still advances the pen below.
    if (pixels && glyph->GetDataSize()) {
      const int left = x + glyph->GetOriginX(), top = y + glyph->GetOriginY();
      // Intersecting the glyph box with the clip first keeps both the surface and the glyph index
      // in range.
      const int x0 = std::max(clip.x0, left), x1 = std::min(clip.x1, left + glyph->GetWidth());
      const int y0 = std::max(clip.y0, top), y1 = std::min(clip.y1, top + glyph->GetHeight());
      for (int Y = y0; Y < y1; ++Y)
        for (int X = x0; X < x1; ++X) {
          // Glyph bytes of a foreign stream may exceed the format's range.
          const uint8_t index = pixels[(Y - top) * glyph->GetWidth() + (X - left)] & mask;
          if (!index) continue;
          const uint32_t entry = palette[index];
          const int alpha = static_cast<int>(Alpha(entry));
          // Every ink pixel blends, even one whose palette opacity is 0.
          if (alpha == 255)
            Composite(PixelAt(X, Y), AlphaAt(X, Y), entry, alpha);
          else
            Blend(PixelAt(X, Y), AlphaAt(X, Y), entry, alpha);
        }
    }
    // Both directions advance, so a font may also run vertically. GetTextSize has to move its pen
    // in the same way for its box to fit the drawn text.
    x += glyph->GetAdvanceX();
    y += glyph->GetAdvanceY();
  }
}

void VDib::GetTextSize(const VFont* font, const VString& text, VRect* rect) {
  if (!rect) return;
  // Inverted on purpose: it counts as empty, so the first glyph box that is not empty replaces it.
  // If no glyph is found, or font is null, the caller receives this inverted rectangle.
  VRect size(65535, 65535, -65535, -65535);
  int x = 0, y = 0;
  for (int i = 0; font && i < text.Length() && text[i]; ++i) {
    const VGlyph* glyph = GlyphFor(font, text[i]);
    if (!glyph) continue;
    const int left = x + glyph->GetOriginX(), top = y + glyph->GetOriginY();
    // The box is relative to a pen starting at 0, 0, so its left or top can be negative. Only
    // glyph boxes count, not the advance after the last one.
    size = Union(size, VRect(left, top, left + glyph->GetWidth(), top + glyph->GetHeight()));
    x += glyph->GetAdvanceX();
    y += glyph->GetAdvanceY();
  }
  *rect = size;
}
