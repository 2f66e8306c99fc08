/*
 * Runs real commands, mostly small shell scripts, through VProcess and checks exit codes, captured
 * output, argument splitting, variables, start failures and stopping. Two helpers run a command to
 * its end and return its exit code with the text it wrote; tests that need the process object, to
 * set a stop flag or ask for its command line, build it themselves. Some tests change environment
 * variables or signal handling of the test process, which is state that the children inherit and
 * other tests share.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "Thrown.h"
#include "foundation/Foundation.h"

namespace {

struct Result {
  // The command's own code, 128 plus the signal number for a killed child, or -1 when the wait
  // failed.
  int exitCode;
  VString output;
};

Result RunCommand(const VFile& command, const VStringVector& arguments, const VStringVector& environment = VStringVector(),
           const VFile& folder = VFile()) {
  VMemoryStream output;
  VProcess process(command, arguments, environment, folder, &output);
  const int exitCode = process.Execute();
  // Execute leaves the stream positioned behind the output, so it is rewound before reading.
  output.SetPosition(0);
  return {exitCode, output.ReadString(-1)};
}

// A shell script with its items as "$1", "$2", ...
Result Script(const char16_t* script, const VStringVector& environment = VStringVector(),
              const VFile& folder = VFile()) {
  return RunCommand(VFile(u"/bin/sh"), VStringVector(VString(u"-c"), VString(script)), environment, folder);
}

// $$ is the shell's own process number, so the shell itself dies by the signal: KILL is 9 and
// gives 137, TERM is 15 and gives 143.
TEST(VProcess, ExitCodesOfEndedAndKilledChildren) {
  const struct {
    const char16_t* script;
    int exitCode;
  } cases[] = {
      {u"exit 0", 0},
      {u"exit 3", 3},
      {u"exit 255", 255},
      {u"kill -KILL $$", 128 + SIGKILL},
      {u"kill -TERM $$", 128 + SIGTERM},
  };
  for (const auto& c : cases) EXPECT_EQ(Script(c.script).exitCode, c.exitCode) << VString(c.script).ToUtf8();
}

TEST(VProcess, FailedWaitGivesMinusOne) {
  // With SIGCHLD ignored the child reaps itself, so there is no exit code to wait for.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &old);
  const int exitCode = Script(u"exit 3").exitCode;
  // Signal handling holds for the whole process; left ignored, it would cost the later tests their
  // exit codes too.
  sigaction(SIGCHLD, &old, nullptr);
  EXPECT_EQ(exitCode, -1);
}

TEST(VProcess, OutputOfBothStreamsIsDrainedWhileWaiting) {
  // The 200000 bytes exceed what a pipe usually holds, so a parent that waited before reading
  // would leave the child blocked in its write. With a, b and c the length is 200003, and "abx"
  // shows that both streams arrive in the order written.
  Result big = Script(u"printf a; printf b >&2; head -c 200000 /dev/zero | tr '\\0' x; printf c >&2");
  EXPECT_EQ(big.exitCode, 0);
  ASSERT_EQ(big.output.Length(), 200003);
  EXPECT_EQ(big.output.Left(3), VString(u"abx"));
  EXPECT_EQ(big.output.Right(2), VString(u"xc"));
}

TEST(VProcess, OutputIsDecodedAsAnsiText) {
  // Octal 344 is the byte E4, the letter ä, and the line end \r\n becomes a single \n.
  EXPECT_EQ(Script(u"printf '\\344\\r\\n'").output, VString(u"\u00E4\n"));
  EXPECT_EQ(Script(u"printf '%s\\r\\r\\n' 'a\\U20acb\\u00E4'").output, VString(u"a\u20ACb\u00E4\n\n"));
  // A zero byte ends the text that is read back.
  EXPECT_EQ(Script(u"printf 'ab\\000cd'").output, VString(u"ab"));
}

TEST(VProcess, ArgumentItemsReachTheCommandUnchanged) {
  // A for without a list walks the script's own arguments, and the item "sh" becomes $0, so the
  // brackets start with the item after it. The empty item leaves no "[]" in the output, and $HOME
  // and * arrive unexpanded.
  const char16_t* printer = u"for a; do printf '[%s]' \"$a\"; done";
  VStringVector items(VString(u"-c"), VString(printer), VString(u"sh"), VString(u"say \"hi\""), VString(u"C:\\dir\\"),
                      VString(u"b c"), VString(u""), VString(u"$HOME *"));
  Result r = RunCommand(VFile(u"/bin/sh"), items);
  EXPECT_EQ(r.output, VString(u"[say \"hi\"][C:\\dir\\][b c][$HOME *]"));

  VMemoryStream output;
  VProcess shown(VFile(u"tool"), VStringVector(VString(u"a"), VString(u"b c"), VString(u"")), VStringVector(), VFile(),
                 &output);
  // The display text quotes an item that holds a blank; the empty item adds just its separator,
  // hence the blank at the end.
  EXPECT_EQ(shown.GetArguments(), VString(u"a \"b c\" "));
}

TEST(VProcess, ArgumentTextSplitsLikeACommandLine) {
  const struct {
    const char16_t* text;
    VStringVector items;
  } cases[] = {
      {u"", VStringVector()},
      {u"  -a   x ", VStringVector(VString(u"-a"), VString(u"x"))},
      {u"\"b c\" d", VStringVector(VString(u"b c"), VString(u"d"))},
      {u"\"\" x", VStringVector(VString(u""), VString(u"x"))},
      {u"a\\\"b", VStringVector(VString(u"a\"b"))},
      {u"\"dir\\\\\" next", VStringVector(VString(u"dir\\"), VString(u"next"))},
      {u"C:\\a\\b", VStringVector(VString(u"C:\\a\\b"))},
      {u"\"say \"\"hi\"\"\"", VStringVector(VString(u"say \"hi\""))},
  };
  for (const auto& c : cases) EXPECT_EQ(VProcess::SplitArguments(c.text), c.items) << VString(c.text).ToUtf8();

  VMemoryStream output;
  // Splits into -c, the script, sh, b c and d"e; printf repeats its format for the last two.
  VProcess process(VFile(u"/bin/sh"), VString(u"-c \"printf '[%s]' \\\"$@\\\"\" sh \"b c\" d\\\"e"), VStringVector(),
                   VFile(), &output);
  EXPECT_EQ(process.Execute(), 0);
  output.SetPosition(0);
  EXPECT_EQ(output.ReadString(-1), VString(u"[b c][d\"e]"));
}

TEST(VProcess, ExtraEnvironmentComesFirstAndWins) {
  setenv("TMP", "inherited", 1);
  setenv("KV_INHERITED", "kept", 1);
  Result r = Script(u"printf '%s,%s,%s' \"$TMP\" \"$KV_INHERITED\" \"$KV_EXTRA\"",
                    VStringVector(VString(u"TMP=x"), VString(u"KV_EXTRA=a=b")));
  EXPECT_EQ(r.output, VString(u"x,kept,a=b"));
  unsetenv("KV_INHERITED");
}

TEST(VProcess, WorkingFolder) {
  TempFolder folder;
  EXPECT_EQ(Script(u"pwd", VStringVector(), VFile(folder.Text())).output, folder.Text() + u"\n");
  // An empty folder leaves the command in the caller's folder.
  EXPECT_EQ(Script(u"pwd").output, VString::FromUtf8(std::filesystem::current_path().string()) + u"\n");
}

TEST(VProcess, CommandsThatCannotStartFailWithTheirMessages) {
  EXPECT_EQ(Thrown<VProcess::VInvalidProcess>([] { RunCommand(VFile(u"nosuchcmd"), VStringVector()); }),
            VString(u"Can not start the command 'nosuchcmd'. Please ensure that the appropriate file extension "
                    u"'.exe', '.bat' or '.cmd' is specified."));
  EXPECT_EQ(Thrown<VProcess::VInvalidProcess>([] { RunCommand(VFile(u"missing.exe"), VStringVector()); }),
            VString(u"Can not start the command 'missing.exe'. May be the command file could not be found."));
  // The shell exists here; a working folder that cannot be entered is reported as a failure to
  // start the command.
  EXPECT_EQ(Thrown<VProcess::VInvalidProcess>([] { Script(u"exit 0", VStringVector(), VFile(u"/no/such/folder")); }),
            VString(u"Can not start the command '/bin/sh'. Please ensure that the appropriate file extension "
                    u"'.exe', '.bat' or '.cmd' is specified."));
}

TEST(VProcess, BatchFilesRunThroughTheShellWithVariablesExpanded) {
  TempFolder folder;
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // runs. It gets no execute permission, which the shell does not need to read it.
  std::ofstream(folder.Path() + "/run.BAT") << "printf '[%s]' \"$@\"\n";
  setenv("KV_BATCH_DIR", folder.Path().c_str(), 1);
  const VStringVector environment(VString(u"TMP=x"));
  // The command's variable comes from the process environment, %TMP% from the extra strings, and
  // the unknown %NOPE% stays as written.
  EXPECT_EQ(RunCommand(VFile(u"%KV_BATCH_DIR%/run.BAT"), VStringVector(VString(u"%TMP%"), VString(u"%NOPE%")), environment)
                .output,
            VString(u"[x][%NOPE%]"));
  // Other commands get their items as they are.
  EXPECT_EQ(RunCommand(VFile(u"/bin/sh"), VStringVector(VString(u"-c"), VString(u"printf %s \"$1\""), VString(u"sh"),
                                                 VString(u"%TMP%")),
                environment)
                .output,
            VString(u"%TMP%"));
}

// Nothing is executed, so the commands need not exist. The extension decides about the leading
// /bin/sh whatever its case, and a path with blanks is quoted.
TEST(VProcess, CommandLineForDisplay) {
  const struct {
    const char16_t* command;
    const char16_t* arguments;
    const char16_t* line;
  } cases[] = {
      {u"C:\\Program Files\\post.bat", u"-a x", u"/bin/sh \"C:\\Program Files\\post.bat\" -a x"},
      {u"tool.EXE", u"", u"tool.EXE"},
      {u"build.CMD", u"all", u"/bin/sh build.CMD all"},
  };
  for (const auto& c : cases) {
    VMemoryStream output;
    VProcess process(VFile(c.command), VString(c.arguments), VStringVector(), VFile(), &output);
    EXPECT_EQ(process.GetCommandLine(), VString(c.line));
  }
}

// In "50% of %A%" the first percent sign starts no known name and is kept, while the later pair
// still expands. An unknown name keeps both its signs, so %KV_NOPE%%A% becomes %KV_NOPE%x.
TEST(VProcess, VariablesExpandFromTheExtraStringsThenTheEnvironment) {
  setenv("KV_HOST", "host", 1);
  unsetenv("KV_NOPE");
  const VStringVector extra(VString(u"A=x"), VString(u"KV_HOST=mine"));
  const struct {
    const char16_t* text;
    const char16_t* expanded;
  } cases[] = {
      {u"%A%/b", u"x/b"},
      {u"%KV_HOST%", u"mine"},
      {u"50% of %A%", u"50% of x"},
      {u"%KV_NOPE%%A%", u"%KV_NOPE%x"},
      {u"100%%", u"100%%"},
      {u"%A", u"%A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VProcess::ExpandVariables(c.text, extra), VString(c.expanded)) << VString(c.text).ToUtf8();
  // Without extra strings KV_HOST comes from the environment, where it is "host" and not "mine".
  EXPECT_EQ(VProcess::ExpandVariables(u"%KV_HOST%/%KV_NOPE%"), VString(u"host/%KV_NOPE%"));
}

}  // namespace

namespace {

// Whether the process has ended (a zombie has), or soon will; false when
// it still runs after a minute.
bool Ends(pid_t pid) {
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::ifstream file(stat);
    std::string line;
    // No readable entry under /proc means that the process is gone and already reaped.
    if (!std::getline(file, line)) return true;
    // The command name stands in parentheses and may hold blanks or parentheses itself, so the
    // last one is searched; the state letter follows it after one blank.
    const size_t state = line.rfind(')');
    if (state != std::string::npos && state + 2 < line.size() && (line[state + 2] == 'Z' || line[state + 2] == 'X'))
      return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A stop ends the command and what it started; a command that ignores
// SIGTERM is killed two seconds later. Neither would end by itself: that
// they end at all is the stop's doing, however long a loaded machine takes.
TEST(VProcess, StopEndsTheCommandAndItsChildren) {
  const struct {
    const char16_t* script;
    int exitCode;
    // Measured from the start, so it includes the 200 milliseconds before the stop: the kill is
    // due at about 2200, and 1900 leaves some slack. No upper limit is checked.
    int minMilliseconds;
  } cases[] = {
      // The child's output leaves the pipe: only the stop ends it.
      {u"sleep 300 >/dev/null 2>&1 & echo $!; wait; echo never", 128 + SIGTERM, 0},
      {u"trap '' TERM; while :; do sleep 1; done", 128 + SIGKILL, 1900},
  };
  for (const auto& c : cases) {
    VMemoryStream output;
    VProcess process(VFile(u"/bin/sh"), VStringVector(VString(u"-c"), VString(c.script)), VStringVector(), VFile(),
                     &output);
    std::atomic<int> stop{0};
    // Set before Execute, which blocks this thread; the flag is atomic because the other thread
    // stores to it meanwhile.
    process.SetStopFlag(&stop);
    std::thread stopper([&] {
      // Gives the shell time to start its child and print the child's number.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stop.store(1);
    });
    const auto start = std::chrono::steady_clock::now();
    const int exitCode = process.Execute();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    stopper.join();
    EXPECT_EQ(exitCode, c.exitCode) << VString(c.script).ToUtf8();
    EXPECT_GE(elapsed.count(), c.minMilliseconds);
    output.SetPosition(0);
    const std::string said = output.ReadString(-1).ToUtf8();
    // The shell would print this if the stop ended just the sleep and let the script go on.
    EXPECT_EQ(said.find("never"), std::string::npos);
    // A child left running is ended here, after the failure.
    if (const pid_t child = atoi(said.c_str()); child > 0 && !Ends(child)) {
      ADD_FAILURE() << "child " << child << " still runs";
      kill(child, SIGKILL);
    }
  }
}

TEST(VProcess, ShellScriptsWithoutPermissionRunThroughTheShell) {
  TempFolder folder;
  folder.Write("plain.sh", "echo plain $1\n");
  // Replaces the permissions with read and write for the owner, so the system would refuse to
  // execute the file directly.
  std::filesystem::permissions(folder.Path("plain.sh"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const Result result = RunCommand(VFile(folder.Text("plain.sh")), VStringVector(VString(u"run")));
  EXPECT_EQ(result.exitCode, 0);
  // The argument still arrives as $1 when the shell is put in front of the script.
  EXPECT_EQ(result.output, VString(u"plain run\n"));
}

}  // namespace
