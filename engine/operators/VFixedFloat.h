#pragma once

// Writes the exact binary value of a float in fixed-point decimal, rounding
// a remainder of one half away from zero (printf would round it to even).
//
// buffer: room for at least 129 code units; nothing is terminated.
// width: minimum length including the sign, reached with zeros in front of the
//   integer digits; capped at 128.
// precision: number of fraction digits (capped at 32); a negative precision
//   gives |precision| digits and then drops trailing zeros, keeping one.
// plus: write "+" before a value without sign bit.
// Returns the number of code units written, 0 for a NaN or an infinity.
int FormatFixedFloat(char16_t* buffer, float value, int width, int precision, int plus);
