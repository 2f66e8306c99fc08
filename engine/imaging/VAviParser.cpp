/*
 * Holds a whole motion-JPEG file in memory and hands out its frames in order, either from an AVI
 * container or from a plain run of JPEG images. Start tells the two layouts apart, records the
 * frame size and rewinds, so it has to run before any frame is read. GetNextFrame and
 * ReadNextFrame both let NextFrame locate the bytes and advance offset_, then decode them and
 * insist on the recorded size. Malformed data ends in Fail, which throws VParserError with the
 * file's path.
 */
#include "imaging/VAviParser.h"

#include <cstring>

#include "foundation/VFileStream.h"
#include "imaging/ImageCodecs.h"
#include "imaging/VBitmapReader.h"

const VString VAviParser::VParserError::Msg1 =
    u"Can not read the file '%0'. The file is not a valid MJPG (motion JPEG) file or the file is corrupted.";

VAviParser::VAviParser(const VFile& file) : file_(file), data_(std::make_unique<VMemoryStream>(4096)) {
  VFileStream stream(file, VStream::amRead, VFileStream::MemoryLimit);
  VStream::Copy(*data_, stream);
}

// The copy has its own bytes and continues at the same frame as the original. The scratch buffer
// and the hash are not taken over, so GetFrameHash gives 0 until the copy has read a frame.
VAviParser::VAviParser(const VAviParser& other)
    : file_(other.file_),
      data_(std::make_unique<VMemoryStream>(other.data_->GetSize())),
      offset_(other.offset_),
      width_(other.width_),
      height_(other.height_),
      sequence_(other.sequence_) {
  data_->WriteData(other.Data(), static_cast<int>(other.Size()));
}

VAviParser::~VAviParser() = default;

void VAviParser::Fail() const { throw VParserError(VParserError::Msg1.Format(file_.GetPath())); }

const uint8_t* VAviParser::Data() const { return static_cast<const uint8_t*>(data_->GetMemory()); }
uint32_t VAviParser::Size() const { return static_cast<uint32_t>(data_->GetSize()); }

// Offsets are 64 bits wide, so sums built from 32-bit lengths in the file do not wrap. A word past
// the end is simply no match.
bool VAviParser::Is(uint64_t offset, const char* word) const {
  return offset + 4 <= Size() && std::memcmp(Data() + offset, word, 4) == 0;
}

// Reads little-endian, the byte order of RIFF files: 38 00 00 00 in hex is 56. Unlike Is, it
// throws when the four bytes are not all there.
uint32_t VAviParser::U32(uint64_t offset) const {
  if (offset + 4 > Size()) Fail();
  const uint8_t* p = Data() + offset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int64_t VAviParser::FindMarker(uint32_t from, uint8_t marker) const {
  const uint8_t* data = Data();
  for (uint64_t i = from; i + 1 < Size(); ++i) {
    // The last byte is left out of the search so that data[i + 1] can be read. After a wrong
    // second byte the search resumes one byte on, which finds FF D8 within FF FF D8.
    const void* hit = std::memchr(data + i, 0xFF, Size() - 1 - i);
    if (!hit) return -1;
    i = static_cast<const uint8_t*>(hit) - data;
    if (data[i + 1] == marker) return static_cast<int64_t>(i);
  }
  return -1;
}

// Walks the segments, so that an end-of-image marker inside a segment (the
// thumbnail of an EXIF block) does not end the image.
int64_t VAviParser::FindImageEnd(uint32_t start) const {
  const uint8_t* data = Data();
  const uint64_t size = Size();
  // Steps over the start-of-image marker, which the caller has already found.
  uint64_t i = uint64_t{start} + 2;
  for (;;) {
    if (i + 1 >= size || data[i] != 0xFF) return -1;
    while (i + 1 < size && data[i + 1] == 0xFF) ++i;  // fill bytes
    if (i + 1 >= size) return -1;
    const uint8_t marker = data[i + 1];
    i += 2;
    if (marker == 0xD9) return static_cast<int64_t>(i);
    // These markers stand alone, without a length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (i + 2 > size) return -1;
    const uint32_t length = data[i] << 8 | data[i + 1];
    // The length includes its own two bytes, so less than 2 is invalid. For FF E0 00 10 it is 16,
    // counted from the length field, and the next marker follows directly after.
    if (length < 2 || i + length > size) return -1;
    i += length;
    // Only a start-of-scan segment is followed by entropy-coded data; after any other the next
    // marker must come at once.
    if (marker != 0xDA) continue;
    // Entropy-coded data ends at the first marker that is neither a
    // stuffed zero nor a restart marker.
    while (i + 1 < size) {
      const void* hit = std::memchr(data + i, 0xFF, size - 1 - i);
      if (!hit) {
        // With no further 0xFF the outer loop finds no room for a marker and returns -1.
        i = size - 1;
        break;
      }
      i = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - data);
      // Stops with i on the marker, so the outer loop handles it as a segment or as the image end;
      // this is how files with several scans are followed. A second 0xFF is only a fill byte and
      // is looked at again in the next round.
      if (data[i + 1] != 0 && !(data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7) && data[i + 1] != 0xFF) break;
      ++i;
    }
  }
}

