/*
 * Expands two templates with a running number into equivalent method bodies, one set for VParser
 * and one for a C compiler. TheCorpus does this once, on first use, writes the C text to a file
 * and parses the bodies one time to learn how many nodes they make. Benchmarks then share the
 * constant result.
 */
#pragma once

// The generated corpus of about 1 MB of method bodies that the front-end
// benchmarks share, with the same bodies written as C functions for
// "gcc -fsyntax-only".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Foundation.h"
#include "frontend/Frontend.h"

namespace parser_corpus {

// Generation stops after the body that reaches this size, so the total exceeds it by less than one
// body.
inline constexpr size_t kCorpusBytes = 1 << 20;

inline const char* const kBody = R"(var int32 i;
var int32 total = 0;
var string name = "Item @";
for (i = 0; i < @; i++)
  total = total + Owner.Items[i].Size * 2;
if (total > 100 && name != "") {
  Owner.Caption = name + " done";
  Update(total, <10, 20>);
} else
  total = -total;
switch (total % 4) {
  case 0, 1: Update(1, <0, 0>);
  default: { total++; Owner.Count = total >> 1; }
}
while (total > 0) total = total - (int32) Scale(0.5);
return total;
)";

inline const char* const kCHead = R"(typedef struct { int x, y; } pt;
pt mkpt(int x, int y);
struct item { int Size; };
struct owner { struct item Items[64]; const char* Caption; int Count; } Owner;
void Update(int n, pt p);
float Scale(float f);
)";

// The number is also part of the function name (m1, m2), since all functions share one C file.
inline const char* const kCFunction = R"(int m@(void) {
  int i;
  int total = 0;
  const char* name = "Item @";
  for (i = 0; i < @; i++)
    total = total + Owner.Items[i].Size * 2;
  if (total > 100 && name != 0) {
    Owner.Caption = name;
    Update(total, mkpt(10, 20));
  } else
    total = -total;
  switch (total % 4) {
    case 0: case 1: Update(1, mkpt(0, 0));
    default: { total++; Owner.Count = total >> 1; }
  }
  while (total > 0) total = total - (int) Scale(0.5);
  return total;
}
)";

inline std::string Instance(const char* text, int n) {
  std::string result;
  for (const char* p = text; *p; ++p)
    if (*p == '@')
      result += std::to_string(n);
    else
      result += *p;
  return result;
}

struct Corpus {
  std::vector<VString> bodies;
  // Counts the parser's bodies only, not the C text.
  size_t bytes = 0;
  size_t lines = 0;
  size_t nodes = 0;
  std::filesystem::path cFile;
};

inline const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    std::string cText = kCHead;
    for (int n = 1; c.bytes < kCorpusBytes; ++n) {
      std::string body = Instance(kBody, n);
      c.bytes += body.size();
      // Each body ends in a newline, so this adds its 16 lines.
      for (char ch : body) c.lines += ch == '\n';
      c.bodies.push_back(VString::FromUtf8(body));
      cText += Instance(kCFunction, n);
    }
    // The name is fixed, so a later run overwrites the file.
    c.cFile = std::filesystem::temp_directory_path() / "korvane_parser_bench.c";
    std::ofstream(c.cFile) << cText;
    // Nodes of one parse of the corpus, counted by the pools.
    int before = VExpression::Allocator().GetUsedBlocks() + VStatement::Allocator().GetUsedBlocks();
    // Keeps all trees alive until the count is taken; trees freed earlier would be missing from
    // it.
    std::vector<std::unique_ptr<VStatement>> trees;
    VParser parser(nullptr);
    for (const VString& body : c.bodies) {
      VMemoryStream stream;
      stream.WriteString(body);
      stream.SetPosition(0);
      trees.emplace_back(parser.Pass(&stream, u"Bench::Class.Method", 0));
    }
    c.nodes = static_cast<size_t>(VExpression::Allocator().GetUsedBlocks() + VStatement::Allocator().GetUsedBlocks() -
                                  before);
    return c;
  }();
  return corpus;
}

}  // namespace parser_corpus
