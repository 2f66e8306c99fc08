// Verifies arbitrary text as the body of a method of a small model: every
// text ends with a tree or exactly one logged error, never an internal error,
// and everything built is freed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/Foundation.h"
#include "frontend/Frontend.h"
#include "frontend/tests/VerifierContext.h"
#include "operators/VOperator.h"

namespace {

int CountErrors(const VLogSink& log, const VString& logClass) {
  int count = 0;
  for (int i = 0; i < log.GetCount(0); ++i) count += log.At(i, 0)->GetLogClass() == logClass;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static VOperators* operators = [] {
    auto* table = new VOperators;
    LoadInstantOperators(table);
    return table;
  }();
  // The first byte chooses the member: a method, the destructor or a string method.
  static const char16_t* const kMembers[] = {u"Core::View.Draw", u"Core::View.Done", u"Core::View.Text",
                                             u"Core::View.Init"};
  const VPath member = kMembers[size > 0 ? data[0] & 3 : 0];
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0) bytes.remove_prefix(1);
  VMemoryStream stream;
  stream.WriteString(VString::FromUtf8(bytes));
  stream.SetPosition(0);
  VLogSink log;
  VParser parser(&log);
  std::unique_ptr<VStatement> parsed(parser.Pass(&stream, member, size > 0 && (data[0] & 4)));
  if (!parsed) return 0;
  log.Clear(0);
  VerifierContext context;
  FillModel(context);
  context.prototyper = size > 0 && (data[0] & 8);
  VVerifier verifier(&context, operators, &log);
  int compliance = 2;
  std::unique_ptr<VStatement> tree(
      verifier.Pass(parsed.get(), member, u"Core::View", member == VPath(u"Core::View.Done"), compliance));
  if (CountErrors(log, VLogFatalError::logClass) != 0) __builtin_trap();
  if (CountErrors(log, VLogError::logClass) != (tree ? 0 : 1)) __builtin_trap();
  if (tree && (compliance < -1 || compliance > 1)) __builtin_trap();
  return 0;
}
