// shelfimage.cpp - disks of a virtual floppy drive as FAT12 floppy images, through mtools.
//
// Export: mformat makes a blank image of the disk's format in a temporary file (beside the
// target file; in the temporary folder for a block device) and mlabel labels it. Then,
// directory by directory from the root, the directory's entries are copied into a
// staging folder under their DOS names with their DOS stamps (sub-directories empty) and
// go onto the image by one mcopy, in the order the platform lists them; mattrib then sets
// what mcopy does not give (mcopy marks files archive, and nothing else). The finished
// image is renamed over the target file, or written onto the block device.
//
// Import: the boot sector (minfo) must be that of one of the five formats, whose cluster
// counts make them FAT12, and the image exactly that size. mcopy copies the whole tree
// into a work folder on the shelf; mdir's total gives the bytes that must have come
// over, mlabel the label, mattrib's listing the attributes. The folder then goes onto
// the shelf in one rename.
//
// mtools runs from an argument vector, no shell, on "-i FILE" and "::/..." paths, with
// standard input from /dev/null (a name clash question fails the copy instead of
// waiting), and without the user's configuration: HOME and MTOOLSRC point at nothing,
// the MTOOLS_ variables are dropped, its sanity checks are on and the locale is C.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/host.h"
#include "platform/internal.h"
#include "platform/shelf.h"

extern char** environ;

namespace dos {
namespace {

namespace fs = std::filesystem;

// Characters of DOS names that mcopy does not store in a short name as they are.
constexpr const char* NameCharsMtoolsRefuses = "'";
// Characters DOS's LABEL refuses, and '^', which mlabel does not store as it is.
constexpr const char* LabelCharsRefused = "\"*+,./:;<=>?[\\]^|";

// This process's environment without the user's mtools settings, and with mtools' own.
std::vector<std::string> mtoolsEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        if (setting.rfind("MTOOLS", 0) != 0 && setting.rfind("HOME=", 0) != 0 && setting.rfind("LC_ALL=", 0) != 0)
            environment.push_back(setting);
    }
    for (const char* setting : {"HOME=/nonexistent", "MTOOLSRC=/dev/null", "MTOOLS_SKIP_CHECK=0", "LC_ALL=C"})
        environment.push_back(setting);
    return environment;
}

// The first line of a text that holds anything.
std::string firstLine(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \t") != std::string::npos) return line;
    return std::string();
}

// Runs an mtools command (its standard output in *output when given): 0 when it exited
// with 0, ImageNoMtools when it cannot be run, else `failure` with its message in *detail.
int mtools(const std::vector<std::string>& argv, int failure, std::string* detail, std::string* output = nullptr) {
    std::string out, errors;
    const int status = runProgram(argv, mtoolsEnvironment(), &out, &errors);
    if (output != nullptr) *output = out;
    if (status == 0) return 0;
    *detail = status == -1 ? argv[0] : argv[0] + ": " + firstLine(errors.empty() ? out : errors);
    return status == -1 ? ImageNoMtools : failure;
}

// A host failure: the thing and the host's reason in *detail. ImageFailed.
int hostFailure(const std::string& what, std::string* detail) {
    *detail = what + ": " + std::strerror(errno);
    return ImageFailed;
}

// The folder for temporary files.
std::string tempFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

// Removes a folder and all below it, read-only folders included. Quietly.
void removeTree(const std::string& path) {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        host::countOne();
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            host::countOne();
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    host::countOne();
    fs::remove_all(path, ignored);
}

// Sets a host entry's modification time to the DOS stamp a host time shows. 0 or -1.
int setStampTime(const std::string& path, time_t hostTime) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(hostTimeFromStamp(stampFromHostTime(hostTime)));
    times[1].tv_nsec = 0;
    return host::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// ---- Export ---------------------------------------------------------------------------

// The image paths needing each mattrib change ("-a", "+r", "+h", "+s").
using Changes = std::map<std::string, std::vector<std::string>>;

// Notes what an entry needs beyond what mcopy gives it (files archive, nothing else).
void noteChanges(uint8_t attributes, bool file, const std::string& imagePath, Changes* changes) {
    if (file && (attributes & AttrArchive) == 0) (*changes)["-a"].push_back(imagePath);
    if ((attributes & AttrReadOnly) != 0) (*changes)["+r"].push_back(imagePath);
    if ((attributes & AttrHidden) != 0) (*changes)["+h"].push_back(imagePath);
    if ((attributes & AttrSystem) != 0) (*changes)["+s"].push_back(imagePath);
}

