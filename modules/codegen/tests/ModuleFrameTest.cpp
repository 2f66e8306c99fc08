/*
 * These tests drive the Scribant generator module through a demo project and compare the project
 * files, locale header and unit frames it writes with exact text. DemoBuild pairs a builder with
 * the module. A test either calls Frame with unit names or calls Emit itself for the project,
 * units, languages and styles, then reads the result of Save by file name. Settings, templates and
 * titles are changed before the Emit calls that should see them. Some tests also hand the written
 * sources to gcc, so the text has to be valid C as well.
 */
#include <cstdlib>

#include "CodegenTesting.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The enumeration lines of kvlocale.h.
std::string LocaleBody(const std::string& text) {
  // The first "#endif" closes the opening __cplusplus block, and 7 is the length of "#endif\n", so
  // the body starts on the next line.
  const auto begin = text.find("#endif\n") + 7;
  // The closing marker begins with the newline of the blank line before it. That newline stays out
  // of the result, while the one ending the last enumeration stays in.
  return text.substr(begin, text.find("\n#ifdef __cplusplus\n  }") - begin);
}

// gcc's exit status for the generated source, compiled against the stand-in headers.
int CompileC(const VFile& source, const VString& includes) {
  // "-x c" makes gcc treat the source as C whatever its extension, which the .cpp files of the
  // Escaped profile need. The object goes to /dev/null because only success matters. KORVANE_RTE
  // is pasted between the quotes as a string literal.
  const std::string command = "gcc -std=gnu11 -fms-extensions -x c -c -o /dev/null -I'" KORVANE_RTE "' -I'" +
                              includes.ToUtf8() + "' '" + source.ToHost() + "' 2>&1";
  // On Linux this is a wait status, where an exit code of 1 reads as 256, so callers compare it
  // with 0 and with nothing else.
  return std::system(command.c_str());
}

}  // namespace

TEST(ScribantModule, IsTheRealGeneratorWithItsRecordAndFeatures) {
  DemoBuild build;
  // The later lines all go through this pointer, so a null one has to end the test here.
  ASSERT_NE(build.scribant, nullptr);
  EXPECT_EQ(build.scribant->GetFile().GetShortPath(), u"Scribant.kvm");
  EXPECT_TRUE(build.scribant->GetFile().GetPath().EndsWith(u"/Platforms/Test/Scribant.kvm"));
  EXPECT_EQ(build.scribant->GetType(), u"BuilderModule");
  EXPECT_EQ(build.scribant->GetVersion(), 0x0A000000u);
  EXPECT_EQ(build.scribant->GetDescription(), u"This is the ANSI 'C' Ruvavede Code Generator Builder Module");
  EXPECT_EQ(build.scribant->GetFeatures(), u"GE20");
  EXPECT_EQ(build.scribant->DoesSupportPrefix(), 1);
  // The feature the module reports can also be read as a builder macro, before this test calls
  // InitBuilder.
  EXPECT_EQ(build.builder->GetMacro(u"GE20", VString()), u"true");

  EXPECT_EQ(build.scribant->InitBuilder(build.builder.get()), 1);
  // Patterns are kept as files of their output folders, with the profile's prefix.
  const VFiles& patterns = build.builder->GetCleanPatterns();
  // Both entries are read below, so a wrong count ends the test instead of only being recorded.
  ASSERT_EQ(patterns.GetCount(), 2);
  EXPECT_EQ(VFile(patterns.GetString(0)).GetShortPath(), u"kv*.c");
  EXPECT_EQ(VFile(patterns.GetString(1)).GetShortPath(), u"kv*.h");
}

