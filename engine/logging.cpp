// logging.cpp - the logging pass over the source drives.
#include "engine/logging.h"

#include <algorithm>
#include <array>
#include <optional>

#include "catalog/filespecs.h"
#include "platform/dos.h"

namespace engine {
namespace {

constexpr int DriveLetters = 26;

// The drive number a stored path names by its first character (letter - 'A').
int driveOf(const std::string& path) { return path.empty() ? -1 : path[0] - 'A'; }

// Whether the drive is logged: a source drive that is not the destination drive (the
// backup disks are never backed up).
bool isSourceDrive(const catalog::SetupRecord& setup, int drive) {
    if (drive == setup.destDrive) return false;
    const auto* first = setup.sourceDrives.data();
    const auto* last = first + std::clamp<int16_t>(setup.sourceDriveCount, 0, catalog::MaxSourceDrives);
    return std::find(first, last, drive) != last;
}

// The current directory of each drive as it was before a pass changed it; put back
// with putBack().
class CurrentDirectories {
public:
    // Remembers the drive's directory the first time it is about to change.
    void remember(int drive) {
        if (drive < 0 || drive >= DriveLetters || saved_[drive]) return;
        std::string path;
        if (dos::getCurrentDirectory(drive, &path) == 0) saved_[drive] = path;
    }
    void putBack() {
        for (const auto& path : saved_)
            if (path) dos::changeDirectory(path->c_str());
    }

private:
    std::array<std::optional<std::string>, DriveLetters> saved_;
};

// Records one listed file the specifications select.
void recordFile(LogPass& pass, const std::string& path, int16_t dirIndex, const dos::FindData& entry) {
    catalog::Catalog& cat = pass.catalog;
    if (!catalog::fileSelected(cat.dirs, entry.name, dirIndex)) return;
    const bool archive = cat.setup.updateArchiveFlag != 0 && (entry.attributes & dos::AttrArchive) != 0;
    const auto record = [&] {
        return catalog::recordLoggedFile(cat.files, entry.name, dirIndex, entry.size, archive, entry.stamp.time,
                                         entry.stamp.date);
    };
    int16_t result = record();
    if (result == catalog::FileTableFull) {
        // Rows of files dropped earlier make room, if any.
        pass.screen.showMessage("", "Clearing Redundant Data");
        catalog::removeDeadRows(cat.files);
        pass.screen.clearMessageLine();
        result = record();
        if (result == catalog::FileTableFull) catalog::fileTableFull(pass.screen, cat.files.capacity);
    }
    if (result == -1) {
        // Too large for the table: what it holds of the file stays as it is, seen.
        catalog::markFileSeen(cat.files, entry.name, dirIndex);
        const std::string file = dos::childPath(path, entry.name);
        if (pass.firstTooLarge.empty()) pass.firstTooLarge = file;
        pass.leftOut.problems.push_back(file + ": Too Large For The Catalog (32,767K Or More)");
    }
}

}  // namespace

int32_t relogAllDrives(catalog::Catalog& catalog, catalog::ScreenServices& screen, const std::string& logPath) {
    pruneDirectories(catalog, screen);
    catalog::markAllUnseen(catalog.files);
    LogPass pass{catalog, screen};
    const catalog::SetupRecord& setup = catalog.setup;
    for (int16_t i = 0; i < std::clamp<int16_t>(setup.sourceDriveCount, 0, catalog::MaxSourceDrives); ++i)
        if (isSourceDrive(setup, setup.sourceDrives[i])) logDrive(pass, setup.sourceDrives[i]);
    screen.showMessage("", "Clearing Redundant Files");
    catalog::dropVanishedFiles(catalog.files);
    screen.clearMessageLine();
    if (!pass.firstTooLarge.empty()) {
        screen.showMessage("", pass.firstTooLarge.c_str());
        screen.errorBox("File Too Large To Backup");
        screen.clearMessageLine();
    }
    screen.refreshStatusPanel();
    if (!pass.leftOut.problems.empty() && !logPath.empty()) appendRunLog(logPath, pass.leftOut);
    return static_cast<int32_t>(pass.leftOut.problems.size());
}

void pruneDirectories(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    screen.showMessage("", "Processing Data File");
    CurrentDirectories directories;
    catalog::DirectoryTable& dirs = catalog.dirs;
    for (int16_t i = 0; i < catalog::directoryCount(dirs);) {
        if (catalog::directoryHasFiles(catalog.files, i)) {
            ++i;
            continue;
        }
        const std::string& path = catalog::directoryPath(dirs, i);
        const int drive = driveOf(path);
        if (isSourceDrive(catalog.setup, drive)) {
            directories.remember(drive);
            if (dos::changeDirectory(path.c_str()) == 0) {
                ++i;
                continue;
            }
        }
        catalog::renumberDirectories(catalog.files, i);
        catalog::removeDirectory(dirs, i);  // the next entry moves into i
    }
    directories.putBack();
    screen.clearMessageLine();
}

void logDrive(LogPass& pass, int16_t drive) {
    pass.screen.showMessage("", "Logging On: Please Wait");
    const int startDrive = dos::currentDrive();
    CurrentDirectories directories;
    directories.remember(startDrive);
    directories.remember(drive);
    if (dos::setCurrentDrive(drive) == 0) dos::changeDirectory("\\");
    const char root[] = {static_cast<char>('A' + drive), ':', '\\', '\0'};
    logDirectoryTree(pass, root);
    dos::setCurrentDrive(startDrive);
    directories.putBack();
    pass.screen.clearWorkArea();
    pass.screen.clearMessageLine();
}

int16_t logDirectoryTree(LogPass& pass, const std::string& path) {
    if (dos::changeDirectory(path.c_str()) != 0) return -1;
    pass.screen.showLoggingDirectory(path.c_str());
    const int16_t dirIndex = catalog::addDirectory(pass.catalog.dirs, path);
    if (dirIndex < 0) catalog::directoryTableFull(pass.screen, pass.catalog.dirs.capacity);

    const uint8_t mask = dos::AttrDirectory | (pass.catalog.setup.backupHiddenFiles ? dos::AttrHidden : 0);
    std::vector<dos::LeftOutEntry> leftOut;
    dos::listLeftOut(path.c_str(), mask, &leftOut);
    for (const dos::LeftOutEntry& entry : leftOut)
        pass.leftOut.problems.push_back(dos::childPath(path, entry.hostName) + ": " + dos::leftOutText(entry.reason));
    dos::FindData entry;
    int found = dos::findFirst("*.*", mask, &entry);
    if (found != 0) return -1;
    while (found == 0) {
        if (entry.attributes & dos::AttrDirectory) {
            if (!dos::isDotEntry(entry.name)) {
                const std::string child = dos::childPath(path, entry.name);
                if (!dos::isOtherDriveFolder(child.c_str())) {
                    logDirectoryTree(pass, child);
                    dos::changeDirectory(path.c_str());
                }
            }
        } else {
            recordFile(pass, path, dirIndex, entry);
        }
        found = dos::findNext(&entry);
    }
    return static_cast<int16_t>(found);
}

}  // namespace engine
