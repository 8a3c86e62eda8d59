// operations.h - the menu's operations bound to the objects of the run.
#pragma once

#include "shell/menubar.h"
#include "shell/program.h"

namespace shell {

// Every menu operation of the program that exists, each working on the program's
// catalog, block-file object, transfer buffers and screen services. The program must
// outlive the operations.
MenuOperations programOperations(Program& program);

}  // namespace shell
