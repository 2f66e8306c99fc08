/*
 * Turns undo and redo lists into tagged 32-bit records and back, and replays single commands on a
 * plain text. Writing and reading are both recursive, since a group holds commands that may be
 * groups themselves, and each list or group closes with the same end tag. The undo list comes
 * first in the stream and the redo list follows, so both sides must keep that order. Replay finds
 * its place from line and column and works on a copy, so a command that does not fit leaves the
 * text as it was.
 */
#include "panels/core/VEditHistory.h"

#include <new>

#include "foundation/VStream.h"

namespace {

void WriteList(const VEditHistory::CommandList& list, VStream& stream) {
  for (const auto& command : list) VEditHistory::WriteUndoCommand(*command, stream);
  stream.WriteUInt32(VEditHistory::ListEnd);
}

// Stops at the first null, which stands for a proper end tag as well as for a broken record.
void ReadList(VEditHistory::CommandList& list, VStream& stream) {
  while (auto command = VEditHistory::ReadUndoCommand(stream)) list.push_back(std::move(command));
}

}  // namespace

void VEditHistory::SaveUndoHistory(VStream& stream) const {
  WriteList(undo_, stream);
  WriteList(redo_, stream);
}

void VEditHistory::LoadUndoHistory(VStream& stream) {
  ClearHistory();
  ReadList(undo_, stream);
  ReadList(redo_, stream);
}

void VEditHistory::WriteUndoCommand(const VUndoCommand& command, VStream& stream) {
  if (const auto* text = dynamic_cast<const VTextCommand*>(&command)) {
    stream.WriteUInt32(VTextCommand::Tag);
    stream.WriteUInt32(text->GetFlag());
    stream.WriteUInt32(text->lastAction);
    stream.WriteUInt32(text->kind);
    stream.WriteUInt32(text->startLine);
    stream.WriteUInt32(text->startColumn);
    stream.WriteUInt32(text->endLine);
    stream.WriteUInt32(text->endColumn);
    stream.WriteUInt32(static_cast<uint32_t>(text->text.size()));
    for (char16_t unit : text->text) stream.WriteUInt16(unit);
  } else if (const auto* group = dynamic_cast<const VUndoGroup*>(&command)) {
    // A nested group reports the flag stored in it, not one worked out from its own members; an
    // empty group gives 1.
    uint32_t flag = 1;
    for (const auto& member : group->members) flag &= member->GetFlag();
    stream.WriteUInt32(VUndoGroup::Tag);
    stream.WriteUInt32(flag);
    for (const auto& member : group->members) WriteUndoCommand(*member, stream);
    stream.WriteUInt32(ListEnd);
  }
  // Restore points are not kept.
}

std::unique_ptr<VUndoCommand> VEditHistory::ReadUndoCommand(VStream& stream, int depth) {
  try {
    const uint32_t tag = stream.ReadUInt32();
    if (tag == VTextCommand::Tag) {
      // A record cut short ends the list rather than reading zeros.
      if (stream.GetSize() - stream.GetPosition() < 32) {
        // Skipping to the end keeps the leftover bytes from being taken for tags by whatever is
        // read next.
        stream.SetPosition(stream.GetSize());
        return nullptr;
      }
      auto command = std::make_unique<VTextCommand>();
      command->storedFlag = stream.ReadUInt32();
      command->lastAction = stream.ReadUInt32();
      command->kind = stream.ReadUInt32();
      command->startLine = stream.ReadUInt32();
      command->startColumn = stream.ReadUInt32();
      command->endLine = stream.ReadUInt32();
      command->endColumn = stream.ReadUInt32();
      const uint32_t count = stream.ReadUInt32();
      // Never trust the count beyond the bytes that are there.
      const int64_t rest = static_cast<int64_t>(stream.GetSize()) - stream.GetPosition();
      // The product is formed in 64 bits; in 32 bits a count of 0x80000000 would double to 0 and
      // pass.
      if (rest < 0 || static_cast<int64_t>(count) * 2 > rest) {
        stream.SetPosition(stream.GetSize());
        return nullptr;
      }
      command->text.resize(count);
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t bytes[2];
        stream.ReadData(bytes, 2);
        command->text[i] = static_cast<char16_t>(bytes[0] | bytes[1] << 8);
      }
      return command;
    }
    if (tag == VUndoGroup::Tag) {
      // The tag is already consumed here, so the enclosing group ends and its own parent reads on
      // from the next word.
      if (depth >= MaxDepth) return nullptr;
      auto group = std::make_unique<VUndoGroup>();
      group->storedFlag = stream.ReadUInt32();
      while (auto member = ReadUndoCommand(stream, depth + 1)) group->members.push_back(std::move(member));
      return group;
    }
  } catch (const VException&) {
  } catch (const std::bad_alloc&) {
  }
  // The end tag has no branch of its own and arrives here like an unknown tag. Each nested call
  // catches its own failure, so a group keeps the members read before it.
  return nullptr;
}

