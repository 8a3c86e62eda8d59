// screenservices.h - what the catalog, the engine and the reports ask of the screen,
// the keyboard and the user: the main screen's message line, work area and status
// panel, the message boxes, the drive-motor flag and the way out of the program.
//
// The program installs one implementation (its main screen and boxes, in the shell);
// tests, benchmarks and fuzzers use the recording one of tests/support. Nothing below
// the shell reaches the screen any other way. Texts are code page 437, rows and
// columns count from 0 on the 80 x 25 screen, colours are PC text attributes; the
// boxes are modal and never take a key typed before they were shown.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace catalog {

class ScreenServices {
public:
    virtual ~ScreenServices() = default;

    // ---- The main screen ------------------------------------------------------------

    // Clears the message line, then centres first on its first row and second on its
    // second row; an empty text leaves its row blank.
    virtual void showMessage(const char* first, const char* second) = 0;
    // Blanks both rows of the message line.
    virtual void clearMessageLine() = 0;
    // Blanks the work area (rows 6-19, columns 1-78).
    virtual void clearWorkArea() = 0;
    // Writes text on row from column 40 - length / 2 in the attribute; nothing else on
    // the row changes. Long runs call it freely: the screen reaches the terminal a few
    // dozen times a second at most.
    virtual void showCentredLine(int row, uint8_t attribute, const char* text) = 0;
    // Shows the six catalog figures of the status panel as they now stand.
    virtual void refreshStatusPanel() = 0;

    // ---- Boxes -----------------------------------------------------------------------

    // Red boxes that wait for any key.
    virtual void errorBox(const char* message) = 0;
    virtual void warningBox(const char* message) = 0;
    // Red boxes that ask Enter (0: go on, retry) or Escape (-1: abort).
    virtual int16_t confirmBox(const char* message) = 0;
    virtual int16_t hardwareErrorBox(const char* message) = 0;
    // Cyan box asking for Enter (0) or Escape (-1); beeps first when beepFirst is
    // nonzero.
    virtual int16_t promptBox(const char* message, int16_t beepFirst) = 0;
    // Cyan box that stays until closeBox.
    virtual void noticeBox(const char* message) = 0;
    // Closes the most recently opened box.
    virtual void closeBox() = 0;

    // ---- The keyboard and the drive --------------------------------------------------

    // A key already typed (its BIOS code: Escape is 0x011B), taken without waiting;
    // 0 when none is waiting. For runs that poll between items.
    virtual uint16_t pollKey() = 0;
    // Ask the floppy motor to keep running / let it stop.
    virtual void holdDriveMotor() = 0;
    virtual void releaseDriveMotor() = 0;
    // Whether the user may change the disk in a virtual floppy drive from a key wait
    // (the disk shelf); off while a disk is being written.
    virtual void allowDiskChange(bool allowed) = 0;
    // 1 after the user answered a device error with Escape (the failing call then
    // reported failure); set back to 0 by the operations that watch it.
    virtual int16_t hardwareAbort() = 0;
    virtual void setHardwareAbort(int16_t value) = 0;

    // ---- Ways out ----------------------------------------------------------------------

    // The exception box: a condition the program cannot survive. Does not return.
    [[noreturn]] void exceptionBox(const char* message) {
        endWithException(message);
        std::abort();
    }
    // The common way out with an exit code. Does not return.
    [[noreturn]] void exitProgram(int code) {
        endProgram(code);
        std::abort();
    }

protected:
    // What exceptionBox and exitProgram do; neither may return.
    virtual void endWithException(const char* message) = 0;
    virtual void endProgram(int code) = 0;
};

// For the tables, which reach the screen through a pointer the program installs
// (nullptr: none). Progress shows the text on the message line's second row; done
// clears the line; fatal ends the program through the exception box (without a screen:
// the message on standard error, then abort).
void showProgress(ScreenServices* screen, const char* text);
void progressDone(ScreenServices* screen);
[[noreturn]] void fatalError(ScreenServices* screen, const char* message);

// A full table ends the program through the exception box with message, the message
// line saying how many entries of what the table holds and how to make room:
// "The File Table Holds 4000 Entries, All In Use" / "Start With /F=x For More, Or Raise
// Maximum No Of Files In General Setup".
[[noreturn]] void tableFull(ScreenServices* screen, const char* message, int16_t capacity, const char* what,
                            const char* switchText, const char* setupField);

}  // namespace catalog
