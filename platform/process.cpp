// process.cpp - running another program: an argument vector (no shell), standard input
// from /dev/null, its standard output and standard error taken in full.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host.h"
#include "platform/internal.h"

namespace dos {

int runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               std::string* output, std::string* errors) {
    output->clear();
    errors->clear();
    if (argv.empty()) return -1;
    int outPipe[2], errPipe[2];
    if (host::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
    if (host::pipe2(errPipe, O_CLOEXEC) != 0) {
        host::close(outPipe[0]);
        host::close(outPipe[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args, env;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    for (const std::string& setting : environment) env.push_back(const_cast<char*>(setting.c_str()));
    args.push_back(nullptr);
    env.push_back(nullptr);
    pid_t child = -1;
    // posix_spawnp looks the program up on the PATH of this process's environment.
    const int spawned = host::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    host::close(outPipe[1]);
    host::close(errPipe[1]);

    // Both pipes are read together, so a child that fills one never waits on the other.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {output, errors};
    int open = spawned == 0 ? 2 : 0;
    while (open > 0) {
        if (host::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = host::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    host::close(outPipe[0]);
    host::close(errPipe[0]);
    if (spawned != 0) return -1;
    int status = 0;
    while (host::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

}  // namespace dos
