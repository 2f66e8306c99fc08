#pragma once

#include <string_view>

#include "foundation/VString.h"

// A scope path: the text that names a tag of the model, Unit::Member.Sub.
// The empty text is the root; a unit is named by its name, its members
// follow after "::" and everything below a member after ".". A path holding
// "::" is absolute; a relative path holds none, and each of its leading dots
// is one step up. All operations work on the text alone.
class VPath : public VString {
public:
  static const VPath Root;
  static const VString DoubleColon;
  static const VString Point;

  constexpr VPath() = default;
  // Refers to the literal without copying, as VString does.
  constexpr VPath(const char16_t* text) : VString(text) {}
  VPath(const VString& text) : VString(text) {}

  int IsAbsolute() const;
  // Whether a text holds "::": a read of a project asks it of every text.
  static bool HoldsScope(std::u16string_view text);
  // This path is other or lies below it.
  int IsSubPath(const VPath& other) const;

  // Appends a child's name after a ".", never "::".
  void Ascend(const VString& name);
  // Removes the last element; a run of leading dots loses one dot.
  void Descend();

  VPath GetMainScope() const;
  VString GetLastScope() const;
  // Element n from 0; "." for the empty elements of leading dots.
  VString Scope(int n) const;

  // This path resolved against base.
  VPath AbsoluteTo(const VPath& base) const;
  // This path expressed relative to base.
  VPath RelativeTo(const VPath& base) const;

private:
  // Index of the last "." or "::" and its length, or -1.
  int FindLastSeparator(int* length) const;
};
