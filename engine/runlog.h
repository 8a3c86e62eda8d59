// runlog.h - what a run did: one line for the user ("Backup Done: 412 Files, 2317K On 3
// Disks In 12 s") and the run log <catalogName>.LOG beside the catalog file, which keeps
// one line per run and one line for each file that failed or was left out. See
// docs/run-log.md.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/workspace.h"

namespace engine {

// What one run did.
struct RunReport {
    explicit RunReport(std::string runKind = std::string()) : kind(std::move(runKind)) {}
    std::string kind;     // "Backup", "Restore", "Logging"
    int32_t files = 0;    // files written (or restored) in part or whole
    int32_t k = 0;        // K written (or restored)
    int16_t disks = 0;    // disks the run worked on
    bool stopped = false;  // ended before its work was done (Escape, a device error, a disk missing)
    std::vector<std::string> problems;  // "C:\DOCS\A.TXT: Cannot Be Read", one per file
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The whole seconds since the run started.
int64_t runSeconds(const RunReport& report);

// "Backup Done: 412 Files, 2317K On 3 Disks In 12 s" ("Stopped" for a run that ended
// early; the singular for one).
std::string runSummary(const RunReport& report);

// "3 Entries Left Out: See TARNWICK.LOG" for a logging pass that left entries out (the
// run log's file name); empty for none.
std::string leftOutSummary(int32_t count, const std::string& logName);

// Appends the run to the log file at the DOS path: a line "2026-12-13 10:40:12 Backup
// 412 files 2317K 3 disks 12 s done" (result "done", "stopped", or "N problems"; for a
// logging pass "... Logging 3 entries left out"), then one line per problem, indented. 0, or -1 when the log cannot be written (the run is
// not affected).
int appendRunLog(const std::string& logPath, const RunReport& report);

// The run log of the catalog the work is on: <catalogName>.LOG in the start directory,
// as a full DOS path.
std::string runLogPath(const Workspace& work);

// The end of a backup or restore run: its summary on the message line, and the run
// appended to the run log.
void finishRun(Workspace& work, const RunReport& report);

}  // namespace engine
