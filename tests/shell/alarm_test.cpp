// Tests of the backup alarm: day numbers across leap years, the age of the catalog file
// against the threshold, the message, and the alarm box's keys.
#include <chrono>
#include <fstream>

#include "platform/dos.h"
#include "shell/alarm.h"
#include "shell_fixture.h"
#include "tests/temp_drives.h"

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// Packs a date the DOS way: years since 1980 from bit 9 up, month in bits 5 to 8, day in bits 0 to
// 4. For example, 2024-03-05 gives (44 << 9) | (3 << 5) | 5 = 22528 + 96 + 5 = 22629.
uint16_t dosDate(int y, unsigned m, unsigned d) {
    return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
}

// The DOS date lying `back` days before the date.
uint16_t daysBefore(uint16_t date, int back) {
    // Unpacks the same three fields so that the subtraction runs on sys_days, which carries across
    // month ends, year ends and leap days; a negative `back` moves the date forward.
    year_month_day ymd{year{1980 + (date >> 9)}, month{static_cast<unsigned>((date >> 5) & 15)},
                       day{static_cast<unsigned>(date & 31)}};
    year_month_day then{sys_days{ymd} - std::chrono::days{back}};
    return dosDate(static_cast<int>(then.year()), static_cast<unsigned>(then.month()),
                   static_cast<unsigned>(then.day()));
}

// The expected number is the count of days since 1970-01-01 plus one, so the epoch itself is day
// 1; ASSERT stops at the first wrong day instead of reporting every day after it.
TEST(DayNumber, CountsFromTheFirstOfJanuary1970AsDayOne) {
    // Every day from 1970 to 2107 against the calendar of the standard library.
    const sys_days epoch{year{1970} / 1 / 1};
    for (sys_days d = epoch; d <= sys_days{year{2107} / 12 / 31}; d += std::chrono::days{1}) {
        year_month_day ymd{d};
        int32_t expected = static_cast<int32_t>((d - epoch).count()) + 1;
        ASSERT_EQ(shell::dayNumber(static_cast<int>(static_cast<unsigned>(ymd.day())),
                                   static_cast<int>(static_cast<unsigned>(ymd.month())),
                                   static_cast<int>(ymd.year())),
                  expected)
            << static_cast<int>(ymd.year()) << "-" << static_cast<unsigned>(ymd.month()) << "-"
            << static_cast<unsigned>(ymd.day());
    }
}

// 2000 is a leap year (divisible by 400), so 28 February to 1 March is 2 days, while 2100 is not,
// so it is 1. The last case, with its dates reversed, shows the difference can come out negative.
TEST(DayNumber, LeapDaysOf2000And2100) {
    struct Case { int d1, m1, y1, d2, m2, y2; int32_t apart; };
    const Case cases[] = {
        {1, 1, 1970, 1, 1, 1970, 0},     {28, 2, 2000, 1, 3, 2000, 2},
        {28, 2, 2100, 1, 3, 2100, 1},    {1, 1, 2000, 1, 1, 2001, 366},
        {1, 1, 2100, 1, 1, 2101, 365},   {31, 12, 1999, 1, 1, 2000, 1},
        {28, 2, 1980, 1, 3, 1980, 2},    {1, 3, 2000, 28, 2, 2000, -2}};
    for (const Case& c : cases)
        EXPECT_EQ(shell::dayNumber(c.d2, c.m2, c.y2) - shell::dayNumber(c.d1, c.m1, c.y1), c.apart)
            << c.y1 << "-" << c.m1 << "-" << c.d1;
    EXPECT_EQ(shell::dayNumber(1, 1, 1970), 1);
    // The packed-date entry point must agree with the day, month, year one on a leap day.
    EXPECT_EQ(shell::dayNumberOfDosDate(dosDate(2000, 2, 29)), shell::dayNumber(29, 2, 2000));
}

TEST(AlarmMessage, DayForOneAndACapForOldDates) {
    EXPECT_EQ(shell::alarmMessage(1), "It Is Now 1 Day Since The Last Backup");
    EXPECT_EQ(shell::alarmMessage(7), "It Is Now 7 Days Since The Last Backup");
    // Zero still takes the plural "Days"; only exactly 1 takes "Day".
    EXPECT_EQ(shell::alarmMessage(0), "It Is Now 0 Days Since The Last Backup");
    EXPECT_EQ(shell::alarmMessage(32767), "It Is Now 32767 Days Since The Last Backup");
    // A file dated 1980 seen in 2107 is more than 32767 days old: the count is capped,
    // never wrapped into a negative number.
    int32_t oldest = shell::dayNumberOfDosDate(dosDate(2107, 12, 31)) -
                     shell::dayNumberOfDosDate(dosDate(1980, 1, 1));
    // Guards the premise: if the span 1980 to 2107 did not exceed 32767, the cap below would prove
    // nothing.
    ASSERT_GT(oldest, 32767);
    EXPECT_EQ(shell::alarmMessage(oldest), "It Is Now 32767 Days Since The Last Backup");
}

