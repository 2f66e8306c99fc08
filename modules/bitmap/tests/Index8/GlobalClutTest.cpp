// The global colour table of the Index8 build: read from the profile's CLUT
// file, written as C code once per build and kept for the prototyper.
#include <cstring>

#include "BitmapBuilder.h"
#include "GlobalClut.h"

namespace {

// Checks how a colour table in text form becomes the C source of the global table and the
// in-memory context that bitmaps are matched against. Each test writes a CLUT file into its own
// temporary project, names it in the profile, and runs EmitGlobals for the build or LinkGlobals
// for the prototyper. Both fill the same context structure, whose arrays and palette the fixture
// frees. The emitted text is taken apart into its hex words, so that counts and values can be
// compared one by one.
const char kTwoColors[] = "$version 1.0\nclut\n{\n  #FF000080,\n  #00FF00FF\n};\n";

struct ClutProject : BuildProject {
  // Starts empty, so a test can tell that a failed load has left nothing behind.
  XGlobalClut context{nullptr, nullptr, 0, nullptr};

  // The context's tables belong to whoever holds the context. After a failed load the pointers are
  // still null, which delete accepts.
  ~ClutProject() {
    delete[] context.colors;
    delete[] context.indexTable;
    delete context.palette;
  }
  // The CLUT file with the text as the profile's Clut attribute.
  void Clut(const std::string& name, const std::string& text) {
    folder.Write(name, text);
    builder->SetClut(folder.Text(name));
  }
  int Emit() { return GlobalClut::EmitGlobals(builder, &context); }
  std::string Source() { return builder->Section(u"src/GeneratedClut.c", VEmitter::secBody); }
};

// The hex words of a dump, in order.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  // The search resumes two characters on, behind the prefix just found, so the same word is not
  // met twice.
  for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
    size_t end = at + 2;
    while (end < text.size() && isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    // The word ends at the first character that is no hex digit: "0x800000FF," gives "0x800000FF".
    words.push_back(text.substr(at, end - at));
  }
  return words;
}

TEST(GlobalClut, TwoColoursGiveTheCountTheTableAndTheIndexBytes) {
  ClutProject project;
  project.Clut("GeneratedClut.txt", kTwoColors);
  ASSERT_EQ(project.Emit(), 1) << Messages(project.sink, true).size();
  const std::string body = project.Source();
  // A reverse search limited to position 0 can match only at the start, so this asks whether the
  // body begins with the text.
  ASSERT_EQ(body.rfind("\nconst int KvGlobalClutCount = 2;\nunsigned int KvGlobalClut[ 256 ] =\n{\n", 0), 0u) << body;
  // Splitting at the second array keeps its 16384 index words out of the count of the 256 colour
  // words.
  const size_t split = body.find("const unsigned char KvColorIndexTable[ 16384 ] =\n{\n");
  ASSERT_NE(split, std::string::npos);
  const auto colors = Words(body.substr(0, split));
  ASSERT_EQ(colors.size(), 256u);
  // The file writes red, green, blue, alpha and the table holds them in the opposite order:
  // #FF000080 becomes 0x800000FF.
  EXPECT_EQ(colors[0], "0x800000FF");
  EXPECT_EQ(colors[1], "0xFF00FF00");
  for (size_t i = 2; i < colors.size(); ++i) ASSERT_EQ(colors[i], "0x00000000") << i;
  const auto indices = Words(body.substr(split));
  ASSERT_EQ(indices.size(), 16384u);
  // Only entries 0 and 1 are real colours, so no index byte may point at the zero filling behind
  // them.
  for (size_t i = 0; i < indices.size(); ++i) ASSERT_TRUE(indices[i] == "0x00" || indices[i] == "0x01") << i;
  EXPECT_NE(body.find("};\n", split), std::string::npos);
  EXPECT_EQ(project.builder->Section(u"src/GeneratedClut.c", VEmitter::secImports), "#include \"kvrte.h\"\n");
  // 256 colours of 4 bytes make 1024, and with the 16384 index bytes 17408.
  EXPECT_EQ(project.builder->metrics["* / Global CLUT"], 17408);
  // The palette maps the table's own colours to their indices.
  ASSERT_NE(project.context.palette, nullptr);
  EXPECT_EQ(project.context.palette->GetIndex(0xFF00FF00u), 1);
  EXPECT_EQ(project.context.palette->GetIndex(0x800000FFu), 0);
}

