#include "foundation/VProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

constinit const VString VProcess::VInvalidProcess::Msg1{
    u"Can not start the command '%0'. May be the command file could not be found."};
constinit const VString VProcess::VInvalidProcess::Msg2{
    u"Can not start the command '%0'. Please ensure that the appropriate file extension '.exe', '.bat' or '.cmd' "
    u"is specified."};

namespace {

// Batch files have no interpreter line of their own.
constexpr char16_t kShell[] = u"/bin/sh";

VStringVector ToVector(const std::vector<VString>& items) {
  VStringVector vector(static_cast<int>(items.size()));
  for (int i = 0; i < vector.GetSize(); ++i) vector.Set(i, items[i]);
  return vector;
}

// The index of NAME among 'NAME=value' strings, or -1.
int FindIn(const VStringVector& environment, std::u16string_view name) {
  for (int i = 0; i < environment.GetSize(); ++i) {
    std::u16string_view entry = environment.Get(i).View();
    if (entry.size() > name.size() && entry[name.size()] == u'=' && entry.starts_with(name)) return i;
  }
  return -1;
}

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

class Pipe {
public:
  Pipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool IsOpen() const { return ends_[0] >= 0; }
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int ends_[2];
};

class SpawnSetup {
public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// Starts argv[0] (searched along PATH when it holds no "/") with both output
// streams on the pipe and no input. 0 or the error of the start.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& folder,
          const Pipe& pipe, pid_t& pid) {
  std::vector<char*> args, vars;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  vars.push_back(nullptr);

  SpawnSetup setup;
  int error = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (!error) error = posix_spawn_file_actions_adddup2(&setup.actions, pipe.Write(), 1);
  if (!error) error = posix_spawn_file_actions_adddup2(&setup.actions, pipe.Write(), 2);
  if (!error && !folder.empty()) error = posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
  // The child starts clean of the signal mask and the ignored signals of this thread.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (!error) error = posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (!error) error = posix_spawnattr_setsigdefault(&setup.attributes, &all);
  // A group of its own, so that a stop reaches whatever the command started.
  if (!error) error = posix_spawnattr_setpgroup(&setup.attributes, 0);
  if (!error)
    error = posix_spawnattr_setflags(&setup.attributes,
                                     POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  if (!error) error = posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), vars.data());
  return error;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// With block 0 it returns at once: 1 when the child has ended (its status
// kept), 0 while it runs, -1 when the wait failed.
int Reap(pid_t pid, int block, int& status) {
  pid_t result;
  do {
    result = waitpid(pid, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return 0;
  return result == pid ? 1 : -1;
}

constexpr int kPollMilliseconds = 100;
constexpr uint32_t kKillDelay = 2000;

uint32_t Milliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

VProcess::VProcess(const VFile& command, const VString& arguments, const VStringVector& environment,
                   const VFile& folder, VStream* output)
    : command_(command),
      arguments_(arguments),
      environment_(environment),
      folder_(folder),
      output_(output),
      items_(SplitArguments(arguments)) {}

VProcess::VProcess(const VFile& command, const VStringVector& arguments, const VStringVector& environment,
                   const VFile& folder, VStream* output)
    : command_(command), environment_(environment), folder_(folder), output_(output) {
  std::vector<VString> items;
  for (int i = 0; i < arguments.GetSize(); ++i) {
    const VString& item = arguments.Get(i);
    if (i > 0) arguments_ += u" ";
    arguments_ += item.Find(u' ') >= 0 ? u"\"" + item + u"\"" : item;
    // An empty item never reached the command as an argument of its own.
    if (item.Length() > 0) items.push_back(item);
  }
  items_ = ToVector(items);
}

VProcess::~VProcess() = default;

int VProcess::IsPlainScript() const {
  if (command_.GetExtension() != VString(u"sh")) return 0;
  const std::string host = command_.ToHost();
  return !host.empty() && access(host.c_str(), F_OK) == 0 && access(host.c_str(), X_OK) != 0;
}

int VProcess::IsBatch() const {
  VString extension = command_.GetExtension().LowerCase();
  return extension == VString(u"bat") || extension == VString(u"cmd");
}

VString VProcess::GetCommandLine() const {
  VString path = command_;
  VString line = path.Find(u' ') >= 0 ? u"\"" + path + u"\"" : path;
  if (arguments_.Length() > 0) line += u" " + arguments_;
  if (IsBatch()) line = VString(kShell) + u" " + line;
  return line;
}

VStringVector VProcess::SplitArguments(const VString& text) {
  std::vector<VString> items;
  const int n = text.Length();
  int i = 0;
  for (;;) {
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i >= n) break;
    std::u16string item;
    bool quoted = false;
    while (i < n && (quoted || (text[i] != u' ' && text[i] != u'\t'))) {
      const char16_t c = text[i];
      if (c == u'\\') {
        int j = i;
        while (j < n && text[j] == u'\\') ++j;
        const int count = j - i;
        if (j < n && text[j] == u'"') {
          // Backslashes count only in front of a double quote: pairs give one each,
          // an odd one makes the quote literal.
          item.append(count / 2, u'\\');
          if (count % 2) {
            item += u'"';
            ++j;
          }
        } else {
          item.append(count, u'\\');
        }
        i = j;
      } else if (c == u'"') {
        if (quoted && i + 1 < n && text[i + 1] == u'"') {
          item += u'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        item += c;
        ++i;
      }
    }
    items.push_back(VString(item.c_str(), 0));
  }
  return ToVector(items);
}

VString VProcess::ExpandVariables(const VString& text, const VStringVector& environment) {
  if (text.Find(u'%') < 0) return text;
  VString result;
  int from = 0;
  for (;;) {
    const int open = text.Find(u'%', from);
    const int close = open < 0 ? -1 : text.Find(u'%', open + 1);
    if (close < 0) break;
    result += text.Middle(from, open - from);
    const VString name = text.Middle(open + 1, close - open - 1);
    const int given = name.Length() > 0 ? FindIn(environment, name.View()) : -1;
    const char* inherited = given >= 0 || name.Length() == 0 ? nullptr : getenv(name.ToUtf8().c_str());
    if (given >= 0) {
      const VString& entry = environment.Get(given);
      result += entry.Right(entry.Length() - name.Length() - 1);
      from = close + 1;
    } else if (inherited) {
      result += VString::FromUtf8(inherited);
      from = close + 1;
    } else {
      // Unknown: keep this percent sign; the closing one may open the next name.
      result += u"%";
      from = open + 1;
    }
  }
  return result + text.Middle(from, text.Length() - from);
}

int VProcess::Execute() {
  const int batch = IsBatch();
  std::vector<std::string> argv;
  if (batch || IsPlainScript()) argv.push_back(VString(kShell).ToUtf8());
  argv.push_back(VFile(ExpandVariables(command_, environment_)).ToHost());
  for (int i = 0; i < items_.GetSize(); ++i)
    argv.push_back((batch ? ExpandVariables(items_.Get(i), environment_) : items_.Get(i)).ToUtf8());

  // The extra strings replace inherited variables of the same name rather than
  // stand beside them: which duplicate a program reads is up to the program.
  std::vector<std::string> env;
  for (int i = 0; i < environment_.GetSize(); ++i) env.push_back(environment_.Get(i).ToUtf8());
  const size_t given = env.size();
  for (char** e = environ; e && *e; ++e) {
    std::string_view name = NameOf(*e);
    bool replaced = false;
    for (size_t i = 0; i < given && !replaced; ++i) replaced = NameOf(env[i]) == name;
    if (!replaced) env.emplace_back(*e);
  }

  Pipe pipe;
  pid_t pid = 0;
  const int error = pipe.IsOpen() ? Spawn(argv, env, folder_.ToHost(), pipe, pid) : errno;
  if (!pipe.IsOpen() || error != 0) {
    const VString path = command_;
    throw VInvalidProcess(
        (command_.GetExtension().Length() == 0 ? VInvalidProcess::Msg2 : VInvalidProcess::Msg1).Format(path));
  }
  pipe.CloseWrite();

  // Drained while the command runs, so a command that prints much never
  // blocks on a full pipe. The pipe breaks when every holder of its write end
  // has ended; after a stop the end of the command itself is enough.
  VMemoryStream captured(4096);
  char buffer[4096];
  int status = 0, reaped = 0, terminated = 0, killed = 0;
  uint32_t terminatedAt = 0;
  for (;;) {
    if (IsStopRequested() && !killed) {
      if (!terminated) {
        kill(-pid, SIGTERM);
        terminated = 1;
        terminatedAt = Milliseconds();
      } else if (Milliseconds() - terminatedAt >= kKillDelay) {
        kill(-pid, SIGKILL);
        killed = 1;
      }
    }
    if (terminated && !reaped) {
      reaped = Reap(pid, 0, status);
      if (reaped) break;
    }
    pollfd ready = {pipe.Read(), POLLIN, 0};
    const int polled = poll(&ready, 1, kPollMilliseconds);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) continue;
    const ssize_t n = read(pipe.Read(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    captured.WriteData(buffer, static_cast<int>(n));
  }
  if (!reaped) reaped = Reap(pid, 1, status);
  const int exitCode = reaped == 1 ? ExitCodeOf(status) : -1;
  pipe.CloseRead();

  if (output_) {
    captured.SetPosition(0);
    VStream::Ansi2Unicode(*output_, captured);
  }
  return exitCode;
}
