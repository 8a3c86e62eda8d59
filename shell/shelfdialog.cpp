// shelfdialog.cpp - the shelf window of a virtual floppy drive and its F2 hot key.
#include "shell/shelfdialog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/dos.h"
#include "platform/ui/keys.h"
#include "platform/ui/picklist.h"
#include "shell/boxes.h"
#include "shell/settings.h"

namespace shell {
namespace {

constexpr uint8_t WindowAttr = 0x30;
constexpr uint8_t BarAttr = 0x03;
constexpr int MaxNameWidth = 20;        // longer host folder names are cut
constexpr int MaxWindowRows = 21;       // more disks scroll
constexpr int MaxWindowColumns = 78;
// These two items always follow the disks, at indices diskCount and diskCount + 1.
constexpr const char* NewBlankDisk = "New Blank Disk";
constexpr const char* Eject = "Eject";

// "Drive A:" and the like, for titles and messages.
std::string driveName(int drive) {
    // For example, drive 0 gives "Drive A:".
    return std::string("Drive ") + static_cast<char>('A' + drive) + ":";
}

// An entry of the window: a space either side, so the bar leaves a margin.
std::string entry(const std::string& text) { return " " + text + " "; }

}  // namespace

std::string shelfLine(const dos::ShelfDisk& disk, int nameWidth) {
    // The name is cut to nameWidth, and to at least one character even if nameWidth is 0 or less.
    std::string name = disk.name.substr(0, static_cast<size_t>(std::max(nameWidth, 1)));
    char figures[48];
    // Example: name "DISK01", nameWidth 6, format 1440, free 1423, inserted, marker "X" gives "*
    // DISK01  1440K  1423K Free  X". Widths of 4 keep the columns aligned up to 9999K.
    std::snprintf(figures, sizeof figures, "  %4dK  %4uK Free  ", disk.formatK,
                  static_cast<unsigned>(disk.freeK));
    std::string line = disk.inserted ? "* " : "  ";
    line += name;
    line.append(static_cast<size_t>(std::max(nameWidth - static_cast<int>(name.size()), 0)), ' ');
    line += figures;
    line += disk.marker.empty() ? "Blank" : disk.marker;
    return line;
}

int shelfDialog(int drive) {
    std::vector<dos::ShelfDisk> disks;
    // Returns -2 before any window opens; the caller, not this function, reports it.
    if (!dos::isFloppyDrive(drive) || dos::shelfList(drive, &disks) != 0) return -2;

    // The name column is as wide as the longest name, at least 6 and at most MaxNameWidth.
    int nameWidth = 6;
    for (const dos::ShelfDisk& disk : disks)
        nameWidth = std::max(nameWidth, static_cast<int>(disk.name.size()));
    nameWidth = std::min(nameWidth, MaxNameWidth);

    std::vector<std::string> items;
    int initial = 0;
    for (const dos::ShelfDisk& disk : disks) {
        // The bar starts on the inserted disk. With none it starts on item 0, which is "New Blank
        // Disk" when the shelf is empty; with several it starts on the last one.
        if (disk.inserted) initial = static_cast<int>(items.size());
        items.push_back(entry(shelfLine(disk, nameWidth)));
    }
    items.push_back(entry(std::string("  ") + NewBlankDisk));
    items.push_back(entry(std::string("  ") + Eject));

    std::string title = " Disk Shelf Of " + driveName(drive) + " ";
    int columns = static_cast<int>(title.size()) + 4;
    // Each item needs two border columns, and the title needs four. For example, 3 disks make 5
    // items and so 7 rows.
    for (const std::string& item : items) columns = std::max(columns, static_cast<int>(item.size()) + 2);
    columns = std::min(columns, MaxWindowColumns);
    int rows = std::min(static_cast<int>(items.size()) + 2, MaxWindowRows);

    ui::PickListLook look;
    look.top = (ui::ScreenRows - rows) / 2;
    look.left = (ui::ScreenColumns - columns) / 2;
    look.bottom = look.top + rows - 1;
    look.right = look.left + columns - 1;
    look.attr = WindowAttr;
    look.barAttr = BarAttr;
    look.title = title.c_str();
    look.shadow = true;
    int picked = ui::pickList(items, look, initial);
    if (picked < 0) return -1;

    int diskCount = static_cast<int>(disks.size());
    int result = 0;
    const char* failure = nullptr;
    if (picked < diskCount) {
        // Choosing the disk already inserted changes nothing, but the drive is still invalidated
        // below.
        if (!disks[picked].inserted && dos::shelfInsert(drive, disks[picked].name) != 0)
            failure = "The Disk Could Not Be Inserted";
    } else if (picked == diskCount) {
        std::string name;
        if (dos::shelfNew(drive, 0, &name) != 0) failure = "A New Disk Could Not Be Made";
    } else if (dos::shelfEject(drive) != 0) {
        failure = "The Disk Could Not Be Ejected";
    }
    // This runs after every chosen action, failed ones included, so the drive's state is read
    // afresh after any change to the disk in it.
    dos::floppyInvalidate(drive);
    if (failure != nullptr) {
        errorBox(failure);
        result = -3;
    }
    return result;
}

int openBackupDriveShelf() {
    int drive = destDrive();
    // The range check also catches negative values, such as -33 from a blank destination field,
    // which are named "Drive ?:".
    if (drive < 0 || drive >= 26 || !dos::isFloppyDrive(drive)) {
        std::string message = (drive >= 0 && drive < 26 ? driveName(drive) : std::string("Drive ?:")) +
                              " Is Not A Virtual Floppy Drive";
        errorBox(message.c_str());
        return -2;
    }
    int result = shelfDialog(drive);
    // Only -2 needs a box here, because shelfDialog shows boxes itself only for -3. The drive was
    // already checked above, so -2 here means the shelf list failed.
    if (result == -2) errorBox("The Disk Shelf Could Not Be Read");
    return result;
}

void installShelfHotKey() {
    // The lambda discards the shelf result, so the waiting prompt only gets its key wait back.
    ui::setHotKey(ui::KeyF2, [] { openBackupDriveShelf(); });
}

}  // namespace shell
