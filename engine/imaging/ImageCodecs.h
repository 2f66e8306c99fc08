#pragma once

#include <cstddef>
#include <cstdint>

class VStream;

// The standard decoders and the PNG encoder behind the platform image
// reader, kept out of the public headers. Pixels are the engine's words:
// red in bits 0 to 7, green 8 to 15, blue 16 to 23, alpha 24 to 31.
namespace ImageCodecs {

// Where a decoder puts the image once it knows its size.
class Sink {
public:
  // A zero-filled buffer of width x height words; may throw.
  virtual uint32_t* Allocate(int width, int height) = 0;

protected:
  ~Sink() = default;
};

enum class Kind { Unknown, Png, Jpeg, Gif, Bmp };
Kind Identify(const uint8_t* data, size_t size);

// Each returns false for a corrupt or oversized image; the sink may have
// been filled in part. Exceptions of the sink pass through.
bool DecodePng(const uint8_t* data, size_t size, Sink& sink);
bool DecodeJpeg(const uint8_t* data, size_t size, Sink& sink);
// A JPEG image of exactly width x height straight into the caller's rows,
// stride words apart; false for another size too.
bool DecodeJpegInto(const uint8_t* data, size_t size, uint32_t* pixels, int width, int height, size_t stride);
bool DecodeGif(const uint8_t* data, size_t size, Sink& sink);

// A PNG file of the words, alpha kept; false when the encoder fails or the
// stream refuses the bytes.
bool EncodePng(const uint32_t* pixels, int width, int height, VStream& stream);

}  // namespace ImageCodecs
