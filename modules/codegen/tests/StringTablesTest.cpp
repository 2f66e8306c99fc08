/*
 * Checks how string literals are gathered into C tables, one series for each language, and how
 * constants refer to them. PutStringConstant writes a reference to the generator and adds the
 * string to the open table that belongs to the emitter. A table reaches the data section when it
 * is full or when the emitter is flushed, so a test must flush before it reads a table that is
 * still open. Compressed tables are unpacked by an LZW reader kept in these tests and compared
 * with records built by hand. The last test compiles tables, constants and functions together as
 * one C text.
 */
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "BodyTesting.h"
#include "CTypes.h"
#include "StringTables.h"
#include "foundation/VGenerator.h"

namespace {

struct TablesBuild : DemoBuild {
  VEmitter emitter{VFile(u"/nowhere/Views.c")};

  // The mode is set before the first string is put, since it decides the layout of the records and
  // thereby the positions written in the references.
  explicit TablesBuild(const VString& mode) { builder->SetStringsMode(mode); }

  // The references written for the literals, one per line.
  std::string Put(std::initializer_list<const char16_t*> literals, const VString& language = u"Default") {
    VMemoryStream stream(256);
    {
      // The inner block ends the generator before the stream is rewound and read.
      VGenerator generator(&stream, 200);
      for (const char16_t* literal : literals) {
        PutStringConstant(builder.get(), &emitter, &generator, u"Views", language, literal);
        generator.Put(u"\n");
      }
    }
    stream.SetPosition(0);
    return stream.ReadString().ToUtf8();
  }

  std::string Section() {
    VMemoryStream* stream = emitter.GetSectionStream(VEmitter::secData);
    // Rewinding first lets a test read the section more than once, for example before and after a
    // flush.
    stream->SetPosition(0);
    return stream->ReadString().ToUtf8();
  }
};

// The words of the C array, after the text that precedes them.
std::vector<uint32_t> Words(const std::string& text, size_t from) {
  std::vector<uint32_t> words;
  static const std::regex hex("0x([0-9A-F]+)");
  // Stops at the end of this array, so that the words of a following table are not taken in.
  const std::string rest = text.substr(from, text.find("};", from) - from);
  for (std::sregex_iterator i(rest.begin(), rest.end(), hex), end; i != end; ++i)
    words.push_back(static_cast<uint32_t>(std::stoul((*i)[1].str(), nullptr, 16)));
  return words;
}

// An LZW reader of the stream the tables embed: codes of 9 to 12 bits, least
// significant bit first, clear 256, end 257; it widens once it has assigned
// 511, 1023 or 2047.
std::vector<uint8_t> Decode(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  std::vector<std::vector<uint8_t>> table;
  int64_t position = 0;
  const int64_t bits = static_cast<int64_t>(words.size()) * 32;
  auto read = [&](int width) {
    uint32_t code = 0;
    for (int i = 0; i < width; ++i, ++position)
      code |= ((words[static_cast<size_t>(position / 32)] >> (position % 32)) & 1u) << i;
    return code;
  };
  auto reset = [&] {
    // Entries 256 and 257 stay empty as placeholders for the clear and end codes, so the first
    // sequence added gets code 258.
    table.assign(258, {});
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i)};
  };
  reset();
  int width = 9;
  std::vector<uint8_t> previous;
  while (position + width <= bits) {
    const uint32_t code = read(width);
    if (code == 256) {
      reset();
      width = 9;
      // With no previous sequence, the first code after a clear adds no entry to the table.
      previous.clear();
      continue;
    }
    if (code == 257) break;
    std::vector<uint8_t> entry;
    if (code < table.size())
      entry = table[code];
    else {
      // The code may name the entry that is only now being made, which is the previous sequence
      // plus its own first byte. For the bytes aaa the codes are 97 and 258: after the first the
      // table has 258 entries, so 258 is not there yet and stands for aa.
      EXPECT_EQ(code, table.size());
      entry = previous;
      entry.push_back(previous.at(0));
    }
    // At 4096 entries the table stops growing, which keeps the codes within 12 bits.
    if (!previous.empty() && table.size() < 4096) {
      std::vector<uint8_t> added = previous;
      added.push_back(entry.at(0));
      table.push_back(added);
      // The size reaches 512 when code 511 has been assigned, and from the next code on 10 bits
      // are read.
      if (table.size() == 512 || table.size() == 1024 || table.size() == 2048) ++width;
    }
    out.insert(out.end(), entry.begin(), entry.end());
    previous = entry;
  }
  return out;
}

// Turns 16-bit units into bytes with the low byte first, so 0x4B56 gives 0x56 and 0x4B.
std::vector<uint8_t> Record(std::initializer_list<uint16_t> units) {
  std::vector<uint8_t> bytes;
  for (uint16_t unit : units) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

}  // namespace

