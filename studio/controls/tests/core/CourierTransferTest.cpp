/*
 * Tests how a courier is packed into a scrambled block and restored, how its links become text,
 * how foreign text is read and which cursor a drag effect selects. Couriers are compared through
 * Stream, their plain stored bytes, so a difference in anything stored shows up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/core/CourierTransfer.h"
#include "model/Model.h"
#include "shells/VCourier.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Stream(const VCourier& courier) {
  VMemoryStream stream(4096);
  courier.Store(&stream);
  // The bytes are copied out because the stream's memory belongs to a local object.
  auto* data = static_cast<const uint8_t*>(stream.GetMemory());
  return Bytes(data, data + stream.GetSize());
}

// Passing the length keeps embedded nulls, so a stray one would fail the comparison.
std::u16string Units(const VString& text) { return std::u16string(text.Get(), text.Length()); }

struct CourierTransferTest : ::testing::Test {
  CourierTransferTest() {
    courier.SetName(u"Pair");
    // C::D goes in before A::B so that the link text test can tell its order from the order of
    // adding.
    courier.Add(&a, VPath(u"C::D"), u"a");
    courier.Add(&b, VPath(u"A::B"), u"b");
  }
  // Members are destroyed in reverse order, so the entities, whose addresses were passed to the
  // courier, outlive it.
  VEntity a{u"a", IdVARI};
  VEntity b{u"b", IdMETH};
  VCourier courier{3, 4};
};

TEST_F(CourierTransferTest, BlockComesBackByteForByte) {
  Bytes block = CourierTransfer::StoreBlock(courier);
  Bytes stream = Stream(courier);
  // Equal size but different content: the block is the scrambled stream with nothing added.
  ASSERT_EQ(block.size(), stream.size());
  EXPECT_NE(block, stream);
  VCourier loaded;
  CourierTransfer::LoadBlock(loaded, block.data(), block.size());
  EXPECT_EQ(Stream(loaded), stream);
  EXPECT_EQ(loaded.GetLinks(), courier.GetLinks());
  EXPECT_TRUE(loaded.IsSource(3, 4));
}

TEST(CourierScramble, OneChangedByteChangesItsStoredByteAndEveryLaterOne) {
  Bytes stream = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes changed = stream;
  changed[3] ^= 0x40;
  Bytes a = stream, b = changed;
  CourierTransfer::Scramble(a);
  CourierTransfer::Scramble(b);
  // The change at index 3 must leave bytes 0 to 2 alike and alter all of 3 to 7, so each stored
  // byte depends on those before it.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i] != b[i], i >= 3) << i;
  CourierTransfer::Unscramble(b);
  EXPECT_EQ(b, changed);
}

TEST(CourierScramble, DamagedBlocksThrowInvalidData) {
  VCourier courier(1, 2);
  Bytes block = CourierTransfer::StoreBlock(courier);
  Bytes truncated(block.begin(), block.begin() + 10);
  VCourier loaded;
  EXPECT_THROW(CourierTransfer::LoadBlock(loaded, truncated.data(), truncated.size()), VCourier::VInvalidData);
  // Another build's seed: the frame does not come out.
  Bytes foreign = Stream(courier);
  EXPECT_THROW(CourierTransfer::LoadBlock(loaded, foreign.data(), foreign.size()), VCourier::VInvalidData);
  // A null block of size zero must be refused with the same exception as a damaged one.
  EXPECT_THROW(CourierTransfer::LoadBlock(loaded, nullptr, 0), VCourier::VInvalidData);
}

TEST_F(CourierTransferTest, LinksAreJoinedWithCommaAndBlank) {
  EXPECT_EQ(Units(CourierTransfer::LinkText(courier)), u"A::B, C::D");
  // The explicit length 11 is ten characters plus the terminating null, which belongs to the
  // expected result.
  EXPECT_EQ(CourierTransfer::AnsiLinkText(courier), std::string("A::B, C::D\0", 11));
}

TEST(CourierLinks, AnsiTextEscapesUnitsAbove255) {
  VEntity a(u"a", IdVARI);
  VCourier courier;
  courier.Add(&a, VPath(u"Caf\u00e9::\u20acuro"), u"a");
  EXPECT_EQ(CourierTransfer::AnsiLinkText(courier), std::string("Caf\xe9::\\U20acuro\0", 16));
}

TEST(CourierText, ForeignTextIsReadWithinItsSize) {
  const char ansi[] = {'a', '\xe9', '\xff', 'b'};
  EXPECT_EQ(Units(CourierTransfer::TextFromAnsi(ansi, 4)), u"a\u00e9\u00ffb");
  // A null ends the text even when the given size reaches further.
  EXPECT_EQ(Units(CourierTransfer::TextFromAnsi("ab\0cd", 5)), u"ab");
  EXPECT_EQ(Units(CourierTransfer::TextFromAnsi(ansi, 0)), u"");
  // Units are two bytes, low byte first, so five bytes hold two whole units and the odd last byte
  // is ignored.
  const char unicode[] = {'a', 0, 0x20, 0x20, 'z'};
  EXPECT_EQ(Units(CourierTransfer::TextFromUnicode(unicode, 5)), u"a\u2020");
  EXPECT_EQ(Units(CourierTransfer::TextFromUnicode("a\0\0\0b\0", 6)), u"a");
}

TEST(CourierCursor, TheModeBitsChooseTheCursor) {
  // With 0x10, 0x20 and 0x40 all set, as in 0x74, the cursor is that of 0x10. Values 1 and 2 have
  // none of these bits and give 0, while effect 0 has a cursor of its own.
  const std::pair<int, int> cases[] = {{0x14, 187}, {0x24, 192}, {0x44, 185}, {0x74, 187},
                                       {1, 0},      {2, 0},      {0, 188}};
  for (auto [effect, cursor] : cases) EXPECT_EQ(CourierTransfer::DragCursor(effect), cursor) << effect;
}

}  // namespace
