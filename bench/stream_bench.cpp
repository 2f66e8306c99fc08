// The text-file converters over about a megabyte of text, each into one
// output stream kept from run to run. The one comparison is of the same work:
// the UTF-8 decoder on project text (CR LF becomes LF) beside glibc's iconv
// followed by the same CR LF fold, into a buffer kept the same way. The other
// converters have no peer and report absolute figures only.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "GeneratedProject.h"
#include "foundation/Foundation.h"

namespace {

// Line ends, Latin-1 letters and a few units beyond.
const VMemoryStream& Units() {
  static VMemoryStream units;
  if (units.GetSize() == 0) {
    std::u16string text;
    while (text.size() < 512 * 1024) text += u"  Caption = \"Gr\u00fc\u00dfe \u20ac \U0001F600\";\n";
    units.WriteData(text.data(), static_cast<int>(text.size() * 2));
  }
  return units;
}

void Encode(VMemoryStream& encoded, void (*encode)(VStream&, VStream&)) {
  VBufferStream input(Units().GetMemory(), Units().GetSize(), VStream::amRead);
  encode(encoded, input);
}

void Convert(benchmark::State& state, void (*convert)(VStream&, VStream&), const VMemoryStream& source) {
  VBufferStream input(source.GetMemory(), source.GetSize(), VStream::amRead);
  VMemoryStream output;
  for (auto _ : state) {
    input.SetPosition(0);
    output.Clear();
    convert(output, input);
    benchmark::DoNotOptimize(output.GetMemory());
  }
  state.SetBytesProcessed(state.iterations() * source.GetSize());
}

void Unicode2UTF8(benchmark::State& state) { Convert(state, VStream::Unicode2UTF8, Units()); }
void Unicode2Ansi(benchmark::State& state) { Convert(state, VStream::Unicode2Ansi, Units()); }

void UTF82Unicode(benchmark::State& state) {
  VMemoryStream utf8;
  Encode(utf8, VStream::Unicode2UTF8);
  Convert(state, VStream::UTF82Unicode, utf8);
}

void Ansi2Unicode(benchmark::State& state) {
  VMemoryStream ansi;
  Encode(ansi, VStream::Unicode2Ansi);
  Convert(state, VStream::Ansi2Unicode, ansi);
}

// About a megabyte of unit text as the projects hold it: mostly ASCII, CR LF.
const VMemoryStream& ProjectText() {
  static VMemoryStream bytes;
  if (bytes.GetSize() == 0) {
    std::string text;
    for (int i = 0; text.size() < 1024 * 1024; ++i) text += generated::ClassText(0, i);
    bytes.WriteData(text.data(), static_cast<int>(text.size()));
  }
  return bytes;
}

void UTF82UnicodeProjectText(benchmark::State& state) { Convert(state, VStream::UTF82Unicode, ProjectText()); }

// The peer: glibc's iconv over the same bytes into a buffer of the right
// size, then CR LF folded to LF in place, as the decoder does.
void IconvProjectText(benchmark::State& state) {
  const VMemoryStream& source = ProjectText();
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  std::vector<char> out(2 * static_cast<size_t>(source.GetSize()));
  for (auto _ : state) {
    char* in = static_cast<char*>(source.GetMemory());
    size_t inLeft = static_cast<size_t>(source.GetSize());
    char* to = out.data();
    size_t outLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) state.SkipWithError("iconv failed");
    auto* units = reinterpret_cast<char16_t*>(out.data());
    const auto* end = reinterpret_cast<char16_t*>(to);
    char16_t* w = units;
    for (const char16_t* p = units; p < end; ++p)
      if (*p != u'\r' || p + 1 == end || p[1] != u'\n') *w++ = *p;
    benchmark::DoNotOptimize(w);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * source.GetSize());
}

BENCHMARK(UTF82UnicodeProjectText);
BENCHMARK(IconvProjectText);
BENCHMARK(Unicode2UTF8);
BENCHMARK(UTF82Unicode);
BENCHMARK(Unicode2Ansi);
BENCHMARK(Ansi2Unicode);

}  // namespace