// Puts the regular files and sub-directories of a disk's host folder on the image below
// dosDir ("" for the root, else "SUB/DEEP/"), then each sub-directory's. 0 or an Image
// code. Links and devices (system entries the platform does not open) stay behind.
int copyDirectory(const std::string& image, const std::string& hostDir, const std::string& dosDir,
                  const std::string& staging, Changes* changes, std::string* detail) {
    std::vector<FolderEntry> listing;
    const FolderRef folder = openHostFolder(hostDir);
    if (folder == nullptr || listFolder(*folder, &listing) != 0) return hostFailure(hostDir, detail);
    std::vector<std::string> argv = {"mcopy", "-s", "-m", "-i", image}, staged;
    std::vector<std::pair<std::string, std::string>> folders;  // host path, DOS path
    for (const FolderEntry& entry : listing) {
        const std::string entryPath = joinHost(hostDir, entry.host);
        struct stat info;
        if (host::lstat(entryPath.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) continue;
        const std::string dosPath = dosDir + entry.dos;
        if (entry.dos.find_first_of(NameCharsMtoolsRefuses) != std::string::npos) {
            *detail = "the name " + dosPath;
            return ImageUnwritable;
        }
        const std::string copy = joinHost(staging, entry.dos);
        std::error_code error;
        if (S_ISREG(info.st_mode) && !host::counted(fs::copy_file(entryPath, copy, error))) {
            *detail = entryPath + ": " + error.message();
            return ImageFailed;
        }
        if ((S_ISDIR(info.st_mode) && host::mkdir(copy.c_str(), 0755) != 0) || setStampTime(copy, info.st_mtim.tv_sec) != 0)
            return hostFailure(copy, detail);
        staged.push_back(copy);
        noteChanges(attributesOf(entry.host, entryPath, info), S_ISREG(info.st_mode), "::/" + dosPath, changes);
        if (S_ISDIR(info.st_mode)) folders.push_back({entryPath, dosPath + "/"});
    }
    if (!staged.empty()) {
        argv.insert(argv.end(), staged.begin(), staged.end());
        argv.push_back("::/" + dosDir);
        const int copied = mtools(argv, ImageFailed, detail);
        std::error_code ignored;
        for (const std::string& copy : staged) host::counted(fs::remove(copy, ignored));
        if (copied != 0) return copied;
    }
    for (const auto& [folder, dosPath] : folders) {
        const int result = copyDirectory(image, folder, dosPath, staging, changes, detail);
        if (result != 0) return result;
    }
    return 0;
}

// Makes the image of a disk in an existing file of the format's size. 0 or an Image code.
int buildImage(const std::string& image, const std::string& root, int formatK, const std::string& label,
               std::string* detail) {
    int result = mtools({"mformat", "-i", image, "-f", std::to_string(formatK), "::"}, ImageFailed, detail);
    if (result == 0 && !label.empty()) result = mtools({"mlabel", "-i", image, "::" + label}, ImageFailed, detail);
    if (result != 0) return result;
    std::string staging = tempFolder() + "/morvanta-export.XXXXXX";
    if (host::mkdtemp(staging.data()) == nullptr) return hostFailure(tempFolder(), detail);
    Changes changes;
    result = copyDirectory(image, root, "", staging, &changes, detail);
    removeTree(staging);
    for (const auto& [change, paths] : changes) {
        if (result != 0) break;
        std::vector<std::string> argv = {"mattrib", "-i", image, change};
        argv.insert(argv.end(), paths.begin(), paths.end());
        result = mtools(argv, ImageFailed, detail);
    }
    return result;
}

// Writes the whole image (open as fd) onto a block device, as dd would. 0 or ImageFailed.
int writeDevice(int fd, off_t size, const std::string& device, std::string* detail) {
    std::string bytes(static_cast<size_t>(size), '\0');
    if (host::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return hostFailure("the image", detail);
    const int out = host::open(device.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) return hostFailure(device, detail);
    bool written = true;
    for (size_t done = 0; done < bytes.size() && written;) {
        const ssize_t n = host::write(out, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            if (n == 0) errno = ENOSPC;
            written = false;
        }
    }
    written = written && host::fsync(out) == 0;
    const int err = errno;
    host::close(out);
    errno = err;
    return written ? 0 : hostFailure(device, detail);
}

// ---- Import ---------------------------------------------------------------------------

// The number after "key" at the start of a line of minfo's report, or -1.
long reported(const std::string& report, const std::string& key) {
    const size_t at = report.find("\n" + key);
    return at == std::string::npos ? -1 : std::strtol(report.c_str() + at + 1 + key.size(), nullptr, 10);
}

// The format of a floppy image by its boot sector, checked against the image's size.
// 0, or an Image code.
int imageFormat(const std::string& image, int* formatK, std::string* detail) {
    struct stat info;
    if (host::stat(image.c_str(), &info) != 0) return hostFailure(image, detail);
    off_t size = info.st_size;
    if (S_ISBLK(info.st_mode)) {
        const int fd = host::open(image.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return hostFailure(image, detail);
        size = host::lseek(fd, 0, SEEK_END);
        host::close(fd);
    } else if (!S_ISREG(info.st_mode)) {
        *detail = "neither a regular file nor a block device";
        return ImageNotFloppy;
    }
    std::string report;
    const int read = mtools({"minfo", "-i", image, "::"}, ImageNotFloppy, detail, &report);
    if (read != 0) return read;
    const long sectorBytes = reported(report, "sector size:");
    const long clusterSectors = reported(report, "cluster size:");
    const long rootEntries = reported(report, "max available root directory slots:");
    long sectors = reported(report, "small size:");
    if (sectors == 0) sectors = reported(report, "big size:");
    const FloppyFormat* format = sectors % 2 == 0 ? floppyFormat(static_cast<int>(sectors / 2)) : nullptr;
    if (format == nullptr || sectorBytes != 512 || clusterSectors * 512 != static_cast<long>(format->bytesPerCluster) ||
        rootEntries != static_cast<long>(format->rootEntries)) {
        *detail = "its boot sector gives " + std::to_string(sectors) + " sectors of " + std::to_string(sectorBytes) +
                  " bytes, " + std::to_string(clusterSectors) + " per cluster, " + std::to_string(rootEntries) +
                  " root entries";
        return ImageNotFloppy;
    }
    *formatK = format->sizeK;
    if (size != static_cast<off_t>(format->sizeK) * 1024) {
        *detail = std::to_string(size) + " bytes where a " + std::to_string(format->sizeK) + "K floppy has " +
                  std::to_string(format->sizeK * 1024);
        return ImageDamaged;
    }
    return 0;
}

// The bytes of all files listed, from the last total line of mdir's listing, or -1.
long long listedBytes(const std::string& listing) {
    long long bytes = -1;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t files = line.find(" file"), end = line.rfind(" bytes");
        if (files == std::string::npos || end == std::string::npos || end < files || line.find("free") != std::string::npos)
            continue;
        std::string digits;  // "900 000": mdir groups the digits
        for (size_t i = line.find(' ', files + 1); i < end; ++i)
            if (line[i] >= '0' && line[i] <= '9') digits += line[i];
        bytes = digits.empty() || digits.size() > 15 ? -1 : std::strtoll(digits.c_str(), nullptr, 10);
    }
    return bytes;
}

// The bytes of the regular files below a host folder.
long long bytesBelow(const std::string& folder) {
    long long bytes = 0;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        host::countOne();
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored))
            bytes += static_cast<long long>(it->file_size(ignored));
    }
    return bytes;
}

