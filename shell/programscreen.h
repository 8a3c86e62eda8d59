// programscreen.h - the screen services of tarnwick: what the catalog, the engine and
// the reports say and ask, drawn on the main screen (message line, work area rows,
// status panel), in the boxes and in the question windows; the key poll, the motor flag
// and the disk shelf.
#pragma once

#include "catalog/catalog.h"
#include "catalog/screenservices.h"
#include "shell/runwindows.h"

namespace shell {

class ProgramScreen : public catalog::ScreenServices {
public:
    // The status panel shows the figures of this catalog.
    explicit ProgramScreen(catalog::Catalog& catalog) : catalog_(catalog) {}

    void showMessage(const char* first, const char* second) override;
    void clearMessageLine() override;
    void refreshStatusPanel() override;
    // Work area rows: the heading on row 10, "Now Logging Directory:" on 12, the work
    // item (or the directory logged) on 14, the progress line on 17, all in 0x1F.
    void clearWorkArea() override;
    void showRunHeading(const char* text) override;
    void showWorkItem(const char* text) override;
    void showLoggingDirectory(const char* path) override;
    // "<done>K Of <total>K <verb>" and a bar of 30 cells (0xDB done, 0xB0 to do);
    // nothing while the total is 0.
    void showProgress(int32_t doneK, int32_t totalK, const char* verb) override;
    void errorBox(const char* message) override;
    void warningBox(const char* message) override;
    int16_t confirmBox(const char* message) override;
    int16_t hardwareErrorBox(const char* message) override;
    int16_t promptBox(const char* message, int16_t beepFirst) override;
    void noticeBox(const char* message) override;
    void closeBox() override;
    int16_t askForDisk(int16_t disk) override;
    int16_t askForBlankDisk(int16_t disk) override;
    int16_t pickDirectory(catalog::DirectoryTable& table) override;
    int16_t askTargetDirectory(const std::string& initial, int backupDrive, std::string* directory) override;
    int16_t answerQuery(catalog::QueryKind kind, const std::string& path) override;
    void queriesDone() override;
    bool escapePressed() override;
    void holdDriveMotor() override;
    void releaseDriveMotor() override;
    // On: F2 opens the shelf of the backup drive during key waits; off: F2 does nothing.
    void allowDiskChange(bool allowed) override;
    int16_t hardwareAbort() override;
    void setHardwareAbort(int16_t value) override;
    // True while the motor is held (holdDriveMotor without releaseDriveMotor; a flag
    // only on this host).
    bool driveMotorHeld() const;

protected:
    void endWithException(const char* message) override;
    void endProgram(int code) override;

private:
    catalog::Catalog& catalog_;
    QueryWindow queries_;
    int16_t hardwareAbort_ = 0;  // 1 once a critical error was answered with Escape
    bool motorHeld_ = false;
};

}  // namespace shell
