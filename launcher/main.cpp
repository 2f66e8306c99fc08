// The launcher: starts the first studio program found beside itself with the
// launcher's own arguments and ends without waiting for it.

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>

extern char** environ;

namespace {

constexpr const char* Caption = "Korvane Studio Launcher";
constexpr const char* MsgNoProgram = "No Korvane executable to launch.";
// Another edition's studio first, then the free one.
constexpr const char* Candidates[] = {"KorvanePro", "KorvaneFree"};

// A message box needs a screen someone can see; the message goes to the
// error output in any case.
bool CanShowWindow() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0))
    return false;
  return platform || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

int Fail(int argc, char** argv, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  if (CanShowWindow()) {
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, Caption, QString::fromStdString(message));
  }
  return 1;
}

// The folder of the launcher's own program file.
std::string OwnFolder(const char* argv0) {
  std::vector<char> path(32752);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  std::string self = length > 0 ? std::string(path.data(), static_cast<size_t>(length)) : std::string(argv0 ? argv0 : "");
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = OwnFolder(argc > 0 ? argv[0] : nullptr);
  std::string program, name;
  for (const char* candidate : Candidates) {
    const std::string path = folder + "/" + candidate;
    if (access(path.c_str(), F_OK) == 0) {
      program = path;
      name = candidate;
      break;
    }
  }
  if (program.empty()) return Fail(argc, argv, MsgNoProgram);

  // The arguments go on exactly as they came; no shell sees them.
  std::vector<char*> arguments;
  arguments.push_back(program.data());
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0)
    return Fail(argc, argv, "Failed to launch " + name + ".");
  return 0;
}
