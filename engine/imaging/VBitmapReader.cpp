/*
 * Decodes an image file or a memory block into the caller's bitmap. The base reader owns the
 * stream and passes size, format and palette colours on to the bitmap; two readers build on it.
 * The BMP reader parses the bytes itself and calls SetSize, SetFormat and SetColor in that order
 * before it writes pixels, as SetColor needs the palette that SetFormat makes. The other hands the
 * bytes to ImageCodecs, which asks for the pixel buffer through Sink, or back to the BMP reader.
 * Both report trouble through a Fail that throws.
 */
#include "imaging/VBitmapReader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/VFileStream.h"
#include "imaging/ImageCodecs.h"

VBitmapReader::VBitmapReader(VBitmap* bitmap, const VFile& file)
    : bitmap_(bitmap), stream_(std::make_unique<VFileStream>(file, VStream::amRead, MaxFileBytes)), fromFile_(true) {}

VBitmapReader::VBitmapReader(VBitmap* bitmap, const void* data, int length)
    : bitmap_(bitmap),
      stream_(std::make_unique<VBufferStream>(const_cast<void*>(data), length, VStream::amRead)),
      fromFile_(false) {}

VBitmapReader::~VBitmapReader() = default;

void VBitmapReader::SetSize(int width, int height) {
  if (bitmap_) bitmap_->SetSize(width, height);
}

void VBitmapReader::SetFormat(VColorFormat format) {
  if (bitmap_) bitmap_->SetFormat(format);
}

// Without a palette the call does nothing; the index is cut to 8 bits.
void VBitmapReader::SetColor(int index, uint32_t color) {
  if (bitmap_ && bitmap_->GetPalette()) bitmap_->GetPalette()->SetColor(static_cast<uint8_t>(index), color);
}

uint32_t* VBitmapReader::GetPixel() const { return bitmap_ ? bitmap_->GetPixel() : nullptr; }

// fromFile_ is what makes the cast valid; a reader on a memory block has no path.
VString VBitmapReader::GetFilePath() const {
  if (!fromFile_ || !stream_) return VString();
  return static_cast<const VFileStream*>(stream_.get())->GetName().GetPath();
}

// The extension picks the reader, without regard to case; any other returns 0 and leaves the
// bitmap untouched. In the second group Read goes by the content, so a JPEG named .png is still
// decoded.
int VBitmapReader::ReadFile(VBitmap* bitmap, const VFile& file) {
  const VString extension = file.GetExtension().LowerCase();
  if (extension == u"bmp") {
    VBitmapReaderBmp(bitmap, file).Read();
    return 1;
  }
  if (extension == u"png" || extension == u"gif" || extension == u"jpg" || extension == u"jpeg") {
    VBitmapReaderGdiPlus(bitmap, file).Read();
    return 1;
  }
  return 0;
}

// --- BMP ---------------------------------------------------------------------

const VString VBitmapReaderBmp::VBitmapError::Msg1 = u"Loading bitmap failed.Internal Error.";
const VString VBitmapReaderBmp::VBitmapError::Msg2 =
    u"Can not read the image file '%0'. The file is not a valid *.BMP file.";
const VString VBitmapReaderBmp::VBitmapError::Msg3 =
    u"Can not read the image file '%0'. The bitmap format stored in the file is not supported.";

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue) { return red | green << 8 | blue << 16 | 0xFF000000u; }

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

}  // namespace

// Never returns, and Read counts on that: after a refused header size or bit count its variables
// would be unset. A memory block has no name to put into the message, so it gets Msg1 whatever was
// passed.
void VBitmapReaderBmp::Fail(const VString& fileMessage) const {
  if (IsFile()) throw VBitmapError(fileMessage.Format(GetFilePath()));
  throw VBitmapError(VBitmapError::Msg1);
}

