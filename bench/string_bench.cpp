// VString against std::u16string doing the same work: each pair gives an
// equal string value from the same input (a copy, a concatenation, a message
// with its two arguments put in). A VString copy shares its buffer where a
// std::u16string copies it; both give the caller a value of its own.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/Foundation.h"

namespace {

const VString kName(u"Application::MainView.Caption", 0);
const std::u16string kStdName = u"Application::MainView.Caption";

void VStringCopy(benchmark::State& state) {
  for (auto _ : state) {
    VString copy = kName;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(VStringCopy);

void StdStringCopy(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string copy = kStdName;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(StdStringCopy);

void VStringConcat(benchmark::State& state) {
  for (auto _ : state) {
    VString s = kName + VString(u".") + kName;
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(VStringConcat);

void StdStringConcat(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s = kStdName + u"." + kStdName;
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(StdStringConcat);

void VStringFormat(benchmark::State& state) {
  const VString templ(u"Can not load the unit '%0' because of '%1'.");
  for (auto _ : state) {
    VString s = templ.Format(kName, u"reason");
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(VStringFormat);

void StdStringFormat(benchmark::State& state) {
  const std::u16string templ = u"Can not load the unit '%0' because of '%1'.";
  for (auto _ : state) {
    std::u16string s;
    s.reserve(templ.size() + kStdName.size() + 6);
    for (size_t i = 0; i < templ.size(); ++i) {
      if (templ[i] == u'%' && i + 1 < templ.size()) {
        char16_t c = templ[++i];
        if (c == u'0') s += kStdName;
        else if (c == u'1') s += u"reason";
        else if (c == u'%') s += u'%';
      } else {
        s += templ[i];
      }
    }
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(StdStringFormat);

}  // namespace
