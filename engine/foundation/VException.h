#pragma once

#include "foundation/VString.h"

// Base of every exception of the engine: its message and, where a call of the
// host failed, the host's error number. Thrown by value, caught by reference
// (as its own class, as VException or as VString).
class VException : public VString {
public:
  static const VString Msg;
  VException(const VString& message = Msg, int cause = 0) : VString(message), cause_(cause) {}
  // The host's error number, 0 when none is known.
  int GetCause() const { return cause_; }
  // The message as a log item's sentence: with a period at its end, added
  // only where the message has none.
  VString GetSentence() const;

private:
  int cause_;
};

class VOutOfMemory : public VException {
public:
  static const VString Msg;
  VOutOfMemory(const VString& message = Msg) : VException(message) {}
};

class VAssertion : public VException {
public:
  static const VString Msg;
  VAssertion(const VString& message = Msg) : VException(message) {}
};

// Nested exception classes. A class with one default message has a static
// Msg and a constructor that defaults to it; a class with several messages
// declares its numbered Msg1, Msg2, ... members itself and takes a message.
#define V_EXCEPTION_DEFAULT(Name)                                    \
  class Name : public VException {                                   \
  public:                                                            \
    static const VString Msg;                                        \
    Name(const VString& message = Msg) : VException(message) {}      \
  }

#define V_EXCEPTION_BEGIN(Name)                                      \
  class Name : public VException {                                   \
  public:                                                            \
    explicit Name(const VString& message) : VException(message) {}

#define V_EXCEPTION_END }
