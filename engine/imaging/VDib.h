#pragma once

#include <cstdint>

#include "foundation/VGeometry.h"
#include "foundation/VString.h"
#include "imaging/VBitmap.h"

class VFont;

// The header of a bottom-up 24-bit device-independent bitmap, byte for byte
// as the blit functions of the host expect it.
struct XBitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(XBitmapInfoHeader) == 40);

// The view of a surface handed to outside code, which draws into its blocks.
struct _XDibStruct {
  int32_t width;
  int32_t height;
  uint8_t* pixel;
  uint8_t* alpha;
};

// The studio's drawing surface: rows of blue, green, red bytes, each row
// padded to 4 bytes and stored bottom-up, plus an opacity plane of one byte
// per pixel (255 opaque) in the same row order. Colour arguments are pixel
// words (red in bits 0 to 7, ..., alpha in 24 to 31). Every operation clips
// to the surface.
class VDib {
public:
  VDib() = default;
  VDib(int width, int height);
  explicit VDib(const VBitmap& bitmap);
  VDib(const VDib& other);
  VDib& operator=(const VDib& other);
  virtual ~VDib();

  // A non-positive width or height makes an empty surface; the content is
  // lost (black, opaque).
  void SetSize(int width, int height);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetStride() const { return ((width_ * 24 + 31) >> 3) & ~3; }
  uint8_t* GetPixel() const { return pixel_; }
  uint8_t* GetAlpha() const { return alpha_; }
  const XBitmapInfoHeader* GetBitmapInfo() const { return info_; }
  void GetDibStruct(_XDibStruct* out) const;

  // The 256 reciprocals the blending divides by: T[n] = 65280 / n rounded up.
  static const uint16_t* GetBlendTable();

  void Clear(uint32_t color);
  void ClearChessPattern(uint32_t colorA, uint32_t colorB, int x, int y, int w, int h);
  void FillChessPattern(uint32_t colorA, uint32_t colorB, int x, int y, int w, int h, int phaseX, int phaseY);
  void FillPixelPattern(uint32_t colorA, uint32_t colorB, int x, int y, int w, int h, int phaseX, int phaseY);
  void FillGridPattern(uint32_t color, int originX, int originY, int cellSize, double zoom, double aspect);
  void FillSolidColor(uint32_t color, int x, int y, int w, int h);
  void FillVeilPattern(uint32_t color, int x, int y, int w, int h);

  // The selection pattern on a rectangle: strengths invert, colours tint;
  // with a non-empty inner rectangle only the pixels outside it (outside
  // set) or inside it are touched.
  void FillSelectionArea(int strengthA, int strengthB, int x, int y, int w, int h, int phaseX, int phaseY, int left,
                         int top, int right, int bottom, int outside);
  void FillSelectionArea(uint32_t colorA, uint32_t colorB, int x, int y, int w, int h, int phaseX, int phaseY,
                         int left, int top, int right, int bottom, int outside);
  // The same on polygons: paths of a count n > 0 and n + 1 points in 1/16
  // pixel, ended by a count of 0.
  void FillSelectionArea(int strengthA, int strengthB, const int32_t* points, int phaseX, int phaseY, int left,
                         int top, int right, int bottom, int outside, int smooth);
  void FillSelectionArea(uint32_t colorA, uint32_t colorB, const int32_t* points, int phaseX, int phaseY, int left,
                         int top, int right, int bottom, int outside, int smooth);
  // The polyline of count + 1 points (x, y pairs) as a band of the thickness.
  void DrawSelectionBorder(int strengthA, int strengthB, float thickness, const float* points, int count,
                           int phaseX, int phaseY, int left, int top, int right, int bottom, int outside);
  void DrawSelectionBorder(uint32_t colorA, uint32_t colorB, float thickness, const float* points, int count,
                           int phaseX, int phaseY, int left, int top, int right, int bottom, int outside);

  void CopyBitmap(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h);
  void CopyDib(const VDib& dib, int dstX, int dstY, int srcX, int srcY, int w, int h);
  void DrawBitmap(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h);
  void DrawBitmapWithAlpha(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h, int opacity);
  void DrawBitmapWithColor(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h,
                           uint32_t color);
  void DrawDib(const VDib& dib, int dstX, int dstY, int srcX, int srcY, int w, int h);
  // Lays the bitmap along the segment, its rows across it; the first
  // startCap and last endCap columns are not stretched.
  void DrawBitmapLine(const VBitmap& bitmap, double x1, double y1, double x2, double y2, int startCap, int endCap,
                      double scaleX, double scaleY);

  void DrawString(const VString& text, int x, int y, const VFont* font, uint32_t color, int clipX, int clipY,
                  int clipW, int clipH);
  static void GetTextSize(const VFont* font, const VString& text, VRect* rect);

  // Resamples the source's pixels and opacity to this surface's size.
  void StretchDib(const VDib& source);

protected:
  void Realloc();
  void Copy(const VDib& other);

private:
  // Destination columns and lines (upper bounds exclusive); source = destination + offset.
  struct VClip {
    int x0, x1, y0, y1;
    int offX, offY;
  };
  bool ClipSource(int sourceWidth, int sourceHeight, int& dstX, int& dstY, int& srcX, int& srcY, int& w, int& h,
                  VClip* clip) const;
  bool ClipRect(int x, int y, int w, int h, VClip* clip) const;
  void Release();
  uint8_t* PixelAt(int x, int y) const { return pixel_ + static_cast<ptrdiff_t>(height_ - 1 - y) * GetStride() + x * 3; }
  uint8_t* AlphaAt(int x, int y) const { return alpha_ + static_cast<ptrdiff_t>(height_ - 1 - y) * width_ + x; }
  // Runs op(pixel, opacity, colour) over the clipped source pixels.
  template <class Op>
  void ForBitmap(const VBitmap& bitmap, int dstX, int dstY, int srcX, int srcY, int w, int h, Op op);
  template <class Shade>
  void FillSelectionRect(int x, int y, int w, int h, int phaseX, int phaseY, int left, int top, int right, int bottom,
                         int outside, Shade shade);
  template <class Shade>
  void FillSelection(const int32_t* points, int phaseX, int phaseY, int left, int top, int right, int bottom,
                     int outside, int smooth, Shade shade);
  template <class Fill>
  void BuildBorder(float thickness, const float* points, int count, Fill fill);

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint8_t* pixel_ = nullptr;
  uint8_t* alpha_ = nullptr;
  XBitmapInfoHeader* info_ = nullptr;
};
