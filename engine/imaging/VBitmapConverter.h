#pragma once

#include "foundation/VException.h"
#include "imaging/VBitmap.h"

// Brings the pixels of a source bitmap into the format of a destination
// bitmap: every channel reduced to the precision of the format, optionally
// with ordered dithering (mode 1) or serpentine error diffusion (mode 2), and
// the opacity optionally taken from the luminance of a second bitmap. The
// result keeps one word per pixel, so a module packs it without rounding.
// Works on the top-left area that all given bitmaps share; constructed on the
// stack for one Convert, owning none of the bitmaps.
class VBitmapConverter {
public:
  class VBitmapError : public VException {
  public:
    static const VString Msg1;
    VBitmapError(const VString& message = Msg1) : VException(message) {}
  };

  VBitmapConverter(VBitmap* destination, const VBitmap* source, const VBitmap* alphaSource = nullptr,
                   int dithering = 0);
  virtual ~VBitmapConverter();

  // Converts into the destination's format: Rgba8888, Rgba4444, Rgba5658,
  // Rgba5654, Rgba5558, Graya88, Graya44 or Clut8; other formats are left
  // alone.
  void Convert();

  // The ordered-dithering threshold 0..255 of the pixel at (x, y).
  static int GetThreshold(int x, int y);

protected:
  void ConvertToRgba8888();
  void ConvertToRgba4444();
  void ConvertToRgba5658();
  void ConvertToRgba5654();
  void ConvertToRgba5558();
  void ConvertToGraya88();
  void ConvertToGraya44();
  void ConvertToClut8();

private:
  struct Plan;
  struct Pass;
  void ConvertChannels(const Plan& plan);

  int dithering_;
  VBitmap* destination_;
  const VBitmap* source_;
  const VBitmap* alphaSource_;
};
