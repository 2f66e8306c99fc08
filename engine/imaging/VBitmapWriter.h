#pragma once

#include <memory>

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VFileStream.h"
#include "imaging/VBitmap.h"

// Writes a bitmap into a file. The bytes go to a temporary file beside the
// target, which replaces the target only once everything is written, so a
// failed write leaves the old file as it was.
class VBitmapWriter {
public:
  VBitmapWriter(const VBitmap* bitmap, const VFile& file);
  virtual ~VBitmapWriter();
  // The stream is owned: a copy would delete it twice.
  VBitmapWriter(const VBitmapWriter&) = delete;
  VBitmapWriter& operator=(const VBitmapWriter&) = delete;

  virtual void Write() = 0;

protected:
  // Closes the temporary file and renames it over the target.
  void Commit();

  const VBitmap* bitmap_;
  std::unique_ptr<VFileStream> stream_;
  VFile file_;
  VFile temp_;
};

// An uncompressed 24-bit BMP, bottom row first; palette bitmaps are written
// through their palette, alpha is dropped.
class VBitmapWriterBmp : public VBitmapWriter {
public:
  V_EXCEPTION_BEGIN(VBitmapError)
  static const VString Msg1, Msg2;
  V_EXCEPTION_END;

  VBitmapWriterBmp(const VBitmap* bitmap, const VFile& file) : VBitmapWriter(bitmap, file) {}

  void Write() override;
};