// The caller owns the result. A VException from the reader is replaced by the parser's own error,
// and the unique_ptr frees the bitmap when that is thrown.
VBitmap* VAviParser::Decode(uint32_t offset, uint32_t size) const {
  auto bitmap = std::make_unique<VBitmap>(Rgba8888);
  try {
    VBitmapReaderGdiPlus(bitmap.get(), Data() + offset, static_cast<int>(size)).Read();
  } catch (const VException&) {
    Fail();
  }
  return bitmap.release();
}

void VAviParser::Start(uint32_t& frameCount, uint32_t& frameDuration, uint32_t& width, uint32_t& height) {
  // Zero also tells NextFrame that the frame list of an AVI file has not been located yet.
  offset_ = 0;
  frameCount = frameDuration = width = height = 0;
  // A JPEG start-of-image marker at the very front means a run of images; anything else must prove
  // to be an AVI file.
  sequence_ = Size() >= 2 && Data()[0] == 0xFF && Data()[1] == 0xD8;
  if (sequence_)
    StartSequence(frameCount, frameDuration);
  else
    StartAvi(frameCount, frameDuration);
  width = width_;
  height = height_;
}

void VAviParser::StartAvi(uint32_t& frameCount, uint32_t& frameDuration) {
  const uint64_t size = Size();
  // Every chunk must lie inside the bytes that follow its header.
  auto chunkFits = [&](uint64_t position, uint64_t minimum) {
    // Checks the 8-byte header first, so that U32 cannot throw here and the caller gets false
    // instead.
    if (position + 8 > size) return false;
    const uint64_t length = U32(position + 4);
    return length >= minimum && position + 8 + length <= size;
  };
  if (!Is(0, "RIFF") || !Is(8, "AVI ") || !Is(12, "LIST") || !Is(20, "hdrl") || !Is(24, "avih")) Fail();
  if (!chunkFits(12, 4) || !chunkFits(24, 56)) Fail();
  // The main header's data starts at 32: first the microseconds per frame, and 16 bytes further
  // the total number of frames. The count is taken as stated, not checked against the chunks.
  frameDuration = U32(32);
  frameCount = U32(32 + 16);

  // The first stream list follows the main header: with the usual length of 56 it starts at 24 + 8
  // + 56 = 88.
  uint64_t list = 24 + 8 + uint64_t{U32(28)};
  auto streamHeader = [&](uint64_t position) {
    if (!Is(position, "LIST") || !Is(position + 8, "strl") ||
        !Is(position + 12, "strh") || !chunkFits(position, 4) || !chunkFits(position + 12, 56))
      Fail();
  };
  auto bitmapInfo = [&](uint64_t position) {
    // The 40 bytes cover the width, height and compression fields read below at 4, 8 and 16 from
    // the returned offset.
    if (!Is(position, "strf") || !chunkFits(position, 40)) Fail();
    return static_cast<uint32_t>(position + 8);
  };
  streamHeader(list);
  uint64_t strh = list + 12;
  uint64_t info;
  if (Is(strh + 8, "vids")) {
    if (!Is(strh + 12, "MJPG")) Fail();
    info = bitmapInfo(strh + 8 + U32(strh + 4));
  } else if (Is(strh + 8, "auds")) {
    // An audio stream may come first. Its format chunk must be intact, then the whole list is
    // skipped by its length and the next one has to be the video.
    const uint64_t format = strh + 8 + U32(strh + 4);
    if (!Is(format, "strf") || !chunkFits(format, 0)) Fail();
    list += 8 + uint64_t{U32(list + 4)};
    streamHeader(list);
    strh = list + 12;
    if (!Is(strh + 8, "vids")) Fail();
    info = bitmapInfo(strh + 8 + U32(strh + 4));
    if (!Is(info + 16, "MJPG")) Fail();
  } else {
    Fail();
  }
  const int32_t width = static_cast<int32_t>(U32(info + 4));
  const int32_t height = static_cast<int32_t>(U32(info + 8));
  // The sides are read as signed, so a negative height, which marks a top-down bitmap, is refused.
  // The product is taken in 64 bits to avoid overflow.
  if (width <= 0 || height <= 0 || int64_t{width} * height > VBitmapReader::MaxPixels) Fail();
  width_ = static_cast<uint32_t>(width);
  height_ = static_cast<uint32_t>(height);
}

