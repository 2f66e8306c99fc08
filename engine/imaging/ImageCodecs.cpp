/*
 * Recognises images by their leading bytes, decodes PNG, JPEG and the first GIF frame from memory,
 * and writes PNG to a VStream. The PNG and JPEG code is split in two: an outer function owns the
 * library's state and the setjmp point, and an inner one makes the calls that may jump back to it.
 * Image dimensions are checked before a decoder asks its Sink for memory, and decoded pixels go
 * straight into the buffer the Sink returns. Library errors, limits and cut input all end as a
 * false result, while exceptions of the Sink are passed on after the library's state is freed.
 */
#include "imaging/ImageCodecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "foundation/VStream.h"
#include "imaging/VBitmapReader.h"

namespace ImageCodecs {

// Each size test stands before the bytes it covers are read, so short or empty input falls through
// to Unknown.
Kind Identify(const uint8_t* data, size_t size) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::memcmp(data, png, 8) == 0) return Kind::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Kind::Jpeg;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return Kind::Gif;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return Kind::Bmp;
  return Kind::Unknown;
}

// The parameters are 64 bits wide so that the product of two 32-bit sizes cannot wrap: 65536 x
// 65536 would be 0 in 32 bits. An empty image is refused by the same test.
static bool TooLarge(uint64_t width, uint64_t height) {
  return width == 0 || height == 0 || width * height > static_cast<uint64_t>(VBitmapReader::MaxPixels);
}

// --- PNG ---------------------------------------------------------------------

namespace {

// The read position never passes size, because PngRead checks before it advances; the subtraction
// there relies on this.
struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

void PngRead(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with the bytes that remain avoids a sum that could overflow. png_error does not
  // return: it ends in PngError, so the copy below is not reached.
  if (count > source->size - source->position) png_error(png, "truncated");
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
}

// libpng requires that an error handler does not return. The jump lands in the setjmp of DecodePng
// or EncodePng, whichever is running.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Installed so that libpng does not print warnings to stderr, as its default handler would.
void PngWarning(png_structp, png_const_charp) {}

// libpng may jump out of this function: it holds nothing with a destructor.
bool PngDecodeRows(png_structp png, png_infop info, size_t fileSize, Sink& sink) {
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (TooLarge(width, height)) return false;
  // Deflate expands at most about 1032 times: a small file cannot hold a
  // large image, so refuse it before allocating.
  const uint64_t rawRow = (uint64_t{width} * png_get_channels(png, info) * depth + 7) / 8 + 1;
  // The row size is that of the stored format plus one filter byte. An 8-bit RGBA image of 1000 x
  // 1000 has rows of 4001 bytes, 4001000 in all, so a file below 3876 bytes is refused.
  if (rawRow * height / 1032 > fileSize) return false;

  // Together these turn every colour type into four bytes, R, G, B, A: palettes, low depths and
  // transparency chunks are expanded, 16 bits cut to 8, grey spread to three channels, and an
  // opaque alpha added where there is none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Has to be requested before png_read_update_info. It gives 7 passes for an interlaced image and
  // 1 otherwise.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // png_read_row writes this many bytes without knowing the buffer, so any other row size would
  // run over into the next row or past the end.
  if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;

  uint32_t* pixels = sink.Allocate(static_cast<int>(width), static_cast<int>(height));
  // Every pass goes over all rows and fills in only its own pixels, so the rows must keep what
  // earlier passes wrote.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(pixels + size_t{y} * width), nullptr);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Sink& sink) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngSource source{data, size, 0};
  // A local that changes after setjmp has a defined value after the jump only if it is volatile.
  volatile bool done = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &source, PngRead);
    // Lifts libpng's own limit on each side, leaving the decision to the pixel count in TooLarge.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // Caps the memory for a single ancillary chunk at 4 MiB, since the size check on the image
    // does not cover chunks.
    png_set_chunk_malloc_max(png, 1 << 22);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    try {
      done = PngDecodeRows(png, info, size, sink);
    } catch (...) {
      // A Sink exception skips the cleanup below, so the read state is freed here before it
      // travels on.
      png_destroy_read_struct(&png, &info, nullptr);
      throw;
    }
  }
  // Reached both after a normal return and after a jump from PngError; in the latter case done is
  // still false.
  png_destroy_read_struct(&png, &info, nullptr);
  return done;
}

