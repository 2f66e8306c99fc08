// Parses arbitrary text as a method body: the parser must end every text
// with a tree or one logged error, and free everything it built; the tree's
// copy is the same tree.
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

bool SameCursor(const VStringCursor& a, const VStringCursor& b) {
  return a.GetLine() == b.GetLine() && a.GetColumn() == b.GetColumn() && a.GetPosition() == b.GetPosition();
}

// Walks a tree and its copy side by side, with stacks of its own (a flat
// operator chain nests one level per operand, however long it is): the
// deepest nesting, or -1 where the copy differs.
int CompareDepth(const VStatement* tree, const VStatement* copy) {
  int deepest = 0;
  struct Statements {
    const VStatement *a, *b;
    int depth;
  };
  struct Expressions {
    const VExpression *a, *b;
    int depth;
  };
  std::vector<Statements> statements{{tree, copy, 1}};
  std::vector<Expressions> expressions;
  while (!statements.empty()) {
    auto [a, b, depth] = statements.back();
    statements.pop_back();
    for (; a || b; a = a->Next, b = b->Next) {
      if (!a || !b || a->Token != b->Token || !SameCursor(a->Cursor, b->Cursor) || a->InitOperator != b->InitOperator ||
          a->Breakpoint != b->Breakpoint)
        return -1;
      statements.push_back({a->True, b->True, depth + 1});
      statements.push_back({a->False, b->False, depth + 1});
      statements.push_back({a->Cases, b->Cases, depth + 1});
      expressions.push_back({a->Init, b->Init, depth + 1});
      expressions.push_back({a->Condition, b->Condition, depth + 1});
      expressions.push_back({a->Expression, b->Expression, depth + 1});
      expressions.push_back({a->Declaration, b->Declaration, depth + 1});
      deepest = std::max(deepest, depth);
    }
  }
  while (!expressions.empty()) {
    auto [a, b, depth] = expressions.back();
    expressions.pop_back();
    for (; a || b; a = a->Next, b = b->Next) {
      if (!a || !b || a->Token != b->Token || !SameCursor(a->Cursor, b->Cursor) || !(a->Name == b->Name) ||
          !(a->VariantName == b->VariantName) || !(a->Value == b->Value) || !(a->Cast == b->Cast) ||
          a->Flags != b->Flags)
        return -1;
      expressions.push_back({a->Scope, b->Scope, depth + 1});
      expressions.push_back({a->Arguments, b->Arguments, depth + 1});
      expressions.push_back({a->Type, b->Type, depth + 1});
      deepest = std::max(deepest, depth);
    }
  }
  return deepest;
}

// The dump indents every level and recurses: its text grows with the
// square of the depth. Only shallow trees are dumped, so that the time goes
// to the parser; every kind of node still reaches the dump in small texts.
constexpr int DumpedDepth = 16;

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
  const int depth = CompareDepth(tree.get(), copy.get());
  if (depth < 0) __builtin_trap();
  if (depth > DumpedDepth) return 0;
  VMemoryStream printed;
  VGenerator out(&printed, 0);
  copy->DebugPrint(&out);
  return 0;
}
