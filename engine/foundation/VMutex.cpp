#include "foundation/VMutex.h"

constinit const VString VMutex::VInvalidMutex::Msg{u"Can not create mutex"};

VMutex::~VMutex() = default;

void VMutex::Reserve() {
  if (counter_.fetch_add(1, std::memory_order_acquire) + 1 != 0) semaphore_.acquire();
}

void VMutex::Release() {
  if (counter_.fetch_sub(1, std::memory_order_release) - 1 >= 0) semaphore_.release();
}
