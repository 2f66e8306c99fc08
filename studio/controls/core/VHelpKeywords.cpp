/*
 * Collects help search words and builds the address that asks for them. Add trims, encodes and
 * filters each word before storing it, so GetAddress can insert the stored words as they are.
 */
#include "controls/core/VHelpKeywords.h"

namespace {

struct XEncoding {
  char16_t character;
  const char16_t* replacement;
};

// The percent sign goes first so that the codes inserted later are not
// encoded again, and the plus sign before blanks turn into plus signs.
constexpr XEncoding kEncodings[] = {
    {u'%', u"%25"}, {u'!', u"%21"}, {u'"', u"%22"}, {u'#', u"%23"}, {u'$', u"%24"}, {u'&', u"%26"},
    {u'\'', u"%27"}, {u'(', u"%28"}, {u')', u"%29"}, {u'*', u"%2A"}, {u'+', u"%2B"}, {u',', u"%2C"},
    {u'/', u"%2F"}, {u':', u"%3A"}, {u';', u"%3B"}, {u'=', u"%3D"}, {u'?', u"%3F"}, {u'@', u"%40"},
    {u'[', u"%5B"}, {u']', u"%5D"}, {u'{', u"%7B"}, {u'\\', u"%5C"}, {u'}', u"%7D"}, {u'|', u"%7C"},
    {u' ', u"+"},
};

}  // namespace

VHelpKeywords::VHelpKeywords() : keywords_(MaxKeywords) {}

VString VHelpKeywords::Encode(const VString& text) {
  VString result = text;
  for (const XEncoding& e : kEncodings) {
    const VString replacement(e.replacement);
    // The search resumes one past the inserted text's start, so the percent sign of "%25" isn't
    // found again. "a+b c" becomes "a%2Bb+c".
    for (int pos = result.Find(e.character); pos >= 0; pos = result.Find(e.character, pos + 1))
      result = result.Remove(pos, 1).Insert(pos, replacement);
  }
  return result;
}

void VHelpKeywords::Add(const VString& keyword) {
  const VString trimmed = keyword.SimpleTrim();
  if (trimmed.Length() == 0) return;
  const VString encoded = Encode(trimmed);
  // Once the list is full, later words are dropped silently; the earliest ones stay.
  if (count_ >= MaxKeywords) return;
  const VString lower = encoded.LowerCase();
  // The encoded forms are compared, and the spelling that came first is kept.
  for (int i = 0; i < count_; ++i)
    if (keywords_.Get(i).LowerCase() == lower) return;
  keywords_.Set(count_++, encoded);
}

VString VHelpKeywords::GetAddress(const VString& home) const {
  if (count_ == 0) return home;
  VString address = home + u"/search?v=" + VString::Hex(Version, 0);
  // Parameters are numbered from 1 in order of arrival, so two words become q1 and q2.
  for (int i = 0; i < count_; ++i) address += VString(u"&q%0=%1").Format(VString::Int(i + 1), keywords_.Get(i));
  return address;
}
