/*
 * Turns pixel data and header settings into complete files held in a std::string. BMP and AVI
 * bytes are put together field by field with Put16 and Put32, so a test can make header fields
 * that disagree with the data. PNG, JPEG and GIF go through libpng, libjpeg and giflib, which
 * write into memory. The structs are filled in first and their Bytes() is called last. Pixel words
 * hold red in the lowest byte, whereas palettes are 0x00RRGGBB.
 */
#pragma once

// Small image files made by the tests, with the standard encoders or by hand.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace images {

// Low byte first whatever the host's byte order; bits above 16 are dropped, so 0x12345 is stored
// as 45 23.
inline void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A BMP file; rows are given as stored in the file (bottom row first for a
// positive height) and padded here to whole 32-bit words.
struct Bmp {
  uint32_t headerSize = 40;
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // with compression 3
  std::vector<std::vector<uint8_t>> rows;
  // Shifts only the offset written in the header; the pixels stay where they are, so a nonzero
  // value makes the two disagree.
  int64_t offsetAdjust = 0;
  uint32_t fileSizeField = 0;  // 0: the real size

  std::string Bytes() const {
    std::string info;
    Put32(info, headerSize);
    // A 12-byte header has 16-bit sizes and ends after the bit depth; the other kinds have 32-bit
    // sizes and go on with the compression and palette fields.
    if (headerSize == 12) {
      Put16(info, uint32_t(width));
      Put16(info, uint32_t(height));
      Put16(info, 1);
      Put16(info, bits);
    } else {
      Put32(info, uint32_t(width));
      Put32(info, uint32_t(height));
      Put16(info, 1);
      Put16(info, bits);
      Put32(info, compression);
      Put32(info, 0);
      Put32(info, 2835);
      Put32(info, 2835);
      Put32(info, colorsUsed);
      Put32(info, 0);
      // Fills longer headers with zeros up to headerSize; the masks follow behind and are not
      // counted in it.
      info.resize(headerSize, '\0');
      for (uint32_t m : masks) Put32(info, m);
    }
    for (uint32_t c : palette) {
      // Stored as blue, green, red, with a fourth byte except behind the 12-byte header.
      info += char(c & 0xFF);
      info += char((c >> 8) & 0xFF);
      info += char((c >> 16) & 0xFF);
      if (headerSize != 12) info += '\0';
    }
    std::string pixels;
    for (const auto& row : rows) {
      std::string r(row.begin(), row.end());
      while (r.size() % 4) r += '\0';
      pixels += r;
    }
    std::string file = "BM";
    // The file header takes 14 bytes: with a 40-byte header and no palette or masks the pixels
    // start at 54, and one 24-bit pixel, padded to 4 bytes, makes a file of 58.
    const uint32_t offset = uint32_t(14 + info.size() + offsetAdjust);
    const uint32_t size = uint32_t(14 + info.size() + pixels.size());
    Put32(file, fileSizeField ? fileSizeField : size);
    Put32(file, 0);
    Put32(file, offset);
    return file + info + pixels;
  }
};

inline void PngWrite(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
inline void PngFlush(png_structp) {}
// libpng requires that its error handler does not return; aborting meets that without a setjmp in
// Bytes().
inline void PngAbort(png_structp, png_const_charp message) {
  std::fprintf(stderr, "test PNG writer: %s\n", message);
  std::abort();
}

// A PNG of raw sample rows (as libpng takes them: big-endian 16-bit samples,
// packed low bit depths).
struct Png {
  int width = 1;
  int height = 1;
  int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int depth = 8;
  bool interlaced = false;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint8_t> alphas;    // tRNS of a palette image
  int transparentGrey = -1;       // tRNS of a grey image
  int level = -1;                 // zlib level, -1 the default
  int strategy = -1;              // zlib strategy, -1 the default
  // Must hold height rows, each long enough for width, colorType and depth, because libpng reads
  // them through bare pointers.
  std::vector<std::vector<uint8_t>> rows;

  std::string Bytes() const {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngAbort, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    if (level >= 0) png_set_compression_level(png, level);
    if (strategy >= 0) png_set_compression_strategy(png, strategy);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colors;
    for (uint32_t c : palette) colors.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    if (!colors.empty()) png_set_PLTE(png, info, colors.data(), int(colors.size()));
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_color_16 grey{};
    grey.gray = png_uint_16(transparentGrey);
    if (transparentGrey >= 0) png_set_tRNS(png, info, nullptr, 0, &grey);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& row : rows) pointers.push_back(const_cast<png_bytep>(row.data()));
    // Needs all the rows at once, since with Adam7 interlacing libpng goes over them several
    // times.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
  }
};

// An 8-bit RGBA PNG of pixel words.
inline std::string RgbaPng(int width, int height, const std::vector<uint32_t>& pixels) {
  Png png;
  png.width = width;
  png.height = height;
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * width + x];
      for (int k = 0; k < 4; ++k) row.push_back(uint8_t(p >> (8 * k)));
    }
    png.rows.push_back(row);
  }
  return png.Bytes();
}