// --- JPEG --------------------------------------------------------------------

namespace {

// The manager must stay the first member: libjpeg hands back only a pointer to it, and the
// handlers cast that to the whole struct.
struct JpegErrors {
  jpeg_error_mgr manager;
  jmp_buf jump;
  int warnings;
};

// Replaces libjpeg's default handler, which ends the process. It must not return, as libjpeg does
// not expect to continue after a fatal error.
void JpegExit(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Data that ends early would be decoded as grey to the last row; a cut
// file is corrupt here, and so is one that warns without end.
void JpegMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  // Negative levels are warnings about corrupt data; other levels are trace messages and are
  // dropped. A premature end stops decoding at once, other warnings at the 101st.
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || ++errors->warnings > 100)) longjmp(errors->jump, 1);
}

// Bounds the time rather than the memory: a scan can be a few bytes in the file and still cost a
// pass over a large image.
void JpegProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  // Each progressive scan passes over the whole image again.
  if (decompress->progressive_mode && decompress->input_scan_number > 500) JpegExit(info);
}

// libjpeg may jump out of this function: it holds nothing with a destructor.
// Rows lie stride words apart, or width words when stride is 0; a sink that
// gives no buffer refuses the image.
bool JpegDecodeRows(jpeg_decompress_struct& info, Sink& sink, size_t stride) {
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (TooLarge(info.image_width, info.image_height)) return false;
  // libjpeg turns YCCK into CMYK but neither of them into RGB, so these two are converted by hand
  // below. Both output formats take four bytes per pixel, which lets either be decoded directly
  // into the destination words.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const JDIMENSION width = info.output_width;
  if (width != info.image_width || info.output_height != info.image_height || info.output_components != 4)
    return false;
  uint32_t* pixels = sink.Allocate(static_cast<int>(width), static_cast<int>(info.output_height));
  if (!pixels) return false;
  if (stride == 0) stride = width;
  while (info.output_scanline < info.output_height) {
    uint32_t* row = pixels + size_t{info.output_scanline} * stride;
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
    if (!cmyk) continue;
    // Adobe writes CMYK inverted; the ink values become colours in place.
    const bool inverted = info.saw_Adobe_marker;
    for (JDIMENSION x = 0; x < width; ++x) {
      // These bytes are the very word written below, so all four are loaded before it is
      // overwritten.
      const uint8_t* p = reinterpret_cast<const uint8_t*>(row + x);
      uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      // With the values turned so that 255 means no ink, each colour is scaled by the black value.
      // Plain cyan 55 and black 0 become 200 and 255, and red is 200 * 255 / 255 = 200.
      row[x] = (c * k / 255) | (m * k / 255) << 8 | (y * k / 255) << 16 | 0xFF000000u;
    }
  }
  return true;
}

// The caller's rows, for an image of their size only.
class FixedSink final : public Sink {
public:
  FixedSink(uint32_t* pixels, int width, int height) : pixels_(pixels), width_(width), height_(height) {}
  uint32_t* Allocate(int width, int height) override {
    return width == width_ && height == height_ ? pixels_ : nullptr;
  }

private:
  uint32_t* pixels_;
  int width_, height_;
};

bool DecodeJpegRows(const uint8_t* data, size_t size, Sink& sink, size_t stride) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = JpegProgress;
  // The error manager has to be in place before jpeg_create_decompress, which can already report
  // errors. jpeg_std_error fills in all handlers, so the replacements come after it.
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegExit;
  errors.manager.emit_message = JpegMessage;
  errors.warnings = 0;
  volatile bool done = false;
  if (setjmp(errors.jump) == 0) {
    jpeg_create_decompress(&info);
    // Set after creation, because jpeg_create_decompress clears the struct apart from its error
    // manager and client data.
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    try {
      done = JpegDecodeRows(info, sink, stride);
    } catch (...) {
      jpeg_destroy_decompress(&info);
      throw;
    }
  }
  jpeg_destroy_decompress(&info);
  return done;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Sink& sink) { return DecodeJpegRows(data, size, sink, 0); }

// The buffer must hold height rows at the given stride. Rows are written as they are decoded, so a
// false result may leave some of them changed.
bool DecodeJpegInto(const uint8_t* data, size_t size, uint32_t* pixels, int width, int height, size_t stride) {
  FixedSink sink(pixels, width, height);
  return DecodeJpegRows(data, size, sink, stride);
}

