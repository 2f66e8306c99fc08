// The three stages of translating a body (preprocess, parse, verify) over the
// parser benchmark's corpus, with the real operator table and the model of the
// verifier tests. Translate (all three) is compared with the same work in
// gcc: "gcc -fsyntax-only" preprocesses, parses and checks the same bodies
// written in C, its start-up taken off (PeerProcess.h). The single stages
// report absolute figures only.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "ParserCorpus.h"
#include "PeerProcess.h"
#include "frontend/tests/VerifierContext.h"
#include "operators/VOperator.h"

namespace {

using parser_corpus::Corpus;
using parser_corpus::TheCorpus;

// The member and class that every body is translated as. FillBenchModel must declare both under
// these same paths.
const VPath kMember{u"Bench::Class.Method"};
const VPath kClass{u"Bench::Class"};

// The members the corpus bodies name.
void FillBenchModel(VerifierContext& c) {
  c.Add(u"Bench", tokUnit);
  c.Add(u"Bench::Class", tokClass, u"Bench::Class");
  c.Add(u"Bench::Owner", tokClass, u"Bench::Owner");
  c.Add(u"Bench::Item", tokClass, u"Bench::Item");
  c.Add(u"Bench::Class.Method", tokMethod, u"int32");
  c.Add(u"Bench::Class.Owner", tokProperty, u"Bench::Owner");
  // Names and types are parallel lists: n is an int32 and p a point. The reference is filled
  // before the next Add, so it need not stay valid beyond that.
  ModelEntity& update = c.Add(u"Bench::Class.Update", tokMethod);
  update.parameterNames = {u"n", u"p"};
  update.parameterTypes = {u"int32", u"point"};
  ModelEntity& scale = c.Add(u"Bench::Class.Scale", tokMethod, u"float");
  scale.parameterNames = {u"f"};
  scale.parameterTypes = {u"float"};
  c.Add(u"Bench::Owner.Items", tokArray, u"Bench::Item").dimensions = {64};
  c.Add(u"Bench::Owner.Caption", tokProperty, u"string");
  c.Add(u"Bench::Owner.Count", tokVariable, u"int32");
  c.Add(u"Bench::Item.Size", tokProperty, u"int32");
}

// Everything a stage works on, made once outside the timed loops.
struct Stages {
  VerifierContext model;
  VOperators operators;
  VPreprocessor::VContext profile;
  std::vector<std::unique_ptr<VMemoryStream>> sources;
  std::vector<std::unique_ptr<VStream>> preprocessed;
  std::vector<std::unique_ptr<VStatement>> parsed;
  size_t verifiedNodes = 0;
  double bytesPer1000Nodes = 0;

  // Runs each body through the stages once and keeps every intermediate result, so that a
  // single-stage benchmark can start from the output of the stage before it. The model and
  // operators are filled first because the verifier below needs them.
  Stages() {
    FillBenchModel(model);
    LoadInstantOperators(&operators);
    VLogSink sink;
    for (const VString& body : TheCorpus().bodies) {
      // Two bytes for each UTF-16 unit and 16 spare: a body of 100 units asks for 216 bytes.
      sources.push_back(std::make_unique<VMemoryStream>(body.Length() * 2 + 16));
      sources.back()->WriteString(body);
      // Writing leaves the position behind the text, so the stream is rewound before it is read.
      sources.back()->SetPosition(0);
      VPreprocessor preprocessor(&profile, &sink, 1);
      preprocessed.emplace_back(preprocessor.Pass(sources.back().get(), kMember));
      preprocessed.back()->SetPosition(0);
      VParser parser(&sink);
      parsed.emplace_back(parser.Pass(preprocessed.back().get(), kMember, 0));
    }
    // The heap and pool blocks that the verified trees of the corpus hold.
    std::vector<std::unique_ptr<VStatement>> verified;
    // Counts only what verification adds: the parsed trees already hold blocks from these same
    // allocators, so their number is subtracted later. The verified trees must stay alive in the
    // vector until both second readings are taken.
    const int nodesBefore = VExpression::Allocator().GetUsedBlocks() + VStatement::Allocator().GetUsedBlocks();
    const size_t heapBefore = mallinfo2().uordblks;
    VVerifier verifier(&model, &operators, nullptr);
    for (const auto& tree : parsed) {
      int compliance = 0;
      verified.emplace_back(verifier.Pass(tree.get(), kMember, kClass, 0, compliance));
    }
    const size_t heapAfter = mallinfo2().uordblks;
    verifiedNodes = static_cast<size_t>(VExpression::Allocator().GetUsedBlocks() +
                                        VStatement::Allocator().GetUsedBlocks() - nodesBefore);
    // Without nodes there is nothing to divide by and the figure stays 0. As an example, 2000000
    // bytes over 50000 nodes give 40000 bytes per 1000 nodes.
    if (verifiedNodes > 0)
      bytesPer1000Nodes = static_cast<double>(heapAfter - heapBefore) * 1000.0 / static_cast<double>(verifiedNodes);
  }
};

// Built by whichever benchmark asks first, before its timed loop starts, and then shared. The
// benchmarks move the positions of the shared streams, so each one rewinds a stream before reading
// it.
Stages& TheStages() {
  static Stages stages;
  return stages;
}

// Pass 0 nodes to leave out the nodes/s counter.
void SetCounters(benchmark::State& state, size_t nodes) {
  const Corpus& corpus = TheCorpus();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.bytes));
  // The library multiplies this kind of counter by the iterations and divides by the time: 1000
  // lines in 50 iterations over 2 seconds show as 25000 lines/s. The byte count above has to be
  // multiplied by hand.
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(corpus.lines), benchmark::Counter::kIsIterationInvariantRate);
  if (nodes > 0)
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void Preprocess(benchmark::State& state) {
  Stages& stages = TheStages();
  VLogSink sink;
  for (auto _ : state) {
    for (auto& source : stages.sources) {
      source->SetPosition(0);
      // The preprocessor is made anew for every body, as in Stages and Translate, so its
      // construction is timed. The parser and verifier are made once per run.
      VPreprocessor preprocessor(&stages.profile, &sink, 1);
      std::unique_ptr<VStream> out(preprocessor.Pass(source.get(), kMember));
      if (!out) state.SkipWithError("a body did not preprocess");
    }
  }
  SetCounters(state, 0);
}

