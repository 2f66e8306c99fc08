#pragma once

#include "foundation/VString.h"
#include "foundation/VStringVector.h"

// The search words that the focus window and its ancestors contribute when
// the user asks for help: trimmed, encoded for a web address, without
// repeats (compared without case), at most nine.
class VHelpKeywords {
public:
  static constexpr int MaxKeywords = 9;
  // The documentation version the search page is asked for.
  static constexpr unsigned int Version = 0xA0000;

  VHelpKeywords();

  void Add(const VString& keyword);
  int GetCount() const { return count_; }
  const VString& Get(int index) const { return keywords_.Get(index); }

  // The home address without keywords, else its search page for them.
  VString GetAddress(const VString& home) const;
  // Opens GetAddress of the configured home address in the default browser;
  // without an address, or when it cannot be opened, the log says so and it
  // beeps. Lives with the Qt controls, which own the settings and the browser.
  void OpenDocumentation() const;

  // Blanks become "+", the reserved characters "%" and two hex digits.
  static VString Encode(const VString& text);

private:
  VStringVector keywords_;
  int count_ = 0;
};
