#pragma once

#include <cstdint>

#include "foundation/VException.h"
#include "foundation/VGeometry.h"
#include "foundation/VIndexVector.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"
#include "foundation/VStringVector.h"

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
// Control characters, quote and backslash always as escapes; with escape set,
// units outside 0x20..0x52F as '\x' and four hexadecimal digits.
VString FromChar(char16_t ch, int escape = 1);
// The ranges (first, last, map-to) of the triples, separated by ",".
VString FromCharRanges(const VIndexVector& triples);
// "#RRGGBBAA" from the low 8 bits of each component.
VString FromColor(int red, int green, int blue, int alpha);
// Nine to eleven significant digits with an exponent only where they need one;
// every normal float reads back to itself. Zero and subnormal values give
// "0.0" ("-0.0" for a negative subnormal); also "NAN", "+INF", "-INF".
VString FromFloat(float value);
// 0 is "null", any other handle hexadecimal.
VString FromHandle(uint32_t handle);
VString FromInt32(int32_t value);
// Writes value's text over text's units when text alone holds its buffer and
// the length stays, sparing an allocation; 0 leaves text alone.
int RewriteInt32(VString& text, int32_t value);
VStringVector FromInt32Vector(const VIndexVector& values);
VString FromInt64(int64_t value);
// "[name,name,...]" in the list's order; a null list is empty.
VString FromList(const VStringList* list);
VString FromPoint(const VPoint& point);
VString FromPoint(int x, int y);
VString FromRect(const VRect& rect);
VString FromRect(int x1, int y1, int x2, int y2);
// count units (NUL units included) between double quotes, escaped as in FromChar.
VString FromString(const char16_t* text, int count, int escape = 1);
// hex 0 writes decimal digits; otherwise "0x" and upper-case digits padded to 2, 4, 8 (or 12, 16) digits.
VString FromUInt32(uint32_t value, int hex = 0);
VString FromUInt64(uint64_t value, int hex = 0);

// 1 for "true", 0 for "false".
int ToBool(const VString& text, int* value = nullptr);
char16_t ToChar(const VString& text, char16_t* ch = nullptr);
// Normalised triples (first, last, map-to), sorted by target and merged.
VIndexVector ToCharRanges(const VString& text);
// Returns the colour as 0xRRGGBBAA.
uint32_t ToColor(const VString& text, int* red = nullptr, int* green = nullptr, int* blue = nullptr,
                 int* alpha = nullptr);
// Also "NAN", "+INF" and "-INF" exactly.
float ToFloat(const VString& text, float* value = nullptr);
// "null" exactly is 0; anything else is read as an unsigned number.
uint32_t ToHandle(const VString& text, uint32_t* handle);
// Signed readers also take "0x" hexadecimal; every integer wraps at its width.
int32_t ToInt32(const VString& text, int32_t* value = nullptr);
// The first bad element throws.
VIndexVector ToInt32Vector(const VStringVector& texts);
int64_t ToInt64(const VString& text, int64_t* value = nullptr);
// Adds the names between the brackets that the list lacks; never throws.
void ToList(const VString& text, VStringList* list);
void ToPoint(const VString& text, int* x, int* y);
VPoint ToPoint(const VString& text);
void ToRect(const VString& text, int* x1, int* y1, int* x2, int* y2);
VRect ToRect(const VString& text);
// Decodes into the buffer while fewer than capacity units are stored (further
// ones are only validated); returns the number stored, also given in count.
int ToString(const VString& text, char16_t* buffer, int capacity, int* count = nullptr);
uint32_t ToUInt32(const VString& text, uint32_t* value = nullptr);
uint64_t ToUInt64(const VString& text, uint64_t* value = nullptr);
