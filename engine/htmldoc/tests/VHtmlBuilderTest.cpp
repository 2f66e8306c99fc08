/*
 * Runs the documentation builder on real folders and compares the files, return values and log
 * lines it leaves with expected ones. Each test starts with a loaded fixture project, options, a
 * log sink and two temporary folders, one for the output and one for a shell script that acts as
 * the help compiler. Options are set before a builder is made over them, and PATH is changed by a
 * scoped object, which decides whether the script, an installed compiler or none is found. Some
 * tests run the whole Build; others call one step on its own and must first create the folder or
 * fill the lists that earlier steps would have left.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HtmldocTesting.h"

namespace {

// Binary mode keeps CR LF as it is on disk, which the comparisons depend on. A file that can't be
// opened gives an empty string, so two missing files would compare equal; existence needs a check
// of its own.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// True for folders as well as files, so it also shows whether a subfolder was created.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Lets the tests call the steps and see the lists.
class TestBuilder : public VHtmlBuilder {
public:
  using VHtmlBuilder::BuildHHC;
  using VHtmlBuilder::BuildHHP;
  using VHtmlBuilder::Compile;
  using VHtmlBuilder::DocUnits;
  using VHtmlBuilder::FindCompiler;
  using VHtmlBuilder::Pages;
  using VHtmlBuilder::VHtmlBuilder;
  using VHtmlBuilder::WriteToFile;
};

// PATH names only the given folder (or the old PATH follows it) until the end of the scope.
class SearchPath {
public:
  // With keep, folder comes first, so its chmcmd wins over an installed one while other commands
  // stay reachable. Without keep, nothing outside folder can be found by name.
  explicit SearchPath(const std::string& folder, bool keep = false) {
    const char* old = getenv("PATH");
    // A null from getenv must not reach std::string. The text is copied because the setenv below
    // may invalidate the pointer.
    old_ = old ? old : "";
    setenv("PATH", (keep ? folder + ":" + old_ : folder).c_str(), 1);
  }
  // Restoring in the destructor also covers an ASSERT that leaves the test early, so later tests
  // don't inherit the changed PATH.
  ~SearchPath() { setenv("PATH", old_.c_str(), 1); }

private:
  std::string old_;
};

// The messages of the sink, one a line, each after its class.
std::string LogOf(const VLogSink& sink) {
  std::string text;
  // The class and ": " in front of each message are what let the tests expect texts such as "Fatal
  // error: ..." as a whole.
  for (int i = 0; i < sink.GetCount(0); ++i)
    text += U8(sink.At(i, 0)->GetLogClass()) + ": " + U8(sink.At(i, 0)->GetMsg()) + "\n";
  return text;
}

// GoogleTest makes a new fixture for each test, so changed options and files don't reach the next
// one. Within one test the sink keeps collecting over several builders unless it is cleared.
class BuilderTest : public ::testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running on a project that wasn't loaded. The
  // destination folder is not created, so a full Build has to make "out" and "doc" itself, and
  // tests that call single steps make them first.
  void SetUp() override {
    ASSERT_TRUE(project.loaded);
    // Deliberately not in alphabetical order: the page list, the help project and the contents are
    // expected with App before Core.
    options.Units = VStringVector(VString(u"Core"), VString(u"App"), VString(u"Notes"));
    options.Destination = folder.Text("out/doc");
    tools.MakeFolder("bin");
    // A stand-in compiler that reports how it was called and makes the help file.
    WriteCompiler("echo \"args: $# [$1]\"\necho \"in: $(pwd)\"\necho made > documentation.chm\n");
  }

  // Replaces the script, so a test can change the compiler's behaviour between two builders. The
  // name chmcmd is the command the builder looks for, and the execute bit is needed to start it.
  void WriteCompiler(const std::string& body) {
    tools.Write("bin/chmcmd", "#!/bin/sh\n" + body);
    chmod(tools.Path("bin/chmcmd").c_str(), 0755);
  }

  // Without a name this is the folder without a trailing slash, the form the log messages use. It
  // matches the builder's destination only while the test leaves options.Destination as SetUp set
  // it.
  std::string Dest(const std::string& name = "") const {
    return folder.Path("out/doc") + (name.empty() ? "" : "/" + name);
  }
  std::string Log() const { return LogOf(sink); }
  // The message is one line of the log.
  ::testing::AssertionResult Logged(const std::string& message) const {
    // The added line end means the message must reach the end of its line; its start is not
    // anchored, which is why callers include the class. The whole log is searched, so a message
    // from an earlier builder also matches until the sink is cleared.
    if (Log().find(message + "\n") != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not in the log:\n" << Log();
  }

  LoadedProject project{FixtureProject()};
  VHtmlOptions options;
  VLogSink sink;
  TempFolder folder;
  TempFolder tools;
};

TEST_F(BuilderTest, BuildsPagesProjectContentsAndHelpFile) {
  options.Variants = 1;
  options.Profiles = 1;
  SearchPath path(tools.Path("bin"), true);
  // The empty third argument selects the style files in GetMainPath() itself, as the comparison of
  // super.gif below confirms.
  TestBuilder builder(&project.storage, &options, VString(), &sink);
  ASSERT_EQ(builder.Build(), 1) << Log();

  for (const char* name : {"_stylesheet.css", "super.gif", "treeP.gif", "tree0.gif", "tree3.gif", "_variants.html",
                           "_profiles.html", "_classoverview.html", "Core.html", "Core_Root.html", "Core_View.html",
                           "App.html", "App_MainView.html", "documentation.chm"})
    EXPECT_TRUE(Exists(Dest(name))) << name;
  // App_Plain has no page because neither the class nor a member of it is described; the test of a
  // topic for that class covers the rule.
  for (const char* name : {"Notes.html", "App_Plain.html"}) EXPECT_FALSE(Exists(Dest(name))) << name;
  EXPECT_EQ(ReadBytes(Dest("super.gif")), ReadBytes(U8(VHtmlBuilder::GetMainPath()) + "/super.gif"));

  // Only pages are recorded, not the style sheet or images. Capitals sort before the underscore,
  // so App.html precedes _classoverview.html although the units were given as Core, App.
  EXPECT_EQ(U8(builder.Pages.SpaceList()),
            "App.html App_MainView.html Core.html Core_Root.html Core_View.html _classoverview.html _profiles.html "
            "_variants.html");
  EXPECT_EQ(U8(builder.DocUnits.SpaceList()), "App Core");

  // Pages in UTF-8 without byte-order mark, everything with CR LF.
  const std::string page = ReadBytes(Dest("Core.html"));
  // rfind with position 0 can match only at the very start, so this also rules out a byte-order
  // mark. The equal counts on the next line mean that no line feed lacks its carriage return.
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML SYSTEM>\r\n<HTML>\r\n", 0), 0u);
  EXPECT_EQ(Count(page, "\n"), Count(page, "\r\n"));

  EXPECT_EQ(ReadBytes(Dest("project.hhp")),
            "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=documentation.chm\r\n"
            "Contents file=contents.hhc\r\nDefault topic=_classoverview.html\r\nDisplay compile progress=No\r\n"
            "Full-text search=Yes\r\nLanguage=0x409 Englisch (USA)\r\nTitle=Documentation\r\n\r\n[FILES]\r\n\r\n"
            "App.html\r\nApp_MainView.html\r\nCore.html\r\nCore_Root.html\r\nCore_View.html\r\n"
            "_classoverview.html\r\n_profiles.html\r\n_variants.html\r\n\r\n[INFOTYPES]\r\n\r\n\r\n");

  // Builds one contents entry. The indent is two spaces for a top-level entry and six for a member
  // of a unit, with the object's own lines two further in.
  auto entry = [](const std::string& indent, const std::string& name, const std::string& target) {
    return indent + "<LI> <OBJECT type=\"text/sitemap\">\r\n" + indent + "  <param name=\"Name\" value=\"" + name +
           "\">\r\n" + indent + "  <param name=\"Local\" value=\"" + target + "\">\r\n" + indent + "  </OBJECT>\r\n";
  };
  // Members are ordered by name across kinds: the class MainView stands between the constants
  // Greeting and Origin. A class links to its own page, other members to an anchor on the unit's
  // page. The overview comes before the units, variants and profiles after them.
  EXPECT_EQ(ReadBytes(Dest("contents.hhc")),
            "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n<!-- Sitemap 1.0 -->\r\n"
            "</HEAD><BODY>\r\n<UL>\r\n" +
                entry("  ", "Class Overview", "_classoverview.html") + entry("  ", "App", "App.html") +
                "    <UL>\r\n" + entry("      ", "Constant App::Greeting", "App.html#Greeting") +
                entry("      ", "Class App::MainView", "App_MainView.html") +
                entry("      ", "Constant App::Origin", "App.html#Origin") + "    </UL>\r\n" +
                entry("  ", "Core", "Core.html") + "    <UL>\r\n" +
                entry("      ", "Enumeration Core::Colors", "Core.html#Colors") +
                entry("      ", "Class Core::Root", "Core_Root.html") +
                entry("      ", "Class Core::View", "Core_View.html") + "    </UL>\r\n" +
                entry("  ", "Languages and Styles", "_variants.html") +
                entry("  ", "Profiles and Macros", "_profiles.html") + "</UL>\r\n</BODY></HTML>\r\n");

  // The project's full path as the one argument, the destination as working folder.
  EXPECT_EQ(ReadBytes(Dest("hhc.log")), "args: 1 [" + Dest("project.hhp") + "]\r\nin: " + Dest() + "\r\n");
  EXPECT_TRUE(Logged("Information: Generating HTML documentation in the directory '" + Dest() + "' ..."));
  // The program that really runs, as the host found it.
  EXPECT_TRUE(Logged("Information: Launching external '" + tools.Path("bin/chmcmd") + "' help compiler ..."));
  EXPECT_TRUE(Logged("Success: The HTML documentation has been stored successfully in the file '" +
                       Dest("documentation.chm") + "'. This file is ready for the distribution."));
  // The destination is the help file, not the folder that holds it; GetDestDir gives the folder.
  EXPECT_EQ(U8(builder.GetDestination()), Dest("documentation.chm"));
}

TEST_F(BuilderTest, FilesAreWrittenInTheirEncodings) {
  TestBuilder builder(&project.storage, &options, VString(), &sink);
  // WriteToFile is called without Build here, so nothing else has created the folder.
  VFile(folder.Text("out/doc")).CreateDirectory();
  VMemoryStream text(64);
  // One character that fits in a single Latin-1 byte, one that doesn't, and a line end, so each
  // encoding shows a different result. The same stream serves all cases, so each write must take
  // it from the beginning.
  text.WriteString(VString(u"\u00E4\u20AC\n"));
  struct Case {
    const char16_t* name;
    int raw;
    // U+20AC becomes E2 82 AC in a page, and the text \U20ac in the contents file, where U+00E4
    // stays the single byte E4. The raw form is two bytes per character, low byte first, and
    // leaves the line end without a carriage return. Its length of 6 is given because it contains
    // zero bytes.
    std::string bytes;
    // Whether the name must appear in Pages. The extension decides, in either case of letters and
    // also for raw output; a .hhc file is not a page.
    int page;
  } cases[] = {
      {u"a.html", 0, "\xC3\xA4\xE2\x82\xAC\r\n", 1},
      {u"b.HTM", 0, "\xC3\xA4\xE2\x82\xAC\r\n", 1},
      {u"c.hhc", 0, "\xE4\\U20ac\r\n", 0},
      {u"d.html", 1, std::string("\xE4\x00\xAC\x20\x0A\x00", 6), 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(builder.WriteToFile(&text, c.name, c.raw), 1) << Log();
    EXPECT_EQ(ReadBytes(Dest(U8(c.name))), c.bytes) << U8(c.name);
    EXPECT_EQ(builder.Pages.IndexOf(c.name) >= 0, c.page != 0) << U8(c.name);
  }
}

TEST_F(BuilderTest, DestinationFolders) {
  // Relative to the project file, the default one when empty, an absolute one as it is.
  struct Case {
    const char16_t* destination;
    std::string folder;
  } cases[] = {
      {u"", KORVANE_HTMLDOC_FIXTURES "/Project/HtmlDoc"},
      {u"./Help/Out", KORVANE_HTMLDOC_FIXTURES "/Project/Help/Out"},
      {u"/tmp/elsewhere", "/tmp/elsewhere"},
  };
  for (const Case& c : cases) {
    options.Destination = c.destination;
    // Only the paths are asked for and Build is not called, so the folders need not exist.
    TestBuilder builder(&project.storage, &options, VString(), &sink);
    EXPECT_EQ(U8(builder.GetDestDir()), c.folder);
    EXPECT_EQ(U8(builder.GetDestination()), c.folder + "/documentation.chm");
  }
  // A relative style folder is resolved against GetMainPath(), unlike the destination, which is
  // relative to the project file.
  TestBuilder styles(&project.storage, &options, u"Plain", &sink);
  EXPECT_EQ(U8(styles.GetStyleDir()), U8(VHtmlBuilder::GetMainPath()) + "/Plain");
}

TEST_F(BuilderTest, DestinationThatIsAFileOrMissingStyles) {
  // A plain file named "out" serves two failures: as the destination it is not a directory, and
  // "out/below" can't be created underneath it.
  folder.Write("out", "a file");
  options.Destination = folder.Text("out");
  TestBuilder builder(&project.storage, &options, VString(), &sink);
  EXPECT_EQ(builder.Build(), 0);
  EXPECT_TRUE(Logged("Fatal error: Can not generate the HTML documentation. The destination '" +
                       folder.Path("out") + "' is not a directory."));
  EXPECT_EQ(builder.Pages.GetCount(), 0);

  options.Destination = folder.Text("out/below");
  TestBuilder below(&project.storage, &options, VString(), &sink);
  EXPECT_EQ(below.Build(), 0);
  EXPECT_TRUE(Logged("Fatal error: Can not generate the HTML documentation. The destination directory '" +
                       folder.Path("out/below") + "' could not be created."));

  // The destination is still the one that can't be created, yet the message about the styles must
  // appear, so the style folder is checked without needing a usable destination.
  TestBuilder noStyles(&project.storage, &options, folder.Text("none"), &sink);
  EXPECT_EQ(noStyles.Build(), 0);
  EXPECT_TRUE(Logged("Fatal error: Can not copy the HTML style templates. The template directory '" +
                       folder.Path("none") + "' does not exist or it is not a directory."));
}

TEST_F(BuilderTest, WriteProtectedPageStopsTheBuildThere) {
  folder.MakeFolder("out/doc");
  folder.Write("out/doc/_classoverview.html", "old");
  // The page exists already and has no write permission, so the build fails at a known point in
  // the middle of its work.
  chmod(Dest("_classoverview.html").c_str(), 0444);
  options.Profiles = 1;
  TestBuilder builder(&project.storage, &options, VString(), &sink);
  EXPECT_EQ(builder.Build(), 0);
  EXPECT_TRUE(Logged("Fatal error: Can not write to the file '" + Dest("_classoverview.html") +
                       "'. Probably the file is protected for writing operations. Remove the write protection and "
                       "try again."));
  EXPECT_EQ(ReadBytes(Dest("_classoverview.html")), "old");
  // These three checks fix the order of the steps: style files and the profiles page come before
  // the class overview, unit pages after it. Nothing is written once a page has failed.
  EXPECT_TRUE(Exists(Dest("_stylesheet.css")));
  EXPECT_TRUE(Exists(Dest("_profiles.html")));
  EXPECT_FALSE(Exists(Dest("Core.html")));
}

// A write that fails for another cause than protection says that cause.
TEST_F(BuilderTest, AFailedWriteSaysItsCause) {
  VFile(folder.Text("out/doc")).CreateDirectory();
  TestBuilder builder(&project.storage, &options, VString(), &sink);
  VMemoryStream text(64);
  // With its extension the name has 305 characters, more than the 255 bytes that common file
  // systems allow, so opening fails although nothing is protected. The system's own error text
  // then ends the message.
  const std::string name = std::string(300, 'n') + ".html";
  EXPECT_EQ(builder.WriteToFile(&text, VString::FromUtf8(name), 0), 0);
  EXPECT_TRUE(Logged("Fatal error: Can not write to the file '" + Dest(name) + "'. File name too long."));
}

// Unit and class names as long as a unit's file allows make page names
// longer than a file's: those pages get shortened names, the same in the
// links of other pages, the contents and the help project.
TEST_F(BuilderTest, PagesOfLongNamesFitAndEveryLinkFindsThem) {
  // With 240 characters, the unit's page name takes 245 and that of View 250, but that of
  // Application takes 240 + 12 + 5 = 257, over the limit of 255. So the unit's page keeps its name
  // and at least one class page needs a shortened one.
  const std::string unit = "U" + std::string(239, 'n');
  WrittenProject written(Units{{unit, "// The application\nclass Application\n{\n"
                                      "  // Starts it\n  method void Start()\n  {\n  }\n}\n\n"
                                      "// Its view\nclass View : " + unit + "::Application;\n\n"
                                      "// A constant\nconst int32 Count = 1;\n"}});
  ASSERT_TRUE(written.Loaded());
  options.Units = VStringVector(VString::FromUtf8(unit));
  SearchPath path(tools.Path("bin"), true);
  TestBuilder builder(written.Storage(), &options, VString(), &sink);
  ASSERT_EQ(builder.Build(), 1) << Log();

  std::vector<std::string> pages;
  // Reads the folder itself rather than builder.Pages, so the names checked are those that really
  // reached the disk.
  for (const auto& entry : std::filesystem::directory_iterator(Dest())) {
    const std::string file = entry.path().filename().string();
    EXPECT_LE(file.size(), 255u) << file;
    if (file.ends_with(".html")) pages.push_back(file);
  }
  // The unit's page, two class pages and the overview.
  EXPECT_EQ(pages.size(), 4u) << ::testing::PrintToString(pages);
  EXPECT_TRUE(Exists(Dest(unit + ".html")));
  // Every link of every page and of the contents, and every file the help
  // project lists, names a page there is.
  std::vector<std::string> texts{ReadBytes(Dest("contents.hhc"))};
  for (const std::string& page : pages) texts.push_back(ReadBytes(Dest(page)));
  int links = 0;
  for (const std::string& text : texts) {
    // The first opening finds the links of the pages, the second the parameters of the contents,
    // which hold titles as well as targets.
    for (const std::string opening : {"HREF=\"", "value=\""}) {
      for (size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
        // Takes the text up to the closing quote: value="App.html#Origin" gives App.html#Origin,
        // which the next line cuts to App.html. Without a "#" find returns npos and the whole text
        // stays.
        std::string target = text.substr(at + opening.size(), text.find('"', at + opening.size()) - at - opening.size());
        target = target.substr(0, target.find('#'));
        // Drops titles from the contents and links to anything that isn't a page.
        if (!target.ends_with(".html")) continue;
        ++links;
        EXPECT_TRUE(Exists(Dest(target))) << target;
      }
    }
  }
  // Without a minimum the test would also pass if the loop had found no link at all.
  EXPECT_GE(links, 6);
  const std::string project = ReadBytes(Dest("project.hhp"));
  // The line ends on both sides make the match a whole line, so one name can't be found inside a
  // longer one.
  for (const std::string& page : pages) EXPECT_NE(project.find("\r\n" + page + "\r\n"), std::string::npos) << page;

  // A topic typed by a class's full page name, with or without ".html", is
  // that class's page; the project and the contents name it as written.
  for (const std::string cls : {"View", "Application"}) {
    for (const std::string& typed : {unit + "_" + cls, unit + "_" + cls + ".html"}) {
      // Keeps the log shown on failure to the run of this topic.
      sink.Clear(0);
      options.Topic = VString::FromUtf8(typed);
      TestBuilder again(written.Storage(), &options, VString(), &sink);
      ASSERT_EQ(again.Build(), 1) << typed << Log();
      const std::string hhp = ReadBytes(Dest("project.hhp"));
      // 14 is the length of "Default topic=", so at is the first character of the value, which
      // runs to the end of the line.
      const size_t at = hhp.find("Default topic=") + 14;
      const std::string topic = hhp.substr(at, hhp.find("\r\n", at) - at);
      EXPECT_LE(topic.size(), 255u);
      // The title proves that the topic is the page of this class; existence alone would also
      // accept another class's page.
      EXPECT_NE(ReadBytes(Dest(topic)).find("<TITLE>Class " + unit + "::" + cls + "</TITLE>"), std::string::npos) << topic;
      EXPECT_NE(ReadBytes(Dest("contents.hhc")).find("value=\"" + topic + "\""), std::string::npos) << topic;
    }
  }
}

TEST_F(BuilderTest, StyleFilesAreCopiedBeforeThePagesReplaceThem) {
  TempFolder styles;
  // Has the name of a page the build generates, so the final content tells which of the two was
  // written last.
  styles.Write("_profiles.html", "style page");
  styles.Write("notes", "plain");
  styles.MakeFolder("sub");
  styles.Write("sub/inner.html", "not copied");
  options.Profiles = 1;
  // With the overview off and no unit matching, the profiles page is the only one generated and so
  // becomes the default topic.
  options.ClassOverview = 0;
  options.Units = VStringVector(VString(u"core"));
  SearchPath path(tools.Path("bin"));
  TestBuilder builder(&project.storage, &options, styles.Text(), &sink);
  ASSERT_EQ(builder.Build(), 1) << Log();
  // The name is there twice, once for the copied style file and once for the generated page: the
  // list keeps duplicates.
  EXPECT_EQ(U8(builder.Pages.SpaceList()), "_profiles.html _profiles.html");
  EXPECT_NE(ReadBytes(Dest("_profiles.html")).find("<TITLE>Profiles and Macros</TITLE>"), std::string::npos);
  EXPECT_EQ(ReadBytes(Dest("notes")), "plain");
  EXPECT_FALSE(Exists(Dest("sub")));
  EXPECT_FALSE(Exists(Dest("inner.html")));
  // A unit named in another case is not documented.
  EXPECT_EQ(builder.DocUnits.GetCount(), 0);
  EXPECT_NE(ReadBytes(Dest("project.hhp")).find("Default topic=_profiles.html\r\n"), std::string::npos);
}

TEST_F(BuilderTest, NothingToGenerate) {
  // Only the unit list differs from the fixture's settings, so an empty list alone must end the
  // build, before the help project is written.
  options.Units = VStringVector();
  TestBuilder builder(&project.storage, &options, VString(), &sink);
  EXPECT_EQ(builder.Build(), 0);
  EXPECT_TRUE(Logged("Fatal error: Nothing to generate the HTML documentation. Possibly the project is empty or the "
                       "settings for the HTML generation are wrong."));
  EXPECT_FALSE(Exists(Dest("project.hhp")));
}

TEST_F(BuilderTest, DefaultTopics) {
  folder.MakeFolder("out/doc");
  // A topic must exist as a file in the destination, so these two are put there by hand; the
  // builder generates neither.
  folder.Write("out/doc/intro.html", "intro");
  folder.Write("out/doc/Guide.html", "guide");
  // Without a topic the choice goes from the class overview to a documented unit's page, then to
  // variants, then to profiles, whatever the order of the pages; an unknown page such as index.htm
  // leaves it empty. A given topic is trimmed, gets ".html" and joins the file list: " intro "
  // becomes intro.html.
  struct Case {
    const char16_t* topic;
    std::vector<const char16_t*> pages;
    std::vector<const char16_t*> units;
    std::string defaultTopic;
    std::string files;
  } cases[] = {
      {u" intro ", {u"App.html"}, {u"App"}, "intro.html", "App.html\r\nintro.html\r\n"},
      // The name as it is on disk, not lower-cased.
      {u"Guide", {}, {}, "Guide.html", "Guide.html\r\n"},
      {u"", {u"_classoverview.html", u"_variants.html"}, {u"App"}, "_classoverview.html", ""},
      {u"", {u"_variants.html", u"App.html"}, {u"App"}, "App.html", ""},
      {u"", {u"_profiles.html", u"_variants.html"}, {}, "_variants.html", ""},
      {u"", {u"_profiles.html"}, {}, "_profiles.html", ""},
      {u"", {u"index.htm"}, {}, "", "index.htm\r\n"},
  };
  for (const Case& c : cases) {
    options.Topic = c.topic;
    TestBuilder builder(&project.storage, &options, VString(), &sink);
    // The lists are filled by hand because BuildHHP runs without the steps that generate pages.
    for (const char16_t* page : c.pages) builder.Pages.Add(page);
    for (const char16_t* unit : c.units) builder.DocUnits.Add(unit);
    ASSERT_EQ(builder.BuildHHP(), 1) << Log();
    const std::string hhp = ReadBytes(Dest("project.hhp"));
    EXPECT_NE(hhp.find("Default topic=" + c.defaultTopic + "\r\n"), std::string::npos) << U8(c.topic) << hhp;
    // Compares the start of the file list only; an empty files therefore checks no more than the
    // heading.
    EXPECT_NE(hhp.find("[FILES]\r\n\r\n" + c.files), std::string::npos) << U8(c.topic) << hhp;
  }
}

TEST_F(BuilderTest, TopicInTheContentsAndMissingTopics) {
  folder.MakeFolder("out/doc");
  folder.Write("out/doc/intro.html", "intro");
  options.Topic = u"intro";
  TestBuilder builder(&project.storage, &options, VString(), &sink);
  ASSERT_EQ(builder.BuildHHP(), 1);
  ASSERT_EQ(builder.BuildHHC(), 1);
  // A topic page that isn't generated gets a contents entry of its own, titled with its file name
  // without the extension.
  EXPECT_NE(ReadBytes(Dest("contents.hhc"))
                .find("  <param name=\"Name\" value=\"intro\">\r\n    <param name=\"Local\" value=\"intro.html\">"),
            std::string::npos)
      << ReadBytes(Dest("contents.hhc"));

  // A documented unit without documented members has no list of its own.
  WrittenProject described(Units{{"U", "const int32 Hidden = 1;\n"}}, "", Units{{"U", "Only words"}});
  ASSERT_TRUE(described.Loaded());
  options.Units = VStringVector(VString(u"U"));
  options.Topic = VString();
  TestBuilder unitOnly(described.Storage(), &options, VString(), &sink);
  // The unit counts as documented through its own description, while its constant has none and is
  // left out.
  unitOnly.DocUnits.Add(u"U");
  ASSERT_EQ(unitOnly.BuildHHC(), 1);
  const std::string contents = ReadBytes(Dest("contents.hhc"));
  // The one list is the outer one; a unit with members to show would open a second.
  EXPECT_EQ(Count(contents, "<UL>"), 1) << contents;
  EXPECT_NE(contents.find("<param name=\"Local\" value=\"U.html\">"), std::string::npos);

  // The file on disk is intro.html, so "Intro" must fail as "missing" does: the topic has to match
  // in case.
  for (const char16_t* topic : {u"missing", u"Intro"}) {
    options.Topic = topic;
    TestBuilder missing(&project.storage, &options, VString(), &sink);
    EXPECT_EQ(missing.BuildHHP(), 0);
    EXPECT_TRUE(Logged("Fatal error: Can not generate the HTML documentation. The given topic file '" + U8(topic) +
                         ".html' could not be found."));
  }
}

TEST_F(BuilderTest, TopicOfAClassLeftOutForWantOfADescriptionSaysSo) {
  SearchPath path(tools.Path("bin"), true);
  const std::string message =
      "Fatal error: Can not generate the HTML documentation. The given topic file 'App_Plain.html' is the page of "
      "the class 'App::Plain', which is left out of the documentation because neither the class nor one of its "
      "members has a description. Describe the class or include the members without description.";
  // Typed without extension, and once more with the page of an earlier run
  // still in the folder: that page is not this run's.
  for (const bool earlierPage : {false, true}) {
    if (earlierPage) folder.Write("out/doc/App_Plain.html", "an earlier run");
    options.Topic = u"App_Plain";
    // The second pass expects the same message as the first, so a leftover one would satisfy it.
    sink.Clear(0);
    TestBuilder builder(&project.storage, &options, VString(), &sink);
    EXPECT_EQ(builder.Build(), 0) << earlierPage;
    EXPECT_TRUE(Logged(message)) << earlierPage;
    // The build must stop before the help project, even when a file of the topic's name is lying
    // in the folder.
    EXPECT_FALSE(Exists(Dest("project.hhp"))) << earlierPage;
  }

  // Documented when members without description are included.
  options.ExcludeUndescribed = 0;
  sink.Clear(0);
  TestBuilder all(&project.storage, &options, VString(), &sink);
  EXPECT_EQ(all.Build(), 1) << Log();
  EXPECT_NE(ReadBytes(Dest("project.hhp")).find("Default topic=App_Plain.html\r\n"), std::string::npos);

  // A topic that names no page of a class keeps the plain message.
  options.ExcludeUndescribed = 1;
  // The unit App exists but has no class of that name, so there is no reason to report beyond the
  // missing file.
  options.Topic = u"App_Other";
  sink.Clear(0);
  TestBuilder other(&project.storage, &options, VString(), &sink);
  EXPECT_EQ(other.BuildHHP(), 0);
  EXPECT_TRUE(Logged("Fatal error: Can not generate the HTML documentation. The given topic file 'App_Other.html' "
                     "could not be found."));
}

TEST_F(BuilderTest, CompilerFailures) {
  // Compile is called without Build, so the folder it runs in and writes its log to must be there
  // already.
  folder.MakeFolder("out/doc");
  TempFolder empty;
  {
    // An empty folder as the whole PATH hides a chmcmd installed on the machine.
    SearchPath path(empty.Path());
    TestBuilder builder(&project.storage, &options, VString(), &sink);
    EXPECT_EQ(builder.Compile(), 0);
    EXPECT_TRUE(Logged("Fatal error: Can not start the command 'chmcmd'. May be the command file could not be "
                         "found."));
    EXPECT_FALSE(Exists(Dest("hhc.log")));
  }
  SearchPath path(tools.Path("bin"));
  {
    folder.Write("out/doc/documentation.chm", "open in a viewer");
    // A help file that can't be written must be noticed before the compiler starts: the old
    // content stays and no log appears.
    chmod(Dest("documentation.chm").c_str(), 0444);
    TestBuilder builder(&project.storage, &options, VString(), &sink);
    EXPECT_EQ(builder.Compile(), 0);
    EXPECT_TRUE(Logged("Fatal error: Can not write to the file '" + Dest("documentation.chm") +
                         "'. Probably the file is protected for writing operations or it is opened in a 'Help "
                         "Viewer'. Remove the write protection, close all 'Help Viewer' applications and try again."));
    EXPECT_EQ(ReadBytes(Dest("documentation.chm")), "open in a viewer");
    EXPECT_FALSE(Exists(Dest("hhc.log")));
    // Writable again, so the next case gets as far as running the compiler.
    chmod(Dest("documentation.chm").c_str(), 0644);
  }
  {
    WriteCompiler("echo 'Error: no topics'\nexit 1\n");
    TestBuilder builder(&project.storage, &options, VString(), &sink);
    EXPECT_EQ(builder.Compile(), 0);
    EXPECT_TRUE(Logged("Fatal error: The external HTML help compiler is failed. For details see the log file '" +
                         Dest("hhc.log") + "'."));
    // The script's output ends in a bare line feed; the log is stored with CR LF.
    EXPECT_EQ(ReadBytes(Dest("hhc.log")), "Error: no topics\r\n");
    // The old help file is gone.
    EXPECT_FALSE(Exists(Dest("documentation.chm")));
  }
  {
    // Errors reported by a compiler that still makes the file count as success.
    WriteCompiler("echo 'Warning: odd'\necho x > documentation.chm\nexit 3\n");
    TestBuilder builder(&project.storage, &options, VString(), &sink);
    // Success depends on the help file being there, not on the exit status, which is 3 here.
    EXPECT_EQ(builder.Compile(), 1);
  }
}

TEST_F(BuilderTest, RealHelpCompiler) {
  try {
    // Throws when no compiler is found. PATH is left as it is, so this looks for a really
    // installed one, and the test is skipped without it.
    TestBuilder::FindCompiler();
  } catch (const VException&) {
    GTEST_SKIP() << "chmcmd is not installed";
  }
  options.Variants = 1;
  options.Profiles = 1;
  VHtmlBuilder builder(&project.storage, &options, VString(), &sink);
  ASSERT_EQ(builder.Build(), 1) << Log() << ReadBytes(Dest("hhc.log"));
  // Only the size is checked, since the bytes are up to the installed compiler.
  EXPECT_GT(ReadBytes(Dest("documentation.chm")).size(), 0u);
}

TEST_F(BuilderTest, EveryLinkOfTheVariantsProjectFindsItsAnchor) {
  LoadedProject variants(VString::FromUtf8(KORVANE_FIXTURES "/projects/Variants/Variants.kvp"));
  ASSERT_TRUE(variants.loaded);
  options.Units = variants.storage.GetUnits();
  options.Variants = 1;
  options.Profiles = 1;
  // Including members without description gives the pages more anchors and links to check.
  options.ExcludeUndescribed = 0;
  SearchPath path(tools.Path("bin"));
  VHtmlBuilder builder(&variants.storage, &options, VString(), &sink);
  ASSERT_EQ(builder.Build(), 1) << Log();
  // Every "page#anchor" of the pages and the contents names an ID of that page.
  int anchors = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Dest())) {
    const std::string name = entry.path().string(), extension = entry.path().extension().string();
    if (extension != ".html" && extension != ".hhc") continue;
    const std::string text = ReadBytes(name);
    for (size_t at = text.find(".html#"); at != std::string::npos; at = text.find(".html#", at + 1)) {
      // In "Core.html#Colors" with the opening quote at 0, at is 5 and begin is 1. The target is
      // then the 9 characters of Core.html, and the id runs from 11 up to the closing quote at 17,
      // giving Colors.
      const size_t begin = text.find_last_of("\"", at) + 1, end = text.find('"', at);
      const std::string target = text.substr(begin, at + 5 - begin), id = text.substr(at + 6, end - at - 6);
      const std::string page = ReadBytes(Dest(target));
      // The space or ">" after the id keeps a longer one from matching: ID=Colors doesn't satisfy
      // a link to Color. A target page that doesn't exist reads as empty and fails here too.
      EXPECT_TRUE(page.find("ID=" + id + " ") != std::string::npos || page.find("ID=" + id + ">") != std::string::npos)
          << target << "#" << id << " used in " << name;
      ++anchors;
    }
  }
  // Makes sure the loop really met links with anchors and didn't pass on empty pages.
  EXPECT_GT(anchors, 4);
}

}  // namespace
