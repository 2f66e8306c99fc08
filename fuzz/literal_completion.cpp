// Runs the literal scanners and the completion inside literals at every
// position of arbitrary text and past its ends: scans stay inside the text
// and the lists are whole or absent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "assistants/LiteralCompletion.h"
#include "foundation/Foundation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const VString text = VString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const int length = text.Length();
  const VScopeAssistantProvider providers[] = {ScopeAssistantAttrStringProvider, ScopeAssistantEscSeqProvider,
                                               ScopeAssistantPercentSeqProvider};
  const int rows[] = {59, 12, 4};
  for (int p = -1; p <= length + 1; ++p) {
    const int from = p < 0 ? 0 : p > length ? length : p;
    for (int (*skip)(const VString&, int) : {SkipComments, SkipStringLiteral, SkipCharLiteral}) {
      const int behind = skip(text, p);
      if (behind < from || behind > length) __builtin_trap();
    }
    if (IsInsideStringLiteral(text, p) && IsInsideCharLiteral(text, p)) __builtin_trap();
    // The whole text is too slow to ask at every position of a long input.
    if (length > 512 && p % 16 != 0) continue;
    for (int i = 0; i < 3; ++i) {
      std::unique_ptr<VAssistantEntries> list(providers[i](text, VStringCursor(0, 0, p), VPath(), nullptr, nullptr));
      if (list && list->GetCount() != rows[i]) __builtin_trap();
    }
  }
  return 0;
}