// The volume label mlabel shows: the 11 characters DOS shows where mtools keeps a long
// form too ("(abbr=...)"), without the padding.
std::string shownLabel(const std::string& shown) {
    const std::string key = "Volume label is ";
    const size_t at = shown.find(key);
    if (at == std::string::npos) return std::string();
    std::string label = shown.substr(at + key.size());
    label = label.substr(0, label.find('\n'));
    const size_t abbr = label.find(" (abbr=");
    if (abbr != std::string::npos) label = label.substr(abbr + 7, label.find(')', abbr) - abbr - 7);
    label.erase(label.find_last_not_of(' ') + 1);
    return label.substr(0, 11);
}

// Gives the entries copied into the work folder the attributes of mattrib's recursive
// listing ("  A  SHR     ::/PATH"), entries below before the directory above them (so a
// read-only directory is made so last). 0 or an Image code.
int applyAttributes(const std::string& listing, const std::string& work, std::string* detail) {
    std::vector<std::pair<std::string, uint8_t>> entries;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() <= 16 || line.compare(13, 3, "::/") != 0) continue;  // the root itself: nothing
        const uint8_t attributes = (line[2] == 'A' ? AttrArchive : 0) | (line[5] == 'S' ? AttrSystem : 0) |
                                   (line[6] == 'H' ? AttrHidden : 0) | (line[7] == 'R' ? AttrReadOnly : 0);
        entries.push_back({line.substr(16), attributes});
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::string entryPath = work + "/" + entry->first;
        struct stat info;
        if (host::lstat(entryPath.c_str(), &info) != 0) {
            *detail = entry->first + " did not come over";
            return ImageDamaged;
        }
        if (setHostAttributes(entryPath, info, entry->second, AttrReadOnly | AttrHidden | AttrSystem | AttrArchive) != 0)
            return hostFailure(entryPath, detail);
    }
    return 0;
}

