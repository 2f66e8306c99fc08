// The code editor's state stream: header, undo and redo records, as a
// source's shell hands it back.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/VStream.h"
#include "panels/core/VEditHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  VBufferStream stream(const_cast<uint8_t*>(data), static_cast<int>(size), VStream::amRead);
  VEditorStateHeader header;
  if (!header.Read(stream)) return 0;
  VEditHistory history;
  history.LoadUndoHistory(stream);
  // What the editor does next: take the undo list back on its text, then
  // redo everything, and store the lists again.
  std::u16string text = u"class A\n{\n  var x = 1;\r\n}\r";
  for (auto it = history.GetUndoList().rbegin(); it != history.GetUndoList().rend(); ++it)
    if (!ApplyUndoCommand(text, **it, false)) break;
  for (const auto& command : history.GetUndoList())
    if (!ApplyUndoCommand(text, *command, true)) break;
  VMemoryStream stored(4096);
  header.Write(stored);
  history.SaveUndoHistory(stored);
  return 0;
}
