#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VString.h"

// The literal codec: every value of the language travels as its literal text.
// The To functions read exactly one literal of their kind (blanks, that is
// spaces and tabs, may stand around it; a NUL unit ends the text) and throw
// VConvertError otherwise; out pointers may be null to only validate the text.
// The From functions write the literal and never fail.

// A reader's failure: the message explains the accepted form, the position is
// the index of the code unit at which the reader stopped.
class VConvertError : public VException {
public:
  VConvertError(const VString& message, int position) : VException(message), position_(position) {}

  int GetPosition() const { return position_; }

private:
  int32_t position_;
};

VString FromBool(int value);
VString FromInt32(int32_t value);
VString FromInt64(int64_t value);
// hex 0 writes decimal digits; otherwise "0x" and upper-case digits padded to 2, 4, 8 (or 12, 16) digits.
VString FromUInt32(uint32_t value, int hex = 0);
VString FromUInt64(uint64_t value, int hex = 0);
// 0 is "null", any other handle hexadecimal.
VString FromHandle(uint32_t handle);

// 1 for "true", 0 for "false".
int ToBool(const VString& text, int* value = nullptr);
// Signed readers also take "0x" hexadecimal; every integer wraps at its width.
int32_t ToInt32(const VString& text, int32_t* value = nullptr);
int64_t ToInt64(const VString& text, int64_t* value = nullptr);
uint32_t ToUInt32(const VString& text, uint32_t* value = nullptr);
uint64_t ToUInt64(const VString& text, uint64_t* value = nullptr);
// "null" exactly is 0; anything else is read as an unsigned number.
uint32_t ToHandle(const VString& text, uint32_t* handle);
