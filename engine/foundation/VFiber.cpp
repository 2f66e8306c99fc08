#include "foundation/VFiber.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <new>

// gcc tells the sanitizers by macros, clang by features.
#if defined(__SANITIZE_ADDRESS__)
#define V_FIBER_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define V_FIBER_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(V_FIBER_ASAN)
#define V_FIBER_ASAN 1
#endif
#if __has_feature(thread_sanitizer) && !defined(V_FIBER_TSAN)
#define V_FIBER_TSAN 1
#endif
#endif

#ifdef V_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef V_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

constinit const VString VFiber::VFiberError::Msg1{u"Can not create fiber"};
constinit const VString VFiber::VFiberError::Msg2{u"The fiber is still active"};
constinit const VString VFiber::VFiberError::Msg3{u"No tasks pending in the fiber"};

// A saved machine context and the stack it runs on. A thread's own context
// has no mapping; its stack bounds are learnt at the first switch away from it.
struct VFiber::Context {
  ucontext_t context;
  void* mapping = nullptr;
  size_t mappingSize = 0;
  const void* stackBottom = nullptr;
  size_t stackSize = 0;
  // ThreadSanitizer's own state of this context.
  void* tsanFiber = nullptr;
};

struct VFiber::Thread {
  Context own;
  Context* running = nullptr;
  // The context that made the last switch, so the one switched to can learn its stack.
  Context* from = nullptr;
};

VFiber::Thread& VFiber::ThisThread() {
  static thread_local Thread thread;
  return thread;
}

void VFiber::InitFibers() {
  Thread& thread = ThisThread();
  if (!thread.running) {
    thread.running = &thread.own;
#ifdef V_FIBER_TSAN
    thread.own.tsanFiber = __tsan_get_current_fiber();
#endif
  }
}

void VFiber::Switch(Context* from, Context* to) {
  Thread& thread = ThisThread();
  thread.from = from;
  thread.running = to;
#ifdef V_FIBER_TSAN
  __tsan_switch_to_fiber(to->tsanFiber, 0);
#endif
#ifdef V_FIBER_ASAN
  void* fakeStack = nullptr;
  __sanitizer_start_switch_fiber(&fakeStack, to->stackBottom, to->stackSize);
  swapcontext(&from->context, &to->context);
  Arrived(fakeStack);
#else
  swapcontext(&from->context, &to->context);
#endif
}

void VFiber::Arrived([[maybe_unused]] void* fakeStack) {
#ifdef V_FIBER_ASAN
  const void* bottom = nullptr;
  size_t size = 0;
  __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
  Context* from = ThisThread().from;
  from->stackBottom = bottom;
  from->stackSize = size;
#endif
}

// makecontext passes only ints, so the object's address comes in two halves.
void VFiber::Start(unsigned int high, unsigned int low) {
  Arrived(nullptr);
  EntryPoint(reinterpret_cast<void*>((static_cast<uintptr_t>(high) << 32) | low));
}

void VFiber::EntryPoint(void* fiber) { static_cast<VFiber*>(fiber)->TaskLoop(); }

VFiber::VFiber(size_t stackSize) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t top = (sizeof(Context) + 63) / 64 * 64;
  const size_t stack = (std::max<size_t>(stackSize, 64 * 1024) + top + page - 1) / page * page;
  const size_t size = page + stack;
  // The lowest page stays inaccessible, so an overflowing task faults instead of
  // overwriting whatever lies below its stack.
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) throw VFiberError(VFiberError::Msg1);
  char* base = static_cast<char*>(mapping);
  if (mprotect(mapping, page, PROT_NONE) != 0) {
    munmap(mapping, size);
    throw VFiberError(VFiberError::Msg1);
  }
  fiber_ = new (base + size - top) Context;
  fiber_->mapping = mapping;
  fiber_->mappingSize = size;
  fiber_->stackBottom = base + page;
  fiber_->stackSize = stack - top;
  if (getcontext(&fiber_->context) != 0) {
    munmap(mapping, size);
    throw VFiberError(VFiberError::Msg1);
  }
  fiber_->context.uc_stack.ss_sp = base + page;
  fiber_->context.uc_stack.ss_size = fiber_->stackSize;
  fiber_->context.uc_link = nullptr;
  const uintptr_t self = reinterpret_cast<uintptr_t>(this);
  makecontext(&fiber_->context, reinterpret_cast<void (*)()>(&VFiber::Start), 2,
              static_cast<unsigned int>(self >> 32), static_cast<unsigned int>(self));
#ifdef V_FIBER_TSAN
  fiber_->tsanFiber = __tsan_create_fiber(0);
#endif
}

VFiber::~VFiber() noexcept(false) {
  if (abandoned_) return;
  // A pending task may have handed out pointers into its stack: keep the stack.
  if (task_) throw VFiberError(VFiberError::Msg2);
  void* mapping = fiber_->mapping;
  const size_t size = fiber_->mappingSize;
#ifdef V_FIBER_ASAN
  // Frames left on the idle fiber keep their poison; the next mapping here must not inherit it.
  __asan_unpoison_memory_region(fiber_->stackBottom, fiber_->stackSize);
#endif
#ifdef V_FIBER_TSAN
  __tsan_destroy_fiber(fiber_->tsanFiber);
#endif
  fiber_->~Context();
  munmap(mapping, size);
}

int VFiber::Schedule(VTask task, void* first, void* second) {
  if (task_) throw VFiberError(VFiberError::Msg2);
  task_ = task;
  first_ = first;
  second_ = second;
  broken_ = 0;
  return Schedule();
}

int VFiber::Schedule() {
  if (!task_) throw VFiberError(VFiberError::Msg3);
  // Scheduling the fiber from its own task would leave nobody to return to.
  if (caller_) throw VFiberError(VFiberError::Msg2);
  InitFibers();
  if (broken_) {
    broken_ = 0;
    OnContinue();
  }
  caller_ = ThisThread().running;
  Switch(caller_, fiber_);
  caller_ = nullptr;
  if (task_) {
    broken_ = 1;
    OnBreak();
    return 0;
  }
  return 1;
}

void VFiber::Abandon() {
  if (!task_ || caller_) return;
  abandoned_ = 1;
  task_ = nullptr;
  broken_ = 0;
}

void VFiber::Break() {
  // Only the task itself may break off, and only while it is switched in.
  if (caller_ && ThisThread().running == fiber_) Switch(fiber_, caller_);
}

void VFiber::TaskLoop() {
  for (;;) {
    if (task_) {
      try {
        task_(first_, second_);
      } catch (...) {
        // Nothing may unwind past the fiber's entry: a failed task counts as ended.
      }
    }
    task_ = nullptr;
    if (caller_) Switch(fiber_, caller_);
  }
}
