// png-diff FOLDER...: decodes every *.png under the folders with the engine's
// own decoder and with libpng, from memory, and reports the files the own
// decoder refuses while libpng reads them, the files whose colours differ,
// and the time of both. Colours are compared as the own decoder defines
// them: palette entries looked up, 16-bit samples cut to their high byte,
// transparency chunks ignored (libpng is told to skip tRNS). Each decoder
// runs on a file a few times and keeps its fastest time.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/Imaging.h"

namespace {

using Clock = std::chrono::steady_clock;

// A read cursor over a file already in memory. It borrows the bytes, so the string must outlive
// the read, and position never passes their size.
struct Source {
  const std::string* bytes;
  size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<Source*>(png_get_io_ptr(png));
  // Comparing with the bytes left, rather than adding n to position, cannot overflow. png_error
  // does not return, so nothing is copied from a truncated file.
  if (n > s->bytes->size() - s->position) png_error(png, "read past the end");
  std::copy_n(s->bytes->data() + s->position, n, reinterpret_cast<char*>(out));
  s->position += n;
}

// Swallows libpng's warnings, which would otherwise mix with the report.
void Quiet(png_structp, png_const_charp) {}

// RGBA words (red in the low byte) or an empty vector when libpng fails.
std::vector<uint32_t> Libpng(const std::string& bytes, std::string& error) {
  std::vector<uint32_t> pixels;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, nullptr, Quiet);
  png_infop info = png_create_info_struct(png);
  // libpng requires that an error handler never returns: this one keeps the message for the report
  // and jumps back to the setjmp below.
  png_set_error_fn(png, &error, [](png_structp p, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(p)) = message;
    png_longjmp(p, 1);
  }, Quiet);
  Source source{&bytes, 0};
  // setjmp gives 0 at first; a later libpng error comes back here with a nonzero value. The empty
  // vector tells the caller that the read failed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    pixels.clear();
    return pixels;
  }
  png_set_read_fn(png, &source, ReadFromMemory);
  static const png_byte trns[] = {'t', 'R', 'N', 'S', 0};
  // Each entry of the list is four letters and a zero. Were tRNS kept, png_set_expand would turn
  // it into alpha and the colours would differ.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, trns, 1);
  // Lifts libpng's default limits on width and height, so that it does not refuse a large image
  // for its size alone.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // These steps bring every format to four bytes a pixel, which the rows below rely on: palette
  // and low-bit gray become 8-bit samples, gray becomes RGB, and 0xFF fills in where there is no
  // alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image run all passes of an interlaced file; it has to be set before the info is
  // updated.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
  pixels.resize(size_t{width} * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels.data() + size_t{y} * width);
  png_read_image(png, rows.data());
  // Reads on past the pixels, so an error in the chunks after them also counts as a failed read.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pixels;
}

// An empty result means failure, as with Libpng. The size is cast to int, so the caller must keep
// it within 0x7FFFFFFF.
std::vector<uint32_t> Own(const std::string& bytes, std::string& error) {
  VBitmap bitmap;
  try {
    VBitmapReaderPng(&bitmap, bytes.data(), static_cast<int>(bytes.size())).Read();
  } catch (const VException& e) {
    error = e.ToUtf8();
    return {};
  }
  std::vector<uint32_t> pixels(bitmap.GetPixel(), bitmap.GetPixel() + bitmap.GetPixelCount());
  // With a palette, the low byte of each pixel is an index; the looked-up colour replaces it to
  // match libpng's expanded output.
  if (const VPalette* palette = bitmap.GetPalette())
    for (uint32_t& p : pixels) p = palette->GetColor(static_cast<uint8_t>(p));
  return pixels;
}

template <class Decode>
double Fastest(Decode decode, int repetitions) {
  double best = 1e30;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = Clock::now();
    decode();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png-diff FOLDER...\n");
    return 2;
  }
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             argv[i], std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (error) break;
      std::string extension = it->path().extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
      if (extension == ".png" && it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
    }
  }
  // Directory order is unspecified; sorting keeps the report's order stable between runs.
  std::sort(files.begin(), files.end());
  int bothRead = 0, libpngOnly = 0, ownOnly = 0, neither = 0, differ = 0;
  double ownTime = 0, libpngTime = 0;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Such a file still counts in the total, but in none of the four outcomes.
    if (bytes.size() > 0x7FFFFFFF) continue;
    std::string ownError, libpngError;
    const std::vector<uint32_t> own = Own(bytes, ownError), peer = Libpng(bytes, libpngError);
    const bool ownRead = !own.empty(), peerRead = !peer.empty();
    if (ownRead && peerRead) {
      ++bothRead;
      if (own != peer) {
        ++differ;
        size_t at = 0;
        while (own[at] == peer[at]) ++at;
        std::printf("DIFFER   %s (pixel %zu: own %08X, libpng %08X)\n", path.c_str(), at, own[at], peer[at]);
      }
      // Small files give short, noisy times, so they run three times; from 200000 bytes on, once.
      // Only files both decoders read are timed, so the two sums cover the same work.
      const int repetitions = bytes.size() < 200000 ? 3 : 1;
      std::string ignored;
      ownTime += Fastest([&] { Own(bytes, ignored); }, repetitions);
      libpngTime += Fastest([&] { Libpng(bytes, ignored); }, repetitions);
    } else if (peerRead) {
      ++libpngOnly;
      std::printf("REFUSED  %s (%s)\n", path.c_str(), ownError.c_str());
    } else if (ownRead) {
      ++ownOnly;
      std::printf("OWN ONLY %s (libpng: %s)\n", path.c_str(), libpngError.c_str());
    } else {
      ++neither;
    }
  }
  std::printf("files %zu, both read %d, refused by the own decoder only %d, by libpng only %d, by both %d, "
              "colours differ %d\n",
              files.size(), bothRead, libpngOnly, ownOnly, neither, differ);
  std::printf("time over the files both read: own %.3f s, libpng %.3f s, ratio %.2f\n", ownTime, libpngTime,
              libpngTime > 0 ? ownTime / libpngTime : 0.0);
  // Files that only the own decoder reads, or that neither reads, do not fail the run.
  return libpngOnly || differ ? 1 : 0;
}
