// program.cpp - the objects of the run.
#include "shell/program.h"

#include "shell/settings.h"

namespace shell {

Program::Program() {
    useSetupRecord(&catalog.setup);
    catalog::takeOverDosVerify(catalog.setup);
}

Program::~Program() {
    catalog::putBackDosVerify(catalog.setup);
    useSetupRecord(nullptr);
}

}  // namespace shell
