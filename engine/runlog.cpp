// runlog.cpp - the run's summary line and the run log.
#include "engine/runlog.h"

#include <cstdio>

#include "platform/dos.h"

namespace engine {
namespace {

// "1 File", "2 Files".
std::string counted(int64_t count, const char* thing) {
    // The plural s is left off only for exactly one, so 0 gives "0 Files" and 2 gives "2 Files".
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// "2026-12-13 10:40:12" for a DOS stamp.
std::string stampText(dos::DosStamp stamp) {
    // The DOS date packs years since 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in
    // bits 0 to 4. The time packs hours in bits 11 to 15, minutes in bits 5 to 10 and halved
    // seconds in bits 0 to 4, which are doubled here.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (stamp.date >> 9), (stamp.date >> 5) & 15,
                  stamp.date & 31, stamp.time >> 11, (stamp.time >> 5) & 63, (stamp.time & 31) * 2);
    return text;
}

}  // namespace

int64_t runSeconds(const RunReport& report) {
    // duration_cast truncates, so a run of 12.9 seconds reports 12.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - report.started).count();
}

std::string runSummary(const RunReport& report) {
    return report.kind + (report.stopped ? " Stopped: " : " Done: ") + counted(report.files, "File") + ", " +
           std::to_string(report.k) + "K On " + counted(report.disks, "Disk") + " In " +
           std::to_string(runSeconds(report)) + " s";
}

std::string leftOutSummary(int32_t count, const std::string& logName) {
    // A count of zero or below gives the empty string, so a caller can show nothing.
    if (count <= 0) return std::string();
    return std::to_string(count) + (count == 1 ? " Entry" : " Entries") + " Left Out: See " + logName;
}

int appendRunLog(const std::string& logPath, const RunReport& report) {
    // Stopped is tested first, so a stopped run that also has problems still reads "stopped".
    const std::string result = report.stopped              ? "stopped"
                               : report.problems.empty()    ? "done"
                                                            : std::to_string(report.problems.size()) + " problems";
    std::string text = stampText(dos::nowStamp()) + " " + report.kind + " ";
    // A logging pass writes only its count of left-out entries; the file, K, disk and seconds
    // figures belong to backup and restore runs.
    if (report.kind == "Logging")
        text += std::to_string(report.problems.size()) + " entries left out\r\n";
    else
        text += std::to_string(report.files) + " files " + std::to_string(report.k) + "K " +
                std::to_string(report.disks) + " disks " + std::to_string(runSeconds(report)) + " s " + result + "\r\n";
    for (const std::string& problem : report.problems) text += "    " + problem + "\r\n";
    if (report.kind == "Backup") text += "    (Owners, Extended Attributes And Hard Links Are Not Kept)\r\n";
    dos::Stream stream;
    // The log is opened for binary append, so the CRLF line ends go out as written and the lines
    // of earlier runs stay.
    if (dos::streamOpen(&stream, logPath.c_str(), "ab") != 0) return -1;
    const bool written = dos::streamWrite(&stream, text.data(), text.size()) == text.size();
    // The stream is closed even when the write fell short, and either failure gives -1.
    return dos::streamClose(&stream) == 0 && written ? 0 : -1;
}

std::string runLogPath(const Workspace& work) {
    return dos::childPath(work.startDirectory, work.catalog.setup.catalogName + ".LOG");
}

void finishRun(Workspace& work, const RunReport& report) {
    work.screen.showMessage("", runSummary(report).c_str());
    // The log's result is not used: the summary is shown whether or not the log could be written.
    appendRunLog(runLogPath(work), report);
}

}  // namespace engine
