// The two decoders of text files, UTF-8 and the ANSI form. Whatever a decoder
// makes of the bytes must survive being written in that encoding and read
// again, as far as the encoding can hold it.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"

namespace {

using Converter = void (*)(VStream& destination, VStream& source);

VString Convert(Converter convert, VStream& source) {
  VMemoryStream destination(4096);
  source.SetPosition(0);
  convert(destination, source);
  destination.SetPosition(0);
  return destination.ReadString();
}

VString Decoded(Converter decode, const uint8_t* data, size_t size) {
  VBufferStream raw(const_cast<uint8_t*>(data), static_cast<int>(size), VStream::amRead);
  return Convert(decode, raw);
}

void RoundTrip(Converter decode, Converter encode, const VString& text, const VString& expected, const char* what) {
  VMemoryStream units(4096);
  units.WriteString(text);
  VMemoryStream bytes(4096);
  units.SetPosition(0);
  encode(bytes, units);
  if (Convert(decode, bytes) != expected) {
    std::fprintf(stderr, "%s: the text does not read back as written\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VString utf8 = Decoded(&VStream::UTF82Unicode, data, size);
  RoundTrip(&VStream::UTF82Unicode, &VStream::Unicode2UTF8, utf8, utf8, "UTF-8");
  VString ansi = Decoded(&VStream::Ansi2Unicode, data, size);
  // The ANSI form drops units 1 to 7 and reads a carriage return as a line
  // end; it writes a backslash as itself, generated C code needing it so: a
  // backslash before "U" may read back as an escape.
  std::u16string expected;
  for (char16_t unit : ansi.View())
    if (unit >= 8) expected.push_back(unit == u'\r' ? u'\n' : unit);
  if (expected.find(u"\\U") == std::u16string::npos && expected.find(u"\\u") == std::u16string::npos)
    RoundTrip(&VStream::Ansi2Unicode, &VStream::Unicode2Ansi, ansi,
              VString(expected.data(), static_cast<int>(expected.size())), "ANSI");
  return 0;
}
