// printer.cpp - the printer device PRN.
//
// MORVANTA_PRINTER names the printer: "|command" is a command that takes the text on
// its standard input, anything else a file that the text is appended to. Unset: the
// command "lp" when it is on the PATH, else the file PRN.TXT in the folder the program
// was started in. A command printer keeps the job in memory and runs the command once,
// when the stream is closed, so that Retry after a failure prints the whole job again.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/internal.h"

extern char** environ;

namespace dos {
namespace {

struct Printer {
    bool command = false;
    std::string commandText;  // command printer: the shell command
    std::string job;          // command printer: the text so far
    int fd = -1;              // file printer: the file, open for appending
    ~Printer() {
        if (fd >= 0) host::close(fd);
    }
};

bool executable(const std::string& path) {
    struct stat info;
    return host::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && host::access(path.c_str(), X_OK) == 0;
}

// Whether the first word of a shell command names a program that can be run.
bool commandFound(const std::string& command) {
    size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    size_t end = command.find_first_of(" \t", start);
    std::string word = command.substr(start, end == std::string::npos ? end : end - start);
    if (word.find('/') != std::string::npos) return executable(word);
    const char* path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= dirs.size()) {
        size_t colon = dirs.find(':', pos);
        if (colon == std::string::npos) colon = dirs.size();
        std::string dir = dirs.substr(pos, colon - pos);
        if (executable(joinHost(dir.empty() ? "." : dir, word))) return true;
        pos = colon + 1;
    }
    return false;
}

// Writes all bytes to a descriptor with SIGPIPE held back, counting them in *done.
// 0, or -1 with errno set.
int writeAll(int fd, const char* data, size_t count, size_t* done) {
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    int result = 0;
    while (*done < count) {
        ssize_t n = host::write(fd, data + *done, count - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            result = -1;
            break;
        }
        *done += static_cast<size_t>(n);
    }
    int err = errno;
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) {
        struct timespec zero = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return result;
}

// Runs the command with the job on its standard input (its output is dropped).
// 0 when it took all the text and ended with status 0; -1 otherwise.
int runCommand(const std::string& command, const std::string& job) {
    int fds[2];
    if (host::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t child = -1;
    int spawned = host::posix_spawn(&child, "/bin/sh", &actions, nullptr,
                              const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    host::close(fds[0]);
    if (spawned != 0) {
        host::close(fds[1]);
        return -1;
    }
    size_t done = 0;
    int written = writeAll(fds[1], job.data(), job.size(), &done);
    host::close(fds[1]);
    int status = 0;
    while (host::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return written == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

}  // namespace

int printerOpen(std::shared_ptr<void>* device) {
    auto printer = std::make_shared<Printer>();
    const char* setting = getenv("MORVANTA_PRINTER");
    std::string target;
    if (setting != nullptr && setting[0] != 0) {
        target = setting;
    } else {
        target = commandFound("lp") ? "|lp" : joinHost(startHostDirectory(), "PRN.TXT");
    }
    if (target[0] == '|') {
        printer->command = true;
        printer->commandText = target.substr(1);
        if (!commandFound(printer->commandText)) {
            setLastError(ErrFileNotFound);
            return -1;
        }
    } else {
        if (target[0] != '/') target = joinHost(startHostDirectory(), target);
        printer->fd = host::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (printer->fd < 0) {
            setLastError(dosErrorOf(errno));
            return -1;
        }
    }
    *device = printer;
    setLastError(0);
    return 0;
}

int printerWrite(void* device, const uint8_t* data, size_t count) {
    Printer* printer = static_cast<Printer*>(device);
    if (printer->command) {
        printer->job.append(reinterpret_cast<const char*>(data), count);
        return 0;
    }
    size_t done = 0;  // what reached the file stays there; Retry sends the rest
    for (;;) {
        if (writeAll(printer->fd, reinterpret_cast<const char*>(data), count, &done) == 0)
            return 0;
        if (!askCriticalHandler(CritPrinterOutOfPaper, -1)) {
            setLastError(ErrGeneralFailure);
            return -1;
        }
    }
}

int printerClose(void* device) {
    Printer* printer = static_cast<Printer*>(device);
    if (!printer->command) return 0;
    for (;;) {
        if (runCommand(printer->commandText, printer->job) == 0) return 0;
        if (!askCriticalHandler(CritPrinterOutOfPaper, -1)) {
            setLastError(ErrGeneralFailure);
            return -1;
        }
    }
}

}  // namespace dos
