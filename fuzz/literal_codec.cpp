// Every reader of the literal codec. The first byte chooses the reader and
// the form of the text: with its top bit set the rest are UTF-16 code units,
// else UTF-8. A literal that reads must read back to the same value from the
// text its writer makes of it.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "operators/VConvert.h"

namespace {

// Ends the process instead of throwing, because the entry point swallows VException and a mismatch
// raised that way would go unnoticed.
void Expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s: the written literal reads back differently\n", what);
  abort();
}

// The lines of the text, for the vector reader.
VStringVector Lines(const VString& text) {
  // The lines are gathered first because the vector is given its size when it is built.
  std::vector<VString> lines;
  std::u16string_view rest = text.View();
  // The part behind the last break is added after the loop, so "1\n2" gives two lines, "1\n" gives
  // "1" and an empty line, and an empty text still gives one empty line.
  for (size_t at; (at = rest.find(u'\n')) != std::u16string_view::npos; rest = rest.substr(at + 1))
    lines.emplace_back(rest.data(), static_cast<int>(at));
  lines.emplace_back(rest.data(), static_cast<int>(rest.size()));
  VStringVector vector(static_cast<int>(lines.size()));
  for (int i = 0; i < vector.GetSize(); ++i) vector.Set(i, lines[static_cast<size_t>(i)]);
  return vector;
}

// Compares the object bytes, so T must be trivially copyable and free of padding; unlike ==, this
// tells 0.0 from -0.0.
template <class T>
bool SameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Each case parses the text, writes the value and parses that again. Refused text leaves by
// exception at the first parse, before anything is compared.
void Read(int reader, const VString& text) {
  switch (reader) {
    case 0: {
      int value;
      ToBool(text, &value);
      Expect(ToBool(FromBool(value)) == value, "bool");
      break;
    }
    case 1: {
      char16_t ch = ToChar(text);
      // The writer's second argument selects a form of the text, and both forms must read back to
      // the same character.
      Expect(ToChar(FromChar(ch, 1)) == ch && ToChar(FromChar(ch, 0)) == ch, "char");
      break;
    }
    case 2: {
      VIndexVector ranges = ToCharRanges(text);
      Expect(ToCharRanges(FromCharRanges(ranges)) == ranges, "char ranges");
      break;
    }
    case 3: {
      int r, g, b, a;
      // The returned colour is checked against one rebuilt from the four components, so the two
      // results of this read must also agree with each other.
      uint32_t color = ToColor(text, &r, &g, &b, &a);
      Expect(ToColor(FromColor(r, g, b, a)) == color, "color");
      break;
    }
    case 4: {
      // Zero and subnormal values write as zero, NaNs as the one "NAN".
      float value = ToFloat(text);
      float again = ToFloat(FromFloat(value));
      // NaN is unequal even to itself and needs its own test, and isnormal is false for
      // infinities, so they are named beside it. Zeros and subnormals remain for the last branch,
      // where == accepts either sign of zero.
      if (std::isnan(value))
        Expect(std::isnan(again), "float");
      else if (std::isnormal(value) || std::isinf(value))
        Expect(SameBits(again, value), "float");
      else
        Expect(again == 0.0f, "float");
      break;
    }
    case 5: {
      uint32_t handle;
      ToHandle(text, &handle);
      uint32_t again;
      ToHandle(FromHandle(handle), &again);
      Expect(again == handle, "handle");
      break;
    }
    case 6: {
      int32_t value = ToInt32(text);
      Expect(ToInt32(FromInt32(value)) == value, "int32");
      break;
    }
    case 7: {
      VIndexVector values = ToInt32Vector(Lines(text));
      Expect(ToInt32Vector(FromInt32Vector(values)) == values, "int32 vector");
      break;
    }
    case 8: {
      int64_t value = ToInt64(text);
      Expect(ToInt64(FromInt64(value)) == value, "int64");
      break;
    }
    case 9: {
      VStringList list(0);
      ToList(text, &list);
      VStringList again(0);
      ToList(FromList(&list), &again);
      // The lists are compared through their written text, not entry by entry.
      Expect(FromList(&again) == FromList(&list), "list");
      break;
    }
    case 10: {
      int x, y;
      ToPoint(text, &x, &y);
      Expect(ToPoint(FromPoint(x, y)) == VPoint(x, y), "point");
      break;
    }
    case 11: {
      int x1, y1, x2, y2;
      ToRect(text, &x1, &y1, &x2, &y2);
      Expect(ToRect(FromRect(x1, y1, x2, y2)) == VRect(x1, y1, x2, y2), "rect");
      break;
    }
    case 12: {
      // A short buffer only validates the rest.
      char16_t shortBuffer[3];
      ToString(text, shortBuffer, 3);
      std::u16string units(static_cast<size_t>(text.Length()) + 1, u'\0');
      int count = ToString(text, units.data(), text.Length() + 1);
      // Cut to the returned count, so the unused tail of the buffer takes no part in the
      // comparison.
      units.resize(static_cast<size_t>(count));
      VString written = FromString(units.data(), count, 1);
      std::u16string again(static_cast<size_t>(written.Length()) + 1, u'\0');
      again.resize(static_cast<size_t>(ToString(written, again.data(), written.Length() + 1)));
      Expect(again == units, "string");
      break;
    }
    case 13: {
      uint32_t value = ToUInt32(text);
      Expect(ToUInt32(FromUInt32(value, 0)) == value && ToUInt32(FromUInt32(value, 1)) == value, "uint32");
      break;
    }
    case 14: {
      uint64_t value = ToUInt64(text);
      Expect(ToUInt64(FromUInt64(value, 0)) == value && ToUInt64(FromUInt64(value, 1)) == value, "uint64");
      break;
    }
  }
}

// Must match the cases of Read, 0 to 14: a smaller number leaves the last cases unreached, a
// larger one selects numbers that match no case and test nothing.
constexpr int Readers = 15;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The selector byte is required, but the text behind it may be empty.
  if (size < 1) return 0;
  // For example, 0x8C selects case 12 with UTF-16 text, and 0x10 is 16, which wraps to case 1 with
  // UTF-8 text.
  const int reader = (data[0] & 0x7f) % Readers;
  const VString text = data[0] & 0x80 ? fuzz::Units(data + 1, size - 1)
                                        : VString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    Read(reader, text);
  } catch (const VConvertError& e) {
    // Where the reader stopped lies within the text or just behind it.
    if (e.GetPosition() < 0 || e.GetPosition() > text.Length()) {
      // A position equal to the length is accepted: for a text of 2 units, 0 to 2 pass and 3 ends
      // here.
      std::fprintf(stderr, "error position %d outside the text of %d units\n", e.GetPosition(), text.Length());
      abort();
    }
  } catch (const VException&) {
  }
  return 0;
}