TEST(ScribantModule, WritesTheProjectFilesAndUnitFramesOfTheDemoProfile) {
  DemoBuild build;
  auto files = build.Frame({u"Core", u"Application"});
  // The profile's prefix "kv" is put before the fixed name "kvfiles", which gives "kvkvfiles.inc";
  // with the prefix "esc_" the same file is "esc_kvfiles.inc". Units are listed in the order they
  // were emitted, and the last one has neither a continuation backslash nor a newline.
  EXPECT_EQ(files["kvkvfiles.inc"],
            "KOVA_APPLICATION_NAME := DemoApp\nKOVA_COLOR_FORMAT := RGBA8888\nKOVA_SURFACE_ROTATION := 0\n"
            "KOVAFILES := \\\n\tkvCore.c \\\n\tkvApplication.c");
  EXPECT_EQ(files["kvkvfiles.cmake"],
            "set(KOVA_COLOR_FORMAT \"RGBA8888\")\nset(KOVA_SURFACE_ROTATION \"0\")\n"
            "set(KOVAFILES \n\t\"kvCore.c\" \n\t\"kvApplication.c\")\n");
  // Unit names are padded so that the word "file" starts in the same column for Core and
  // Application.
  EXPECT_EQ(files["kvkvfiles.lst"], "module Core                     file \"kvCore.c\";\n"
                                    "module Application              file \"kvApplication.c\";\n");
  const std::string& locale = files["kvkvlocale.h"];
  // Languages are plain numbers and styles are single bits, so styles can be combined. Names are
  // padded to 16 characters and followed by one more blank.
  EXPECT_EQ(LocaleBody(locale), "enum { Default          = 0 };\nenum { French           = 1 };\n"
                                "enum { Dark             = 0x00000001 };\nenum { Light            = 0x00000002 };\n");
  EXPECT_TRUE(Contains(locale, "*/\n\n\n#ifndef KVLOCALE_H\n#define KVLOCALE_H\n\n#ifdef __cplusplus\n  extern \"C\"\n"));
  EXPECT_TRUE(Contains(locale, "#endif /* KVLOCALE_H */\n\n/* End of the code generated for Demo. */\n"));

  const std::string& header = files["kvApplication.h"];
  // The include guard comes from the unit name alone, without the file prefix.
  EXPECT_TRUE(Contains(header, "\n\n#ifndef Application_H\n#define Application_H\n\n#ifdef __cplusplus\n"));
  EXPECT_TRUE(Contains(header, "#define KV_DEMO 1\n#include \"kvrte.h\"\n"));
  EXPECT_TRUE(Contains(header, "#endif /* Application_H */\n\n/* End of the code generated for Demo. */\n"));
  EXPECT_TRUE(Contains(files["kvApplication.c"], "\n#include \"kvkvlocale.h\"\n#include \"kvApplication.h\"\n"));
  // The screen size belongs to the Core unit only, as the next checks show.
  EXPECT_FALSE(Contains(header, "KvScreenSize"));

  // The unit named Core carries the definitions for the whole application: screen size,
  // application class and title. It includes the Application header because the class it refers to
  // is declared in that unit.
  const std::string& core = files["kvCore.c"];
  EXPECT_TRUE(Contains(core, "const XPoint KvScreenSize = { 480, 272 };\n"));
  EXPECT_TRUE(Contains(core, "const XClass KvApplicationClass = KV_CLASS( ApplicationApplication );\n"));
  EXPECT_TRUE(Contains(core, "#include \"kvApplication.h\"\n"));
  EXPECT_TRUE(Contains(core, "const char* KvApplicationTitle = \"Demo\";\n"));
  EXPECT_TRUE(Contains(files["kvCore.h"], "extern const char* KvApplicationTitle;\n"));
  // Comparing the whole list also proves that the run gave no warning or error beside this one
  // message.
  EXPECT_EQ(Messages(build.project.sink),
            std::vector<std::string>{"Information: " + VBuilder::MsgGenerating.Format(u"Demo").ToUtf8()});

  // This profile keeps sources and headers in one folder, so the include directory serves to find
  // the .c files too.
  const VString includes = build.builder->GetIncDirectory();
  EXPECT_EQ(CompileC(VFile(includes, u"kvCore", u"c"), includes), 0);
  EXPECT_EQ(CompileC(VFile(includes, u"kvApplication", u"c"), includes), 0);
}