// Each check writes a real catalog file on a temporary C drive and then backdates its stamp, so
// alarmDue reads the age from the file system.
class AlarmCheck : public ShellTest {
protected:
    // Writes C:\TARNWICK.DAT dated `back` days before today.
    void catalogFileAged(int back) {
        std::ofstream(drives.c() / "TARNWICK.DAT") << "catalog";
        dos::DosStamp stamp;
        stamp.date = daysBefore(today, back);
        // Hour 12 goes from bit 11 up in the DOS time field; minutes and seconds are zero.
        stamp.time = 12 << 11;
        ASSERT_EQ(dos::setFileStamp("C:\\TARNWICK.DAT", stamp), 0);
    }
    test_support::TempDrives drives;
    // A today whose last weeks hold 29 February.
    const uint16_t today = dosDate(2024, 3, 5);
};

// Due means the age is at least the threshold: {7, 7} and {7, 8} give 1, {7, 6} gives 0. A file
// dated 3 days ahead has age -3, which is not due. With threshold -2, an age of -1 is already due.
TEST_F(AlarmCheck, DueFromTheThresholdOn) {
    struct Case { int16_t threshold; int back; int16_t due; };
    const Case cases[] = {{7, 6, 0}, {7, 7, 1}, {7, 8, 1}, {1, 0, 0}, {1, 1, 1},
                          {7, -3, 0},  // dated in the future
                          {30, 29, 0}, {30, 30, 1}, {-2, -1, 1}};
    for (const Case& c : cases) {
        catalogFileAged(c.back);
        int32_t days = -99;
        EXPECT_EQ(shell::alarmDue(c.threshold, "TARNWICK.DAT", today, &days), c.due)
            << c.threshold << " " << c.back;
        // The age is written back through the pointer whether or not the alarm is due.
        EXPECT_EQ(days, c.back) << c.threshold << " " << c.back;
    }
}

// A missing file and an unknown drive both return -1, leave the age untouched and show no box.
TEST_F(AlarmCheck, NoCatalogFileIsNeverDue) {
    int32_t days = -99;
    EXPECT_EQ(shell::alarmDue(7, "TARNWICK.DAT", today, &days), -1);
    EXPECT_EQ(days, -99);
    EXPECT_EQ(shell::alarmDue(7, "Z:\\TARNWICK.DAT", today, &days), -1);  // no such drive
    EXPECT_EQ(term.bells(), 0);  // no box, no sound
}

using AlarmBox = ShellTest;

TEST_F(AlarmBox, LooksLikeARedBoxWithItsOwnTitleAndHint) {
    std::string title, message, hint;
    uint8_t attr = 0;
    probe([&] {
        title = ui::textAt(9, 15, 50);
        message = ui::textAt(12, 16, 48);
        hint = ui::textAt(15, 15, 50);
        attr = ui::cellAt(12, 16).attr;
    });
    term.script({ui::KeyF9, ui::charKey('B')});
    EXPECT_EQ(shell::backupAlarm(9), 0);
    // The title is 26 characters, and (50 - 26) / 2 = 12.
    EXPECT_EQ(title.find("MORVANTA Plus Backup Alarm"), 12u);  // centred in 50 columns
    // The text is 38 characters, padded with 5 spaces on each side to fill 48 columns.
    EXPECT_EQ(message, "     It Is Now 9 Days Since The Last Backup     ");
    EXPECT_EQ(hint.find("Press 'B' To Take A Backup"), 13u);
    // 0x4F is bright white on red.
    EXPECT_EQ(attr, 0x4F);
    EXPECT_EQ(term.bells(), 1);
    // No window is left open once the box has been answered.
    EXPECT_EQ(ui::windowCount(), 0);
}

// Only B, in either case, returns 0. Every other key returns -1, including Enter, Escape, Alt-B
// and Space.
TEST_F(AlarmBox, OnlyBGoesOn) {
    struct Case { uint16_t key; int16_t result; };
    const Case cases[] = {{ui::charKey('B'), 0}, {ui::charKey('b'), 0}, {ui::KeyEnter, -1},
                          {ui::KeyEscape, -1},   {ui::charKey('x'), -1}, {ui::altKey('B'), -1},
                          {ui::KeySpace, -1}};
    for (const Case& c : cases) {
        term.script({c.key});
        EXPECT_EQ(shell::backupAlarm(3), c.result) << std::hex << c.key;
    }
    // A B typed before the box was shown does not answer it.
    term.typeAhead({ui::charKey('B')});
    term.script({ui::KeyEscape});
    EXPECT_EQ(shell::backupAlarm(3), -1);
}

}  // namespace
