/*
 * Fills the calendar fields from the clock, from given values or from the packed count, and turns
 * them back into that count or into text. The packing constants at the top serve both the
 * unpacking constructor and TotalSeconds, so the two must change together. SetFields is the one
 * way in from the host's time structure and leaves the sequence number to its callers.
 */
#include "foundation/VDate.h"

#include <charconv>
#include <string>

std::atomic<int32_t> VDate::Counter{0};
constinit const VString VDate::DefaultFormat{u"%d.%m.%Y %H:%M:%S"};

namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kMonth = 32 * kDay;
constexpr uint32_t kYear = 13 * kMonth;

constexpr const char16_t* kMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// printf's "%0<width>d" (zeroPad) or "%<width>d" for one field.
void AppendNumber(std::u16string& out, int value, int width, bool zeroPad) {
  // The sign is set apart so that zeros go behind it and blanks before it: -5 at width 4 becomes
  // "-005" or "  -5".
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const char* first = digits;
  bool negative = value < 0;
  if (negative) ++first;
  int length = static_cast<int>(end - first) + (negative ? 1 : 0);
  int pad = width > length ? width - length : 0;
  if (!zeroPad) out.append(pad, u' ');
  if (negative) out.push_back(u'-');
  if (zeroPad) out.append(pad, u'0');
  for (const char* c = first; c < end; ++c) out.push_back(static_cast<char16_t>(*c));
}

}  // namespace

VDate::VDate() : year_(0), month_(0), day_(0), hour_(0), minute_(0), second_(0), sequence_(0) {
  struct tm local{};
  time_t now = time(nullptr);
  // The clock's own time always converts; if the zone data fails, UTC beats garbage.
  if (!localtime_r(&now, &local)) gmtime_r(&now, &local);
  SetFields(local);
  // Relaxed order is enough: the numbers only have to differ, and no other data is published with
  // them.
  sequence_ = Counter.fetch_add(1, std::memory_order_relaxed);
}

VDate::VDate(int hour, int minute, int second, int day, int month, int year)
    : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second), sequence_(0) {}

// Divides by the size of each slot and cuts off the larger slots by remainder. 2937605 is 34 days
// of 86400 and 5 seconds: 34 % 32 gives day 2, 2937605 / 2764800 gives month 1, and the year stays
// 1970.
VDate::VDate(unsigned int packed)
    : year_(static_cast<int32_t>(packed / kYear + 1970)),
      month_(static_cast<int32_t>(packed / kMonth % 13)),
      day_(static_cast<int32_t>(packed / kDay % 32)),
      hour_(static_cast<int32_t>(packed / 3600 % 24)),
      minute_(static_cast<int32_t>(packed / 60 % 60)),
      second_(static_cast<int32_t>(packed % 60)),
      sequence_(0) {}

bool VDate::FromTime(time_t seconds, VDate& date) {
  struct tm local{};
  if (!localtime_r(&seconds, &local)) return false;
  date.SetFields(local);
  date.sequence_ = 0;
  return true;
}

void VDate::SetFields(const struct tm& local) {
  // The host counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  year_ = local.tm_year + 1900;
  month_ = local.tm_mon + 1;
  day_ = local.tm_mday;
  hour_ = local.tm_hour;
  minute_ = local.tm_min;
  // A leap second reads as the last second of its minute: the packing has no slot for 60.
  second_ = local.tm_sec > 59 ? 59 : local.tm_sec;
}

int VDate::Compare(const VDate& other) const {
  const int32_t mine[] = {year_, month_, day_, hour_, minute_, second_, sequence_};
  const int32_t theirs[] = {other.year_, other.month_, other.day_, other.hour_,
                            other.minute_, other.second_, other.sequence_};
  // The first field that differs decides, so the sequence number counts only between dates of the
  // same second.
  for (int i = 0; i < 7; ++i) {
    if (mine[i] != theirs[i]) return mine[i] < theirs[i] ? 1 : -1;
  }
  return 0;
}

unsigned int VDate::TotalSeconds() const {
  // Modulo 2^32 by design: unsigned arithmetic wraps where signed would overflow.
  return (static_cast<uint32_t>(year_) - 1970u) * kYear + static_cast<uint32_t>(month_) * kMonth +
         static_cast<uint32_t>(day_) * kDay + static_cast<uint32_t>(hour_) * 3600u +
         static_cast<uint32_t>(minute_) * 60u + static_cast<uint32_t>(second_);
}

VString VDate::Format(const VString& format) const {
  std::u16string out;
  // With the default format, 3 February 2024, 9:05:07 reads "3.2.2024  9:05:07": day and month are
  // not padded, the hour is padded with a blank.
  const char16_t* p = format.Get();
  const char16_t* end = p + format.Length();
  for (; p < end; ++p) {
    if (*p != u'%') {
      out.push_back(*p);
      continue;
    }
    if (++p == end) break;
    switch (*p) {
      case u'Y': AppendNumber(out, year_, 4, true); break;
      case u'm': AppendNumber(out, month_, 0, false); break;
      case u'd': AppendNumber(out, day_, 0, false); break;
      case u'H': AppendNumber(out, hour_, 2, false); break;
      case u'M': AppendNumber(out, minute_, 2, true); break;
      case u'S': AppendNumber(out, second_, 2, true); break;
      case u'b':
        // A month outside 1 to 12, such as the 0 unpacked from a count of 0, writes nothing.
        if (month_ >= 1 && month_ <= 12) out.append(kMonthNames[month_ - 1]);
        break;
      case u'%': out.push_back(u'%'); break;
      default: break;
    }
  }
  return VString(out.data(), out.data() + out.size());
}
