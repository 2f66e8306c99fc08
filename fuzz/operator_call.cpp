// The built-in operators called on literal arguments, as the evaluator calls
// them on the literals of a program. The input is UTF-8 lines: the operator's
// signature text, then one argument per line (the operand of a member first).
// A signature that is not in the table still chooses an operator by its bytes.

#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "operators/Operators.h"

namespace {

VOperators& Table() {
  static VOperators* operators = [] {
    auto* table = new VOperators;
    LoadInstantOperators(table);
    return table;
  }();
  return *operators;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VOperators& operators = Table();
  if (operators.GetCount() == 0) return 0;
  std::vector<std::string_view> lines;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t at; (at = rest.find('\n')) != std::string_view::npos; rest = rest.substr(at + 1))
    lines.push_back(rest.substr(0, at));
  lines.push_back(rest);

  VOperator* op = operators.Find(VString::FromUtf8(lines[0]));
  if (!op) {
    unsigned sum = 0;
    for (char c : lines[0]) sum = sum * 31 + static_cast<unsigned char>(c);
    op = operators.At(static_cast<int>(sum % static_cast<unsigned>(operators.GetCount())));
  }
  VStringVector arguments(static_cast<int>(lines.size()) - 1);
  for (int i = 0; i < arguments.GetSize(); ++i)
    arguments.Set(i, VString::FromUtf8(lines[static_cast<size_t>(i) + 1]));
  try {
    op->Call(arguments);
  } catch (const VException&) {
  }
  return 0;
}
