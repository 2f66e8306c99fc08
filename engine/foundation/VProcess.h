#pragma once

#include <atomic>

#include "foundation/VException.h"
#include "foundation/VFile.h"
#include "foundation/VStream.h"
#include "foundation/VStringVector.h"

// Runs an external command to its end and captures what it prints on
// standard output and standard error, decoded as ANSI text.
//
// The command is started directly with its argument items (no shell, so no
// item is ever re-parsed); a script runs by its "#!" line; batch files
// ("bat", "cmd") and shell scripts ("sh") that may not run on their own run
// through the shell. The command gets a process group of its own.
// "%NAME%" in the command's path, and in the arguments of a batch file,
// expands from the environment with the extra strings first.
class VProcess {
public:
  V_EXCEPTION_BEGIN(VInvalidProcess)
    static const VString Msg1, Msg2;
  V_EXCEPTION_END;

  // The argument text is split into items as a command line would be: blanks
  // separate, double quotes group, a backslash escapes a double quote.
  VProcess(const VFile& command, const VString& arguments, const VStringVector& environment, const VFile& folder,
           VStream* output);
  // The items are passed as they are; the argument text joins them for display.
  VProcess(const VFile& command, const VStringVector& arguments, const VStringVector& environment,
           const VFile& folder, VStream* output);
  ~VProcess();

  // Waits for the command and gives its exit code: 128 + signal for a child
  // killed by a signal, -1 when the wait fails. The output is appended to the
  // output stream. VInvalidProcess when the command cannot be started.
  int Execute();

  // Asks a running Execute to end the command: SIGTERM to its process group,
  // SIGKILL when it still runs two seconds later. Callable from any thread.
  void Stop() { stop_.store(1); }
  // A flag of the caller's that asks the same when it turns nonzero; not owned.
  void SetStopFlag(const std::atomic<int>* flag) { stopFlag_ = flag; }

  const VString& GetArguments() const { return arguments_; }
  // The line that the command stands for, for messages and logs only.
  VString GetCommandLine() const;

  static VStringVector SplitArguments(const VString& text);
  // Replaces each "%NAME%" by the variable's value, looked up in the extra
  // strings ('NAME=value') first and then in the process's environment;
  // unknown names stay as written.
  static VString ExpandVariables(const VString& text, const VStringVector& environment = VStringVector());

private:
  int IsBatch() const;
  // A shell script without permission to run is read by the shell.
  int IsPlainScript() const;
  int IsStopRequested() const { return stop_.load() || (stopFlag_ && stopFlag_->load()); }

  VFile command_;
  VString arguments_;
  VStringVector environment_;
  VFile folder_;
  VStream* output_;
  VStringVector items_;
  std::atomic<int> stop_{0};
  const std::atomic<int>* stopFlag_ = nullptr;
};
