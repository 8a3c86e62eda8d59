// progress.h - the progress row of the long runs (backup and restore): how many K of the
// run's blocks are done, and a bar, on a work-area row the runs leave free.
#pragma once

#include <cstdint>

#include "catalog/screenservices.h"

namespace engine {

// The work-area row of the progress line.
constexpr int ProgressRow = 17;

// The K of the blocks a run has to do, and of those done (written, restored, or given up).
struct RunProgress {
    int32_t totalK = 0;
    int32_t doneK = 0;
};

// Shows "<done>K Of <total>K <verb>" and a bar of 30 cells (0xDB done, 0xB0 to do),
// centred on ProgressRow in 0x1F. Nothing while the total is 0.
void showProgressRow(catalog::ScreenServices& screen, const RunProgress& progress, const char* verb);

}  // namespace engine