TEST(GlobalClut, FileListsNameTheSourceWithThePrefix) {
  ClutProject project;
  // The prefix belongs to the file name alone; the module name in the list stays GeneratedClut.
  project.builder->prefix = u"kv";
  project.Clut("GeneratedClut.txt", kTwoColors);
  ASSERT_EQ(project.Emit(), 1);
  EXPECT_EQ(project.builder->Section(u"kvfiles.lst", VEmitter::secAfterBody),
            "module GeneratedClut            file \"kvGeneratedClut.c\";\n");
  EXPECT_EQ(project.builder->Section(u"kvfiles.inc", VEmitter::secAfterBody), " \\\n\tkvGeneratedClut.c");
  EXPECT_EQ(project.builder->Section(u"kvfiles.cmake", VEmitter::secAfterBody), " \n\t\"kvGeneratedClut.c\"");
}

TEST(GlobalClut, ByteOrderMarkGivesTheSameTable) {
  ClutProject plain, marked;
  plain.Clut("GeneratedClut.txt", "clut { #C0FFEE80, #01020304, #A0B0C0D0 }");
  // The mark is a literal of its own because a hex escape takes in all hex digits that follow, and
  // the c of clut is one.
  marked.Clut("GeneratedClut.txt", "\xEF\xBB\xBF" "clut { #C0FFEE80, #01020304, #A0B0C0D0 }");
  ASSERT_EQ(plain.Emit(), 1);
  ASSERT_EQ(marked.Emit(), 1);
  EXPECT_EQ(plain.Source(), marked.Source());
  EXPECT_EQ(Words(plain.Source())[0], "0x80EEFFC0");
}

TEST(GlobalClut, UnreadableTablesStopBuildAndPrototyper) {
  const struct {
    const char* name;
    const char* text;  // null: no file
  } cases[] = {
      {"no attribute", nullptr},
      {"missing", nullptr},
      {"bad version", "$version 2.0\nclut { #000000FF, #FFFFFFFF }"},
      {"one colour", "clut { #000000FF }"},
      {"syntax", "clut { #000000FF, 12 }"},
  };
  for (const auto& c : cases) {
    ClutProject project;
    // Two rows have no text: one leaves the profile without the attribute, the other names a file
    // that was never written.
    if (c.text)
      project.Clut("Clut.txt", c.text);
    else if (std::string(c.name) == "missing")
      project.builder->SetClut(project.folder.Text("Clut.txt"));
    EXPECT_EQ(project.Emit(), 0) << c.name;
    // The build and the prototyper must both refuse the table, and neither may leave a half-filled
    // context.
    EXPECT_EQ(GlobalClut::LinkGlobals(project.builder, &project.context), 0) << c.name;
    EXPECT_EQ(project.context.palette, nullptr) << c.name;
    EXPECT_EQ(project.context.colors, nullptr) << c.name;
    EXPECT_FALSE(Messages(project.sink, true).empty()) << c.name;
  }
}

TEST(GlobalClut, MissingTemplateStopsTheBuild) {
  ClutProject project;
  project.Clut("GeneratedClut.txt", kTwoColors);
  // The table itself is valid, so only the lost template can make the build fail.
  project.builder->templates.erase("foot");
  EXPECT_EQ(project.Emit(), 0);
}

TEST(GlobalClut, LinkFillsTheContextForThePrototyper) {
  ClutProject project;
  project.Clut("GeneratedClut.txt", kTwoColors);
  // Without a context there is nothing to fill, yet a readable table still counts as success.
  EXPECT_EQ(GlobalClut::LinkGlobals(project.builder, nullptr), 1);
  ASSERT_EQ(GlobalClut::LinkGlobals(project.builder, &project.context), 1);
  EXPECT_EQ(project.context.count, 2);
  EXPECT_EQ(project.context.colors[0], 0x800000FFu);
  EXPECT_EQ(project.context.colors[1], 0xFF00FF00u);
  // Entries behind the two given colours are zero up to the last one.
  EXPECT_EQ(project.context.colors[255], 0u);
  ASSERT_NE(project.context.palette, nullptr);
  EXPECT_EQ(std::memcmp(project.context.indexTable, project.context.palette->GetIndexTable(),
                        GlobalClut::IndexTableBytes),
            0);
  // Reloading replaces the table without leaking the first one.
  EXPECT_EQ(GlobalClut::LinkGlobals(project.builder, &project.context), 1);
}

}  // namespace
