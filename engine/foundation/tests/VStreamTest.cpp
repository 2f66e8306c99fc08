/*
 * Checks the text converters, number and string access, copying and bounds of VStream together
 * with its memory and buffer streams. The converter tests fill a source stream, run one conversion
 * into a destination and compare the raw bytes or units with literal results, or with slow
 * reference decoders written out here. Those references share as little as they can with the
 * block-wise code, so lengths are chosen around 16-byte steps and block edges where the two could
 * part. Positions are in bytes throughout, two to a UTF-16 unit, and a stream must be rewound
 * after it is filled and before it is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Foundation.h"
#include "foundation/tests/UnitStream.h"

namespace {

// A memory stream holding the bytes, positioned at 0.
void Fill(VMemoryStream& stream, std::string_view bytes) {
  stream.WriteData(bytes.data(), static_cast<int>(bytes.size()));
  stream.SetPosition(0);
}

// The argument's type picks the overload, and the size is doubled because WriteData counts bytes.
void Fill(VMemoryStream& stream, std::u16string_view units) {
  stream.WriteData(units.data(), static_cast<int>(units.size() * 2));
  stream.SetPosition(0);
}

// Takes the whole content whatever the position; zero bytes inside it are kept, as the size is
// given.
std::string Bytes(const VMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.GetMemory()), static_cast<size_t>(stream.GetSize()));
}

// A trailing odd byte is left out by the division.
std::u16string Units(const VMemoryStream& stream) {
  return std::u16string(static_cast<const char16_t*>(stream.GetMemory()), static_cast<size_t>(stream.GetSize() / 2));
}

// Runs a converter over the input and gives the destination's bytes or units.
template <typename Input>
VMemoryStream& Convert(VMemoryStream& destination, void (*convert)(VStream&, VStream&), Input input) {
  // The source lives only for the call. The destination belongs to the caller, so the returned
  // reference stays valid for reading the result.
  VMemoryStream source;
  Fill(source, input);
  convert(destination, source);
  return destination;
}

std::u16string AnsiToUnits(std::string_view bytes) {
  VMemoryStream out;
  return Units(Convert(out, VStream::Ansi2Unicode, bytes));
}
std::string UnitsToAnsi(std::u16string_view units) {
  VMemoryStream out;
  return Bytes(Convert(out, VStream::Unicode2Ansi, units));
}
std::u16string Utf8ToUnits(std::string_view bytes) {
  VMemoryStream out;
  return Units(Convert(out, VStream::UTF82Unicode, bytes));
}
std::string UnitsToUtf8(std::u16string_view units) {
  VMemoryStream out;
  return Bytes(Convert(out, VStream::Unicode2UTF8, units));
}

using namespace std::string_literals;

// A backslash, U or u and exactly four hex digits make one unit; anything short of that stays as
// written. In \\U0041 the first backslash is plain text and the second starts the escape, giving
// \A. CR LF and a lone CR both become LF, so CR CR LF gives two. A zero byte ends the text, and
// other bytes keep their value as units.
TEST(VStream, AnsiDecodesEscapesLineEndsAndLatin1) {
  struct Case {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"a\\U00e4b", u"a\u00e4b"},
      {"a\\u20ACb", u"a\u20acb"},
      {"a\\Uxyz", u"a\\Uxyz"},
      {"a\\U12", u"a\\U12"},
      {"\\\\U0041", u"\\A"},
      {"a\r\nb\rc", u"a\nb\nc"},
      {"\r\r\n", u"\n\n"},
      {"ab\0cd"s, u"ab"},
      {"\xE4\xFF", u"\u00e4\u00ff"},
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiToUnits(c.bytes), c.units) << c.bytes;
}

TEST(VStream, AnsiStopsAtAZeroByteBehindIt) {
  VMemoryStream source, destination;
  Fill(source, "ab\0cd"s);
  VStream::Ansi2Unicode(destination, source);
  // Two letters and the zero byte itself are taken; the bytes behind it are left for another
  // reader.
  EXPECT_EQ(source.GetPosition(), 3);
}

TEST(VStream, AnsiEscapeAndLineEndAcrossABlockEdge) {
  // The escape is six bytes long: pads 4091 to 4095 split it at byte 4096, while 4090 and 4096 put
  // it whole on one side.
  for (int pad = 4090; pad <= 4096; ++pad) {
    std::string bytes(static_cast<size_t>(pad), 'x');
    bytes += "\\U20ac\r\ny";
    std::u16string expected(static_cast<size_t>(pad), u'x');
    expected += u"\u20ac\ny";
    EXPECT_EQ(AnsiToUnits(bytes), expected) << pad;
  }
}

// Units above U+00FF become \U and four lower-case hex digits, so a surrogate pair gives two
// escapes. LF is written as CR LF, units 1 to 7 are dropped, 8 is kept, and a zero unit ends the
// text.
TEST(VStream, AnsiEncodesEscapesAndDropsControlUnits) {
  struct Case {
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {u"a\u20ac", "a\\U20ac"},
      {u"\n", "\r\n"},
      {u"\u0001\u0007\u0008", "\b"},
      {u"\u00e4", "\xE4"},
      {u"ab\0cd"s, "ab"},
      {u"\U0001F600", "\\Ud83d\\Ude00"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnitsToAnsi(c.units), c.bytes) << c.bytes;
}

TEST(VStream, AnsiRoundTripKeepsEveryUnitButControlsAndCarriageReturn) {
  std::u16string text;
  // An int counter, as a char16_t could never exceed 0xFFFF and the loop would not end. CR is left
  // out because it would read back as LF.
  for (int unit = 8; unit <= 0xFFFF; ++unit)
    if (unit != '\r') text.push_back(static_cast<char16_t>(unit));
  EXPECT_EQ(AnsiToUnits(UnitsToAnsi(text)), text);
}

// Unlike the ANSI form, a lone CR stays and a zero byte is ordinary text.
TEST(VStream, Utf8DecodingCollapsesOnlyCrLfPairs) {
  EXPECT_EQ(Utf8ToUnits("a\r\nb\rc"), u"a\nb\rc");
  EXPECT_EQ(Utf8ToUnits("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00e4\u20ac\U0001F600");
  EXPECT_EQ(Utf8ToUnits("a\0b"s), u"a\0b"s);
  // The literal is split because b would otherwise be read as a further hex digit of \xFF.
  EXPECT_EQ(Utf8ToUnits("a\xFF" "b").size(), 3u);  // replaced, not rejected
  EXPECT_EQ(Utf8ToUnits(""), u"");
}

TEST(VStream, Utf8DecodingAcrossABlockEdge) {
  // The pads move each piece over byte 4096: at 4088 the CR is the last byte of one block and its
  // LF the first of the next, at 4090 the three-byte character is split, at 4093 the four-byte
  // one. The CR at the very end has no LF and must stay.
  for (int pad = 4088; pad <= 4096; ++pad) {
    std::string bytes(static_cast<size_t>(pad), 'x');
    bytes += "\xF0\x9F\x98\x80\xE2\x82\xAC\r\ny\r";
    std::u16string expected(static_cast<size_t>(pad), u'x');
    expected += u"\U0001F600\u20ac\ny\r";
    EXPECT_EQ(Utf8ToUnits(bytes), expected) << pad;
  }
}

// The decoding rules one byte at a time, for comparison: a byte that begins
// no valid sequence (overlong, surrogate, beyond U+10FFFF, cut short) gives
// U+FFFD and decoding goes on at the next byte; CR LF becomes LF.
std::u16string PlainUtf8ToUnits(std::string_view text, bool lines) {
  std::u16string out;
  // Compared as unsigned, since bytes from 0x80 up may be negative as plain char.
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    // Replacement is the default and takes one byte; only a sequence that passes all checks below
    // changes both.
    uint32_t c = 0xFFFD;
    // Number of continuation bytes the lead byte asks for. 9 marks a byte that cannot lead a
    // sequence and fails the test for at most 3 below.
    size_t extra = b[i] < 0x80 ? 0 : b[i] >= 0xC0 && b[i] < 0xE0 ? 1 : b[i] >= 0xE0 && b[i] < 0xF0 ? 2
                 : b[i] >= 0xF0 && b[i] < 0xF8 ? 3 : 9;
    size_t used = 1;
    if (extra == 0) {
      c = b[i];
    } else if (extra <= 3 && i + extra < n) {
      // Keeps the payload bits of the lead byte: five, four or three for one, two or three further
      // bytes. For E2 82 AC the steps are 2, 0x82 and 0x20AC.
      uint32_t v = b[i] & (0x3F >> extra);
      size_t k = 1;
      for (; k <= extra && (b[i + k] & 0xC0) == 0x80; ++k) v = v << 6 | (b[i + k] & 0x3F);
      // Smallest value that needs each length; anything below it is overlong. C0 80 decodes to 0,
      // under 0x80, so it gives two replacements, one for each byte.
      const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
      if (k > extra && v >= least[extra] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
        c = v;
        used = extra + 1;
      }
    }
    i += used;
    if (c >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits
      // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  // Folding is optional because VString::FromUtf8, checked against the same rules, keeps CR LF as
  // it is.
  if (!lines) return out;
  std::u16string kept;
  for (size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == u'\r' && i + 1 < out.size() && out[i + 1] == u'\n')) kept += out[i];
  return kept;
}

TEST(VStream, Utf8DecodingMatchesThePlainRulesEverywhere) {
  std::vector<std::string> texts;
  std::string ascii;
  // Lines of 37 bytes: 35 printable characters, then CR and LF.
  for (int i = 0; i < 20000; ++i) ascii += i % 37 == 36 ? '\n' : i % 37 == 35 ? '\r' : static_cast<char>('!' + i % 90);
  texts.push_back(ascii);
  // One character of every length and every kind of fault at each offset of
  // two ASCII runs, so that each lands on every place in a 16-byte step.
  const char* pieces[] = {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xBF\x80\x80\x80\x80",
                          "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",
                          "\xFF", "\xE2\x82", ("\xE2\x82" "A"), "\xF0\x9F\x98", "\r", "\r\n", "\r\r\n"};
  for (const char* piece : pieces)
    for (int at = 0; at < 32; ++at) {
      texts.push_back(std::string(static_cast<size_t>(at), 'a') + piece + std::string(40, 'b'));
      // The same piece as the last thing in the text, where a sequence is cut short by the end and
      // not by another byte.
      texts.push_back(std::string(static_cast<size_t>(at), 'a') + piece);
    }
  // Four-byte characters across the decoder's block edges and a 16380-unit batch.
  for (int edge : {4096, 16380, 2 * 16380})
    for (int at = edge - 5; at <= edge + 1; ++at)
      for (const char* piece : {"\xF0\x9F\x98\x80", "\xF0\x9F\x98", "\r\n", "\xE2\x82\xAC\xE2\x82\xAC"})
        texts.push_back(std::string(static_cast<size_t>(at), 'x') + piece + "yz");
  for (const std::string& text : texts) {
    EXPECT_EQ(Utf8ToUnits(text), PlainUtf8ToUnits(text, true)) << text.size();
    EXPECT_EQ(std::u16string(VString::FromUtf8(text).View()), PlainUtf8ToUnits(text, false)) << text.size();
  }
}

// The decoding of a text file as a plain reading of the rules: UTF-8 decoded
// whole, then CR LF folded to LF; the ANSI form byte by byte up to a zero
// byte. Each gives the units and the bytes taken from the source.
std::pair<std::u16string, size_t> ReferenceUtf8(std::string_view bytes) {
  // One unit for each byte is always enough room, since no UTF-8 sequence yields more units than
  // it has bytes. The string is then cut to the count returned.
  std::u16string units(bytes.size(), u'\0');
  units.resize(static_cast<size_t>(VString::DecodeUtf8(bytes.data(), static_cast<int>(bytes.size()), units.data())));
  std::u16string folded;
  for (size_t i = 0; i < units.size(); ++i)
    if (!(units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n')) folded += units[i];
  return {folded, bytes.size()};
}

std::pair<std::u16string, size_t> ReferenceAnsi(std::string_view bytes) {
  std::u16string units;
  size_t i = 0;
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < bytes.size()) {
    char c = bytes[i++];
    // The index has already moved past the zero byte, so the count returned includes it.
    if (c == '\0') break;
    // Five more bytes are needed behind the backslash, the letter and four digits; checking the
    // length first keeps the indexing inside the text.
    if (c == '\\' && bytes.size() - i >= 5 && (bytes[i] == 'U' || bytes[i] == 'u') && hex(bytes[i + 1]) &&
        hex(bytes[i + 2]) && hex(bytes[i + 3]) && hex(bytes[i + 4])) {
      units += static_cast<char16_t>(std::stoi(std::string(bytes.substr(i + 1, 4)), nullptr, 16));
      i += 5;
    } else if (c == '\r') {
      units += u'\n';
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    } else {
      // Goes through unsigned char so that E4 becomes U+00E4 and is not sign-extended to U+FFE4.
      units += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
  }
  return {units, i};
}

TEST(VStream, TextDecodersMatchAPlainReadingOfTheRules) {
  std::vector<std::string> texts = {
      "", "\r", "\n", "\r\n", "a\r", "\r\r\n", "\r\n\r", "\n\r", "a\rb\r\r", "x\0\r\n\0y"s, "\\", "\\U", "\\U12",
      "\\U12\r\n", "\\u20ac\\U00E4\\Uffff", "\\\\U0041", "\\U00\0" "1"s, "\xC3", "\xE2\x82", "\xF0\x9F\x98",
      "\xC3\r\n", "\xE2\r\x82\xAC", "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80\xF8\x88\x80\x80\x80\xFF\xFE",
      "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n\xEF\xBB\xBF"};
  // Long ASCII runs with a CR, a character or a fault at each offset of the
  // 16-byte steps and on both sides of where blocks of 4096 bytes meet.
  for (const char* piece : {"\r\n", "\r", "\r\r\n", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x82", "\\U20ac", "\0"})
    for (int at : {0, 1, 7, 15, 16, 17, 31, 4093, 4094, 4095, 4096, 4097}) {
      // strlen gives 0 for the piece that is a single zero byte; adding !*piece makes its length
      // 1, so that the zero really gets into the text.
      std::string text = std::string(static_cast<size_t>(at), 'a') + std::string(piece, std::strlen(piece) + !*piece);
      texts.push_back(text);
      texts.push_back(text + std::string(40, 'b'));
    }
  // Random bytes, biased to those the decoders treat apart.
  std::mt19937 random(121);
  // The s suffix keeps the zero byte in the alphabet; characters listed more than once are drawn
  // more often.
  const std::string alphabet = "\r\r\r\n\n\\Uu0aF9\0\x80\xBF\xC3\xC0\xE2\xED\xF0\xF4\xF8\xFF\xEF\xBB"s;
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    int length = static_cast<int>(random() % (i % 10 == 0 ? 600 : 48));
    while (static_cast<int>(text.size()) < length) {
      // About one draw in four adds a run of up to 23 plain letters, long enough to fill a 16-byte
      // step between the special bytes.
      if (random() % 4 == 0)
        text.append(random() % 24, 'q');
      else
        text += alphabet[random() % alphabet.size()];
    }
    texts.push_back(text);
  }
  // Short lines as source files hold them: mostly CR LF, blank lines, now
  // and then a lone CR or LF or a character beyond ASCII.
  for (int i = 0; i < 1000; ++i) {
    std::string text;
    int length = static_cast<int>(random() % 400);
    while (static_cast<int>(text.size()) < length) {
      const char* pieces[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n", "\xC3\xA4"};
      // Eight picks in forty give a line end or the two-byte character, five of them CR LF; the
      // others give a letter.
      int pick = static_cast<int>(random() % 40);
      text += pick < 8 ? std::string(pieces[pick]) : std::string(1, static_cast<char>('a' + pick % 26));
    }
    texts.push_back(text);
  }

  for (const std::string& text : texts) {
    auto utf8 = ReferenceUtf8(text);
    auto ansi = ReferenceAnsi(text);
    // Sources and destinations in memory, then through the plain interface.
    for (bool plain : {false, true}) {
      VMemoryStream source, destination;
      Fill(source, text);
      // Five bytes a read at most.
      UnitStream plainSource(source, 5), plainDestination(destination);
      VStream& in = plain ? static_cast<VStream&>(plainSource) : source;
      VStream& out = plain ? static_cast<VStream&>(plainDestination) : destination;
      VStream::UTF82Unicode(out, in);
      EXPECT_EQ(Units(destination), utf8.first) << plain << ' ' << testing::PrintToString(text);
      // The source must end exactly behind what was decoded: the whole input for UTF-8, but only
      // up to and including a zero byte for ANSI.
      EXPECT_EQ(source.GetPosition(), static_cast<int>(utf8.second));
      // Clear also sets the position to 0, so the second decoder writes from the start.
      destination.Clear();
      source.SetPosition(0);
      VStream::Ansi2Unicode(out, in);
      EXPECT_EQ(Units(destination), ansi.first) << plain << ' ' << testing::PrintToString(text);
      EXPECT_EQ(source.GetPosition(), static_cast<int>(ansi.second));
    }
    // A file's text: UTF-8 behind a whole byte-order mark, else ANSI.
    for (const std::string& file : {"\xEF\xBB\xBF" + text, text}) {
      VMemoryStream source, destination;
      Fill(source, file);
      VStream::DecodeText(destination, source);
      // The text may begin with a mark of its own, so the file without the added one can still
      // count as UTF-8. Only the first mark is skipped; a second is decoded as text.
      bool marked = file.size() > text.size() || text.starts_with("\xEF\xBB\xBF");
      EXPECT_EQ(Units(destination), marked ? ReferenceUtf8(std::string_view(file).substr(3)).first : ansi.first)
          << testing::PrintToString(file);
    }
  }
}

TEST(VStream, DecodersWriteBehindWhatTheDestinationHolds) {
  VMemoryStream source, destination;
  Fill(source, "b\r\nc\xC3\xA4");
  Fill(destination, u"a-----");
  // Byte 2 is behind the a. Four units overwrite the next four and the last dash stays, which
  // leaves the position at 2 + 8 = 10.
  destination.SetPosition(2);
  VStream::UTF82Unicode(destination, source);
  EXPECT_EQ(Units(destination), u"ab\nc\u00e4-");
  EXPECT_EQ(destination.GetPosition(), 10);

  // A fixed block takes what fits, as with writes.
  char16_t block[3] = {};
  // Six bytes hold three units; the fourth is dropped and no error is raised.
  VBufferStream fixed(block, sizeof block, VStream::amWrite);
  source.SetPosition(0);
  VStream::UTF82Unicode(fixed, source);
  EXPECT_EQ(std::u16string(block, 3), u"b\nc");
  EXPECT_EQ(fixed.GetPosition(), 6);
}

// A zero unit is left out and the text goes on behind it, whereas the ANSI encoder ends there.
TEST(VStream, Utf8EncodingWritesCrLfAndSkipsZeroUnits) {
  EXPECT_EQ(UnitsToUtf8(u"a\n"), "a\r\n");
  EXPECT_EQ(UnitsToUtf8(u"a\0b"s), "ab");
  EXPECT_EQ(UnitsToUtf8(u"\u00e4\u20ac"), "\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(UnitsToUtf8(u""), "");
}

TEST(VStream, Utf8EncodingKeepsSurrogatePairsWholeAcrossBatches) {
  std::u16string pairs;
  for (int i = 0; i < 20000; ++i) pairs += u"\U0001F600";
  std::string encoded;
  for (int i = 0; i < 20000; ++i) encoded += "\xF0\x9F\x98\x80";
  EXPECT_EQ(UnitsToUtf8(pairs), encoded);
  // One unit in front puts a pair across the edge of the first batch.
  EXPECT_EQ(UnitsToUtf8(u"a" + pairs), "a" + encoded);
  // Again one unit in front, but one that becomes two bytes.
  EXPECT_EQ(UnitsToUtf8(u"\n" + pairs), "\r\n" + encoded);
}

// Without all three bytes of the mark ReadBOM returns 0 and puts the position back, so the bytes
// can still be read as text.
TEST(VStream, ByteOrderMarkIsSkippedOnlyWhenWhole) {
  VMemoryStream shortStream;
  Fill(shortStream, "\xEF\xBB");
  EXPECT_EQ(shortStream.ReadBOM(), 0);
  EXPECT_EQ(shortStream.GetPosition(), 0);

  VMemoryStream wrong;
  Fill(wrong, "\xEF\xBB\xBEx");
  EXPECT_EQ(wrong.ReadBOM(), 0);
  EXPECT_EQ(wrong.GetPosition(), 0);

  VMemoryStream marked;
  marked.WriteBOM();
  marked.WriteData("x", 1);
  marked.SetPosition(0);
  EXPECT_EQ(marked.ReadBOM(), 1);
  EXPECT_EQ(marked.GetPosition(), 3);
}

TEST(VStream, NumbersAreLittleEndianAndShortReadsGiveZero) {
  VMemoryStream stream;
  stream.WriteInt32(-2);
  stream.WriteUInt16(0x1234);
  stream.WriteChar(u'\u20ac');
  stream.WriteInt8(-1);
  stream.WriteUInt32(0x89ABCDEF);
  EXPECT_EQ(Bytes(stream), "\xFE\xFF\xFF\xFF\x34\x12\xAC\x20\xFF\xEF\xCD\xAB\x89"s);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadInt32(), -2);
  EXPECT_EQ(stream.ReadChar(), 0x1234);
  EXPECT_EQ(stream.ReadChar(), u'\u20ac');
  // Byte 9 is where the last number starts, behind 4 + 2 + 2 + 1 bytes.
  stream.SetPosition(9);
  EXPECT_EQ(stream.ReadUInt32(), 0x89ABCDEFu);

  // Three of the 13 bytes remain, too few for a number: the result is 0, but the bytes are used up
  // and the position is at the end.
  stream.SetPosition(10);
  EXPECT_EQ(stream.ReadInt32(), 0);
  EXPECT_EQ(stream.GetPosition(), 13);
  stream.SetPosition(12);
  EXPECT_EQ(stream.ReadChar(), 0);
}

TEST(VStream, StringsRoundTripAndStopAtZero) {
  VMemoryStream stream;
  stream.WriteString(u"hello");
  stream.SetPosition(0);
  // The count is an upper limit in units; without it the string runs to the end of the stream or
  // to a zero unit.
  EXPECT_EQ(stream.ReadString(2), VString(u"he"));
  EXPECT_EQ(stream.ReadString(), VString(u"llo"));
  EXPECT_EQ(stream.ReadString(), VString());

  VMemoryStream zero;
  Fill(zero, u"ab\0cd"s);
  EXPECT_EQ(zero.ReadString(), VString(u"ab"));

  // The units behind a zero unit, also those of later blocks, are not text.
  for (int count : {-1, 4500}) {
    VMemoryStream spliced;
    std::u16string units(5000, u'q');
    // Only the ten units in front count, with a limit or without, even though the stream goes on
    // for thousands more.
    units[10] = 0;
    Fill(spliced, units);
    EXPECT_EQ(spliced.ReadString(count), VString(u'q', 10)) << count;
  }

  VMemoryStream big;
  std::u16string text(5000, u'q');
  Fill(big, text);
  EXPECT_EQ(big.ReadString(4500).Length(), 4500);
  EXPECT_EQ(big.ReadString().Length(), 500);
}

TEST(VStream, CopyAndCompare) {
  std::string bytes(10000, 'a');
  // The only difference lies in the last byte, so Compare must look at the whole length to find
  // it.
  bytes.back() = 'b';
  VMemoryStream source, whole, part;
  Fill(source, bytes);
  VStream::Copy(whole, source);
  EXPECT_EQ(Bytes(whole), bytes);
  source.SetPosition(1);
  VStream::Copy(part, source, 5000);
  EXPECT_EQ(Bytes(part), bytes.substr(1, 5000));

  // Neither stream stands at its start here, source being at 5001 and whole at 10000, yet the
  // contents are compared from the beginning. Streams of different length are unequal.
  EXPECT_EQ(VStream::Compare(source, whole), 1);
  EXPECT_EQ(VStream::Compare(source, part), 0);
  VMemoryStream other;
  Fill(other, std::string(10000, 'a'));
  EXPECT_EQ(VStream::Compare(source, other), 0);

  char small[4];
  VBufferStream full(small, 4, VStream::amWrite);
  source.SetPosition(0);
  VStream::Copy(full, source);
  // The copy ends when the destination takes no more, with the four bytes that fit written.
  EXPECT_EQ(full.GetPosition(), 4);
}

TEST(VStream, BufferStreamBoundsAndModes) {
  char block[8] = "abcdefg";
  VBufferStream stream(block, 8, VStream::amRead);
  // The position may equal the size, which is the end; one further throws, as does a negative one.
  stream.SetPosition(8);
  try {
    stream.SetPosition(9);
    FAIL();
  } catch (const VStream::VInvalidPosition& e) {
    EXPECT_EQ(e, VString(u"Invalid stream position"));
  }
  EXPECT_THROW(stream.SetPosition(-1), VStream::VInvalidPosition);
  try {
    stream.WriteData("x", 1);
    FAIL();
  } catch (const VStream::VInvalidRequest& e) {
    EXPECT_EQ(e, VString(u"Invalid stream request"));
  }
  stream.SetPosition(6);
  char out[4] = {};
  // A negative count reads nothing, and a count beyond the end is cut to the two bytes left.
  EXPECT_EQ(stream.ReadData(out, -3), 0);
  EXPECT_EQ(stream.ReadData(out, 4), 2);
  // On a block opened for reading InsertSpace returns 0, while on one opened for writing it
  // throws.
  EXPECT_EQ(stream.InsertSpace(4), 0);

  VBufferStream writer(block, 8, VStream::amWrite);
  EXPECT_THROW(writer.ReadData(out, 1), VStream::VInvalidRequest);
  EXPECT_THROW(writer.InsertSpace(1), VStream::VInvalidRequest);
  writer.SetPosition(6);
  // Only two of the three bytes fit behind position 6; the return value tells the caller so.
  EXPECT_EQ(writer.WriteData("XYZ", 3), 2);
  EXPECT_EQ(std::string(block, 8), "abcdefXY");
}

TEST(VMemoryStream, CapacityGrowsInRoundedSteps) {
  EXPECT_EQ(VMemoryStream().GetCapacity(), 16384);
  EXPECT_EQ(VMemoryStream(0).GetCapacity(), 0);
  struct Case {
    // The rounding step grows with the request: 0x4001 goes up to 0x8000, 0x10001 to 0x18000 and
    // 0x200001 to 0x280000.
    int request, capacity;
  } cases[] = {
      {1, 0x4000},         {0x4001, 0x8000},    {0x10001, 0x18000},  {0x20001, 0x30000},
      {0x40001, 0x60000},  {0x80001, 0xC0000},  {0x200001, 0x280000},
  };
  for (const Case& c : cases) {
    VMemoryStream stream(0);
    stream.Enlarge(c.request);
    EXPECT_EQ(stream.GetCapacity(), c.capacity) << c.request;
  }

  VMemoryStream stream(4096);
  std::string bytes(70000, 'x');
  EXPECT_EQ(stream.WriteData(bytes.data(), 70000), 70000);
  // 70000 is 0x11170, which rounds up to 0x18000, or 98304.
  EXPECT_EQ(stream.GetCapacity(), 98304);
  // Memory beyond the written bytes reads as zero.
  EXPECT_EQ(static_cast<const char*>(stream.GetMemory())[98303], 0);
  EXPECT_EQ(stream.WriteData("x", -1), 0);
  // Clear empties the stream but keeps its memory for further use; Reset below goes back to the
  // default capacity, not to the 4096 this stream was built with.
  stream.Clear();
  EXPECT_EQ(stream.GetCapacity(), 98304);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
  stream.Enlarge(98304);
  EXPECT_EQ(stream.GetCapacity(), 98304);
  stream.Reset();
  EXPECT_EQ(stream.GetCapacity(), 16384);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(VMemoryStream, WritesExtendAndInsertSpaceMovesTheTail) {
  VMemoryStream stream;
  Fill(stream, "abcdef");
  stream.SetPosition(4);
  // Overwrites e and f and adds one byte at the end.
  stream.WriteData("XYZ", 3);
  EXPECT_EQ(Bytes(stream), "abcdXYZ");
  stream.SetPosition(2);
  // The tail moves up by three and the position stays at the gap, so the next write fills it. The
  // gap's own bytes are not checked before that.
  EXPECT_EQ(stream.InsertSpace(3), 3);
  EXPECT_EQ(stream.GetPosition(), 2);
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(Bytes(stream).substr(5), "cdXYZ");
  EXPECT_EQ(stream.InsertSpace(0), 0);
  stream.WriteData("123", 3);
  EXPECT_EQ(Bytes(stream), "ab123cdXYZ");
}

}  // namespace
