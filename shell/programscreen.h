// programscreen.h - the screen services of tarnwick: the main screen, the boxes, the
// key poll, the motor flag and the disk shelf, lent to the catalog, the engine and the
// reports, which reach the screen only through them.
#pragma once

#include "catalog/catalog.h"
#include "catalog/screenservices.h"

namespace shell {

class ProgramScreen : public catalog::ScreenServices {
public:
    // The status panel shows the figures of this catalog.
    explicit ProgramScreen(catalog::Catalog& catalog) : catalog_(catalog) {}

    void showMessage(const char* first, const char* second) override;
    void clearMessageLine() override;
    void clearWorkArea() override;
    void showCentredLine(int row, uint8_t attribute, const char* text) override;
    void refreshStatusPanel() override;
    void errorBox(const char* message) override;
    void warningBox(const char* message) override;
    int16_t confirmBox(const char* message) override;
    int16_t hardwareErrorBox(const char* message) override;
    int16_t promptBox(const char* message, int16_t beepFirst) override;
    void noticeBox(const char* message) override;
    void closeBox() override;
    uint16_t pollKey() override;
    void holdDriveMotor() override;
    void releaseDriveMotor() override;
    // On: F2 opens the shelf of the backup drive during key waits; off: F2 does nothing.
    void allowDiskChange(bool allowed) override;
    int16_t hardwareAbort() override;
    void setHardwareAbort(int16_t value) override;

protected:
    void endWithException(const char* message) override;
    void endProgram(int code) override;

private:
    catalog::Catalog& catalog_;
};

}  // namespace shell
