// operations.h - the menu's operations bound to the objects of the run.
#pragma once

#include "engine/workspace.h"
#include "shell/menubar.h"
#include "shell/program.h"

namespace shell {

// What the engine's runs work on in this program: its catalog and block-file object,
// the application's two transfer buffers, its screen services and the start location.
engine::Workspace programWorkspace(Program& program);

// Every menu operation of the program that exists, each working on the program's
// objects. The program must outlive the operations.
MenuOperations programOperations(Program& program);

}  // namespace shell
