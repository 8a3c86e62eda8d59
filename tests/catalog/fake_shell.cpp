// fake_shell.cpp - the shell operations the catalog calls, for its tests: messages and
// error boxes are recorded; exceptionBox prints its message on standard error and
// exits with code 0, as the real box does after the key press (death tests match the
// message).
#include <cstdio>
#include <cstdlib>

#include "shell/boxes.h"
#include "shell/screen.h"
#include "tests/catalog/fake_shell.h"

namespace fake_shell {

std::vector<std::string>& messages() {
    static std::vector<std::string> recorded;
    return recorded;
}

std::vector<std::string>& errorBoxes() {
    static std::vector<std::string> recorded;
    return recorded;
}

}  // namespace fake_shell

namespace shell {

void showMessage(const char* first, const char* second) {
    fake_shell::messages().push_back(std::string(first) + "|" + second);
}

void clearMessageLine() { fake_shell::messages().push_back("<clear>"); }

void errorBox(const char* message) { fake_shell::errorBoxes().push_back(message); }

void exceptionBox(const char* message) {
    std::fprintf(stderr, "EXCEPTION: %s\n", message);
    std::fflush(stderr);
    std::exit(0);
}

}  // namespace shell
