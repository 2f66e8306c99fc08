/*
 * Writes the pixel data of one language as hex dumps under macro lines whose names carry the
 * plane, the bits per pixel and the rotation. Compressed data forms one block of 32-bit words,
 * direct data one block or two depending on the second plane.
 */
#include "BitmapPixels.h"

#include <charconv>
#include <cmath>

namespace BitmapPixels {

namespace {

// Widths other than these three, including 0, give no suffix and are dumped as bytes by DumpPlane.
VString WidthSuffix(int bits) {
  switch (bits) {
    case 8: return u"_U8";
    case 16: return u"_U16";
    case 32: return u"_U32";
    default: return VString();
  }
}

// The dump functions count elements, so the byte size is divided by the element size, but the
// result is in bytes.
int DumpPlane(VGenerator* body, VMemoryStream* plane, int bits) {
  const int bytes = plane->GetSize();
  body->Indent(2);
  const void* data = plane->GetMemory();
  if (bits == 32)
    body->PutHexDump32(data, bytes / 4, 0, 0, 0);
  else if (bits == 16)
    body->PutHexDump16(data, bytes / 2, 0, 0);
  else
    body->PutHexDump8(data, bytes, 0);
  body->NewLine();
  body->Indent(-2);
  return bytes;
}

}  // namespace

VString RotationSuffix(int orientation) {
  switch (orientation) {
    case 1: return u"_R90";
    case 2: return u"_R180";
    case 3: return u"_R270";
    default: return VString();
  }
}

VString FormatRatio(double ratio) {
  char text[64];
  // Infinity and NaN would be printed as words, so they are shown as 0.00.
  if (!std::isfinite(ratio)) ratio = 0;
  const auto result = std::to_chars(text, text + sizeof text, ratio, std::chars_format::fixed, 2);
  return VString::FromUtf8(std::string(text, result.ptr));
}

int EmitCompressedPixels(VGenerator* body, VFrameCompressor* compressor, int orientation, const VString& name,
                         const VString& language) {
  // Finish has to come before the size and the data are read. The size is in bits, so 32 of them
  // make a word.
  compressor->Finish();
  const int words = compressor->GetSize(0) / 32;
  const double ratio = compressor->GetRatio();
  body->SoftNewLine(1);
  body->Put(VString(u"KV_BITMAP_PIXEL") + RotationSuffix(orientation) + VString(u"( %0, %1 )").Format(name, language));
  body->Tabulator(64);
  // The comment shows the inverse of the ratio as a percentage: a ratio of 4 prints 25.00. Zero or
  // less prints 0.00 and avoids the division.
  body->Put(u"/* ratio " + FormatRatio(ratio > 0 ? 100.0 / ratio : 0.0) + u" % */\n");
  body->Indent(2);
  body->PutHexDump32(compressor->GetData(0), words, 0, 0, 0);
  body->NewLine();
  body->Indent(-2);
  return 4 * words;
}

int EmitDirectPixels(VGenerator* body, VMemoryStream* plane1, int bits1, VMemoryStream* plane2, int bits2,
                     int orientation, const VString& name, const VString& language) {
  const bool second = plane2->GetSize() > 0;
  const VString arguments = VString(u"( %0, %1 )\n").Format(name, language);
  body->SoftNewLine(1);
  // The name ends in 1 just when a second block follows.
  body->Put(VString(second ? u"KV_BITMAP_PIXEL1" : u"KV_BITMAP_PIXEL") + WidthSuffix(bits1) +
            RotationSuffix(orientation) + arguments);
  int bytes = DumpPlane(body, plane1, bits1);
  if (second) {
    body->SoftNewLine(1);
    body->Put(VString(u"KV_BITMAP_PIXEL2") + WidthSuffix(bits2) + RotationSuffix(orientation) + arguments);
    bytes += DumpPlane(body, plane2, bits2);
  }
  return bytes;
}

}  // namespace BitmapPixels