// The header checks all come before SetSize, so a file they refuse leaves the bitmap as it was.
void VBitmapReaderBmp::Read() {
  if (!stream_ || !bitmap_) throw VBitmapError(VBitmapError::Msg1);
  VStream& stream = *stream_;
  const int64_t streamSize = stream.GetSize();
  // Bounds are checked in 64 bits, where a 32-bit offset from the file cannot wrap, before the
  // values are narrowed to int.
  auto readAt = [&](int64_t position, void* buffer, int64_t count) {
    if (position < 0 || count < 0 || position + count > streamSize) Fail(VBitmapError::Msg2);
    stream.SetPosition(static_cast<int>(position));
    if (stream.ReadData(buffer, static_cast<int>(count)) != count) Fail(VBitmapError::Msg2);
  };

  uint8_t fileHeader[14];
  readAt(0, fileHeader, sizeof fileHeader);
  if (U16(fileHeader) != 0x4D42 || U32(fileHeader + 2) > streamSize) Fail(VBitmapError::Msg2);
  const int64_t pixelOffset = U32(fileHeader + 10);

  const int64_t infoStart = sizeof fileHeader;
  uint8_t info[40];
  readAt(infoStart, info, 4);
  const uint32_t infoSize = U32(info);
  int64_t width, height;
  uint32_t bits, compression = 0, colors, entrySize, masks[3] = {};
  int64_t paletteStart;
  // This short header has unsigned 16-bit sizes, three-byte palette entries and no colour count,
  // so its palette is taken as full.
  if (infoSize == 12) {
    readAt(infoStart, info, 12);
    width = U16(info + 4);
    height = U16(info + 6);
    bits = U16(info + 10);
    colors = bits <= 8 ? 1u << bits : 0;
    entrySize = 3;
    paletteStart = infoStart + 12;
  } else if (infoSize == 40 || infoSize == 108) {
    readAt(infoStart, info, 40);
    width = static_cast<int32_t>(U32(info + 4));
    height = static_cast<int32_t>(U32(info + 8));
    bits = U16(info + 14);
    compression = U32(info + 16);
    colors = U32(info + 32);
    if (colors == 0 && bits <= 8) colors = 1u << bits;
    entrySize = 4;
    paletteStart = infoStart + infoSize;
    if (compression == 3) {
      uint8_t maskBytes[12];
      readAt(paletteStart, maskBytes, sizeof maskBytes);
      for (int i = 0; i < 3; ++i) masks[i] = U32(maskBytes + 4 * i);
      paletteStart += 12;
    }
  } else {
    Fail(VBitmapError::Msg2);
  }
  // The palette holds 256 entries; more than the bit count can address is corrupt.
  if (colors > (bits < 8 ? 1u << bits : 256u)) Fail(VBitmapError::Msg2);
  // No gap is accepted: with 8 bits and a full palette the pixels start at 14 + 40 + 1024 = 1078,
  // or at 14 + 12 + 768 = 794 with the short header.
  if (paletteStart + int64_t{colors} * entrySize != pixelOffset) Fail(VBitmapError::Msg2);

  VColorFormat format;
  switch (bits) {
    case 1: format = Index1; break;
    case 2: format = Index2; break;
    case 4: format = Index4; break;
    case 8: format = Index8; break;
    case 16: format = Rgb565; break;
    case 24: format = Rgb888; break;
    case 32: format = Rgba8888; break;
    default: Fail(VBitmapError::Msg2);
  }
  // These two are the run-length codings, which the row loop below cannot unpack.
  if ((compression == 2 && bits == 4) || (compression == 1 && bits == 8)) Fail(VBitmapError::Msg3);
  if (compression == 3) {
    if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) format = Rgb555;
    if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) format = Rgb565;
    if (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) format = Rgba8888;
  }
  if (bits == 16 && format == Rgba8888) Fail(VBitmapError::Msg3);

  const bool topDown = height < 0;
  // A negative height means that the top row is stored first. In 64 bits even the smallest 32-bit
  // value can be negated, and width x height cannot overflow.
  if (topDown) height = -height;
  if (width <= 0 || height == 0 || width * height > MaxPixels) Fail(VBitmapError::Msg2);
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 x 4 = 16
  // bytes.
  const int64_t rowBytes = (width * bits + 31) / 32 * 4;
  const int64_t pixelBytes = rowBytes * height;
  // Also bounds the allocation below by the size of the stream.
  if (pixelOffset + pixelBytes > streamSize) Fail(VBitmapError::Msg2);

  SetSize(static_cast<int>(width), static_cast<int>(height));
  SetFormat(format);
  if (colors > 0) {
    // Room for the largest palette let through above. A palette is read for any bit count but
    // stored only for the palette formats; its entries stand as blue, green, red.
    uint8_t palette[256 * 4];
    readAt(paletteStart, palette, int64_t{colors} * entrySize);
    if (IsPaletteFormat(format))
      for (uint32_t i = 0; i < colors; ++i) {
        const uint8_t* entry = palette + i * entrySize;
        SetColor(static_cast<int>(i), Opaque(entry[2], entry[1], entry[0]));
      }
  }

  // malloc leaves the memory unfilled, as the read below overwrites all of it.
  std::unique_ptr<uint8_t, FreeDeleter> rows(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(pixelBytes))));
  if (!rows) throw VOutOfMemory();
  readAt(pixelOffset, rows.get(), pixelBytes);

  uint32_t* out = GetPixel();
  const int64_t mask = (1 << (bits < 8 ? bits : 8)) - 1;
  for (int64_t y = 0; y < height; ++y) {
    // Rows stored bottom first are taken from the end: with height 3, y = 0 reads row 2.
    const uint8_t* row = rows.get() + (topDown ? y : height - 1 - y) * rowBytes;
    uint32_t* to = out + y * width;
    for (int64_t x = 0; x < width; ++x) {
      uint32_t word;
      if (bits < 8) {
        // The leftmost pixel sits in the highest bits. With 4 bits, x = 3 starts at bit 12, so it
        // is in byte 1 with shift 8 - 4 - 4 = 0, the low half.
        const int64_t bit = x * bits;
        word = static_cast<uint32_t>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
      } else if (bits == 8) {
        word = row[x];
      } else if (bits == 16) {
        const uint32_t v = U16(row + 2 * x);
        // Each channel repeats its top bits below to fill a byte: a 5-bit 31 gives 255 and 16
        // gives 132, a 6-bit green of 32 gives 130.
        uint32_t red, green, blue = v & 31;
        if (format == Rgb555) {
          red = (v >> 10) & 31;
          green = (v >> 5) & 31;
          green = (green << 3) | (green >> 2);
        } else {
          red = v >> 11;
          green = (v >> 5) & 63;
          green = (green << 2) | (green >> 4);
        }
        word = Opaque((red << 3) | (red >> 2), green, (blue << 3) | (blue >> 2));
      } else {
        // The step is 3 or 4 bytes; a fourth byte is not read and the pixel comes out opaque.
        const uint8_t* p = row + x * (bits / 8);
        word = Opaque(p[2], p[1], p[0]);
      }
      to[x] = word;
    }
  }
}

