// progress.cpp - the progress row of the long runs.
#include "engine/progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace engine {
namespace {

constexpr int BarCells = 30;
constexpr char DoneCell = static_cast<char>(0xDB);  // full block
constexpr char ToDoCell = static_cast<char>(0xB0);  // light shade

}  // namespace

void showProgressRow(catalog::ScreenServices& screen, const RunProgress& progress, const char* verb) {
    if (progress.totalK <= 0) return;
    const int32_t done = std::clamp<int32_t>(progress.doneK, 0, progress.totalK);
    char figures[64];
    std::snprintf(figures, sizeof figures, "%ldK Of %ldK %s  ", static_cast<long>(done),
                  static_cast<long>(progress.totalK), verb);
    const int filled = static_cast<int>(static_cast<int64_t>(done) * BarCells / progress.totalK);
    std::string line = figures;
    line.append(static_cast<size_t>(filled), DoneCell);
    line.append(static_cast<size_t>(BarCells - filled), ToDoCell);
    // A shorter line must leave no trace of a longer earlier one.
    screen.showCentredLine(ProgressRow, 0x1F, std::string(78, ' ').c_str());
    screen.showCentredLine(ProgressRow, 0x1F, line.c_str());
}

}  // namespace engine
