// fake_shell.h - what the catalog tests' stand-in shell recorded.
#pragma once

#include <string>
#include <vector>

namespace fake_shell {

// Every showMessage call as "first|second", and "<clear>" for clearMessageLine, in
// call order.
std::vector<std::string>& messages();

// Every errorBox message, in call order (the stand-in box waits for no key).
std::vector<std::string>& errorBoxes();

}  // namespace fake_shell