// --- GIF ---------------------------------------------------------------------

namespace {

struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

// Returns fewer bytes than asked at the end of the data, which giflib takes as a read error. A
// negative count is treated as 0.
int GifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), source->size - source->position);
  std::memcpy(out, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Paints the frame onto a canvas of the logical screen's size. Parts of the frame outside are
// clipped, and pixels it does not cover keep the Sink's zero, which is fully transparent. giflib
// reports errors by return value, so a vector may live here, unlike in the PNG and JPEG
// counterparts.
bool GifDecodeFirstFrame(GifFileType* gif, size_t fileSize, Sink& sink) {
  if (TooLarge(static_cast<uint32_t>(gif->SWidth), static_cast<uint32_t>(gif->SHeight))) return false;
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    // The file ended before any image appeared.
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        // A control block without a transparent colour yields -1, which matches no pixel index.
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      // The remaining sub-blocks must be read up to the null block before the next record type can
      // be read.
      while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || frame.Width <= 0 || frame.Height <= 0) return false;
    // One 12-bit code yields at most 4096 pixels.
    const uint64_t framePixels = uint64_t(frame.Width) * uint64_t(frame.Height);
    // Codes are at least 3 bits long, so a byte holds fewer than three. A file of 1000 bytes is
    // therefore allowed about 3000 * 4096 = 12288000 pixels.
    if (framePixels > static_cast<uint64_t>(VBitmapReader::MaxPixels) || framePixels / 4096 > fileSize * 3)
      return false;

    const int width = gif->SWidth, height = gif->SHeight;
    uint32_t* pixels = sink.Allocate(width, height);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Interlaced rows arrive in four passes. For 10 rows the order is 0 8, then 4, then 2 6, then
    // 1 3 5 7 9.
    static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int start = frame.Interlace ? starts[pass] : 0, step = frame.Interlace ? steps[pass] : 1;
      for (int row = start; row < frame.Height; row += step) {
        // The line is read even when its row lies off the canvas, since the compressed rows can
        // only be consumed in sequence.
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return false;
        const int y = frame.Top + row;
        if (y < 0 || y >= height) continue;
        for (int column = 0; column < frame.Width; ++column) {
          const int x = frame.Left + column, index = line[static_cast<size_t>(column)];
          if (x < 0 || x >= width || index == transparent || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
              uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16 | 0xFF000000u;
        }
      }
    }
    return true;
  }
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, Sink& sink) {
  // Declared before the handle so that it outlives it; giflib reads through this pointer.
  GifSource source{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, GifRead, &error));
  if (!gif) return false;
  return GifDecodeFirstFrame(gif.get(), size, sink);
}

// --- PNG encoding ------------------------------------------------------------

namespace {

struct PngTarget {
  VStream* stream;
  bool failed;
};

void PngWrite(png_structp png, png_bytep data, size_t count) {
  auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
  // No C++ exception may cross libpng's frames.
  try {
    if (target->stream->WriteData(data, static_cast<int>(count)) == static_cast<int>(count)) return;
  } catch (...) {
  }
  // The flag is set first because png_error jumps away. A short write counts as a failure just
  // like an exception.
  target->failed = true;
  png_error(png, "write");
}

// Has nothing to flush, but must be passed: given null, libpng falls back to a flush that takes
// the target for a FILE.
void PngFlush(png_structp) {}

// Rows follow each other without gaps, width words apart. Jumps to EncodePng on an error, so it
// too holds nothing with a destructor.
void PngEncodeRows(png_structp png, png_infop info, const uint32_t* pixels, int width, int height) {
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<size_t>(y) * static_cast<size_t>(width)));
  png_write_end(png, info);
}

}  // namespace

bool EncodePng(const uint32_t* pixels, int width, int height, VStream& stream) {
  if (!pixels || width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  PngTarget target{&stream, false};
  volatile bool done = false;
  // The info pointer is tested before the jump point is set; when it is null the write struct
  // still has to be destroyed below.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &target, PngWrite, PngFlush);
    PngEncodeRows(png, info, pixels, width, height);
    done = true;
  }
  png_destroy_write_struct(&png, &info);
  return done && !target.failed;
}

}  // namespace ImageCodecs
