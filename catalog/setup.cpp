// setup.cpp - the setup record's DOS verify handling and catalog name.
#include "catalog/setup.h"

#include "platform/dos.h"

namespace catalog {

void takeOverDosVerify(SetupRecord& setup) {
    // Read before setVerify changes the flag, so the value put back at the end is the one found at
    // start.
    setup.dosVerifyAtStart = dos::getVerify() ? 1 : 0;
    dos::setVerify(setup.dosVerify != 0);
}

void putBackDosVerify(const SetupRecord& setup) { dos::setVerify(setup.dosVerifyAtStart != 0); }

void setDosVerify(SetupRecord& setup, int16_t on) {
    setup.dosVerify = on != 0 ? 1 : 0;
    dos::setVerify(setup.dosVerify != 0);
}

void setSoundOn(SetupRecord& setup, int16_t on) { setup.soundOn = on != 0 ? 1 : 0; }

int16_t setCatalogName(SetupRecord& setup, const std::string& argument) {
    // Without a dot, find gives npos and the whole argument is kept; "backup.cat" gives BACKUP,
    // "longername" gives LONGERNA.
    std::string name = argument.substr(0, argument.find('.'));
    if (name.size() > 8) name.resize(8);
    if (name.empty()) return -1;
    setup.catalogName = dos::upperText(name);
    return 0;
}

}  // namespace catalog
