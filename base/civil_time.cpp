/*
 * Converts between seconds since 1970 and calendar fields by integer arithmetic alone. Output as
 * text splits the seconds with CivilFromSeconds and prints the fields; input as text is checked
 * position by position, then goes through SecondsFromCivil and DaysFromCivil. The functions share
 * no state, so they can be called in any order.
 */
#include "civil_time.h"

#include <cstdio>

namespace favorites {
namespace {

// Howard Hinnant's days_from_civil and civil_from_days.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March here, which puts the leap day last: January and February 2024 are
  // months 10 and 11 of 2023.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted to round down, which keeps yoe
  // within 0 to 399: year -1 gives era -1 and yoe 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 gives era 4 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The caller must have checked that `s` reaches `at + len`. Signs and spaces are refused, and
// `*out` is left alone on failure.
bool Digits(std::string_view s, size_t at, size_t len, int* out) {
  int n = 0;
  for (size_t i = at; i < at + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + (s[i] - '0');
  }
  *out = n;
  return true;
}

}  // namespace

CivilTime CivilFromSeconds(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // The remainder of a negative number is negative, so a day is borrowed: -1 becomes day -1 with
  // 86399 seconds, 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The last term is 1 only on the last day of an era, where the quotient would otherwise reach
  // 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  CivilTime t;
  t.year = static_cast<long long>(yoe) + era * 400 + (m <= 2);
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

long long SecondsFromCivil(const CivilTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month),
                       static_cast<unsigned>(t.day)) *
             86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

std::string IsoUtc(long long seconds) {
  const CivilTime t = CivilFromSeconds(seconds);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", t.year,
                t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

std::optional<long long> ParseIsoUtc(std::string_view s) {
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' ||
      s[13] != ':' || s[16] != ':' || s[19] != 'Z') {
    return std::nullopt;
  }
  int year = 0;
  CivilTime t;
  if (!Digits(s, 0, 4, &year) || !Digits(s, 5, 2, &t.month) ||
      !Digits(s, 8, 2, &t.day) || !Digits(s, 11, 2, &t.hour) ||
      !Digits(s, 14, 2, &t.minute) || !Digits(s, 17, 2, &t.second) ||
      t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
      t.minute > 59 || t.second > 60) {
    return std::nullopt;
  }
  t.year = year;
  return SecondsFromCivil(t);
}

std::string ArchiveStamp(long long seconds) {
  const CivilTime t = CivilFromSeconds(seconds);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld%02d%02d%02d%02d%02d", t.year, t.month,
                t.day, t.hour, t.minute, t.second);
  return text;
}

std::optional<long long> SecondsFromFiletime(std::uint64_t ticks) {
  constexpr std::uint64_t kTicksTo1970 = 116444736000000000ULL;
  // Tested before the subtraction, which is unsigned and would wrap around.
  if (ticks < kTicksTo1970) return std::nullopt;
  return static_cast<long long>((ticks - kTicksTo1970) / 10000000ULL);
}

}  // namespace favorites
