#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A folder with a copy of the launcher and, as asked, stand-in studio
// programs that write their arguments, one a line, into "<name>.args".
struct Install {
  fs::path folder;

  explicit Install(std::initializer_list<const char*> programs) {
    char pattern[] = "/tmp/korvane-launcher-XXXXXX";
    // mkdtemp writes the chosen name into the pattern itself, so the pattern must be a writable
    // array and not a literal.
    folder = mkdtemp(pattern);
    // The launcher looks for studio programs in the folder of its own executable, so each install
    // needs its own copy.
    fs::copy_file(KORVANE_LAUNCHER, folder / "Korvane");
    for (const char* name : programs) {
      const fs::path program = folder / name;
      // The script writes to ".tmp" and then renames it, so ".args" appears only once it is
      // complete and Received can't read half a list. Printing with '%s\n' keeps an empty argument
      // as an empty line.
      std::ofstream(program) << "#!/bin/sh\n"
                             << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (folder / name).string()
                             << ".tmp\"\nmv \"" << program.string() << ".tmp\" \"" << program.string() << ".args\"\n";
      fs::permissions(program, fs::perms::owner_all);
    }
  }
  ~Install() { fs::remove_all(folder); }

  // Runs the launcher; its exit code, its error output in errors.
  int Run(const std::vector<std::string>& args, std::string& errors) const {
    std::vector<std::string> all = {(folder / "Korvane").string()};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of "all", which must not grow or change from here until
    // the spawn.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errFile = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // With this platform name the launcher skips its message box, which would otherwise wait for a
    // click and hold up waitpid.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    errors = text.str();
    // -1 stands for a failed spawn or an end by signal, apart from the launcher's own 0 and 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The arguments a stand-in received, once it has run; a minute is only
  // the end of a wait for a stand-in that never runs.
  std::vector<std::string> Received(const char* name) const {
    const fs::path file = folder / (std::string(name) + ".args");
    // If the wait runs out, the file doesn't open and the list comes back empty, which fails a
    // comparison with expected arguments.
    for (int i = 0; i < 6000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST(Launcher, StartsTheFirstStudioProgramWithTheArgumentsUnchanged) {
  const Install install({"KorvanePro", "KorvaneFree"});
  // Backslashes, quotes, blanks and an empty argument would be changed or lost if a shell or a
  // joined command line came between.
  const std::vector<std::string> args = {"C:\\a b\\Demo.kvp", "\"quoted\"", "", "it's", "--x=1 2"};
  std::string errors;
  EXPECT_EQ(install.Run(args, errors), 0);
  EXPECT_EQ(install.Received("KorvanePro"), args);
  EXPECT_FALSE(fs::exists(install.folder / "KorvaneFree.args"));
  EXPECT_EQ(errors, "");
}

TEST(Launcher, FallsBackToTheFreeStudio) {
  const Install install({"KorvaneFree"});
  std::string errors;
  EXPECT_EQ(install.Run({"one"}, errors), 0);
  EXPECT_EQ(install.Received("KorvaneFree"), std::vector<std::string>{"one"});
}

TEST(Launcher, AloneItReportsAndFails) {
  const Install install({});
  std::string errors;
  EXPECT_EQ(install.Run({}, errors), 1);
  EXPECT_EQ(errors, "No Korvane executable to launch.\n");
}

TEST(Launcher, AProgramThatCannotStartIsReported) {
  const Install install({});
  // The file exists, so the launcher picks it, but it has no execute permission, so the spawn
  // fails. This reaches the second message instead of the "no executable" one.
  std::ofstream(install.folder / "KorvaneFree") << "not a program";
  fs::permissions(install.folder / "KorvaneFree", fs::perms::owner_read);
  std::string errors;
  EXPECT_EQ(install.Run({}, errors), 1);
  EXPECT_EQ(errors, "Failed to launch KorvaneFree.\n");
}

}  // namespace