TEST(StringTables, PositionsOfTheFirstStringsInBothForms) {
  struct Case {
    const char16_t* mode;
    std::string references;
  };
  // A position counts 16-bit units and points at the text behind the record's head. Compressed, ab
  // takes five units with its text at 2, so the empty string's text is at 5 + 2 = 7 and, three
  // units later, x is at 10. Plain, two leading words and one word per record put ab at 3, the
  // empty string at 7 and x at 9.
  const Case cases[] = {
      {u"Compressed",
       "{ _StringsDefault0, 0x0002 }\n{ _StringsDefault0, 0x0007 }\n{ _StringsDefault0, 0x000A }\n"
       "{ _StringsGerman0, 0x0002 }\n"},
      {u"Plain",
       "{ _StringsDefault0, 0x0003 }\n{ _StringsDefault0, 0x0007 }\n{ _StringsDefault0, 0x0009 }\n"
       "{ _StringsGerman0, 0x0003 }\n"},
  };
  for (const Case& c : cases) {
    TablesBuild build(c.mode);
    // An empty string still takes a record.
    std::string written = build.Put({u"\"ab\"", u"\"\"", u"\"x\""});
    // Another language opens a table of its own, so the positions start again although the builder
    // is the same.
    written += build.Put({u"\"Ja\""}, u"German");
    EXPECT_EQ(written, c.references) << VString(c.mode).ToUtf8();
  }
}

TEST(StringTables, PlainTableWordsAfterTwoMarkers) {
  TablesBuild build(u"Plain");
  build.Put({u"\"ab\"", u"\"\""});
  // Putting strings leaves the section empty as long as the table has room; the flush writes it.
  EXPECT_EQ(build.Section(), "");
  build.emitter.Flush();
  EXPECT_EQ(build.Section(),
            "\n/* Strings for the language 'Default'. */\n"
            "static const unsigned short _StringsDefault0[] =\n"
            "{\n"
            "  0xFFFF, 0xFFFF, 0xCB56, 0x0061, 0x0062, 0x0000, 0xCB56, 0x0000\n"
            "};\n");
}

TEST(StringTables, CompressedTableDecodesToItsRecords) {
  TablesBuild build(u"Compressed");
  // The escape is still unresolved in the literal and becomes the single unit 0xE4, so the third
  // record has eight units: length, marker, four letters, that unit and the closing zero.
  build.Put({u"\"ab\"", u"\"\"", u"\"abab\\x00E4\""});
  build.emitter.Flush();
  const std::string text = build.Section();
  ASSERT_EQ(text.rfind("\n/* Compressed strings for the language 'Default'. */\n"
                       "static const unsigned int _StringsDefault0[] =\n{\n  0x",
                       0),
            0u)
      << text;
  std::smatch ratio;
  ASSERT_TRUE(std::regex_search(text, ratio, std::regex(R"(\{\n  0x([0-9A-F]{8}), /\* ratio (\d+\.\d\d) % \*/\n)")))
      << text;
  // The records take 10, 6 and 16 bytes, and with the four closing zero bytes the raw size is 36.
  std::vector<uint8_t> expected = Record({5, 0x4B56, 'a', 'b', 0});
  for (auto part : {Record({3, 0x4B56, 0}), Record({8, 0x4B56, 'a', 'b', 'a', 'b', 0xE4, 0}), Record({0, 0})})
    expected.insert(expected.end(), part.begin(), part.end());
  // The first word is the raw size, the 4 closing zero bytes included.
  EXPECT_EQ(std::stoul(ratio[1].str(), nullptr, 16), expected.size());
  // Begins behind the ratio comment, so the leading size word is neither decoded nor counted in
  // the ratio.
  const std::vector<uint32_t> words = Words(text, static_cast<size_t>(ratio.position(0) + ratio.length(0)));
  EXPECT_EQ(words.back(), 0u);
  EXPECT_EQ(Decode(words), expected);
  // The compressed size, closing zero word included, in percent of the records.
  const double percent = 100.0 * static_cast<double>(words.size()) * 4 / static_cast<double>(expected.size());
  // The ratio is printed with two decimals, and the tolerance leaves room for that rounding.
  EXPECT_NEAR(std::stod(ratio[2].str()), percent, 0.006);
}

