// progress.h - how far a long run (backup, restore) has come, for its progress line.
#pragma once

#include <cstdint>

namespace engine {

// The K of the blocks a run has to do, and of those done (written or restored).
struct RunProgress {
    int32_t totalK = 0;
    int32_t doneK = 0;
};

}  // namespace engine
