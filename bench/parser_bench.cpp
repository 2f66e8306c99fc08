// Parsing a generated corpus of about 1 MB of method bodies. No peer parses
// without also preprocessing and checking (frontend_bench compares the whole
// front end with gcc's), so this reports absolute figures only.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ParserCorpus.h"

namespace {

using parser_corpus::Corpus;
using parser_corpus::TheCorpus;

void SetCounters(benchmark::State& state, const Corpus& corpus) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(corpus.lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["nodes/s"] =
      benchmark::Counter(static_cast<double>(corpus.nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void Parse(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  VLogSink sink;
  VParser parser(&sink);
  std::vector<std::unique_ptr<VMemoryStream>> streams;
  for (const VString& body : corpus.bodies) {
    streams.push_back(std::make_unique<VMemoryStream>(body.Length() * 2 + 16));
    streams.back()->WriteString(body);
  }
  for (auto _ : state) {
    for (auto& stream : streams) {
      stream->SetPosition(0);
      std::unique_ptr<VStatement> tree(parser.Pass(stream.get(), u"Bench::Class.Method", 0));
      if (!tree) state.SkipWithError("a body did not parse");
    }
  }
  SetCounters(state, corpus);
}

BENCHMARK(Parse)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
