// Seconds since 1970 (UTC) as calendar dates and back, without the C
// library's time zone state, and Windows FILETIME values as such seconds.
#ifndef PINDREL_BASE_CIVIL_TIME_H_
#define PINDREL_BASE_CIVIL_TIME_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace favorites {

struct CivilTime {
  long long year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

CivilTime CivilFromSeconds(long long seconds);
long long SecondsFromCivil(const CivilTime& t);

// "2026-12-15T19:37:13Z".
std::string IsoUtc(long long seconds);
// The same form read back; nullopt for anything else.
std::optional<long long> ParseIsoUtc(std::string_view text);
// "20261215193713", as the web archive takes a date.
std::string ArchiveStamp(long long seconds);

// A FILETIME (100-ns ticks since 1601) in whole seconds since 1970; nullopt
// before 1970.
std::optional<long long> SecondsFromFiletime(std::uint64_t ticks);

}  // namespace favorites

#endif  // PINDREL_BASE_CIVIL_TIME_H_
