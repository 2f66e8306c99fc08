#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VFile.h"
#include "foundation/VGeometry.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "imaging/VBitmap.h"

// A bitmap resource in memory: one image or a motion-JPEG video (with an
// optional opacity image) cut into frames of equal size, duplicates removed,
// the distinct frames packed into this bitmap as a grid. Slot k lies at
// column k % cols, row k / cols. The converter modules read the fields.
class VMultiFrameBitmap : public VBitmap {
public:
  // Frames of a video beyond this are dropped.
  static constexpr uint32_t MaxFrames = 32752;

  // From images; a frame size of 0 or beyond the image is the image's.
  VMultiFrameBitmap(const VFile& colorFile, const VFile& alphaFile, int frameWidth, int frameHeight, int frameDelay,
                    int orientation, int compressed, int dithering, const VString& resourcePath, const VString& language,
                    VLogSink* log);
  // From a video; the frame size comes from it, a frame delay of 0 too.
  VMultiFrameBitmap(const VFile& colorFile, const VFile& alphaFile, int frameDelay, int orientation, int compressed,
                    int dithering, const VString& resourcePath, const VString& language, VLogSink* log);
  VMultiFrameBitmap(const VMultiFrameBitmap&) = delete;
  VMultiFrameBitmap& operator=(const VMultiFrameBitmap&) = delete;
  ~VMultiFrameBitmap() override;

  // The frame of the slot, rotated by the orientation, in the destination's
  // format (sized to fit).
  void CopyFrame(VBitmap& destination, int slot) const;
  VRect GetFrameArea(int slot) const;
  // The largest fully opaque rectangle of the frame, in frame coordinates.
  VRect GetOpaqueArea(int slot) const;
  int CanReduceToRGB565() const;
  void MakeOpaque();
  // "jpg" when the opaque colour image is a JPEG file that still exists, else "png".
  VString GetImageExtension() const;
  // The original file when this bitmap is exactly its opaque image, else a
  // PNG of the pixels. Throws VOutOfMemory when encoding fails.
  void EncodeImage(VStream& stream) const;
  const VFile& GetColorFile() const { return colorFile; }
  const VFile& GetAlphaFile() const { return alphaFile; }

  int32_t colorImage = 0;
  int32_t transparent = 0;
  // 0 normal, 1, 2 and 3 rotated by 90, 180 and 270 degrees clockwise.
  int32_t orientation = 0;
  int32_t compressed = 0;
  // 0 none, 1 ordered, 2 error diffusion.
  int32_t dithering = 0;
  int32_t noOfDistinctFrames = 0;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  // In milliseconds.
  int32_t frameDelay = 0;
  int32_t noOfFrames = 0;
  // The slot of every frame of the animation.
  std::unique_ptr<int32_t[]> frameIndex;
  int32_t cols = 0;
  int32_t rows = 0;
  VFile colorFile;
  VFile alphaFile;
  VString resourcePath;
  // The language of the resource, for the loading message.
  VString language;
  VLogSink* log = nullptr;

protected:
  // The bytes of frames that the grid of a video holds at first; it doubles
  // while the video goes on.
  static inline uint64_t firstVideoGridBytes = uint64_t{256} << 20;

  // A zero-filled Rgba8888 grid of width / frame width columns and height /
  // frame height rows.
  VMultiFrameBitmap(int width, int height, int frameWidth, int frameHeight, VLogSink* log);

  // Null for the empty path; a bitmap left 0 x 0 for an unknown extension.
  static VBitmap* LoadBitmap(const VFile& file);
  // Copies one slot into a slot of another grid of the same frame size.
  void CopyFrame(VMultiFrameBitmap& destination, int destinationSlot, int sourceSlot) const;
  // For every slot, -1 for the first of its kind, else the first slot with equal pixels.
  void FindEqualFrames(int count, int32_t* table) const;
  int AreAreasEqual(const VRect& a, const VRect& b) const;
  // Brings each column's counter to the run of opaque pixels from the row down.
  void CountOpaqueCols(int firstColumn, int row, int endColumn, int endRow, int32_t* counts) const;
  void CopyToNormal(VBitmap& destination, const VRect& area) const;
  void CopyToRotated90(VBitmap& destination, const VRect& area) const;
  void CopyToRotated180(VBitmap& destination, const VRect& area) const;
  void CopyToRotated270(VBitmap& destination, const VRect& area) const;
  int IsFullyOpaque() const;

private:
  void SetAttributes(const VFile& colorFile, const VFile& alphaFile, int frameDelay, int orientation, int compressed,
                     int dithering, const VString& resourcePath, const VString& language, VLogSink* log);
  void SizeGrid(size_t columns, size_t rowCount);
  // Shapes the grid of a video for the number of slots, keeping the pixels
  // of the first kept ones; when no more are to come (slots = kept) the
  // rest of the grid is cleared.
  void LayOutVideoGrid(uint64_t slots, int32_t kept);

  // The size of the loaded image, to tell whether the grid still equals it.
  int32_t imageWidth_ = 0;
  int32_t imageHeight_ = 0;
};
