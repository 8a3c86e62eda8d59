// alarm.cpp - day numbers, the age of the catalog file and the alarm box.
#include "shell/alarm.h"

#include "platform/dos.h"
#include "platform/ui/keys.h"
#include "shell/boxes.h"

namespace shell {
namespace {

// February is counted as 28 days here; dayNumber adds the leap day itself once the month is past
// February.
constexpr int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr uint16_t KeyShiftB = 0x3042;
constexpr uint16_t KeyB = 0x3062;

}  // namespace

// Worked example: 1 March 1972 gives 365 + 365 for 1970 and 1971, then 31 + 28 for January and
// February, then 1 for the leap day and 1 for the day, so 791.
int32_t dayNumber(int day, int month, int year) {
    int32_t n = 0;
    for (int y = 1970; y < year; ++y) n += leapYear(y) ? 366 : 365;
    // The m <= 12 bound keeps the table index in range when a DOS date carries a month field of 13
    // to 15.
    for (int m = 1; m < month && m <= 12; ++m) n += MonthDays[m - 1];
    if (leapYear(year) && month > 2) n += 1;
    return n + day;
}

int32_t dayNumberOfDosDate(uint16_t dosDate) {
    return dayNumber(dosDate & 31, (dosDate >> 5) & 15, 1980 + (dosDate >> 9));
}

int16_t alarmDue(int16_t threshold, const char* fileName, uint16_t dosToday, int32_t* days) {
    dos::Handle handle;
    if (dos::openHandle(fileName, dos::OpenRead, &handle) != 0) return -1;
    dos::DosStamp stamp;
    int read = dos::getHandleStamp(handle, &stamp);
    // The handle is closed before the read result is checked, so a failed stamp read still
    // releases it.
    dos::closeHandle(handle);
    if (read != 0) return -1;
    // A file dated after today gives a negative age, which is below any positive threshold, so the
    // result is 0.
    int32_t age = dayNumberOfDosDate(dosToday) - dayNumberOfDosDate(stamp.date);
    if (days) *days = age;
    return age < threshold ? 0 : 1;
}

std::string alarmMessage(int32_t days) {
    // The box shows at most MaxAlarmDays: an old file date never wraps round into a
    // negative count.
    if (days > MaxAlarmDays) days = MaxAlarmDays;
    return "It Is Now " + std::to_string(days) +
           (days == 1 ? " Day Since The Last Backup" : " Days Since The Last Backup");
}

int16_t backupAlarm(int32_t days) {
    openRedBox(7, "MORVANTA Plus Backup Alarm", alarmMessage(days).c_str(), 13,
               "Press 'B' To Take A Backup");
    beep();
    uint16_t key = waitKey();
    closeBox();
    // Only B or b, with or without shift, lets the run go on; any other key gives -1.
    return key == KeyShiftB || key == KeyB ? 0 : -1;
}

}  // namespace shell
