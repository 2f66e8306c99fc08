#pragma once

#include "foundation/VString.h"

// The message of the exception of class E that f throws, or a note that it
// threw none.
template <class E, class F>
VString Thrown(F f) {
  try {
    f();
  } catch (const E& e) {
    return e;
  }
  return u"<nothing thrown>";
}