// There is no header to ask, so the size comes from decoding the first image and the count from
// walking all the others. A cut image at the end is not counted, but a cut first image is an
// error.
void VAviParser::StartSequence(uint32_t& frameCount, uint32_t& frameDuration) {
  const int64_t end = FindImageEnd(0);
  if (end < 0) Fail();
  std::unique_ptr<VBitmap> first(Decode(0, static_cast<uint32_t>(end)));
  width_ = static_cast<uint32_t>(first->GetWidth());
  height_ = static_cast<uint32_t>(first->GetHeight());
  // In microseconds as in the AVI header, which makes 20 frames a second.
  frameDuration = 50000;
  frameCount = 1;
  for (int64_t from = end;;) {
    const int64_t start = FindMarker(static_cast<uint32_t>(from), 0xD8);
    if (start < 0) break;
    const int64_t next = FindImageEnd(static_cast<uint32_t>(start));
    if (next < 0) break;
    ++frameCount;
    from = next;
  }
}

void VAviParser::NextFrame(uint32_t& offset, uint32_t& length) {
  const uint64_t size = Size();
  if (sequence_) {
    const int64_t start = FindMarker(offset_, 0xD8);
    // There is no wrapping round: reading past the last image throws, so callers stop at the frame
    // count or call Start again.
    if (start < 0) Fail();
    const int64_t end = FindImageEnd(static_cast<uint32_t>(start));
    if (end < 0) Fail();
    offset_ = static_cast<uint32_t>(end);
    offset = static_cast<uint32_t>(start);
    length = static_cast<uint32_t>(end - start);
    return;
  }
  // The first read after Start looks for the movi list; its chunks begin right after the word.
  // From then on offset_ is at least 4, so the search is not repeated.
  if (offset_ == 0) {
    const uint8_t* hit = nullptr;
    for (uint64_t i = 0; i + 4 <= size; ++i)
      if (Data()[i] == 'm' && std::memcmp(Data() + i, "movi", 4) == 0) {
        hit = Data() + i;
        break;
      }
    if (!hit) Fail();
    offset_ = static_cast<uint32_t>(hit - Data() + 4);
  }
  for (;;) {
    if (uint64_t{offset_} + 8 > size) Fail();
    const uint8_t* id = Data() + offset_;
    const uint64_t chunk = U32(offset_ + 4);
    const uint64_t body = uint64_t{offset_} + 8;
    // Written as a subtraction from the size; body cannot exceed it after the check above.
    if (chunk > size - body) Fail();
    // An odd chunk is followed by a pad byte, which a cut file may lack.
    offset_ = static_cast<uint32_t>(std::min(body + chunk + (chunk & 1), size));
    // The last two letters of an id give the kind: 01wb is audio and skipped, 00dc is a compressed
    // frame. Anything else throws, including the idx1 index that commonly follows the last frame.
    if (id[2] == 'w' && id[3] == 'b') continue;
    if (id[2] != 'd' || id[3] != 'c') Fail();
    offset = static_cast<uint32_t>(body);
    length = static_cast<uint32_t>(chunk);
    return;
  }
}

VBitmap* VAviParser::GetNextFrame() {
  uint32_t offset = 0, length = 0;
  // Moves on before decoding, so after a frame that fails to decode the next call tries the
  // following one.
  NextFrame(offset, length);
  std::unique_ptr<VBitmap> frame(Decode(offset, length));
  // The grid copies every frame as the header's size.
  if (static_cast<uint32_t>(frame->GetWidth()) != width_ || static_cast<uint32_t>(frame->GetHeight()) != height_)
    Fail();
  return frame.release();
}

void VAviParser::ReadNextFrame(uint32_t* pixels, size_t stride) {
  uint32_t offset = 0, length = 0;
  NextFrame(offset, length);
  const uint8_t* data = Data() + offset;
  const int width = static_cast<int>(width_), height = static_cast<int>(height_);
  const size_t words = static_cast<size_t>(width);
  // The frame is decoded into a buffer of the parser's own, which stays in
  // the caches from frame to frame, and hashed and copied from there.
  const uint32_t* rows;
  // Declared outside the branch because rows points into this bitmap until the copy and the hash
  // are done.
  std::unique_ptr<VBitmap> frame;
  if (ImageCodecs::Identify(data, length) == ImageCodecs::Kind::Jpeg) {
    scratch_.resize(words * static_cast<size_t>(height));
    // Also false when the image has another size than Start recorded, so no separate check is
    // needed. The caller's rows are still untouched at this point.
    if (!ImageCodecs::DecodeJpegInto(data, length, scratch_.data(), width, height, words)) Fail();
    rows = scratch_.data();
  } else {
    // Frames of another kind are rare: through a bitmap of their own.
    frame.reset(Decode(offset, length));
    if (frame->GetWidth() != width || frame->GetHeight() != height) Fail();
    rows = frame->GetPixel();
  }
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels + static_cast<size_t>(y) * stride, rows + static_cast<size_t>(y) * words,
                words * sizeof(uint32_t));
  hash_ = VBitmap::HashRows(rows, words, width, height);
}
