// mvpull - restores the files matching the given file specs straight from one
// backup disk, block by block, each to the path stored in its header.
#include <cstdio>
#include <string>
#include <vector>

#include "media/blockfile.h"
#include "media/disklayout.h"
#include "media/matchspec.h"
#include "platform/dos.h"

namespace {

void printUsage() {
    std::fputs("MVPULL - Restore Command For MORVANTA Plus Backup Disks\n", stderr);
    std::fputs("Part Of The MORVANTA Plus Hard Disk Backup System\n", stderr);
    std::fputs("Version 1.01\n\n", stderr);
    std::fputs("Usage: MVPULL <Backup Drive> <File Spec> ...\n\n", stderr);
    std::fputs("For Example: MVPULL B: *.EXE *.SYS C:\\AUTOEXEC.BAT\n", stderr);
}

uint8_t blockBuffer[media::TransferBufferSize];
uint8_t targetBuffer[media::TransferBufferSize];

std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// 1 when the stored path matches the file spec (both compared in upper case): a
// file spec with a directory part must name the stored path's directory exactly;
// its file mask, or the whole file spec without one, is matched against the
// stored file name. 0 otherwise.
int specMatches(const std::string& storedPath, const std::string& spec) {
    size_t storedSlash = storedPath.rfind('\\');
    std::string storedName = storedSlash == std::string::npos ? storedPath : storedPath.substr(storedSlash + 1);
    size_t specSlash = spec.rfind('\\');
    if (specSlash == std::string::npos) return media::matchSpec(storedName.c_str(), spec.c_str()) ? 1 : 0;
    if (storedSlash != specSlash || storedPath.compare(0, storedSlash, spec, 0, specSlash) != 0) return 0;
    return media::matchSpec(storedName.c_str(), spec.c_str() + specSlash + 1) ? 1 : 0;
}

// Restores one block file to its stored path when that matches one of the specs.
void restoreIfMatching(media::BlockFileIo& io, const std::string& blockPath,
                       const std::vector<std::string>& specs) {
    const char* name = media::readBlockName(blockPath.c_str());
    if (name == nullptr) return;
    std::string stored = upperCase(name);
    for (const std::string& spec : specs) {
        if (specMatches(stored, spec) == 0) continue;
        // The stored path comes from the disk: never write where it does not belong.
        if (dos::checkStoredPath(stored.c_str()) != 0) {
            std::fprintf(stderr, "MVPULL: Skipping %s: Stored Path Is Not A Safe DOS Path\n", blockPath.c_str());
            return;
        }
        std::printf("%s\n", stored.c_str());
        std::fflush(stdout);
        size_t slash = stored.rfind('\\');
        if (slash != std::string::npos) media::makePathDirectories(stored.substr(0, slash));
        media::restoreBlock(io, stored.c_str(), blockPath.c_str(), blockBuffer, targetBuffer,
                            sizeof blockBuffer);
        media::clearArchiveBit(stored.c_str());
        return;
    }
}

// Walks sub-directories 0 to 39 of the disk in the drive and restores every block file
// whose stored path matches one of the file specs, at most once each.
void restoreMatching(const std::string& drive, const std::vector<std::string>& specs) {
    media::BlockFileIo io;
    media::forEachBlockFile(drive, [&](const std::string& path) { restoreIfMatching(io, path, specs); });
}

}  // namespace

int main(int argc, char** argv) {
    if (dos::startPlatform("mvpull") != 0) return 1;
    if (argc < 3) {
        printUsage();
        return 0;
    }
    std::vector<std::string> specs;
    for (int i = 2; i < argc; ++i) specs.push_back(upperCase(argv[i]));
    restoreMatching(argv[1], specs);
    return 0;
}
