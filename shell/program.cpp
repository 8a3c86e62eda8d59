// program.cpp - the objects of the run.
#include "shell/program.h"

#include "platform/dos.h"
#include "shell/settings.h"

namespace shell {

// The settings are bound to the setup record before takeOverDosVerify works on it. The destructor
// undoes both steps in the reverse order.
Program::Program() {
    useSetupRecord(&catalog.setup);
    catalog::takeOverDosVerify(catalog.setup);
}

Program::~Program() {
    catalog::putBackDosVerify(catalog.setup);
    useSetupRecord(nullptr);
}

// A failed directory read leaves startDirectory empty and not half-filled.
void recordStartLocation(Program& program) {
    program.startDrive = dos::currentDrive();
    if (dos::getCurrentDirectory(program.startDrive, &program.startDirectory) != 0)
        program.startDirectory.clear();
}

}  // namespace shell
