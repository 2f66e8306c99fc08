#pragma once

#include <csetjmp>
#include <csignal>

// Turns a fault of native code (SIGSEGV, SIGBUS, SIGFPE, SIGILL) on the
// calling thread into a jump back to the guard. The handlers run on an
// alternate signal stack, so a fault from an overflowing stack is caught too;
// faults outside a guard go on to the handler that was installed before.
//
//   VFaultGuard guard;
//   if (sigsetjmp(*guard.Arm(), 1) == 0) { ...native call...; guard.Disarm(); }
//   else { guard.GetAddress() ... }
//
// Nothing between Arm and Disarm may own a resource: the jump skips
// destructors. Guards nest per thread.
class VFaultGuard {
public:
  VFaultGuard();
  ~VFaultGuard();
  VFaultGuard(const VFaultGuard&) = delete;
  VFaultGuard& operator=(const VFaultGuard&) = delete;

  sigjmp_buf* Arm();
  void Disarm();
  // The instruction address at which the fault happened.
  void* GetAddress() const { return address_; }

private:
  friend struct VFaultGuardAccess;
  sigjmp_buf jump_;
  void* volatile address_ = nullptr;
  volatile sig_atomic_t armed_ = 0;
  VFaultGuard* outer_;
};
