// programfiles.cpp - the files that come with the programs (the manual): found beside
// the installed programs, or in the source tree of a run from a build folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"

// Set by the build: the programs' data folder relative to the folder that holds the
// installed programs, and the source tree's copy of the same files.
#ifndef MORVANTA_DATA_FROM_BIN
#define MORVANTA_DATA_FROM_BIN "../share/morvanta"
#endif
#ifndef MORVANTA_SOURCE_DATA
#define MORVANTA_SOURCE_DATA ""
#endif

namespace dos {
namespace {

// The folder that holds the running program, or empty when the host does not say.
std::string programFolder() {
    char path[4096];
    ssize_t length = host::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    path[length] = '\0';
    std::string folder(path);
    size_t cut = folder.rfind('/');
    return cut == std::string::npos ? std::string() : folder.substr(0, cut == 0 ? 1 : cut);
}

// Opens a regular file for reading: its descriptor (non-blocking, which changes nothing
// for a regular file), or -1.
int openRegular(const std::string& path) {
    int fd;
    do {
        fd = host::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info;
    if (host::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        host::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int streamOpenProgramFile(Stream* stream, const char* name) {
    *stream = Stream();
    // A plain name only: it must not reach outside the two folders.
    bool plain = name != nullptr && *name != '\0' && std::strpbrk(name, "/\\:") == nullptr &&
                 std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
    if (plain) {
        std::vector<std::string> places;
        std::string folder = programFolder();
        if (!folder.empty()) places.push_back(folder + "/" + MORVANTA_DATA_FROM_BIN);
        if (*MORVANTA_SOURCE_DATA != '\0') places.push_back(MORVANTA_SOURCE_DATA);
        for (const std::string& place : places) {
            int fd = openRegular(place + "/" + name);
            if (fd < 0) continue;
            streamOnHandle(stream, adoptHostFile(fd));
            setLastError(0);
            return 0;
        }
    }
    setLastError(ErrFileNotFound);
    return -1;
}

}  // namespace dos
