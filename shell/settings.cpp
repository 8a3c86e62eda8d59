// settings.cpp - the shell's view of the setup record and of the catalog's figures.
#include "shell/settings.h"

#include "catalog/filetable.h"
#include "shell/program.h"

namespace shell {
namespace {

StatusFigures (*figureSource)() = nullptr;

catalog::SetupRecord& setup() { return programCatalog().setup; }

// The figures from the catalog: the file table's cached counts and the disk count.
StatusFigures catalogFigures() {
    catalog::Catalog& c = programCatalog();
    StatusFigures f;
    f.backedUp = catalog::countFiles(c.files, catalog::BackedUp);
    f.toRestore = catalog::countFiles(c.files, catalog::ToRestore);
    f.toAdd = catalog::countFiles(c.files, catalog::ToAdd);
    f.queries = catalog::countFiles(c.files, catalog::Query);
    f.totalK = catalog::totalK(c.files);
    f.disks = c.disks.diskCount;
    return f;
}

}  // namespace

bool soundOn() { return setup().soundOn != 0; }
void setSoundOn(bool on) { catalog::setSoundOn(setup(), on ? 1 : 0); }

bool dosVerify() { return setup().dosVerify != 0; }
void setDosVerifySetting(bool on) { setup().dosVerify = on ? 1 : 0; }

const char* catalogName() { return setup().catalogName.c_str(); }

void setCatalogName(const char* given) { catalog::setCatalogName(setup(), given); }

StatusFigures statusFigures() { return figureSource ? figureSource() : catalogFigures(); }

void setStatusFigureSource(StatusFigures (*source)()) { figureSource = source; }

void resetSettings() {
    catalog::SetupRecord& s = setup();
    s.soundOn = 1;
    s.dosVerify = 0;
    s.catalogName = "TARNWICK";
    figureSource = nullptr;
}

}  // namespace shell