void VEditorStateHeader::Write(VStream& stream) const {
  stream.WriteUInt32(Magic);
  stream.WriteInt32(anchorColumn);
  stream.WriteInt32(anchorLine);
  stream.WriteInt32(caretColumn);
  stream.WriteInt32(caretLine);
  stream.WriteInt32(scrollColumn);
  stream.WriteInt32(scrollLine);
  stream.WriteUInt32(columnSelection);
}

bool VEditorStateHeader::Read(VStream& stream) {
  if (stream.ReadUInt32() != Magic) return false;
  anchorColumn = stream.ReadInt32();
  anchorLine = stream.ReadInt32();
  caretColumn = stream.ReadInt32();
  caretLine = stream.ReadInt32();
  scrollColumn = stream.ReadInt32();
  scrollLine = stream.ReadInt32();
  columnSelection = stream.ReadUInt32();
  return true;
}

void AdvanceEditPoint(uint32_t& line, uint32_t& column, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\r' || unit == u'\n') {
      // CR LF is one break: "b\r\nc" inserted at (0, 1) ends at (1, 1).
      if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
}

namespace {

// The offset of (line, column); npos when the column lies beyond its line.
size_t OffsetOf(const std::u16string& document, uint32_t line, uint32_t column) {
  size_t at = 0;
  for (uint32_t current = 0; current < line; ++current) {
    while (at < document.size() && document[at] != u'\r' && document[at] != u'\n') ++at;
    if (at == document.size()) return std::u16string::npos;
    if (document[at] == u'\r' && at + 1 < document.size() && document[at + 1] == u'\n') ++at;
    ++at;
  }
  size_t end = at;
  while (end < document.size() && document[end] != u'\r' && document[end] != u'\n') ++end;
  return column <= end - at ? at + column : std::u16string::npos;
}

bool Apply(std::u16string& document, const VUndoCommand& command, bool forward) {
  if (const auto* group = dynamic_cast<const VUndoGroup*>(&command)) {
    if (forward) {
      for (const auto& member : group->members)
        if (!Apply(document, *member, true)) return false;
    } else {
      // Each member's position holds for the text its predecessors left, so taking back must run
      // from the last to the first.
      for (auto it = group->members.rbegin(); it != group->members.rend(); ++it)
        if (!Apply(document, **it, false)) return false;
    }
    return true;
  }
  const auto* text = dynamic_cast<const VTextCommand*>(&command);
  // A restore point changes no text and therefore fits anywhere.
  if (!text) return true;
  const size_t at = OffsetOf(document, text->startLine, text->startColumn);
  if (at == std::u16string::npos) return false;
  // Text goes in when an insertion is performed or a deletion taken back; the other two cases
  // remove it.
  if ((text->kind == VTextCommand::Insertion) == forward) {
    document.insert(at, text->text);
  } else {
    // compare shortens the span at the end of the document, so a text longer than what remains
    // counts as different.
    if (document.compare(at, text->text.size(), text->text) != 0) return false;
    document.erase(at, text->text.size());
  }
  return true;
}

}  // namespace

bool ApplyUndoCommand(std::u16string& document, const VUndoCommand& command, bool forward) {
  // A group may fail after some members have already changed the text, hence the copy.
  std::u16string work = document;
  if (!Apply(work, command, forward)) return false;
  document = std::move(work);
  return true;
}
