// dostime.cpp - DOS packed dates and times and the host's seconds since the epoch.
//
// A DOS stamp holds a local calendar time from 1980-01-01 00:00:00 to 2107-12-31
// 23:59:58 in 2-second steps; host times outside that range clamp to its edges.
#include <time.h>

#include "platform/dos.h"
#include "platform/host.h"

namespace dos {
namespace {
constexpr DosStamp earliest{0, (0 << 9) | (1 << 5) | 1};
constexpr DosStamp latest{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
}  // namespace

DosStamp packStamp(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980) return earliest;
    if (year > 2107) return latest;
    DosStamp stamp;
    stamp.date = static_cast<uint16_t>(((year - 1980) << 9) | ((month & 15) << 5) | (day & 31));
    stamp.time = static_cast<uint16_t>(((hour & 31) << 11) | ((minute & 63) << 5) |
                                       ((second & 63) / 2));
    return stamp;
}

DosStamp stampFromHostTime(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm local = {};
    if (localtime_r(&t, &local) == nullptr) return seconds < 0 ? earliest : latest;
    return packStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}

namespace {

// The offset from UTC of local time at a host time; *local receives the local fields.
// Nothing is asked of the host (the C library keeps the time zone it loaded).
long offsetAt(time_t t, struct tm* local) {
    localtime_r(&t, local);
    return local->tm_gmtoff;
}

// The host time of the local fields, worked out from the offsets of local time around
// it, or -1 when the offset changes within a day of it (or the fields name no moment
// exactly): mktime then decides, as it always did.
int64_t fromOffsets(const struct tm& wanted) {
    struct tm asUtc = wanted;
    const time_t guess = timegm(&asUtc);
    struct tm seen;
    time_t t = guess - offsetAt(guess, &seen);
    t = guess - offsetAt(t, &seen);
    const long offset = offsetAt(t, &seen);
    struct tm around;
    const bool steady = offsetAt(t - 86400, &around) == offset && offsetAt(t + 86400, &around) == offset;
    const bool same = seen.tm_year == wanted.tm_year && seen.tm_mon == wanted.tm_mon &&
                      seen.tm_mday == wanted.tm_mday && seen.tm_hour == wanted.tm_hour &&
                      seen.tm_min == wanted.tm_min && seen.tm_sec == wanted.tm_sec;
    return steady && same ? static_cast<int64_t>(t) : -1;
}

}  // namespace

int64_t hostTimeFromStamp(DosStamp stamp) {
    struct tm local = {};
    local.tm_year = (stamp.date >> 9) + 80;
    local.tm_mon = ((stamp.date >> 5) & 15) - 1;
    local.tm_mday = stamp.date & 31;
    local.tm_hour = stamp.time >> 11;
    local.tm_min = (stamp.time >> 5) & 63;
    local.tm_sec = (stamp.time & 31) * 2;
    local.tm_isdst = -1;
    // mktime reads the time zone file again at every call: only near a change of the
    // clock, where a local time may name two moments or none, is it asked.
    const int64_t worked = fromOffsets(local);
    return worked >= 0 ? worked : static_cast<int64_t>(host::counted(mktime(&local)));
}

DosStamp nowStamp() { return stampFromHostTime(static_cast<int64_t>(time(nullptr))); }

}  // namespace dos