// --- platform decoders -------------------------------------------------------

const VString VBitmapReaderGdiPlus::VBitmapError::Msg1 = u"Loading graphics file failed. Internal Error.";
const VString VBitmapReaderGdiPlus::VBitmapError::Msg2 =
    u"Can not read the file '%0'. The file is not a valid BMP, PNG, GIF or JPG file or the file is corrupted.";

class VBitmapReaderGdiPlus::Sink : public ImageCodecs::Sink {
public:
  explicit Sink(VBitmapReaderGdiPlus& reader) : reader_(reader) {}
  uint32_t* Allocate(int width, int height) override {
    reader_.SetSize(width, height);
    return reader_.GetPixel();
  }

private:
  VBitmapReaderGdiPlus& reader_;
};

void VBitmapReaderGdiPlus::Fail() const {
  if (IsFile()) throw VBitmapError(VBitmapError::Msg2.Format(GetFilePath()));
  throw VBitmapError(VBitmapError::Msg1);
}

// Goes through a temporary bitmap because the BMP reader may give it a palette; the target
// receives the looked-up colours and its format is not changed.
void VBitmapReaderGdiPlus::ReadBmp(const uint8_t* data, int size) {
  VBitmap image;
  VBitmapReaderBmp(&image, data, size).Read();
  SetSize(image.GetWidth(), image.GetHeight());
  uint32_t* out = GetPixel();
  const VPalette* palette = image.GetPalette();
  for (size_t i = 0, n = image.GetPixelCount(); i < n; ++i)
    out[i] = palette ? palette->GetColor(static_cast<uint8_t>(image[i])) : image[i];
}

void VBitmapReaderGdiPlus::Read() {
  try {
    if (!stream_ || !bitmap_) Fail();
    // A memory block is decoded in place; a file is read whole first.
    std::vector<uint8_t> copy;
    const uint8_t* data;
    const int size = stream_->GetSize() - stream_->GetPosition();
    if (auto* buffer = dynamic_cast<VBufferStream*>(stream_.get())) {
      data = static_cast<const uint8_t*>(buffer->GetMemory()) + buffer->GetPosition();
    } else {
      copy.resize(static_cast<size_t>(size));
      if (stream_->ReadData(copy.data(), size) != size) Fail();
      data = copy.data();
    }
    Sink sink(*this);
    bool done = false;
    // The content decides, not the file name. Unknown leaves done false and so ends in Fail.
    switch (ImageCodecs::Identify(data, static_cast<size_t>(size))) {
      case ImageCodecs::Kind::Png: done = ImageCodecs::DecodePng(data, static_cast<size_t>(size), sink); break;
      case ImageCodecs::Kind::Jpeg: done = ImageCodecs::DecodeJpeg(data, static_cast<size_t>(size), sink); break;
      case ImageCodecs::Kind::Gif: done = ImageCodecs::DecodeGif(data, static_cast<size_t>(size), sink); break;
      case ImageCodecs::Kind::Bmp:
        ReadBmp(data, size);
        done = true;
        break;
      case ImageCodecs::Kind::Unknown: break;
    }
    if (!done || bitmap_->GetWidth() == 0 || bitmap_->GetHeight() == 0) Fail();
  } catch (const VBitmapError&) {
    throw;
  } catch (...) {
    // Errors of other types, a VOutOfMemory from SetSize among them, leave as this reader's own
    // error; the clause above passes that one on unchanged.
    Fail();
  }
}
