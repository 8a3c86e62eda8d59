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

int64_t hostTimeFromStamp(DosStamp stamp) {
    struct tm local = {};
    local.tm_year = (stamp.date >> 9) + 80;
    local.tm_mon = ((stamp.date >> 5) & 15) - 1;
    local.tm_mday = stamp.date & 31;
    local.tm_hour = stamp.time >> 11;
    local.tm_min = (stamp.time >> 5) & 63;
    local.tm_sec = (stamp.time & 31) * 2;
    local.tm_isdst = -1;
    return static_cast<int64_t>(host::counted(mktime(&local)));
}

DosStamp nowStamp() { return stampFromHostTime(static_cast<int64_t>(time(nullptr))); }

}  // namespace dos