// A baseline JPEG of pixel words (alpha ignored).
inline std::string Jpeg(int width, int height, const std::vector<uint32_t>& pixels, int quality = 95) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and enlarges it as needed; freeing it
  // is left to the caller.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBX;
  // Chooses its defaults by in_color_space, so that has to be set before.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The words are read as bytes in memory order, so red comes first only on a little-endian
    // host; the fourth byte is skipped.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels.data() + size_t(info.next_scanline) * width));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

inline std::string SolidJpeg(int width, int height, uint32_t color) {
  return Jpeg(width, height, std::vector<uint32_t>(size_t(width) * height, color));
}

// giflib takes a return value other than n as a failed write.
inline int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
  return n;
}

// A GIF of one or more frames of palette indices, each placed at (left, top).
struct GifFrame {
  int left = 0, top = 0, width = 1, height = 1;
  int transparent = -1;
  std::vector<uint8_t> indices;
};

inline std::string Gif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<GifFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  std::vector<GifColorType> colors;
  for (uint32_t c : palette) colors.push_back({GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)});
  // giflib makes a map only for a power of two of colours, so the palette must have 2, 4, 8 and so
  // on up to 256 entries.
  ColorMapObject* map = GifMakeMapObject(int(colors.size()), colors.data());
  // Has to come before the screen descriptor, which writes the version; true selects GIF89a, the
  // version that has graphics control extensions.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  for (const GifFrame& frame : frames) {
    GraphicsControlBlock control{};
    control.TransparentColor = frame.transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, nullptr);
    for (int y = 0; y < frame.height; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(frame.indices.data() + size_t(y) * frame.width), frame.width);
  }
  EGifCloseFile(gif, &error);
  // giflib keeps its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

// An AVI file of motion-JPEG frames; extra chunks of the movie list are
// given whole (identifier, size and data).
struct Avi {
  // frames is only the count claimed in the header; nothing here compares it with chunks.
  uint32_t width = 1, height = 1, frames = 0, microseconds = 40000;
  std::string handler = "MJPG";
  bool audioFirst = false;
  std::vector<std::string> chunks;

  static std::string Chunk(const std::string& id, const std::string& data) {
    std::string s = id;
    // The size leaves out the padding byte: "abc" gets size 3 but takes up 4 bytes.
    Put32(s, uint32_t(data.size()));
    s += data;
    if (data.size() & 1) s += '\0';
    return s;
  }
  static std::string List(const std::string& type, const std::string& content) {
    std::string s = "LIST";
    Put32(s, uint32_t(content.size() + 4));
    return s + type + content;
  }
  std::string Bytes() const {
    // Width and height stay zero in this header; only the stream format below carries them.
    std::string avih;
    Put32(avih, microseconds);
    Put32(avih, 0);
    Put32(avih, 0);
    Put32(avih, 0);
    Put32(avih, frames);
    avih.resize(56, '\0');
    auto streamHeader = [](const std::string& type, const std::string& handler) {
      std::string s = type + handler;
      s.resize(56, '\0');
      return s;
    };
    std::string bitmapInfo;
    Put32(bitmapInfo, 40);
    Put32(bitmapInfo, width);
    Put32(bitmapInfo, height);
    Put16(bitmapInfo, 1);
    Put16(bitmapInfo, 24);
    bitmapInfo += "MJPG";
    bitmapInfo.resize(40, '\0');
    const std::string video = List("strl", Chunk("strh", streamHeader("vids", handler)) + Chunk("strf", bitmapInfo));
    const std::string audio =
        List("strl", Chunk("strh", streamHeader("auds", std::string(4, '\0'))) + Chunk("strf", std::string(16, '\0')));
    // The audio stream is present only with audioFirst, which makes the video stream the second
    // one.
    const std::string header = List("hdrl", Chunk("avih", avih) + (audioFirst ? audio + video : video));
    std::string movi;
    for (const auto& c : chunks) movi += c;
    const std::string body = "AVI " + header + List("movi", movi);
    std::string file = "RIFF";
    Put32(file, uint32_t(body.size()));
    return file + body;
  }
};

}  // namespace images