// A title with a quote, a backslash, a comment end and a line break, a
// rotated screen, no application name, folders of their own, a 64-bit target.
TEST(ScribantModule, EscapesTheTitleAndHonoursTheProfileSettings) {
  DemoBuild build(u"Escaped");
  // With the profile's prolog template emptied, the module writes its default prolog, which is
  // checked further down.
  build.builder->templates[u"prolog"] = VString();
  auto files = build.Frame({u"Core", u"Application"});
  // Without an application name its line is left out entirely, unlike the colour format, which
  // keeps its line even when it is empty.
  EXPECT_EQ(files["esc_kvfiles.inc"], "KOVA_COLOR_FORMAT := RGBA8888\nKOVA_SURFACE_ROTATION := 90\n"
                                      "KOVAFILES := \\\n\tesc_Core.cpp \\\n\tesc_Application.cpp");
  const std::string& core = files["esc_Core.cpp"];
  // Quotes and backslashes are escaped, while a comment end needs nothing inside a literal. The
  // line break closes one literal and opens another on the next line; C joins the two, and no
  // newline character becomes part of the string.
  EXPECT_TRUE(Contains(core, "const char* KvApplicationTitle = \"Say \\\"hi\\\" */ to C:\\\\Kova\"\n"
                             "  \"second line\";\n"))
      << core;
  EXPECT_TRUE(Contains(core, "#include \"esc_kvlocale.h\"\n"));
  EXPECT_TRUE(Contains(core, "#include \"esc_Core.h\"\n"));
  // The default prolog checks both versions.
  const std::string& header = files["esc_Core.h"];
  EXPECT_TRUE(Contains(header, "#include \"kvrte.h\"\n#if KV_RTE_VERSION != 0x000A0000\n"
                               "  #error Wrong version of Korvane Runtime Environment.\n#endif\n\n"
                               "#include \"kvgfx.h\"\n#if KV_GFX_VERSION != 0x000A0000\n"));

  // Here headers and sources have separate folders, so the source is taken from one and its
  // includes are searched in the other.
  const VString includes = build.builder->GetIncDirectory();
  EXPECT_TRUE(Contains(includes.ToUtf8(), "/Inc"));
  EXPECT_TRUE(VFile(includes, u"esc_Core", u"h").Exists());
  EXPECT_TRUE(VFile(build.builder->GetSrcDirectory(), u"esc_Core", u"cpp").Exists());
  EXPECT_EQ(CompileC(VFile(build.builder->GetSrcDirectory(), u"esc_Core", u"cpp"), includes), 0);
}

TEST(ScribantModule, ProjectFilesWithoutDotUnitsOrTemplates) {
  DemoBuild build;
  // On this platform the colour format comes out empty, yet its entries are still written.
  build.builder->SetPlatform(u"Flat");
  // Head and foot must not be empty, or Emit returns 0, as the second half of this test shows. A
  // short comment is enough.
  build.builder->templates[u"head"] = u"/* head */";
  build.builder->templates[u"foot"] = u"/* foot */";
  EXPECT_EQ(build.scribant->Emit(u"Project", build.builder.get(), build.builder->GetRoot()), 1);
  auto files = build.Save();
  // No unit was emitted, so the list ends right after ":=" with no backslash that would continue
  // the line.
  EXPECT_EQ(files["kvkvfiles.inc"], "KOVA_APPLICATION_NAME := DemoApp\nKOVA_COLOR_FORMAT := \n"
                                    "KOVA_SURFACE_ROTATION := 0\nKOVAFILES :=");
  EXPECT_EQ(files["kvkvfiles.cmake"],
            "set(KOVA_COLOR_FORMAT \"\")\nset(KOVA_SURFACE_ROTATION \"0\")\nset(KOVAFILES)\n");
  EXPECT_EQ(files["kvkvfiles.lst"], "");

  // An empty head or foot stops the build and writes no frame.
  for (const char16_t* name : {u"head", u"foot"}) {
    // Each template name gets its own build, so only one of the two is empty at a time.
    DemoBuild empty;
    empty.builder->templates[name] = VString();
    EXPECT_EQ(empty.scribant->Emit(u"Project", empty.builder.get(), empty.builder->GetRoot()), 0);
    EXPECT_EQ(empty.scribant->Emit(u"Unit", empty.builder.get(), empty.Unit(u"Application"), nullptr), 0);
    EXPECT_EQ(empty.Save()["kvkvfiles.inc"], "");
  }
}

