/*
 * Catches faults with process-wide signal handlers and sends each back to the guard of the thread
 * it happened on. Creating a guard installs the handlers if needed, gives the thread an alternate
 * stack and makes the guard the innermost one. While it is armed, the handler records the
 * instruction address and jumps into its buffer. Destroying a guard restores the outer one, so
 * guards must end in reverse order on their own thread.
 */
#include "prototyper/VFaultGuard.h"

#include <ucontext.h>

#include <cstdlib>
#include <memory>
#include <mutex>

struct VFaultGuardAccess {
  static void Handle(int signal, siginfo_t* info, void* context);
};

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Indexed by signal number; Handle passes on to these the faults that no armed guard takes.
struct sigaction previous[NSIG];

// The innermost armed guard of each thread; the handler reads only its own.
thread_local VFaultGuard* tInnermost = nullptr;

// A thread without an alternate stack gets one for as long as it lives.
// Sanitizer runtimes and other libraries may have set one up already; that
// one is kept.
class VAltStack {
public:
  VAltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    memory_.reset(new char[kSize]);
    stack_t ours{};
    ours.ss_sp = memory_.get();
    ours.ss_size = kSize;
    if (sigaltstack(&ours, nullptr) != 0) memory_.reset();
  }
  // The stack must be switched off before its memory is freed, but only if it is still the one in
  // use.
  ~VAltStack() {
    if (!memory_) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory_.get()) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
  }
  VAltStack(const VAltStack&) = delete;
  VAltStack& operator=(const VAltStack&) = delete;

private:
  static constexpr size_t kSize = 256 * 1024;
  std::unique_ptr<char[]> memory_;
};

void InstallHandlers() {
  // A second installation would store our own handler as the previous one, and Handle would then
  // call itself without end.
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : kSignals) {
      struct sigaction action{};
      action.sa_sigaction = &VFaultGuardAccess::Handle;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, &previous[signal]);
    }
  });
}

void* InstructionAddress(void* context) {
  auto* machine = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<void*>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void*>(machine->uc_mcontext.pc);
#else
  (void)machine;
  return nullptr;
#endif
}

}  // namespace

void VFaultGuardAccess::Handle(int signal, siginfo_t* info, void* context) {
  VFaultGuard* guard = tInnermost;
  if (guard && guard->armed_) {
    // Disarmed before the jump, so that a fault in the recovery code does not jump back to the
    // same place.
    guard->armed_ = 0;
    guard->address_ = InstructionAddress(context);
    siglongjmp(guard->jump_, 1);
  }
  const struct sigaction& before = previous[signal];
  if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
    before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  } else {
    // Returning re-runs the faulting instruction, which now ends the process.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
  }
}

VFaultGuard::VFaultGuard() : outer_(tInnermost) {
  InstallHandlers();
  thread_local VAltStack altStack;
  (void)altStack;
  tInnermost = this;
}

VFaultGuard::~VFaultGuard() { tInnermost = outer_; }

// The caller must run sigsetjmp on the result at once and in its own frame: the guard already
// counts as armed, and the jump needs that frame alive.
sigjmp_buf* VFaultGuard::Arm() {
  address_ = nullptr;
  armed_ = 1;
  return &jump_;
}

void VFaultGuard::Disarm() { armed_ = 0; }