void Parse(benchmark::State& state) {
  Stages& stages = TheStages();
  VLogSink sink;
  VParser parser(&sink);
  for (auto _ : state) {
    for (auto& text : stages.preprocessed) {
      text->SetPosition(0);
      // The tree is freed at the end of each body, so the time covers building and destroying it.
      std::unique_ptr<VStatement> tree(parser.Pass(text.get(), kMember, 0));
      if (!tree) state.SkipWithError("a body did not parse");
    }
  }
  // Uses the corpus's own node count, while Verify uses the number of blocks measured in Stages.
  SetCounters(state, TheCorpus().nodes);
}

void Verify(benchmark::State& state) {
  Stages& stages = TheStages();
  VLogSink sink;
  VVerifier verifier(&stages.model, &stages.operators, &sink);
  for (auto _ : state) {
    for (auto& tree : stages.parsed) {
      int compliance = 0;
      // The verifier returns a tree of its own and the parsed one stays with Stages, ready for the
      // next iteration.
      std::unique_ptr<VStatement> verified(verifier.Pass(tree.get(), kMember, kClass, 0, compliance));
      if (!verified) state.SkipWithError("a body did not verify");
    }
    // Keeps messages from piling up in the sink over the iterations. It is inside the timed loop,
    // here and in Translate.
    sink.Clear(0);
  }
  SetCounters(state, stages.verifiedNodes);
  // Measured once in the Stages constructor, not in the loop above.
  state.counters["bytes/1000 nodes"] = stages.bytesPer1000Nodes;
}

// Chains the stages, each reading the fresh output of the one before instead of the results stored
// in Stages. Only the sources are shared, and all intermediate results are freed within the timed
// loop.
void Translate(benchmark::State& state) {
  Stages& stages = TheStages();
  VLogSink sink;
  VParser parser(&sink);
  VVerifier verifier(&stages.model, &stages.operators, &sink);
  for (auto _ : state) {
    for (auto& source : stages.sources) {
      source->SetPosition(0);
      VPreprocessor preprocessor(&stages.profile, &sink, 1);
      std::unique_ptr<VStream> text(preprocessor.Pass(source.get(), kMember));
      text->SetPosition(0);
      std::unique_ptr<VStatement> tree(parser.Pass(text.get(), kMember, 0));
      int compliance = 0;
      std::unique_ptr<VStatement> verified(verifier.Pass(tree.get(), kMember, kClass, 0, compliance));
      if (!verified) state.SkipWithError("a body did not translate");
    }
    sink.Clear(0);
  }
  SetCounters(state, TheCorpus().nodes);
}

// Measure gets the compiler, the corpus as a C file and a function that builds the argument list
// for the file it is handed.
void GccSyntaxOnly(benchmark::State& state) {
  peer_process::Measure(state, VFile(u"/usr/bin/gcc"), TheCorpus().cFile, [](const std::filesystem::path& file) {
    return VStringVector(VString(u"-fsyntax-only"), VString::FromUtf8(file.string()));
  });
  // Takes bytes and lines from the same corpus as Translate, so the two rates share one base.
  // There is no node count for gcc.
  SetCounters(state, 0);
}

// Wall-clock time is used for the stages, to match the gcc row, whose work runs in another process
// and would not show in this one's CPU time.
BENCHMARK(Preprocess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Parse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Verify)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Translate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GccSyntaxOnly)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