TEST(StringTables, FullTableIsWrittenAtOnceAndTheNextOneOpened) {
  for (const char16_t* mode : {u"Compressed", u"Plain"}) {
    TablesBuild build(mode);
    // 60 units per string: records of 124 or 126 bytes, so the ninth string passes 1024 bytes.
    VString literal(u"\"");
    for (int i = 0; i < 6; ++i) literal += u"0123456789";
    literal += u"\"";
    std::string references;
    // The same literal is put ten times and takes a new record each time. Only the reference of
    // the tenth is kept.
    for (int i = 0; i < 10; ++i) references = build.Put({literal.Get()});
    // A position below 16 means that the tenth string is the first in table 1; as the second it
    // would be at 65, or 0x0041. So the ninth string still went into table 0 and closed it.
    EXPECT_EQ(references.rfind("{ _StringsDefault1, 0x000", 0), 0u) << references;
    const std::string before = build.Section();
    EXPECT_NE(before.find("_StringsDefault0[]"), std::string::npos);
    EXPECT_EQ(before.find("_StringsDefault1[]"), std::string::npos);
    build.emitter.Flush();
    const std::string after = build.Section();
    // Equal first and last positions show that the flush did not write the full table a second
    // time.
    EXPECT_EQ(after.find("_StringsDefault0[]"), after.rfind("_StringsDefault0[]"));
    EXPECT_NE(after.find("_StringsDefault1[]"), std::string::npos);
  }
}

TEST(StringTables, ConstantsReferToTheDefaultTable) {
  TablesBuild build(u"Plain");
  VMemoryStream stream(256);
  {
    VGenerator generator(&stream, 80);
    // The code metric is opened before the value is emitted and closed after it.
    build.builder->InitCodeMetric(u"Views::Title", u"Constants");
    EmitConstValue(build.builder.get(), &build.emitter, &generator, u"Views", u"ViewsTitle", u"string", u"\"Hi\"", 0);
    build.builder->DoneCodeMetric();
  }
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadString().ToUtf8(), "const XStringRes ViewsTitle = { _StringsDefault0, 0x0003 };\n");
}

namespace {

// The methods return string, color and rect literals, which the C text keeps as module-local
// constants. As this is a raw string, the escapes reach the translation unresolved.
constexpr std::u16string_view kValuesUnit = uR"(
class Label : Core::View
{
  method string Caption()
  {
    return "Hello \x00E4";
  }

  method string Other()
  {
    return "Hello \x00E4" + "World";
  }

  method color Tint()
  {
    return #FF8000FF;
  }

  method rect Area()
  {
    return <1,2,3,4>;
  }
}
)";

// The module-local values of the unit's file, its string tables and the
// function bodies, as one C file.
std::string DefinesFile(BodyBuild& build) {
  std::string functions;
  const struct {
    const char16_t* method;
    const char* head;
  } methods[] = {{u"Caption", "XString Caption( void* _this )"},
                 {u"Other", "XString Other( void* _this )"},
                 {u"Tint", "XColor Tint( void* _this )"},
                 {u"Area", "XRect Area( void* _this )"}};
  // The bodies are translated first because that registers the constants the loop below goes
  // through. The flush follows the loop, so that strings put for those constants are in the tables
  // too.
  for (const auto& m : methods) functions += build.Function(u"Cases::Label", m.method, m.head);
  VAtoms* defines = build.emitter->GetDefines();
  for (int i = 0; i < defines->GetCount(); ++i)
    EXPECT_EQ(KvEmitDefine(build.builder.get(), defines->At(i)->GetName(), defines->At(i)->GetData(), build.emitter,
                           nullptr),
              1);
  build.emitter->Flush();
  // C needs a name declared before its use: the constants refer to the tables and the functions to
  // the constants, which fixes this order.
  return "#include \"kvrte.h\"\n" + build.Section(VEmitter::secData) + build.Section(VEmitter::secDefines) +
         "\n" + functions;
}

}  // namespace

TEST(StringTables, ModuleLocalValuesCompileInBothModes) {
  for (const char16_t* mode : {u"Plain", u"Compressed"}) {
    BodyBuild build(kValuesUnit);
    build.builder->SetStringsMode(mode);
    const std::string c = DefinesFile(build);
    const std::string comment = "/* Constant values used in this 'C' module only. */";
    EXPECT_NE(c.find(comment), std::string::npos) << c;
    // The comment stands once above the whole group of constants, not above each of them.
    EXPECT_EQ(c.find(comment), c.rfind(comment)) << c;
    EXPECT_TRUE(Contains(c, "static const XStringRes _Const")) << c;
    EXPECT_TRUE(Contains(c, "static const XColor _Const")) << c;
    EXPECT_TRUE(Contains(c, "static const XRect _Const")) << c;
    EXPECT_TRUE(Contains(c, VString(mode) == u"Plain" ? "static const unsigned short _StringsDefault0[] ="
                                                      : "static const unsigned int _StringsDefault0[] =")) << c;
    EXPECT_EQ(CompileC(c), 0) << c;
  }
}
