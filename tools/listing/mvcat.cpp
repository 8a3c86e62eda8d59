// mvcat - lists every block file on a backup disk: the path of the backed-up file stored
// in each block's header, sub-directories 0 to 39 in order, files in directory order.
#include <cstdio>
#include <string>

#include "media/blockfile.h"
#include "media/disklayout.h"
#include "platform/dos.h"

namespace {

void printUsage() {
    std::fputs("MVCAT - Directory Command For MORVANTA Plus Backup Disks\n", stderr);
    std::fputs("Part Of The MORVANTA Plus Hard Disk Backup System\n", stderr);
    std::fputs("Version 1.01\n\n", stderr);
    std::fputs("Usage: MVCAT <Backup Drive>\n\n", stderr);
    std::fputs("For Example: MVCAT B:\n", stderr);
}

// Prints the stored path of every block file on the disk in the drive. A file that is
// no block file is passed over without a line.
void listBackupDisk(const std::string& drive) {
    media::forEachBlockFile(drive, [](const std::string& path) {
        if (const char* name = media::readBlockName(path.c_str())) std::printf("%s\n", name);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (dos::startPlatform("mvcat") != 0) return 1;
    if (argc != 2) {
        printUsage();
        return 0;
    }
    listBackupDisk(argv[1]);
    return 0;
}
