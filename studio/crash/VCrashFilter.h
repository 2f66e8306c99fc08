#pragma once

#include <csignal>
#include <ctime>

// Crash reports: when the studio dies of a fatal signal or an exception that
// nobody catches, a text report (signal, fault address, stack, memory map)
// is written into the dump folder, the process ends by the same signal, and
// the studio then starts once more to show the report dialog.

// Names the report for the studio started after a crash.
inline constexpr const char* CrashReportVariable = "KORVANE_CRASH_REPORT";

// Keeps the folder (the path is cut at 259 bytes) and takes over the fatal
// signals and the terminate handler. program is what runs the dialog; null
// for the running program itself.
void InstallCrashFilter(const char* dumpFolder, const char* program = nullptr);

// The handler of the fatal signals; ends the process.
void CrashFilter(int signal, siginfo_t* info, void* context);

// Creates a new report file "%m%d%y-%H%M%S.dmp" of the local time in the
// folder, with "-1", "-2" ... before the extension while the name is taken;
// the path goes into path. The descriptor, or -1. Async-signal-safe.
int CreateCrashReport(const char* folder, time_t now, long utcOffset, char* path, size_t size);
