// Work that must grow in step with its input: reading many definitions of one
// owner, many include lines, many presets, and writing long string and set
// literals. Each compares itself on the same work at N and 4N (N = 10,000);
// 4N should cost about 4 times N. The literals also run at larger sizes.
#include <benchmark/benchmark.h>

#include <string>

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

void WriteSetLiteral(benchmark::State& state) {
  VStringList names;
  for (int i = 0; i < state.range(0); ++i) names.Add(Text(u"Name" + Number(i)));
  for (auto _ : state) benchmark::DoNotOptimize(FromList(&names));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WriteSetLiteral)->Arg(kN)->Arg(4 * kN)->Arg(20 * kN)->Unit(benchmark::kMicrosecond);

}  // namespace
