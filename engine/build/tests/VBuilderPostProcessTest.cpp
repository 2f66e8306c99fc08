// The post-process of a profile: its command, variables, output and exit code.
#include "BuilderTesting.h"

namespace {

// Both ends are included and each line ends in a newline, so Lines(1, 5) can be followed directly
// by the text of the next line. A from greater than to gives an empty string.
std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(PostProcess, LongOutputIsCutForTheLog) {
  const VFile log(u"/out/postprocess.log");
  const std::string tail = "\n\nFor more details see the log file '/out/postprocess.log'.";
  const struct {
    std::string output;
    std::string shown;
  } cases[] = {
      {Lines(1, 8), Lines(1, 5) + "   ... snip ...\nline 8" + tail},
      {Lines(1, 7), Lines(1, 5) + "   ... snip ...\nline 7" + tail},
      {Lines(1, 6), Lines(1, 5) + "line 6"},
      {"\none\n\n\ntwo\n", "one\n\ntwo"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VBuilder::ShortenOutput(VString::FromUtf8(c.output), log).ToUtf8(), c.shown) << c.output;
}

TEST(PostProcess, VariablesDescribeTheBuild) {
  for (const char16_t* name : {u"BuildApp", u""}) {
    BuilderProject project;
    project.Set(AttrScreenOrientation, u"Rotated_90");
    project.Set(AttrApplicationName, name);
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1) << ::testing::PrintToString(Messages(project.sink));
    // Requested in reverse order before the variables are read: the list of source files comes
    // from the emitters and is sorted, hence a.c before b.c.
    builder.GetSrcEmitter(u"b.c");
    builder.GetSrcEmitter(u"a.c");
    const VStringVector vars = builder.GetEnvVars();
    // The application name is the last variable and is left out when empty, so the indexes checked
    // below hold in both rounds.
    ASSERT_EQ(vars.GetSize(), VString(name).Length() ? 19 : 18);
    EXPECT_EQ(vars.Get(0), VString(u"Kova_Version=10.00"));
    EXPECT_EQ(vars.Get(1), VString(u"Kova_Profile=Build"));
    EXPECT_EQ(vars.Get(9), VString(u"Kova_ScreenSize=480,272"));
    EXPECT_EQ(vars.Get(10), VString(u"Kova_ColorFormat=RGBA8888"));
    EXPECT_EQ(vars.Get(12), VString(u"Kova_OutputSrcFiles=a.c b.c"));
    EXPECT_EQ(vars.Get(16), VString(u"Kova_SurfaceRotation=90"));
    EXPECT_TRUE(vars.Get(vars.GetSize() - 1).StartsWith(VString(name).Length() ? u"Kova_ApplicationName=BuildApp"
                                                                                  : u"Kova_InstallDirectory="));
  }
}

// The script prints the variables named in its arguments, then eight numbered lines, and ends with
// exit code 3, which makes PostProcess return 0. The log file keeps the whole output with CR LF
// line ends.
TEST(PostProcess, TheScriptBesideTheProjectRunsAndItsExitCodeCounts) {
  BuilderProject project;
  project.AddScript("postprocess.sh");
  project.Set(AttrPostProcess, u"postprocess.sh 8 3 Kova_Version Kova_ScreenSize");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  project.sink.Clear(0);
  EXPECT_EQ(builder.PostProcess(), 0);
  const std::string output = "Kova_Version=10.00\r\nKova_ScreenSize=480,272\r\n";
  const fs::path logFile = project.folder / "Generated" / "postprocess.log";
  EXPECT_EQ(ReadBytes(logFile), output + "line 1\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\nline 7\r\nline 8\r\n");
  const auto messages = Messages(project.sink, true);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Information: " +
                             VBuilder::MsgLaunching.Format(u"postprocess.sh 8 3 Kova_Version Kova_ScreenSize").ToUtf8() +
                             " @ Build.PostProcess (1:1)");
  EXPECT_EQ(messages[1], "Information: Kova_Version=10.00\nKova_ScreenSize=480,272\nline 1\nline 2\nline 3\n   ... snip "
                         "...\nline 8\n\nFor more details see the log file '" + logFile.string() + "'.");
  // rfind with position 0 tests for a prefix; the location that follows the text is not compared.
  EXPECT_EQ(messages[2].rfind(Fatal(VBuilder::MsgExitCode.Format(u"postprocess.sh", u"3")), 0), 0u);
}

TEST(PostProcess, QuotedProgramsAndPlainShellScripts) {
  BuilderProject project;
  const fs::path script = project.AddScript("my tools/post process.sh");
  // Not executable: read by the shell.
  fs::permissions(script, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove);
  // The quotes hold the path with its space together as one program name. The arguments ask for no
  // lines and exit code 0.
  project.Set(AttrPostProcess, u"\"my tools/post process.sh\" 0 0");
  WriteBytes(project.folder / "Generated" / "postprocess.log", "from before");
  TestBuilder builder(project);
  ASSERT_EQ(builder.Init(), 1);
  project.sink.Clear(0);
  EXPECT_EQ(builder.PostProcess(), 1) << ::testing::PrintToString(Messages(project.sink));
  EXPECT_EQ(Messages(project.sink).back(), "Success: Done.");
  // No output: no log file, the older one gone.
  EXPECT_FALSE(fs::exists(project.folder / "Generated" / "postprocess.log"));
}

// An absent command counts as success and logs nothing but the closing message, while a program
// that can not be started makes PostProcess return 0.
TEST(PostProcess, WithoutCommandOrProgram) {
  {
    BuilderProject project;
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1);
    project.sink.Clear(0);
    EXPECT_EQ(builder.PostProcess(), 1);
    EXPECT_EQ(Messages(project.sink), std::vector<std::string>{"Success: Done."});
  }
  {
    BuilderProject project;
    project.Set(AttrPostProcess, u"no-such-program");
    TestBuilder builder(project);
    ASSERT_EQ(builder.Init(), 1);
    project.sink.Clear(0);
    EXPECT_EQ(builder.PostProcess(), 0);
    const auto messages = Messages(project.sink, true);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("Fatal error: Can not start the command", 0), 0u);
  }
}

}  // namespace
