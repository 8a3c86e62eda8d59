// workspace.h - what the engine's runs work on, lent by the program for one run: the
// Catalog, the block-file object, the two transfer buffers, the screen services and the
// start location where the catalog file is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/catalog.h"
#include "catalog/screenservices.h"
#include "media/blockfile.h"
#include "media/blockjobs.h"

namespace engine {

struct Workspace {
    catalog::Catalog& catalog;
    media::BlockFileIo& io;
    uint8_t* sourceBuffer;  // the first transfer buffer: the file read from
    uint8_t* blockBuffer;   // the second: the file written to
    size_t bufferSize;      // of each buffer
    catalog::ScreenServices& screen;
    int startDrive;                     // where the catalog file lives (0 = A:)
    const std::string& startDirectory;  // and its directory, "C:\..."
    // The threads that encode and decode blocks while a run reads and writes files; 0:
    // the codec runs on the run's own thread. The disks come out the same either way.
    int codecThreads = media::CodecWorkers::defaultThreads();
};

}  // namespace engine