TEST(ScribantModule, NumbersLanguagesAndStylesInTheLocaleHeader) {
  struct Case {
    std::vector<const char16_t*> languages;
    std::vector<const char16_t*> styles;
    std::string expected;
  };
  std::vector<const char16_t*> many;
  // The list is static because "many" keeps bare pointers into its strings. A name is "S", a
  // capital from i % 26 and a small letter from i / 26, which keeps all 32 distinct: 31 gives F
  // and b, so "SFb".
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> list;
    for (int i = 0; i < 32; ++i) list.push_back(u"S" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                 std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
    return list;
  }();
  for (const auto& name : names) many.push_back(name.c_str());
  // Default is 0 wherever it stands, and the other languages count from 1 in their order: German,
  // French, Default become 1, 2, 0. Styles take the bit of their position, so the third is 4. A
  // name of 17 characters is not cut; it just pushes the equals sign along.
  const std::vector<Case> cases = {
      {{u"Default", u"German"}, {u"Day", u"Night"},
       "enum { Default          = 0 };\nenum { German           = 1 };\n"
       "enum { Day              = 0x00000001 };\nenum { Night            = 0x00000002 };\n"},
      {{u"German", u"French", u"Default"}, {},
       "enum { German           = 1 };\nenum { French           = 2 };\nenum { Default          = 0 };\n"},
      {{u"LanguageOfSixteen"}, {u"ThirdStyleIsFour", u"B", u"C"},
       "enum { LanguageOfSixteen = 1 };\nenum { ThirdStyleIsFour = 0x00000001 };\n"
       "enum { B                = 0x00000002 };\nenum { C                = 0x00000004 };\n"},
  };
  for (const Case& c : cases) {
    DemoBuild build;
    build.builder->templates[u"head"] = u"/* head */";
    build.builder->templates[u"foot"] = u"/* foot */";
    // The demo project brings these two languages itself. They are removed so that the case's own
    // list alone decides the numbers.
    for (const char16_t* name : {u"Default", u"French"}) delete build.builder->GetEntity(VPath(name));
    for (const char16_t* name : c.languages) AddEntity(build.builder->GetRoot(), name, IdLANG);
    VStringVector styles(static_cast<int>(c.styles.size()));
    for (size_t i = 0; i < c.styles.size(); ++i) styles.Set(static_cast<int>(i), c.styles[i]);
    // A style's position in this list gives its bit, so the list has to be set before the styles
    // are emitted.
    build.builder->SetStyles(styles);
    ASSERT_EQ(build.scribant->Emit(u"Project", build.builder.get(), build.builder->GetRoot()), 1);
    // The enumeration lines appear in the order of these calls, whatever their values.
    for (const char16_t* name : c.languages)
      build.scribant->Emit(u"Language", build.builder.get(), build.builder->GetEntity(VPath(name)), nullptr);
    for (const char16_t* name : c.styles) {
      // This entity is not added to the project, and its index is not passed, so the module has to
      // find the bit by looking the name up in the builder's styles.
      VEntity style(name, IdSTYL);
      build.scribant->Emit(u"Style", build.builder.get(), &style, nullptr);
    }
    EXPECT_EQ(LocaleBody(build.Save()["kvkvlocale.h"]), c.expected);
  }

  // The 32nd style has the highest bit; a description with a comment end stays one comment.
  DemoBuild build;
  build.builder->templates[u"head"] = u"/* head */";
  build.builder->templates[u"foot"] = u"/* foot */";
  VStringVector styles(32);
  for (int i = 0; i < 32; ++i) styles.Set(i, many[static_cast<size_t>(i)]);
  build.builder->SetStyles(styles);
  ASSERT_EQ(build.scribant->Emit(u"Project", build.builder.get(), build.builder->GetRoot()), 1);
  // Only the last of the 32 styles is emitted; its index 31 gives 0x80000000.
  VEntity last(many[31], IdSTYL);
  last.Add(new VAttribute(AttrDescription, u"Ends */ early"), nullptr);
  build.scribant->Emit(u"Style", build.builder.get(), &last, nullptr);
  EXPECT_EQ(LocaleBody(build.Save()["kvkvlocale.h"]), "\n/* Ends * / early */\nenum { SFb              = 0x80000000 };\n");
}

