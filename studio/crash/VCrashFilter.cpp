#include "crash/VCrashFilter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

extern char** environ;

namespace {

// Everything the handler needs is prepared at installation: it may not
// allocate, lock or format through the C library.
constexpr size_t PathSize = 260;
char folder[PathSize];
char parent[PathSize];
char program[4096];
char reportPath[PathSize];
char reportVariable[PathSize + 64];
long utcOffset = 0;
volatile sig_atomic_t crashing = 0;
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t EnvironmentSize = 4096;
char* environment[EnvironmentSize];
alignas(16) char alternateStack[64 * 1024];

void CopyText(char* to, size_t size, const char* from) {
  size_t i = 0;
  for (; from && from[i] && i + 1 < size; ++i) to[i] = from[i];
  to[i] = 0;
}

void Put(int fd, const char* text) {
  size_t length = strlen(text);
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void PutNumber(int fd, unsigned long value, int base, int digits = 1) {
  char text[32];
  int n = 0;
  do {
    text[n++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value > 0 || n < digits);
  char out[33];
  for (int i = 0; i < n; ++i) out[i] = text[n - 1 - i];
  out[n] = 0;
  Put(fd, out);
}

// Appends two digits of value to text at *at.
void TwoDigits(char* text, int& at, int value) {
  text[at++] = static_cast<char>('0' + value / 10 % 10);
  text[at++] = static_cast<char>('0' + value % 10);
}

// Days since 1970-01-01 to year, month (1..12) and day.
void CivilFromDays(long days, int& year, int& month, int& day) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void WriteReport(int fd, int signal, const void* address) {
  Put(fd, "Korvane crash report\n\nSignal: ");
  PutNumber(fd, static_cast<unsigned long>(signal), 10);
  Put(fd, " (");
  Put(fd, SignalName(signal));
  Put(fd, ")\nFault address: 0x");
  PutNumber(fd, reinterpret_cast<unsigned long>(address), 16);
  Put(fd, "\nProcess: ");
  PutNumber(fd, static_cast<unsigned long>(getpid()), 10);
  Put(fd, "\n\nStack:\n");
  void* frames[128];
  const int count = backtrace(frames, 128);
  backtrace_symbols_fd(frames, count, fd);
  Put(fd, "\nMemory map:\n");
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps >= 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(maps, buffer, sizeof buffer)) > 0;)
      if (write(fd, buffer, static_cast<size_t>(n)) != n) break;
    close(maps);
  }
}

// The studio once more, with the report named in its environment. It starts
// only when this process has ended: the crashed studio's windows, the
// topmost splash among them, would cover the dialog and never repaint.
void ShowReport() {
  if (!program[0]) return;
  CopyText(reportVariable, sizeof reportVariable, CrashReportVariable);
  size_t at = strlen(reportVariable);
  reportVariable[at++] = '=';
  CopyText(reportVariable + at, sizeof reportVariable - at, reportPath);
  const size_t nameLength = strlen(CrashReportVariable);
  size_t n = 0;
  for (char** e = environ; e && *e && n + 2 < EnvironmentSize; ++e)
    if (!(strncmp(*e, CrashReportVariable, nameLength) == 0 && (*e)[nameLength] == '=')) environment[n++] = *e;
  environment[n++] = reportVariable;
  environment[n] = nullptr;
  char* arguments[] = {program, nullptr};
  const pid_t crashed = getpid();
  if (fork() == 0) {
    // Another parent means the crashed process is gone; a core dump that
    // takes long does not keep the report from the user.
    for (int i = 0; i < 1000 && getppid() == crashed; ++i) {
      const timespec pause = {0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
    execve(program, arguments, environment);
    _exit(127);
  }
}

void EndBySignal(int signal) {
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void OnTerminate() {
  // The handler writes the report; abort's signal ends the process.
  std::abort();
}

}  // namespace

int CreateCrashReport(const char* dir, time_t now, long offset, char* path, size_t size) {
  const long local = static_cast<long>(now) + offset;
  long days = local / 86400;
  long seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  char name[32];
  int at = 0;
  name[at++] = '/';
  TwoDigits(name, at, month);
  TwoDigits(name, at, day);
  TwoDigits(name, at, year % 100);
  name[at++] = '-';
  TwoDigits(name, at, static_cast<int>(seconds / 3600));
  TwoDigits(name, at, static_cast<int>(seconds / 60 % 60));
  TwoDigits(name, at, static_cast<int>(seconds % 60));
  name[at] = 0;
  const size_t dirLength = strlen(dir);
  // A crash in the same second gets a name of its own, never the other's file.
  for (int suffix = 0; suffix < 1000; ++suffix) {
    char tail[16];
    int t = 0;
    if (suffix > 0) {
      tail[t++] = '-';
      if (suffix >= 100) tail[t++] = static_cast<char>('0' + suffix / 100);
      if (suffix >= 10) tail[t++] = static_cast<char>('0' + suffix / 10 % 10);
      tail[t++] = static_cast<char>('0' + suffix % 10);
    }
    memcpy(tail + t, ".dmp", 5);
    if (dirLength + strlen(name) + strlen(tail) + 1 > size) return -1;
    CopyText(path, size, dir);
    CopyText(path + dirLength, size - dirLength, name);
    CopyText(path + strlen(path), size - strlen(path), tail);
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void CrashFilter(int signal, siginfo_t* info, void*) {
  // A crash inside the report ends the process at once.
  if (crashing) EndBySignal(signal);
  crashing = 1;
  if (parent[0]) mkdir(parent, 0700);
  mkdir(folder, 0700);
  const int fd = CreateCrashReport(folder, time(nullptr), utcOffset, reportPath, sizeof reportPath);
  if (fd >= 0) {
    // Only a fault the kernel raised has an address; a sent signal has none.
    WriteReport(fd, signal, info && info->si_code > 0 ? info->si_addr : nullptr);
    close(fd);
    ShowReport();
  }
  EndBySignal(signal);
}

void InstallCrashFilter(const char* dumpFolder, const char* dialogProgram) {
  CopyText(folder, sizeof folder, dumpFolder);
  CopyText(parent, sizeof parent, dumpFolder);
  if (char* slash = strrchr(parent, '/'); slash && slash != parent)
    *slash = 0;
  else
    parent[0] = 0;
  if (dialogProgram) {
    CopyText(program, sizeof program, dialogProgram);
  } else {
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    program[n > 0 ? n : 0] = 0;
  }
  tzset();
  const time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  utcOffset = local.tm_gmtoff;
  // The first backtrace loads its unwinder; the handler may not.
  void* frames[4];
  backtrace(frames, 4);

  stack_t stack = {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action = {};
  action.sa_sigaction = CrashFilter;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : FatalSignals) sigaction(signal, &action, nullptr);
  std::set_terminate(OnTerminate);
}
