// A record of a module's intrinsics table and a call of it: the type names
// and parameter names come from the module, the argument literals from the
// program. The input is UTF-8 lines: result type, argument types, parameter
// names, then one argument literal per line. The native side is a function
// that ignores its arguments and returns zero, so every conversion and the
// placement of arguments run without a real module.

#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "prototyper/VIntrinsic.h"

namespace {

extern "C" uint64_t IntrinsicZero() { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> lines;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t at; (at = rest.find('\n')) != std::string_view::npos; rest = rest.substr(at + 1))
    lines.push_back(rest.substr(0, at));
  lines.push_back(rest);
  while (lines.size() < 3) lines.emplace_back();
  // More arguments than a call can have only cost time.
  if (lines.size() > 300) return 0;

  VStringVector arguments(static_cast<int>(lines.size()) - 3);
  for (int i = 0; i < arguments.GetSize(); ++i)
    arguments.Set(i, VString::FromUtf8(lines[static_cast<size_t>(i) + 3]));
  try {
    VIntrinsic intrinsic(u"Fuzz()", VString::FromUtf8(lines[1]), VString::FromUtf8(lines[2]),
                         VString::FromUtf8(lines[0]), reinterpret_cast<void*>(&IntrinsicZero), nullptr);
    intrinsic.Call(arguments);
  } catch (const VException&) {
  }
  return 0;
}