TEST(ScribantModule, UnitFramesDependOnTheUnitName) {
  DemoBuild build;
  VEntity* views = AddEntity(build.builder->GetRoot(), u"Views", IdUNIT);
  // This name differs from Core only in its case, and it must not receive the application's
  // definitions.
  VEntity* lower = AddEntity(build.builder->GetRoot(), u"core", IdUNIT);
  // The project part is written first with no units; the two units are then emitted by hand and
  // the files are fetched again.
  auto files = build.Frame({});
  ASSERT_EQ(build.scribant->Emit(u"Unit", build.builder.get(), views, nullptr), 1);
  ASSERT_EQ(build.scribant->Emit(u"Unit", build.builder.get(), lower, nullptr), 1);
  files = build.Save();
  EXPECT_TRUE(Contains(files["kvViews.h"], "#ifndef Views_H\n#define Views_H\n"));
  EXPECT_TRUE(Contains(files["kvViews.c"], "#include \"kvkvlocale.h\"\n#include \"kvViews.h\"\n"));
  EXPECT_FALSE(Contains(files["kvcore.c"], "KvScreenSize"));
  EXPECT_FALSE(Contains(files["kvcore.h"], "KvApplicationTitle"));
}

// A title beyond the 1,024 characters of the literal codec's buffer is
// written whole, in pieces broken after blanks, and stays valid C.
TEST(ScribantModule, LongTitlesAreWrittenWholeAndCompile) {
  DemoBuild build;
  std::u16string words;
  // The value is source text, so a quote inside it is written with a backslash. Decoded, each word
  // has 7 characters, and 300 of them plus "end" make 2,103, about twice the buffer.
  for (int i = 0; i < 300; ++i) words += u"word\\\"" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" ";
  words += u"end";
  auto* title = dynamic_cast<VAttribute*>(build.builder->GetTag(VPath(u"Demo"))->Find(AttrApplicationTitle));
  // The attribute is found by a cast that yields null for another type, so it is checked before
  // use.
  ASSERT_NE(title, nullptr);
  title->SetValue(u"\"" + Str(words) + u"\"");
  auto files = build.Frame({u"Core", u"Application"});
  const std::string& core = files["kvCore.c"];
  const auto begin = core.find("KvApplicationTitle = ");
  const std::string definition = core.substr(begin, core.find(";\n", begin) - begin);
  size_t count = 0;
  // Pieces break only after blanks, so no word is split and each of the 300 can be found whole in
  // the output.
  for (size_t at = definition.find("word\\\""); at != std::string::npos; at = definition.find("word\\\"", at + 1))
    ++count;
  EXPECT_EQ(count, 300u);
  EXPECT_TRUE(Contains(definition, " end\""));
  size_t lineStart = 0, longest = 0;
  // lineStart moves just past each break, so the difference is a line's length without its
  // newline.
  for (size_t at = definition.find('\n'); at != std::string::npos; at = definition.find('\n', lineStart)) {
    longest = std::max(longest, at - lineStart);
    lineStart = at + 1;
  }
  EXPECT_LE(longest, 100u);
  const VString includes = build.builder->GetIncDirectory();
  EXPECT_EQ(CompileC(VFile(includes, u"kvCore", u"c"), includes), 0);
}

TEST(ScribantModule, EscapesTextForCStringLiterals) {
  // Bytes outside printable ASCII become octal escapes of exactly three digits. C reads at most
  // three, so a digit that follows stays text: byte 1 before "7" gives \0017. Characters are
  // escaped as UTF-8, so U+00E9 is C3 A9, or \303\251. A CR LF pair becomes one real line break,
  // not an escape.
  const std::pair<std::u16string, const char*> cases[] = {
      {u"plain text", "plain text"},
      {u"say \"hi\"", "say \\\"hi\\\""},
      {u"C:\\Kova", "C:\\\\Kova"},
      {u"a\tb\x01" u"7", "a\\tb\\0017"},
      {u"one\r\ntwo\nthree", "one\ntwo\nthree"},
      {u"caf\u00E9", "caf\\303\\251"},
      {u"\u20AC5", "\\342\\202\\2545"},
      {u"\U0001F600", "\\360\\237\\230\\200"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(EscapeCString(Str(text)).ToUtf8(), expected);
}
