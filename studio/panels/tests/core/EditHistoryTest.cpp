/*
 * Checks the editor state stream against byte lists built by hand, then reads such streams back,
 * whole, cut or malformed, and finally replays commands on short texts. The expected words are
 * spelled out as numbers rather than taken from the writer, so a change of field order or width
 * shows up even if reader and writer change together. Small helpers build commands and
 * little-endian words for the tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/VStream.h"
#include "panels/core/VEditHistory.h"

namespace {

// Copies the whole content from the start of the memory, whatever the stream's current position.
std::vector<uint8_t> Bytes(VMemoryStream& stream) {
  const auto* data = static_cast<const uint8_t*>(stream.GetMemory());
  return std::vector<uint8_t>(data, data + stream.GetSize());
}

// Lowest byte first: 0x13691251 becomes 51 12 69 13.
void Put(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Builds a command as it stands once performed: lastAction equals kind, so an inserted text counts
// as present and a deleted one as gone.
std::unique_ptr<VTextCommand> Text(uint32_t kind, uint32_t line, uint32_t column, std::u16string text) {
  auto command = std::make_unique<VTextCommand>();
  command->kind = kind;
  command->lastAction = kind;
  command->startLine = command->endLine = line;
  command->startColumn = command->endColumn = column;
  // The end starts out equal to the start and is moved on by the text, so this has to run before
  // the text is moved away.
  AdvanceEditPoint(command->endLine, command->endColumn, text);
  command->text = std::move(text);
  return command;
}

VBufferStream Over(std::vector<uint8_t>& bytes) {
  return VBufferStream(bytes.data(), static_cast<int>(bytes.size()), VStream::amRead);
}

TEST(EditorStateStream, HeaderAndEmptyTextRecordAreWrittenByteForByte) {
  VEditorStateHeader header;
  header.anchorColumn = 2;
  header.anchorLine = 3;
  header.caretColumn = -1;
  header.caretLine = 5;
  header.scrollColumn = 0;
  header.scrollLine = 7;
  header.columnSelection = 1;
  VEditHistory history;
  history.GetUndoList().push_back(Text(VTextCommand::Insertion, 4, 6, u""));
  VMemoryStream stream;
  header.Write(stream);
  history.SaveUndoHistory(stream);

  std::vector<uint8_t> expected;
  // The header puts each column before its line, unlike the text records; the caret column of -1
  // appears as 0xFFFFFFFF.
  for (uint32_t v : {0x89044644u, 2u, 3u, 0xFFFFFFFFu, 5u, 0u, 7u, 1u}) Put(expected, v);
  // Tag, flag, lastAction, kind, start line and column, end line and column, count. With no text,
  // start and end are both (4, 6) and the count is 0.
  for (uint32_t v : {0x26026022u, 1u, 1u, 1u, 4u, 6u, 4u, 6u, 0u}) Put(expected, v);
  Put(expected, 0x13691251);
  // The redo list is empty but still writes its end tag.
  Put(expected, 0x13691251);
  EXPECT_EQ(Bytes(stream), expected);
}

TEST(EditorStateStream, NestedGroupIsWrittenAndReadWithItsOwnEnd) {
  auto inner = std::make_unique<VUndoGroup>();
  inner->members.push_back(Text(VTextCommand::Deletion, 0, 1, u"b"));
  auto outer = std::make_unique<VUndoGroup>();
  outer->members.push_back(Text(VTextCommand::Insertion, 0, 0, u"a"));
  outer->members.push_back(std::move(inner));
  outer->members.push_back(Text(VTextCommand::Insertion, 1, 0, u"\u00e9\r\n"));
  VEditHistory history;
  history.GetUndoList().push_back(std::move(outer));
  history.GetUndoList().push_back(Text(VTextCommand::Insertion, 2, 0, u"z"));
  VMemoryStream stream;
  history.SaveUndoHistory(stream);

  std::vector<uint8_t> expected;
  for (uint32_t v : {0x12511369u, 1u}) Put(expected, v);
  for (uint32_t v : {0x26026022u, 1u, 1u, 1u, 0u, 0u, 0u, 1u, 1u}) Put(expected, v);
  expected.insert(expected.end(), {'a', 0});
  // The inner group's tag and flag are followed at once by its deletion of "b", from (0, 1) to (0,
  // 2).
  for (uint32_t v : {0x12511369u, 1u, 0x26026022u, 1u, 0u, 0u, 0u, 1u, 0u, 2u, 1u}) Put(expected, v);
  expected.insert(expected.end(), {'b', 0});
  // This closes the inner group only; the outer one goes on with another member.
  Put(expected, 0x13691251);
  // Three units are stored, yet the end is (2, 0), because CR LF moves on by one line.
  for (uint32_t v : {0x26026022u, 1u, 1u, 1u, 1u, 0u, 2u, 0u, 3u}) Put(expected, v);
  expected.insert(expected.end(), {0xe9, 0, '\r', 0, '\n', 0});
  Put(expected, 0x13691251);
  const std::vector<uint8_t> written = Bytes(stream);
  // Only the first undo entry is compared byte for byte; the second one and the end tags are
  // checked by reading back.
  ASSERT_GE(written.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(expected.size())), expected);

  stream.SetPosition(0);
  VEditHistory read;
  read.LoadUndoHistory(stream);
  ASSERT_EQ(read.GetUndoList().size(), 2u);
  EXPECT_TRUE(read.GetRedoList().empty());
  const auto* group = dynamic_cast<VUndoGroup*>(read.GetUndoList()[0].get());
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->members.size(), 3u);
  const auto* nested = dynamic_cast<VUndoGroup*>(group->members[1].get());
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->members.size(), 1u);
  EXPECT_EQ(dynamic_cast<VTextCommand*>(group->members[2].get())->text, u"\u00e9\r\n");
  EXPECT_EQ(dynamic_cast<VTextCommand*>(read.GetUndoList()[1].get())->text, u"z");
  // Both end tags must have been consumed, with nothing left over.
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

// The undo list takes 44 bytes: 36 of fixed fields, 4 of text and the end tag. Each redo record
// takes 38, so the whole stream has 124.
TEST(EditorStateStream, CutAndBrokenStreamsEndTheirListsQuietly) {
  std::vector<uint8_t> full;
  for (uint32_t v : {0x26026022u, 1u, 1u, 1u, 0u, 0u, 0u, 2u, 2u}) Put(full, v);
  full.insert(full.end(), {'a', 0, 'b', 0});
  Put(full, 0x13691251);
  for (char16_t c : {u'c', u'd'}) {
    for (uint32_t v : {0x26026022u, 1u, 0u, 1u, 0u, 2u, 0u, 3u, 1u}) Put(full, v);
    full.insert(full.end(), {static_cast<uint8_t>(c), 0});
  }
  Put(full, 0x13691251);

  struct Case {
    const char* name;
    // The number of leading bytes handed to the reader. Keeping 116 leaves 30 after the second
    // redo tag, short of the 32 its fields need; keeping 38 leaves 2 bytes of text where the count
    // of 2 asks for 4.
    size_t keep;
    size_t undo, redo;
  } cases[] = {
      {"whole", full.size(), 1, 2},
      {"cut inside the second redo record", full.size() - 8, 1, 1},
      {"cut inside the first redo tag", 40 + 4 + 2, 1, 0},
      {"cut inside the undo text", 38, 0, 0},
      {"nothing", 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(c.keep));
    VBufferStream stream = Over(bytes);
    VEditHistory history;
    // Loading must drop what the history held before, even when the stream is empty.
    history.GetRedoList().push_back(Text(1, 0, 0, u"old"));
    history.LoadUndoHistory(stream);
    EXPECT_EQ(history.GetUndoList().size(), c.undo) << c.name;
    EXPECT_EQ(history.GetRedoList().size(), c.redo) << c.name;
  }

  // An unknown tag ends the undo list; the rest is read as the redo list.
  std::vector<uint8_t> odd;
  // The record before the unknown tag is kept, and that tag takes the place of the missing end
  // tag.
  for (uint32_t v : {0x26026022u, 1u, 1u, 1u, 0u, 0u, 0u, 0u, 0u, 0xDEADBEEFu}) Put(odd, v);
  for (uint32_t v : {0x26026022u, 1u, 1u, 1u, 0u, 0u, 0u, 0u, 0u, 0x13691251u}) Put(odd, v);
  VBufferStream stream = Over(odd);
  VEditHistory history;
  history.LoadUndoHistory(stream);
  EXPECT_EQ(history.GetUndoList().size(), 1u);
  EXPECT_EQ(history.GetRedoList().size(), 1u);

  // A text count beyond the data, and groups nested without end, give up.
  std::vector<uint8_t> huge;
  // The fixed fields are complete but no text follows, so it is the count check that refuses the
  // record.
  for (uint32_t v : {0x26026022u, 1u, 1u, 1u, 0u, 0u, 0u, 0u, 0x7FFFFFFFu}) Put(huge, v);
  VBufferStream hugeStream = Over(huge);
  EXPECT_EQ(VEditHistory::ReadUndoCommand(hugeStream), nullptr);
  std::vector<uint8_t> deep;
  // Each pair opens one more group inside the last, and no end tag ever closes them.
  for (int i = 0; i < 10000; ++i) {
    Put(deep, 0x12511369);
    Put(deep, 1);
  }
  VBufferStream deepStream = Over(deep);
  auto top = VEditHistory::ReadUndoCommand(deepStream);
  ASSERT_NE(top, nullptr);
  int depth = 0;
  // Follows the first member down from the top, counting groups; those at depths 0 to 63 exist,
  // which makes 64.
  for (const VUndoCommand* at = top.get(); at; ++depth) {
    const auto& members = dynamic_cast<const VUndoGroup*>(at)->members;
    at = members.empty() ? nullptr : members.front().get();
  }
  EXPECT_EQ(depth, VEditHistory::MaxDepth);
}

TEST(EditorStateStream, FlagsWrittenAgainAreWhatTheCommandsReportNow) {
  // Text commands read with flag 0 report success; a nested group keeps the
  // flag read for it and the outer group ANDs its members.
  std::vector<uint8_t> bytes;
  for (uint32_t v : {0x26026022u, 0u, 1u, 1u, 0u, 0u, 0u, 0u, 0u}) Put(bytes, v);
  for (uint32_t v : {0x12511369u, 1u, 0x12511369u, 0u, 0x13691251u, 0x13691251u}) Put(bytes, v);
  // This group's own stored flag is 0, but being outermost it is written with the AND over its
  // members, here 1.
  for (uint32_t v : {0x12511369u, 0u, 0x26026022u, 1u, 1u, 1u, 0u, 0u, 0u, 0u, 0u, 0x13691251u}) Put(bytes, v);
  Put(bytes, 0x13691251);
  Put(bytes, 0x13691251);
  VBufferStream in = Over(bytes);
  VEditHistory history;
  history.LoadUndoHistory(in);
  ASSERT_EQ(history.GetUndoList().size(), 3u);
  VMemoryStream out;
  history.SaveUndoHistory(out);
  const std::vector<uint8_t> written = Bytes(out);
  // Index counts 32-bit words. The records carry no text units, so fields stay aligned: the first
  // record fills words 0 to 8 and the outer group starts at 9.
  const auto word = [&written](size_t index) {
    return static_cast<uint32_t>(written[4 * index] | written[4 * index + 1] << 8 | written[4 * index + 2] << 16 |
                                 written[4 * index + 3] << 24);
  };
  EXPECT_EQ(word(1), 1u);   // the text command
  EXPECT_EQ(word(10), 0u);  // the outer group: its nested group reports 0
  EXPECT_EQ(word(12), 1u);  // the nested group's own: the AND over no members
  EXPECT_EQ(word(16), 1u);  // a group read with 0 whose one text member succeeds
}

TEST(EditorStateStream, CommandsApplyAndTakeBackOnlyWhereTheyFit) {
  struct Case {
    const char* name;
    uint32_t kind, line, column;
    std::u16string text, before, after;
  } cases[] = {
      {"insert inside a line", VTextCommand::Insertion, 1, 2, u"xy", u"ab\ncdef", u"ab\ncdxyef"},
      {"insert a break at a CR LF line end", VTextCommand::Insertion, 0, 2, u"\r\n", u"ab\r\ncd", u"ab\r\n\r\ncd"},
      {"insert after a lone CR", VTextCommand::Insertion, 1, 0, u"z", u"a\rb", u"a\rzb"},
      {"delete across lines", VTextCommand::Deletion, 0, 1, u"b\nc", u"ab\ncd", u"ad"},
  };
  for (const Case& c : cases) {
    auto command = Text(c.kind, c.line, c.column, c.text);
    std::u16string text = c.before;
    ASSERT_TRUE(ApplyUndoCommand(text, *command, true)) << c.name;
    EXPECT_EQ(text, c.after) << c.name;
    ASSERT_TRUE(ApplyUndoCommand(text, *command, false)) << c.name;
    EXPECT_EQ(text, c.before) << c.name;
  }

  struct Misfit {
    const char* name;
    uint32_t kind, line, column;
    std::u16string text;
    bool forward;
  } misfits[] = {
      {"column beyond the line", VTextCommand::Insertion, 0, 3, u"x", true},
      {"line beyond the text", VTextCommand::Insertion, 2, 0, u"x", true},
      {"deleted text differs", VTextCommand::Deletion, 0, 0, u"ax", true},
      {"inserted text is not there", VTextCommand::Insertion, 1, 0, u"cc", false},
  };
  // All run on "ab\ncd", whose two lines have two units each. The last case takes back an
  // insertion of "cc" where "cd" stands.
  for (const Misfit& m : misfits) {
    std::u16string text = u"ab\ncd";
    EXPECT_FALSE(ApplyUndoCommand(text, *Text(m.kind, m.line, m.column, m.text), m.forward)) << m.name;
    EXPECT_EQ(text, u"ab\ncd") << m.name;
  }

  // A group takes its members back newest first, and not at all when one misfits.
  VUndoGroup group;
  // Performed on "ab", the two members give "12ab" and then "12a". Going back, "b" returns at
  // column 3 before "12" is removed; in the other order, column 3 would lie beyond the line.
  group.members.push_back(Text(VTextCommand::Insertion, 0, 0, u"12"));
  group.members.push_back(Text(VTextCommand::Deletion, 0, 3, u"b"));
  std::u16string text = u"12a";
  ASSERT_TRUE(ApplyUndoCommand(text, group, false));
  EXPECT_EQ(text, u"ab");
  group.members.push_back(Text(VTextCommand::Insertion, 5, 0, u"?"));
  text = u"12a";
  EXPECT_FALSE(ApplyUndoCommand(text, group, false));
  EXPECT_EQ(text, u"12a");
}

}  // namespace
