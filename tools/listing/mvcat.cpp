// mvcat - lists every block file on a backup disk: the path of the backed-up file stored
// in each block's header, sub-directories 0 to 39 in order, files in directory order.
#include <cstdio>
#include <string>

#include "media/blockfile.h"
#include "media/disklayout.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "tools/common/toolsupport.h"

namespace {

constexpr const char* Program = "MVCAT";

// Prints the stored path of every block file on the disk in the drive (code page 437,
// shown as UTF-8). A file that is no block file is passed over without a line. A disk
// without block files gets a note on standard error (standard output stays the list).
// 0, or 1 after one line on standard error when the disk could not be read to its end.
int listBackupDisk(int drive) {
    const std::string name = std::string(1, static_cast<char>('A' + drive)) + ":";
    int blocks = 0;
    const int walked = media::forEachBlockFile(name, [&blocks](const std::string& path) {
        if (const char* stored = media::readBlockName(path.c_str())) {
            std::printf("%s\n", dos::cp437ToUtf8(stored).c_str());
            ++blocks;
        }
    });
    if (walked != 0) {
        tools::complain(Program, "Drive " + name + " Cannot Be Read: " + dos::errorText(dos::lastError()));
        return 1;
    }
    if (blocks == 0) std::fprintf(stderr, "No Block Files On The Disk In Drive %s\n", name.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (dos::startPlatform("mvcat") != 0) return 1;
    if (argc != 2) {
        tools::printUsage("MVCAT - Directory Command For MORVANTA Plus Backup Disks", "MVCAT <Backup Drive>",
                          "MVCAT B:");
        return 0;
    }
    int drive;
    if (tools::openBackupDrive(Program, argv[1], &drive) != 0) return 1;
    return listBackupDisk(drive);
}
