// Parses arbitrary text as a method body: the parser must end every text
// with a tree or one logged error, and free everything it built.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Foundation.h"
#include "frontend/Frontend.h"

namespace {

// The deepest nesting of the tree's nodes, walked with a stack of its own: a
// flat operator chain nests one level per operand, however long it is.
int Depth(const VStatement* tree) {
  int deepest = 0;
  std::vector<std::pair<const VStatement*, int>> statements{{tree, 1}};
  std::vector<std::pair<const VExpression*, int>> expressions;
  while (!statements.empty()) {
    auto [s, depth] = statements.back();
    statements.pop_back();
    for (; s; s = s->Next) {
      for (const VStatement* child : {s->True, s->False, s->Cases}) statements.push_back({child, depth + 1});
      for (const VExpression* e : {s->Init, s->Condition, s->Expression, s->Declaration})
        expressions.push_back({e, depth + 1});
    }
    deepest = std::max(deepest, depth);
  }
  while (!expressions.empty()) {
    auto [e, depth] = expressions.back();
    expressions.pop_back();
    for (; e; e = e->Next) {
      for (const VExpression* child : {e->Scope, e->Arguments, e->Type}) expressions.push_back({child, depth + 1});
      deepest = std::max(deepest, depth);
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // The first byte chooses generated code, the rest is the text.
  int autoCoded = size > 0 && (data[0] & 1);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0) bytes.remove_prefix(1);
  VString text = VString::FromUtf8(bytes);
  VMemoryStream stream;
  stream.WriteString(text);
  stream.SetPosition(0);
  VLogSink log;
  VParser parser(&log);
  std::unique_ptr<VStatement> tree(parser.Pass(&stream, u"Fuzz::Class.Method", autoCoded));
  int errors = 0;
  for (int i = 0; i < log.GetCount(0); ++i) {
    const VString& kind = log.At(i, 0)->GetLogClass();
    errors += kind == VLogError::logClass || kind == VLogFatalError::logClass;
  }
  // A tree and no error, or no tree and exactly one error.
  if (errors != (tree ? 0 : 1)) __builtin_trap();
  if (!tree) return 0;
  std::unique_ptr<VStatement> copy(tree->Clone());
  // The dump indents every level and recurses: its text grows with the
  // square of the depth, so it is left out for deeper trees than a nested
  // text may give.
  if (Depth(copy.get()) > 2 * VParser::MaxNesting) return 0;
  VMemoryStream printed;
  VGenerator out(&printed, 0);
  copy->DebugPrint(&out);
  return 0;
}
