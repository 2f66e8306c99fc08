// Parses arbitrary text as a method body: the parser must end every text
// with a tree or one logged error, and free everything it built.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/Foundation.h"
#include "frontend/Frontend.h"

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
  VMemoryStream printed;
  VGenerator out(&printed, 0);
  copy->DebugPrint(&out);
  return 0;
}
