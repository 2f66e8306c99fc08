#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "operators/Operators.h"

// Runs the reader and returns its error; fails the test when it does not throw.
inline VConvertError Failure(const std::function<void()>& read) {
  try {
    read();
  } catch (const VConvertError& e) {
    return e;
  }
  ADD_FAILURE() << "no VConvertError";
  return VConvertError(VString::Empty, -1);
}

// A reader's expected failure on a text.
struct ErrorCase {
  VString text;
  int position;
  VString message;
};

inline void ExpectErrors(std::initializer_list<ErrorCase> cases, const std::function<void(const VString&)>& read) {
  for (const ErrorCase& c : cases) {
    VConvertError e = Failure([&] { read(c.text); });
    EXPECT_EQ(e, c.message) << "text: " << c.text.ToUtf8();
    EXPECT_EQ(e.GetPosition(), c.position) << "text: " << c.text.ToUtf8();
  }
}

// A copy of the text with each '#' turned into a NUL unit.
inline VString WithNul(const char16_t* text) {
  VString s(text, 0);
  for (int i = 0; i < s.Length(); ++i)
    if (s[i] == u'#') s[i] = 0;
  return s;
}
