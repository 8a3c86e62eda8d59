// settings.cpp - the shell's view of the setup record.
#include "shell/settings.h"

namespace shell {
namespace {

// Used whenever no record is bound, with SetupRecord's default values.
catalog::SetupRecord ownRecord;
catalog::SetupRecord* bound = nullptr;

}  // namespace

void useSetupRecord(catalog::SetupRecord* setup) { bound = setup; }

// Every accessor below goes through this call, so binding or unbinding takes effect at once for
// all of them.
catalog::SetupRecord& setupRecord() { return bound != nullptr ? *bound : ownRecord; }

bool soundOn() { return setupRecord().soundOn != 0; }
void setSoundOn(bool on) { catalog::setSoundOn(setupRecord(), on ? 1 : 0); }

bool dosVerify() { return setupRecord().dosVerify != 0; }
void setDosVerify(bool on) { catalog::setDosVerify(setupRecord(), on ? 1 : 0); }

const char* catalogName() { return setupRecord().catalogName.c_str(); }

void setCatalogName(const char* given) { catalog::setCatalogName(setupRecord(), given); }

int destDrive() { return setupRecord().destDrive; }

void resetSettings() {
    bound = nullptr;
    // Only the shell's own record is reset; a record that was bound is left as it is.
    ownRecord = catalog::SetupRecord();
}

}  // namespace shell
