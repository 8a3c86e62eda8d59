// host.h - the host calls the platform makes, each one counted (dos::hostCalls).
//
// Every call the platform makes on the host goes through one of these wrappers, named
// after the call it makes, so the count is exact: the benchmark reports it per block
// and per logging pass. A library routine that may make several system calls
// (realpath, mkstemp, posix_spawn, ...) counts as one; std::filesystem, used only to
// stage floppy images for mtools (shelfimage.cpp), is counted the same way at each use.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace dos::host {

// The calls made so far, and among them the handle reads and writes that moved file data.
inline uint64_t calls = 0;
inline uint64_t dataCalls = 0;

// Counts one call; its result (and errno) pass through.
template <typename Result>
Result counted(Result result) {
    ++calls;
    return result;
}

// Counts one call made by a library routine whose result is of no use here.
inline void countOne() { ++calls; }

// Counts one handle read or write and, when it moved bytes, one data call; the result
// (and errno) pass through.
inline ssize_t countedData(ssize_t result) {
    ++calls;
    if (result > 0) ++dataCalls;
    return result;
}

// ---- Descriptors ----------------------------------------------------------------------
inline int open(const char* path, int flags, mode_t mode = 0) { return counted(::open(path, flags, mode)); }
inline int openat(int dir, const char* name, int flags, mode_t mode = 0) {
    return counted(::openat(dir, name, flags, mode));
}
inline int close(int fd) { return counted(::close(fd)); }
inline ssize_t read(int fd, void* buffer, size_t count) { return counted(::read(fd, buffer, count)); }
inline ssize_t write(int fd, const void* buffer, size_t count) { return counted(::write(fd, buffer, count)); }
// A handle's read or write of file data at a place of the file (countedData).
inline ssize_t readData(int fd, void* buffer, size_t count, off_t at) {
    return countedData(::pread(fd, buffer, count, at));
}
inline ssize_t writeData(int fd, const void* buffer, size_t count, off_t at) {
    return countedData(::pwrite(fd, buffer, count, at));
}
inline ssize_t pread(int fd, void* buffer, size_t count, off_t at) { return counted(::pread(fd, buffer, count, at)); }
inline ssize_t pwrite(int fd, const void* buffer, size_t count, off_t at) {
    return counted(::pwrite(fd, buffer, count, at));
}
inline off_t lseek(int fd, off_t offset, int whence) { return counted(::lseek(fd, offset, whence)); }
inline int fcntl(int fd, int command, long argument = 0) { return counted(::fcntl(fd, command, argument)); }
inline int ftruncate(int fd, off_t length) { return counted(::ftruncate(fd, length)); }
inline int fsync(int fd) { return counted(::fsync(fd)); }
inline int flock(int fd, int operation) { return counted(::flock(fd, operation)); }
inline int pipe2(int fds[2], int flags) { return counted(::pipe2(fds, flags)); }
inline int poll(struct pollfd* fds, nfds_t count, int timeout) { return counted(::poll(fds, count, timeout)); }
inline int isatty(int fd) { return counted(::isatty(fd)); }
inline ssize_t getdents64(int fd, void* buffer, size_t size) { return counted(::getdents64(fd, buffer, size)); }

// ---- Status ---------------------------------------------------------------------------
inline int stat(const char* path, struct stat* info) { return counted(::stat(path, info)); }
inline int lstat(const char* path, struct stat* info) { return counted(::lstat(path, info)); }
inline int fstat(int fd, struct stat* info) { return counted(::fstat(fd, info)); }
inline int fstatat(int dir, const char* name, struct stat* info, int flags) {
    return counted(::fstatat(dir, name, info, flags));
}
inline int statvfs(const char* path, struct statvfs* info) { return counted(::statvfs(path, info)); }
inline int access(const char* path, int mode) { return counted(::access(path, mode)); }
inline int faccessat(int dir, const char* name, int mode, int flags) {
    return counted(::faccessat(dir, name, mode, flags));
}
inline ssize_t readlink(const char* path, char* buffer, size_t size) {
    return counted(::readlink(path, buffer, size));
}
inline ssize_t readlinkat(int dir, const char* name, char* buffer, size_t size) {
    return counted(::readlinkat(dir, name, buffer, size));
}

