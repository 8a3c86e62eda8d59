// program.cpp - the catalog of the run.
#include "shell/program.h"

namespace shell {

catalog::Catalog& programCatalog() {
    // Created on first use, before the main routine asks for anything; the setup
    // record takes over the DOS verify flag then and puts it back at the end.
    struct Owned {
        catalog::Catalog catalog;
        Owned() { catalog::takeOverDosVerify(catalog.setup); }
        ~Owned() { catalog::putBackDosVerify(catalog.setup); }
    };
    static Owned owned;
    return owned.catalog;
}

media::BlockFileIo& programBlockIo() {
    static media::BlockFileIo io;
    return io;
}

}  // namespace shell
