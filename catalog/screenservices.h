// screenservices.h - what the catalog, the engine and the reports say to the user and
// ask of them, in words: the message line, the steps and progress of a run, the status
// figures, the message boxes, the questions a run asks (a disk, a directory, the answer
// to a query), the Escape poll, the drive-motor flag and the way out of the program.
//
// Nothing below the shell draws: each implementation shows these its own way. The
// program's (in the shell) draws them on the main screen exactly where they belong; the
// cron tool's writes them as lines and answers the questions itself; tests record them
// (tests/support). Texts are code page 437; the boxes are modal and never take a key
// typed before they were shown.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace catalog {

struct DirectoryTable;

// What a query asks about: one file, or a directory whose files are all queries.
enum class QueryKind { File, Directory };
// The answers to a query.
constexpr int16_t AnswerRestore = 0;
constexpr int16_t AnswerDelete = 1;
constexpr int16_t AnswerSkip = 2;

class ScreenServices {
public:
    virtual ~ScreenServices() = default;

    // ---- The message line and the status figures -------------------------------------

    // Says first and second on the two rows of the message line (an empty text leaves
    // its row blank), replacing what it said.
    virtual void showMessage(const char* first, const char* second) = 0;
    // Says nothing on the message line.
    virtual void clearMessageLine() = 0;
    // Shows the six catalog figures (backed up, to add, to restore, queries, disks,
    // total K) as they now stand.
    virtual void refreshStatusPanel() = 0;

    // ---- A run's steps -----------------------------------------------------------------

    // A new run or step begins: what the earlier one showed of its steps goes.
    virtual void clearWorkArea() = 0;
    // The run's heading: "Updating Backup Disk No 2", "Checking Backup Disk No 1".
    virtual void showRunHeading(const char* text) = 0;
    // The item the run is working on (a file's path, "Deleting Old Files").
    virtual void showWorkItem(const char* text) = 0;
    // The logging pass has entered the directory (a full path).
    virtual void showLoggingDirectory(const char* path) = 0;
    // doneK of the run's totalK K are done; verb says how ("Written", "Restored").
    // Runs call it freely: an implementation shows it a few dozen times a second at most.
    virtual void showProgress(int32_t doneK, int32_t totalK, const char* verb) = 0;

    // ---- Boxes -------------------------------------------------------------------------

    // Boxes that wait for the user to see them.
    virtual void errorBox(const char* message) = 0;
    virtual void warningBox(const char* message) = 0;
    // Boxes that ask go on (Enter, retry: 0) or abort (Escape: -1).
    virtual int16_t confirmBox(const char* message) = 0;
    virtual int16_t hardwareErrorBox(const char* message) = 0;
    // A question answered with Enter (0) or Escape (-1); beeps first when beepFirst is
    // nonzero.
    virtual int16_t promptBox(const char* message, int16_t beepFirst) = 0;
    // A notice that stays until closeBox.
    virtual void noticeBox(const char* message) = 0;
    // Closes the most recent notice (or box).
    virtual void closeBox() = 0;

    // ---- Questions ---------------------------------------------------------------------

    // "Please Insert Disk No <disk + 1> And Press <ENTER>": 0 when the user says the disk
    // is in the drive, -1 for Escape. (The caller checks which disk it is.)
    virtual int16_t askForDisk(int16_t disk) = 0;
    // "Please Insert Blank Disk (No <disk + 1>) And Press <ENTER>": 0 or -1 as askForDisk.
    virtual int16_t askForBlankDisk(int16_t disk) = 0;
    // Lets the user pick a directory of the table: its index, or -1 for Escape (or an
    // empty table, which a box says).
    virtual int16_t pickDirectory(DirectoryTable& table) = 0;
    // Asks for the directory to restore into, starting from initial: 0 and *directory
    // set to a full path of a mapped drive that is not backupDrive (as the catalog names
    // directories), -1 for Escape.
    virtual int16_t askTargetDirectory(const std::string& initial, int backupDrive, std::string* directory) = 0;
    // Asks what to do about a query (a file, or a directory whose files are all
    // queries, by its full path): AnswerRestore, AnswerDelete, AnswerSkip, -1 for Escape.
    virtual int16_t answerQuery(QueryKind kind, const std::string& path) = 0;
    // The questions about queries are over (what showed them goes).
    virtual void queriesDone() = 0;

    // ---- The keyboard and the drive ----------------------------------------------------

    // Whether the user asked a long run to stop (Escape typed since the last poll);
    // other keys typed meanwhile are dropped. Runs poll between items.
    virtual bool escapePressed() = 0;
    // Ask the floppy motor to keep running / let it stop.
    virtual void holdDriveMotor() = 0;
    virtual void releaseDriveMotor() = 0;
    // Whether the user may change the disk in a virtual floppy drive while a question
    // or box waits; off while a disk is being written.
    virtual void allowDiskChange(bool allowed) = 0;
    // 1 after the user answered a device error with Escape (the failing call then
    // reported failure); set back to 0 by the operations that watch it.
    virtual int16_t hardwareAbort() = 0;
    virtual void setHardwareAbort(int16_t value) = 0;

    // ---- Ways out ----------------------------------------------------------------------

    // A condition the program cannot survive (exit code 1). Does not return.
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

// End the program because the file table (or the directory table) of that capacity is
// full: the message line says how many entries it holds and how to make room ("The File
// Table Holds 4000 Entries, All In Use" / "Start With /F=x For More, Or Raise Maximum No
// Of Files In General Setup"), then the exception box "Out Of File Space" ("Out Of
// Directory Space").
[[noreturn]] void fileTableFull(ScreenServices& screen, int16_t capacity);
[[noreturn]] void directoryTableFull(ScreenServices& screen, int16_t capacity);

}  // namespace catalog
