// sample_catalog.h - a small catalog to save and load, for the catalog file's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/catalogcodec.h"
#include "catalog/dirtable.h"
#include "catalog/filetable.h"

namespace test_support {

// Makes the catalog's tables (`directories` directory rows, room for `files` file rows and
// ten more) and logs `files` files F0.TXT, F1.TXT, ... in C:\DOCS.
inline void fillCatalog(catalog::Catalog& cat, int files, int16_t directories) {
    catalog::createDirectoryTable(cat.dirs, directories);
    catalog::createFileTable(cat.files, static_cast<int16_t>(files + 10));
    const int16_t dir = catalog::addDirectory(cat.dirs, "C:\\DOCS");
    for (int i = 0; i < files; ++i)
        catalog::recordLoggedFile(cat.files, ("F" + std::to_string(i) + ".TXT").c_str(), dir, 1000 + i, true,
                                  static_cast<uint16_t>(i), 0x5821);
}

// The catalog as its file holds it.
inline std::vector<uint8_t> catalogBytes(const catalog::Catalog& cat) {
    std::vector<uint8_t> bytes;
    catalog::encodeCatalog(cat, &bytes);
    return bytes;
}

}  // namespace test_support
