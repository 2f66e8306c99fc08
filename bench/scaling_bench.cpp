// Work that must grow in step with its input: reading many definitions of one
// owner, many include lines, many presets, and writing long string and set
// literals. Each compares itself on the same work at N and 4N (N = 10,000);
// 4N should cost about 4 times N. The literals also run at larger sizes; the
// set literal reports the bytes it reads and writes, beside a memcpy of as
// many bytes that shows what the caches add as those bytes grow.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Foundation.h"
#include "model/Model.h"
#include "operators/Operators.h"

namespace {

constexpr int kN = 10000;

VString Text(const std::u16string& text) { return VString(text.data(), text.data() + text.size()); }

std::u16string Number(int i) {
  std::string digits = std::to_string(i);
  return std::u16string(digits.begin(), digits.end());
}

// Reads the whole text as a unit; the owner's children are checked by name
// for every definition.
void ReadUnitText(benchmark::State& state, const VString& text) {
  for (auto _ : state) {
    state.PauseTiming();
    VMemoryStream stream(4096);
    stream.WriteString(text);
    stream.SetPosition(0);
    VLogSink sink;
    state.ResumeTiming();
    VReader reader(&stream, &sink, VFile(u"p.kvp"));
    std::unique_ptr<VUnitEntity> unit(reader.ReadUnit());
    if (!unit || sink.GetCount(0) != 0) state.SkipWithError("the unit did not read");
    state.PauseTiming();
    unit.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ReadConstants(benchmark::State& state) {
  std::u16string text;
  for (int i = 0; i < state.range(0); ++i) text += u"const int32 Constant" + Number(i) + u" = " + Number(i) + u";\n";
  ReadUnitText(state, Text(text));
}
BENCHMARK(ReadConstants)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);

void ReadPresets(benchmark::State& state) {
  std::u16string text = u"class A\n{\n  object Core::Text Label\n  {\n";
  for (int i = 0; i < state.range(0); ++i) text += u"    preset Property" + Number(i) + u" = 1;\n";
  text += u"  }\n}\n";
  ReadUnitText(state, Text(text));
}
BENCHMARK(ReadPresets)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);

void ReadIncludes(benchmark::State& state) {
  std::u16string text;
  for (int i = 0; i < state.range(0); ++i) text += u"$include Unit" + Number(i) + u"\n";
  VString units = Text(text);
  for (auto _ : state) {
    state.PauseTiming();
    VMemoryStream stream(4096);
    stream.WriteString(units);
    stream.SetPosition(0);
    VLogSink sink;
    VStringVector names;
    state.ResumeTiming();
    VReader reader(&stream, &sink, VFile(u"p.kvp"));
    if (!reader.ReadIncludes(names) || names.GetSize() != state.range(0)) state.SkipWithError("the includes failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadIncludes)->Arg(kN)->Arg(4 * kN)->Unit(benchmark::kMillisecond);

// "string(char,#1)": a string literal of that many units.
void WriteStringLiteral(benchmark::State& state) {
  VOperators table;
  LoadInstantOperators(&table);
  VOperator* op = table.Find(u"string(char,#1)");
  const VStringVector arguments(VString(u"'a'"), VString::Int(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(op->Call(arguments));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WriteStringLiteral)->Arg(kN)->Arg(4 * kN)->Arg(100 * kN)->Arg(400 * kN)->Unit(benchmark::kMicrosecond);

// The set literal's names, made in numeric order.
std::vector<VString> SetNames(int n, bool padded) {
  std::vector<VString> names;
  for (int i = 0; i < n; ++i) {
    std::u16string number = Number(i);
    if (padded) number.insert(0, 6 - number.size(), u'0');
    names.push_back(Text(u"Name" + number));
  }
  return names;
}

// What writing the literal reads and writes: the list's pointer to each
// string, the string and its buffer, and the literal itself.
double BytesTouched(const std::vector<VString>& names) {
  double bytes = 0;
  for (const VString& name : names)
    bytes += sizeof(VString*) + sizeof(VString) + 4 + 2.0 * (name.Capacity() + 1) + 2.0 * (name.Length() + 1);
  return bytes;
}

// The list keeps its names sorted, so a walk through it visits them in
// another order than they were made in, and so in memory; padded numbers
// sort as they were made, and the walk runs through memory in order.
void WriteSetLiteralOf(benchmark::State& state, bool padded) {
  const std::vector<VString> made = SetNames(static_cast<int>(state.range(0)), padded);
  VStringList names;
  for (const VString& name : made) names.Add(name);
  for (auto _ : state) benchmark::DoNotOptimize(FromList(&names));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["bytes_touched"] = BytesTouched(made);
}

void WriteSetLiteral(benchmark::State& state) { WriteSetLiteralOf(state, false); }
BENCHMARK(WriteSetLiteral)->Arg(kN)->Arg(4 * kN)->Arg(20 * kN)->Unit(benchmark::kMicrosecond);

void WriteSetLiteralMadeInOrder(benchmark::State& state) { WriteSetLiteralOf(state, true); }
BENCHMARK(WriteSetLiteralMadeInOrder)->Arg(kN)->Arg(4 * kN)->Arg(20 * kN)->Unit(benchmark::kMicrosecond);

// A yardstick of the machine, no peer: memcpy of half as many bytes as the
// literal of that many names touches, into as many. Its time grows as the
// literal's does where the bytes outgrow a cache.
void CopyAsManyBytes(benchmark::State& state) {
  const auto half = static_cast<size_t>(BytesTouched(SetNames(static_cast<int>(state.range(0)), false)) / 2);
  std::vector<char> from(half, 1), to(half, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), half);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes_touched"] = static_cast<double>(2 * half);
}
BENCHMARK(CopyAsManyBytes)->Arg(kN)->Arg(4 * kN)->Arg(20 * kN)->Unit(benchmark::kMicrosecond);

}  // namespace
