#pragma once

#include <cstdint>
#include <memory>

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VStream.h"
#include "imaging/VBitmap.h"

// Fills a bitmap from an image in a file or in a memory block. A reader is
// used once: construct, Read, destroy. It owns its stream; the memory block
// is not copied and must outlive the reader.
class VBitmapReader {
public:
  // No image larger than this is read: outside input must not make the
  // engine allocate gigabytes.
  static constexpr int64_t MaxPixels = int64_t{1} << 25;
  // The largest image file read: twice what MaxPixels pixels of 64 bits
  // take uncompressed, so no image that may be read is refused for its file.
  static constexpr int64_t MaxFileBytes = MaxPixels * 8 * 2;

  VBitmapReader(VBitmap* bitmap, const VFile& file);
  VBitmapReader(VBitmap* bitmap, const void* data, int length);
  virtual ~VBitmapReader();
  // The stream is owned: a copy would delete it twice.
  VBitmapReader(const VBitmapReader&) = delete;
  VBitmapReader& operator=(const VBitmapReader&) = delete;

  virtual void Read() = 0;

  // Reads the file with the reader its extension names, compared without
  // case: "bmp" the BMP reader; "png", "gif", "jpg" and "jpeg" the platform
  // reader. Returns 0 and leaves the bitmap alone for any other extension.
  static int ReadFile(VBitmap* bitmap, const VFile& file);

protected:
  void SetSize(int width, int height);
  void SetFormat(VColorFormat format);
  void SetColor(int index, uint32_t color);
  uint32_t* GetPixel() const;
  // The path of the file the stream reads, or empty for a memory block.
  VString GetFilePath() const;
  bool IsFile() const { return fromFile_; }

  VBitmap* bitmap_;
  std::unique_ptr<VStream> stream_;

private:
  bool fromFile_;
};

// Windows BMP files: 1, 2, 4, 8, 16, 24 and 32 bits per pixel, uncompressed
// or with bit fields; run-length compression is not supported.
class VBitmapReaderBmp : public VBitmapReader {
public:
  V_EXCEPTION_BEGIN(VBitmapError)
  static const VString Msg1, Msg2, Msg3;
  V_EXCEPTION_END;

  VBitmapReaderBmp(VBitmap* bitmap, const VFile& file) : VBitmapReader(bitmap, file) {}
  VBitmapReaderBmp(VBitmap* bitmap, const void* data, int length) : VBitmapReader(bitmap, data, length) {}

  void Read() override;

private:
  [[noreturn]] void Fail(const VString& fileMessage) const;
};

// PNG, JPEG, GIF (the first frame) and BMP, told apart by their first bytes.
// The bitmap gets the image's size and non-premultiplied pixel words with
// alpha; its format is left as it is.
class VBitmapReaderGdiPlus : public VBitmapReader {
public:
  V_EXCEPTION_BEGIN(VBitmapError)
  static const VString Msg1, Msg2;
  V_EXCEPTION_END;

  VBitmapReaderGdiPlus(VBitmap* bitmap, const VFile& file) : VBitmapReader(bitmap, file) {}
  VBitmapReaderGdiPlus(VBitmap* bitmap, const void* data, int length) : VBitmapReader(bitmap, data, length) {}

  void Read() override;

private:
  class Sink;
  [[noreturn]] void Fail() const;
  void ReadBmp(const uint8_t* data, int size);
};
