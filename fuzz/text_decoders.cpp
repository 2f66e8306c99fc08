// The two decoders of text files, UTF-8 and the ANSI form. Whatever a decoder
// makes of the bytes must survive being written in that encoding and read
// again, as far as the encoding can hold it. The UTF-8 decoder must agree with
// the string decoder followed by the CR LF fold, and both decoders must give
// the same from a source and into a destination seen through the plain
// stream interface as from and into memory.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "foundation/tests/UnitStream.h"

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

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  abort();
}

// The units the decoder writes from and into memory, which it must write
// alike through the plain interface, leaving the source at the same place.
std::u16string SamePlainly(Converter decode, const uint8_t* data, size_t size, const char* what) {
  VBufferStream raw(const_cast<uint8_t*>(data), static_cast<int>(size), VStream::amRead);
  VMemoryStream memory(4096);
  decode(memory, raw);
  int end = raw.GetPosition();
  raw.SetPosition(0);
  VMemoryStream units(4096);
  // The source's bytes through the plain interface, a few at a read, and the
  // units written into memory the same way.
  UnitStream source(raw, 7), destination(units);
  decode(destination, source);
  if (raw.GetPosition() != end || VStream::Compare(memory, units) != 1) Fail(what);
  return std::u16string(static_cast<const char16_t*>(memory.GetMemory()), static_cast<size_t>(memory.GetSize() / 2));
}

std::u16string Utf8Lines(const uint8_t* data, size_t size) {
  std::u16string units(size, u'\0');
  units.resize(static_cast<size_t>(
      VString::DecodeUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size), units.data())));
  std::u16string folded;
  for (size_t i = 0; i < units.size(); ++i)
    if (!(units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n')) folded += units[i];
  return folded;
}

void RoundTrip(Converter decode, Converter encode, const VString& text, const VString& expected, const char* what) {
  VMemoryStream units(4096);
  units.WriteString(text);
  VMemoryStream bytes(4096);
  units.SetPosition(0);
  encode(bytes, units);
  if (Convert(decode, bytes) != expected) {
    std::fprintf(stderr, "%s: ", what);
    Fail("the text does not read back as written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VString utf8 = Decoded(&VStream::UTF82Unicode, data, size);
  if (SamePlainly(&VStream::UTF82Unicode, data, size, "UTF-8: a plain stream reads otherwise") != Utf8Lines(data, size))
    Fail("UTF-8: not the string decoder's text");
  SamePlainly(&VStream::Ansi2Unicode, data, size, "ANSI: a plain stream reads otherwise");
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
