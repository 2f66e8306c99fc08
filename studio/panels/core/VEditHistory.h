#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VStream;

// The commands of the code editor's undo and redo lists, kept beside the
// editing component so that a source's history survives leaving it: a text
// command is one insertion or deletion, a group several undone as one step,
// a restore point a marker that does nothing.
class VUndoCommand {
public:
  virtual ~VUndoCommand() = default;
  // What the command reports into a group's flag and a stream.
  virtual uint32_t GetFlag() const { return storedFlag; }

  uint32_t storedFlag = 1;
};

class VTextCommand : public VUndoCommand {
public:
  static constexpr uint32_t Tag = 0x26026022;
  enum : uint32_t { Deletion = 0, Insertion = 1 };

  // A text command reports its success, never the stored flag.
  uint32_t GetFlag() const override { return success; }
  // Whether the command's text is in the document now.
  bool IsTextPresent() const { return lastAction == Insertion; }

  uint32_t success = 1;
  uint32_t lastAction = 1;
  uint32_t kind = Insertion;
  uint32_t startLine = 0, startColumn = 0;
  uint32_t endLine = 0, endColumn = 0;
  std::u16string text;
};

class VUndoGroup : public VUndoCommand {
public:
  static constexpr uint32_t Tag = 0x12511369;

  std::vector<std::unique_ptr<VUndoCommand>> members;
};

// Marks where a completion preview began; never stored.
class VRestoreCmd : public VUndoCommand {};

// The undo list (oldest first) and the redo list (bottom first, so the
// next command to redo is the last) with their stream form.
class VEditHistory {
public:
  static constexpr uint32_t ListEnd = 0x13691251;
  // Groups nested deeper than this end the list, so that a hostile stream
  // cannot exhaust the stack.
  static constexpr int MaxDepth = 64;

  using CommandList = std::vector<std::unique_ptr<VUndoCommand>>;

  void SaveUndoHistory(VStream& stream) const;
  void LoadUndoHistory(VStream& stream);
  static void WriteUndoCommand(const VUndoCommand& command, VStream& stream);
  // One record, or null at an end tag, an unknown tag, a cut text or any
  // failure.
  static std::unique_ptr<VUndoCommand> ReadUndoCommand(VStream& stream, int depth = 0);

  CommandList& GetUndoList() { return undo_; }
  CommandList& GetRedoList() { return redo_; }
  const CommandList& GetUndoList() const { return undo_; }
  const CommandList& GetRedoList() const { return redo_; }
  void ClearHistory() {
    undo_.clear();
    redo_.clear();
  }

private:
  CommandList undo_;
  CommandList redo_;
};

// The header of the editor state stream: the selection and the first
// visible position before the two lists.
struct VEditorStateHeader {
  static constexpr uint32_t Magic = 0x89044644;

  int32_t anchorColumn = 0, anchorLine = 0;
  int32_t caretColumn = 0, caretLine = 0;
  int32_t scrollColumn = 0, scrollLine = 0;
  uint32_t columnSelection = 0;

  void Write(VStream& stream) const;
  // False (nothing read past the magic) when the stream does not start with it.
  bool Read(VStream& stream);
};

// Where the text ends when inserted at (line, column): line breaks are LF,
// CR LF or a lone CR, columns count UTF-16 units.
void AdvanceEditPoint(uint32_t& line, uint32_t& column, std::u16string_view text);

// Performs (forward) or takes back one command on a text, checking that it
// fits: positions inside the text, a removed span equal to the command's
// text. False, with the text unchanged, when it does not fit.
bool ApplyUndoCommand(std::u16string& document, const VUndoCommand& command, bool forward);
