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

// Records in the host names what DOS names cannot hold of the listed entry (a file or a
// folder) at the full DOS path.
void recordHost(LogPass& pass, const std::string& dosPath, const dos::FindData& entry, media::HostKind kind) {
    media::HostEntry host;
    host.kind = kind;
    if (entry.hostName != entry.name) host.hostName = entry.hostName;
    host.mode = entry.hostMode;
    host.seconds = entry.hostSeconds;
    host.nanoseconds = entry.hostNanoseconds;
    if (kind == media::HostKind::File) host.size = entry.hostSize;
    pass.catalog.host[dosPath] = std::move(host);
    pass.seen.insert(dosPath);
}

// Whether the host names know the listed file as it is: same exact time and size.
bool knownVersion(const LogPass& pass, const std::string& dosPath, const dos::FindData& entry) {
    const auto known = pass.catalog.host.find(dosPath);
    return known != pass.catalog.host.end() && known->second.kind == media::HostKind::File &&
           known->second.seconds == entry.hostSeconds && known->second.nanoseconds == entry.hostNanoseconds &&
           known->second.size == entry.hostSize;
}

// Records one listed file the specifications select.
void recordFile(LogPass& pass, const std::string& path, int16_t dirIndex, const dos::FindData& entry) {
    catalog::Catalog& cat = pass.catalog;
    if (!catalog::fileSelected(cat.dirs, entry.name, dirIndex)) return;
    const std::string file = dos::childPath(path, entry.name);
    const bool archive = cat.setup.updateArchiveFlag != 0 && (entry.attributes & dos::AttrArchive) != 0;
    // A file the host names know as it is stays unchanged when only its DOS stamp moved
    // (the machine's time zone changed).
    const bool sameVersion = knownVersion(pass, file, entry);
    const auto record = [&] {
        return catalog::recordLoggedFile(cat.files, entry.name, dirIndex, entry.size, archive, entry.stamp.time,
                                         entry.stamp.date, sameVersion);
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
        if (pass.firstTooLarge.empty()) pass.firstTooLarge = file;
        pass.leftOut.problems.push_back(file + ": Too Large For The Catalog (32,767K Or More)");
        return;
    }
    recordHost(pass, file, entry, media::HostKind::File);
}

// The entries that are not listed as files or folders: links are recorded with their
// target text; the others are left out, each named.
void recordLeftOut(LogPass& pass, const std::string& path, uint8_t mask) {
    std::vector<dos::LeftOutEntry> leftOut;
    dos::listLeftOut(path.c_str(), mask, &leftOut);
    for (const dos::LeftOutEntry& entry : leftOut) {
        const std::string dosPath = dos::childPath(path, entry.dosName);
        media::HostEntry link;
        link.kind = media::HostKind::Link;
        dos::FindData facts;
        if (entry.reason == dos::LeftOutLink && dos::readLinkTarget(dosPath.c_str(), &link.target) == 0 &&
            dos::readHostEntry(path.c_str(), entry.hostName, &facts) == 0) {
            if (entry.hostName != entry.dosName) link.hostName = entry.hostName;
            link.seconds = facts.hostSeconds;
            link.nanoseconds = facts.hostNanoseconds;
            pass.catalog.host[dosPath] = std::move(link);
            pass.seen.insert(dosPath);
            continue;
        }
        pass.leftOut.problems.push_back(dos::childPath(path, entry.hostName) + ": " + dos::leftOutText(entry.reason));
    }
}

// The folder that holds the DOS path ("C:\DOCS" of "C:\DOCS\A.TXT", "C:\" of "C:\A").
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash <= 2 ? path.substr(0, 3) : path.substr(0, slash);
}

// Forgets what no longer belongs to the catalog: a file without live rows, a folder no
// longer in the directory table, a link or empty folder that a folder walked this pass no
// longer holds while every backed-up file of it is still there. (What was in a folder
// that lost files, or that was not walked at all, is kept: a lost tree, which a restore
// can give back whole.)
void sweepHostNames(LogPass& pass) {
    catalog::Catalog& cat = pass.catalog;
    std::set<std::string> files, withQueries;
    for (int16_t row = 0; row < cat.files.count; ++row) {
        if (cat.files.blockOffsetK[row] == -1) continue;
        const std::string path = catalog::rowPath(cat, row);
        files.insert(path);
        if (cat.files.state[row] & catalog::Query) withQueries.insert(folderOf(path));
    }
    std::erase_if(cat.host, [&](const auto& item) {
        const auto& [path, entry] = item;
        if (entry.kind == media::HostKind::File) return files.count(path) == 0;
        const std::string folder = folderOf(path);
        const bool gone = pass.seen.count(path) == 0 && pass.walked.count(folder) != 0 && withQueries.count(folder) == 0;
        if (entry.kind == media::HostKind::Link || (entry.flags & media::HostEmptyFolder)) return gone;
        return catalog::findDirectory(cat.dirs, path) < 0;
    });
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
    sweepHostNames(pass);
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
    pass.screen.showLoggingDirectory(media::hostPathOf(pass.catalog.host, path).c_str());
    const int16_t dirIndex = catalog::addDirectory(pass.catalog.dirs, path);
    if (dirIndex < 0) catalog::directoryTableFull(pass.screen, pass.catalog.dirs.capacity);
    pass.walked.insert(path);

    const uint8_t mask = dos::AttrDirectory | (pass.catalog.setup.backupHiddenFiles ? dos::AttrHidden : 0);
    const size_t seenBefore = pass.seen.size() + pass.leftOut.problems.size();
    recordLeftOut(pass, path, mask);
    bool empty = pass.seen.size() + pass.leftOut.problems.size() == seenBefore;
    dos::FindData entry;
    int found = dos::findFirst("*.*", mask, &entry);
    for (; found == 0; found = dos::findNext(&entry)) {
        if (dos::isDotEntry(entry.name)) continue;
        empty = false;
        const std::string child = dos::childPath(path, entry.name);
        if (!(entry.attributes & dos::AttrDirectory)) {
            recordFile(pass, path, dirIndex, entry);
        } else if (!dos::isOtherDriveFolder(child.c_str())) {
            recordHost(pass, child, entry, media::HostKind::Folder);
            logDirectoryTree(pass, child);
            dos::changeDirectory(path.c_str());
        }
    }
    // A folder that holds nothing is made again on restore.
    const auto self = pass.catalog.host.find(path);
    if (self != pass.catalog.host.end()) {
        if (empty)
            self->second.flags |= media::HostEmptyFolder;
        else
            self->second.flags &= static_cast<uint8_t>(~media::HostEmptyFolder);
    }
    return empty ? -1 : static_cast<int16_t>(found);
}

}  // namespace engine