// Copies the whole disk of an image into the (empty) work folder and gives its label.
// 0 or an Image code.
int readImage(const std::string& image, const std::string& work, int formatK, std::string* label,
              std::string* detail) {
    int result = mtools({"mcopy", "-s", "-m", "-i", image, "::/", work + "/"}, ImageDamaged, detail);
    if (result != 0) return result;
    std::error_code ignored;
    std::string listing, attributes, shown;
    if (!host::counted(fs::is_empty(work, ignored))) {
        result = mtools({"mdir", "-/", "-a", "-i", image, "::/"}, ImageDamaged, detail, &listing);
        if (result != 0) return result;
        const long long listed = listedBytes(listing), came = bytesBelow(work);
        if (listed != came) {
            *detail = "its directories list " + std::to_string(listed) + " bytes, " + std::to_string(came) +
                      " could be read";
            return ImageDamaged;
        }
    }
    result = mtools({"mlabel", "-s", "-i", image, "::"}, ImageDamaged, detail, &shown);
    if (result != 0) return result;
    *label = shownLabel(shown);
    if (!diskFits(work, formatK, !label->empty())) {
        *detail = "it holds more than a " + std::to_string(formatK) + "K disk";
        return ImageDamaged;
    }
    if (!host::counted(fs::is_empty(work, ignored))) {
        result = mtools({"mattrib", "-/", "-i", image, "::/"}, ImageDamaged, detail, &attributes);
        if (result == 0) result = applyAttributes(attributes, work, detail);
    }
    host::utimensat(AT_FDCWD, work.c_str(), nullptr, 0);  // the root has no stamp of its own
    return result;
}

}  // namespace

int shelfExport(int drive, const std::string& name, const std::string& imageFile, std::string* detail) {
    detail->clear();
    std::string root, label;
    int formatK = 0;
    if (shelfDisk(drive, name, &root, &formatK, &label) != 0) return ImageNoDisk;
    for (unsigned char c : label) {
        if (c < 0x20 || c >= 0x7F || std::strchr(LabelCharsRefused, c) != nullptr) {
            *detail = "the label \"" + label + "\"";
            return ImageUnwritable;
        }
    }
    // A block device is written in place; anything else that exists must be a regular
    // file, replaced (through a link: the file it names) by a complete image.
    struct stat target;
    const bool exists = host::stat(imageFile.c_str(), &target) == 0;
    const bool device = exists && S_ISBLK(target.st_mode);
    if (exists && !device && !S_ISREG(target.st_mode)) {
        *detail = imageFile + ": neither a regular file nor a block device";
        return ImageFailed;
    }
    std::string path = imageFile;
    if (exists && !device) {
        char* real = host::realpath(imageFile.c_str(), nullptr);
        if (real != nullptr) path = real;
        std::free(real);
    }
    std::string temp = (device ? tempFolder() + "/morvanta-image" : path) + ".XXXXXX";
    const int fd = host::mkstemp(temp.data());
    if (fd < 0) return hostFailure(path, detail);
    const off_t size = static_cast<off_t>(formatK) * 1024;
    int result = host::ftruncate(fd, size) == 0 ? buildImage(temp, root, formatK, label, detail) : hostFailure(temp, detail);
    if (result == 0 && device) {
        result = writeDevice(fd, size, imageFile, detail);
    } else if (result == 0) {
        mode_t mode = target.st_mode & 07777;
        if (!exists) {
            const mode_t mask = host::umask(0);
            host::umask(mask);
            mode = 0666 & ~mask;
        }
        if (host::fchmod(fd, mode) != 0 || host::fsync(fd) != 0 || host::rename(temp.c_str(), path.c_str()) != 0)
            result = hostFailure(path, detail);
    }
    host::close(fd);
    if (result != 0 || device) host::unlink(temp.c_str());
    return result;
}

int shelfImport(int drive, const std::string& imageFile, const std::string& wanted, std::string* name,
                std::string* detail) {
    detail->clear();
    if (!isFloppyDrive(drive)) return ImageNoDisk;
    int formatK = 0;
    int result = imageFormat(imageFile, &formatK, detail);
    if (result != 0) return result;
    std::string work, label;
    const int made = shelfWorkFolder(drive, wanted, &work);
    if (made != 0) {
        *detail = made == -2 ? wanted : "the shelf cannot be written";
        return made == -2 ? ImageNameTaken : ImageFailed;
    }
    result = readImage(imageFile, work, formatK, &label, detail);
    if (result == 0) {
        const int added = shelfAdd(drive, work, wanted, formatK, label, name);
        if (added != 0) {
            *detail = added == -2 ? wanted : "the shelf cannot be written";
            result = added == -2 ? ImageNameTaken : ImageFailed;
        }
    }
    if (result != 0) removeTree(work);
    return result;
}

}  // namespace dos
