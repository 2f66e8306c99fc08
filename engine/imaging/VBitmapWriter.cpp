/*
 * Turns a bitmap into a 24-bit BMP file by way of a temporary file. The base constructor opens the
 * temporary stream, Write builds both headers and the pixel block in memory and sends them out in
 * file order, and Commit renames the result over the target. stream_ doubles as the state flag:
 * while it is set the write is unfinished, and the destructor deletes the temporary file.
 */
#include "imaging/VBitmapWriter.h"

#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "foundation/VFileSaver.h"

VBitmapWriter::VBitmapWriter(const VBitmap* bitmap, const VFile& file)
    : bitmap_(bitmap), file_(file), temp_(VFileSaver::GetTempPath(file)) {
  // Opened in the body because stream_ is declared ahead of temp_, so an initializer would read
  // temp_ before its construction.
  stream_ = std::make_unique<VFileStream>(temp_, VStream::amWrite);
}

VBitmapWriter::~VBitmapWriter() {
  // A write that did not complete leaves no temporary file behind.
  if (stream_) {
    try {
      stream_->Close();
    } catch (...) {
    }
    stream_.reset();
    unlink(temp_.ToHost().c_str());
  }
}

void VBitmapWriter::Commit() {
  // If Close throws, stream_ is still set and the destructor removes the temporary file.
  stream_->Close();
  stream_.reset();
  if (rename(temp_.ToHost().c_str(), file_.ToHost().c_str()) != 0) {
    unlink(temp_.ToHost().c_str());
    throw VFileStream::VFileError(VFileStream::VFileError::Msg5.Format(file_.GetPath()));
  }
}

const VString VBitmapWriterBmp::VBitmapError::Msg1 = u"Writing bitmap failed.Internal Error.";
const VString VBitmapWriterBmp::VBitmapError::Msg2 =
    u"Can not write bitmap '%0'. Writing bitmap structure or pixel information failed.";

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

}  // namespace

void VBitmapWriterBmp::Write() {
  if (!bitmap_ || !stream_) throw VBitmapError(VBitmapError::Msg1);
  const uint64_t width = static_cast<uint64_t>(bitmap_->GetWidth()), height = static_cast<uint64_t>(bitmap_->GetHeight());
  // Rows are padded to a multiple of 4 bytes: at width 3 the 9 pixel bytes take (72 + 31) / 32 * 4
  // = 12.
  const uint64_t rowSize = (width * 24 + 31) / 32 * 4, imageSize = rowSize * height;
  // Every size field of the file is 32 bits, and the stream takes int counts.
  if (imageSize + 54 > 0x7FFFFFFF) throw VBitmapError(VBitmapError::Msg2.Format(file_.GetPath()));

  uint8_t fileHeader[14] = {'B', 'M'}, info[40] = {};
  Put32(fileHeader + 2, uint32_t(imageSize + 54));
  Put32(fileHeader + 10, 54);
  Put32(info, 40);
  Put32(info + 4, uint32_t(width));
  Put32(info + 8, uint32_t(height));
  Put16(info + 12, 1);
  Put16(info + 14, 24);
  Put32(info + 20, uint32_t(imageSize));

  // Zeroed, so the padding bytes are 0; an empty image asks for 1 byte because calloc may return
  // null for a size of 0.
  std::unique_ptr<uint8_t, FreeDeleter> pixels(static_cast<uint8_t*>(std::calloc(imageSize ? imageSize : 1, 1)));
  if (!pixels) throw VOutOfMemory();
  const VPalette* palette = bitmap_->GetPalette();
  for (uint64_t y = 0; y < height; ++y) {
    uint8_t* out = pixels.get() + (height - 1 - y) * rowSize;
    for (uint64_t x = 0; x < width; ++x) {
      uint32_t word = (*bitmap_)[static_cast<std::ptrdiff_t>(y * width + x)];
      if (palette) word = palette->GetColor(static_cast<uint8_t>(word));
      // The word holds red in its low byte, while BMP stores blue first.
      out[3 * x] = uint8_t(word >> 16);
      out[3 * x + 1] = uint8_t(word >> 8);
      out[3 * x + 2] = uint8_t(word);
    }
  }

  try {
    if (stream_->WriteData(fileHeader, 14) != 14 || stream_->WriteData(info, 40) != 40 ||
        stream_->WriteData(pixels.get(), int(imageSize)) != int(imageSize))
      throw VBitmapError(VBitmapError::Msg2.Format(file_.GetPath()));
    Commit();
  } catch (const VBitmapError&) {
    throw;
  } catch (const VException&) {
    throw VBitmapError(VBitmapError::Msg2.Format(file_.GetPath()));
  }
}
