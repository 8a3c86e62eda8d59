// alarm.h - the backup alarm: started with /A=x, tarnwick only reminds the user when
// the catalog file was last written x days ago or more. The check needs no screen, so
// a run whose alarm is not due ends before the terminal is taken over; a due alarm
// shows a red box where B goes on into the program and any other key ends it.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The most days the alarm box shows: a larger count is shown as this.
constexpr int32_t MaxAlarmDays = 32767;

// The number of the date counted from 1 January 1970 as day 1 (Gregorian leap years).
// day 1-31, month 1-12, year 1970 or later.
int32_t dayNumber(int day, int month, int year);

// dayNumber of the date part of a DOS packed date (day bits 0-4, month bits 5-8, year
// 1980 + bits 9-15).
int32_t dayNumberOfDosDate(uint16_t dosDate);

// The check's first half: how many days lie between the last write of the catalog
// file (fileName, a DOS path; its DOS modification date) and today (dosToday, a DOS
// packed date). 1 when the alarm is due (days >= threshold), 0 when it is not (a file
// dated in the future never is), -1 when the file cannot be opened or its date read.
// *days, when given, is set to the days (also when not due).
int16_t alarmDue(int16_t threshold, const char* fileName, uint16_t dosToday, int32_t* days);

// The alarm box: beeps and shows "It Is Now <days> Days Since The Last Backup" ("Day"
// for 1; days above MaxAlarmDays shown as MaxAlarmDays) in a red box titled "MORVANTA
// Plus Backup Alarm" with "Press 'B' To Take A Backup" in its bottom border. 0 when
// the user pressed B or b, -1 for any other key. The box is closed again.
int16_t backupAlarm(int32_t days);

// The alarm box's message for the days (capped as above).
std::string alarmMessage(int32_t days);

}  // namespace shell
