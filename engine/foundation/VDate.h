#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "foundation/VString.h"

// A date and time held as the calendar fields of local time, with a sequence
// number that orders dates made from the clock within one second.
//
// The packed form is an unsigned 32-bit count in which a month takes 32 days
// and a year 13 months, so every field keeps a slot of its own: it orders
// dates and carries their fields but is no elapsed time. Years 1970 to 2088
// pack without loss; the sequence number is not packed.
class VDate {
public:
  // Source of the sequence numbers; dates are stamped on several threads.
  static std::atomic<int32_t> Counter;
  // "%d.%m.%Y %H:%M:%S"
  static const VString DefaultFormat;

  // The current local date and time, stamped with the next sequence number.
  VDate();
  VDate(int hour, int minute, int second, int day, int month, int year);
  explicit VDate(unsigned int packed);
  VDate(const VDate&) = default;
  VDate& operator=(const VDate&) = default;

  // The local date and time of a count of seconds since the epoch, sequence 0;
  // false (and the date unchanged) when it has no local time.
  static bool FromTime(time_t seconds, VDate& date);

  // 1 when this date is earlier than the other, -1 when later, 0 when equal.
  int Compare(const VDate& other) const;
  int operator==(const VDate& other) const { return Compare(other) == 0; }
  int operator!=(const VDate& other) const { return Compare(other) != 0; }

  // The packed form.
  unsigned int TotalSeconds() const;

  // Codes: "%Y" year (4 digits), "%m" month, "%d" day, "%H" hour (blank-padded
  // to 2), "%M" minute and "%S" second (2 digits), "%b" month name, "%%" a
  // "%"; a "%" before any other unit or at the end writes nothing.
  VString Format(const VString& format = DefaultFormat) const;

  int GetYear() const { return year_; }
  int GetMonth() const { return month_; }
  int GetDay() const { return day_; }
  int GetHour() const { return hour_; }
  int GetMinute() const { return minute_; }
  int GetSecond() const { return second_; }
  int GetSequence() const { return sequence_; }

private:
  void SetFields(const struct tm& local);

  int32_t year_;
  int32_t month_;
  int32_t day_;
  int32_t hour_;
  int32_t minute_;
  int32_t second_;
  int32_t sequence_;
};