// ---- Changes --------------------------------------------------------------------------
inline int mkdir(const char* path, mode_t mode) { return counted(::mkdir(path, mode)); }
inline int mkdirat(int dir, const char* name, mode_t mode) { return counted(::mkdirat(dir, name, mode)); }
inline int rmdir(const char* path) { return counted(::rmdir(path)); }
inline int unlink(const char* path) { return counted(::unlink(path)); }
inline int unlinkat(int dir, const char* name, int flags) { return counted(::unlinkat(dir, name, flags)); }
inline int rename(const char* from, const char* to) { return counted(::rename(from, to)); }
inline int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    return counted(::renameat2(fromDir, from, toDir, to, flags));
}
inline int link(const char* from, const char* to) { return counted(::link(from, to)); }
inline int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    return counted(::linkat(fromDir, from, toDir, to, flags));
}
inline int symlink(const char* target, const char* path) { return counted(::symlink(target, path)); }
inline int symlinkat(const char* target, int dir, const char* name) {
    return counted(::symlinkat(target, dir, name));
}
inline int chmod(const char* path, mode_t mode) { return counted(::chmod(path, mode)); }
inline int fchmod(int fd, mode_t mode) { return counted(::fchmod(fd, mode)); }
inline int fchmodat(int dir, const char* name, mode_t mode, int flags) {
    return counted(::fchmodat(dir, name, mode, flags));
}
// chmod that never follows a link (Linux 6.6; ENOSYS before).
inline int fchmodat2(int dir, const char* name, mode_t mode, int flags) {
    return counted(static_cast<int>(::syscall(452 /* fchmodat2 */, dir, name, mode, flags)));
}
inline int utimensat(int dir, const char* name, const struct timespec times[2], int flags) {
    return counted(::utimensat(dir, name, times, flags));
}
inline int futimens(int fd, const struct timespec times[2]) { return counted(::futimens(fd, times)); }
inline mode_t umask(mode_t mask) { return counted(::umask(mask)); }

// ---- Extended attributes ----------------------------------------------------------------
inline ssize_t lgetxattr(const char* path, const char* key, void* value, size_t size) {
    return counted(::lgetxattr(path, key, value, size));
}
inline int lsetxattr(const char* path, const char* key, const void* value, size_t size, int flags) {
    return counted(::lsetxattr(path, key, value, size, flags));
}
inline int lremovexattr(const char* path, const char* key) { return counted(::lremovexattr(path, key)); }
inline int fremovexattr(int fd, const char* key) { return counted(::fremovexattr(fd, key)); }
inline int fsetxattr(int fd, const char* key, const void* value, size_t size, int flags) {
    return counted(::fsetxattr(fd, key, value, size, flags));
}
inline ssize_t llistxattr(const char* path, char* list, size_t size) {
    return counted(::llistxattr(path, list, size));
}

// ---- Library routines (each counted once) ------------------------------------------------
inline char* realpath(const char* path, char* resolved) { return counted(::realpath(path, resolved)); }
inline char* getcwd(char* buffer, size_t size) { return counted(::getcwd(buffer, size)); }
inline int mkstemp(char* pattern) { return counted(::mkstemp(pattern)); }
inline char* mkdtemp(char* pattern) { return counted(::mkdtemp(pattern)); }
inline pid_t getpid() { return counted(::getpid()); }
inline uid_t geteuid() { return counted(::geteuid()); }
inline pid_t waitpid(pid_t child, int* status, int options) { return counted(::waitpid(child, status, options)); }
inline int posix_spawn(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
                       const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    return counted(::posix_spawn(child, path, actions, attributes, argv, envp));
}
inline int posix_spawnp(pid_t* child, const char* file, const posix_spawn_file_actions_t* actions,
                        const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    return counted(::posix_spawnp(child, file, actions, attributes, argv, envp));
}

}  // namespace dos::host
