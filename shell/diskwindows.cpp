// diskwindows.cpp - Disk Usage, Refresh Disk's question and Inspect Disk.
#include "shell/diskwindows.h"

#include <string>

#include "engine/maintenance.h"
#include "platform/ui/filepick.h"
#include "platform/ui/form.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "shell/boxes.h"

namespace shell {
namespace {

constexpr uint8_t WindowAttr = 0x30;
constexpr uint8_t FieldAttr = 0x1F;

}  // namespace

void showDiskUsage(catalog::Catalog& catalog) {
    // The estimate is made before the window opens, so the window shows finished numbers.
    const engine::DiskUsage usage = engine::estimateDiskUsage(catalog);
    // Nine rows hold the four size lines on inner rows 1 to 4 and "Press Any Key" on row 6.
    ui::Window w = ui::openCentredWindow(9, 22, ui::Border::Single, WindowAttr, WindowAttr);
    ui::addShadow(w);
    ui::windowTitle(w, "Estimated Disk Usage", WindowAttr);
    const char* sizes[engine::DiskUsage::Sizes] = {" x 360K Disks", " x 720K Disks", " x 1.2M Disks", " x 1.44M Disks"};
    for (int size = 0; size < engine::DiskUsage::Sizes; ++size) {
        const std::string line = std::to_string(usage.disks[size]) + sizes[size];
        ui::windowCentre(w, 1 + size, WindowAttr, line.c_str());
    }
    ui::windowCentre(w, 6, WindowAttr, "Press Any Key");
    ui::waitFreshKey();
    // Closing back to w also removes anything opened on top of it.
    ui::closeWindowsTo(w);
}

void refreshDisk(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    // An empty set is reported before any question is asked.
    if (catalog.disks.diskCount == 0) {
        screen.errorBox("No Disks To Refresh");
        return;
    }
    std::string typed;
    // A nonzero answer from askOneLine ends the command with nothing refreshed; the typed text
    // goes unchanged to the engine.
    if (ui::askOneLine(41, WindowAttr, "Enter Backup Disk No To Refresh", 33, "%%%", "", FieldAttr, &typed) != 0)
        return;
    engine::refreshBackupDisk(catalog, screen, typed);
}

void inspectDisk(const catalog::Catalog& catalog) {
    std::string typed;
    // The field opens on the backup drive's letter: destDrive 0 gives "A" and 2 gives "C".
    if (ui::askOneLine(33, WindowAttr, "Enter Disk Drive To Inspect", 29, std::string(1, 'U'),
                       std::string(1, static_cast<char>('A' + catalog.setup.destDrive)), FieldAttr, &typed) != 0)
        return;
    // Empty input becomes a space, so it fails the A to Z check below.
    const char letter = typed.empty() ? ' ' : typed[0];
    if (letter < 'A' || letter > 'Z') {
        errorBox("Invalid Disk Drive");
        return;
    }
    ui::PickListLook look;
    look.top = 6;
    look.left = 18;
    look.bottom = 18;
    look.right = 62;
    look.attr = WindowAttr;
    look.barAttr = 0x03;
    look.shadow = true;
    std::string chosen;
    // For the letter C the pattern is "C:\*.*", the root of that drive.
    const std::string pattern = std::string(1, letter) + ":\\*.*";
    // Only -2 gets a box; any other result, a file chosen or the picker left, ends the command in
    // silence.
    if (ui::pickFile(pattern.c_str(), look, &chosen) == -2) errorBox("Disk Is Blank");
}

}  // namespace shell
