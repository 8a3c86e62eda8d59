// reports.cpp - the file-specs report and the disk report and their printing.
#include "reports/reports.h"

#include <cstdio>

#include "catalog/dirtable.h"
#include "catalog/filetable.h"
#include "media/disktable.h"
#include "platform/dos.h"

namespace reports {
namespace {

// Appended after each report's last line so the printed page ends there.
constexpr char FormFeed = '\f';

// printf into a std::string.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    // snprintf cuts any longer result to 159 bytes plus the terminator, so each formatted piece
    // must fit in this buffer.
    char line[160];
    std::snprintf(line, sizeof line, pattern, args...);
    return line;
}

// Opens the printer device, offering the retry box while it cannot be opened. 0, or -1
// after Escape.
int16_t openPrinter(catalog::ScreenServices& screen, dos::Stream* printer) {
    // Retries after each message and box until the device opens; only a nonzero answer from
    // hardwareErrorBox gives up.
    while (dos::streamOpen(printer, "PRN", "ab") != 0) {
        screen.showMessage("", "Please Ensure Printer Is Switched On And On Line");
        if (screen.hardwareErrorBox("Unable To Access Printer") != 0) return -1;
    }
    return 0;
}

// Prints the text line by line, each "\n" as a carriage return and a line feed. Before
// every line the hardware-abort flag is looked at: a printer error answered with Escape
// ends the report there.
void print(catalog::ScreenServices& screen, const std::string& text) {
    // Cleared before opening, so an abort left over from earlier work does not stop this report.
    screen.setHardwareAbort(0);
    dos::Stream printer;
    if (openPrinter(screen, &printer) != 0) return;
    // Shown only once the printer is open, so the early return above has no box to close.
    screen.noticeBox("Printing Report: Please Wait");
    // Each piece up to a newline is written, then CR LF; the piece after the last newline, here
    // the form feed, is written without one. Text "A\nB" writes A, CR LF, B.
    for (size_t at = 0; at < text.size() && screen.hardwareAbort() == 0;) {
        size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        dos::streamWrite(&printer, line.data(), line.size());
        if (end == std::string::npos) break;
        dos::streamWrite(&printer, "\r\n", 2);
        at = end + 1;
    }
    dos::streamClose(&printer);
    screen.closeBox();
}

}  // namespace

// The heading names the catalog's .DAT file; printSpecs appends the body to the same text before
// the form feed ends the page.
std::string specReportText(catalog::Catalog& catalog) {
    std::string text = format("MORVANTA Plus           REPORT OF FILE SPECIFICATIONS        %s.DAT\n",
                              catalog.setup.catalogName.c_str());
    text += "                        =============================\n\n\n\n";
    catalog::printSpecs(catalog.dirs, &text, &catalog.host);
    text += FormFeed;
    return text;
}

std::string diskReportText(catalog::Catalog& catalog) {
    catalog::FileTable& files = catalog.files;
    const int16_t disks = catalog.disks.diskCount;
    const int16_t backedUp = catalog::countFiles(files, catalog::BackedUp);
    // Total K over disks 0 to diskCount - 1, summed in 32 bits and printed as long.
    int32_t totalK = 0;
    for (int16_t disk = 0; disk < disks; ++disk) totalK += catalog::sumKOnDisk(files, disk);
    std::string text = format("MORVANTA Plus            REPORT OF DISK INFORMATION          %s.DAT\n",
                              catalog.setup.catalogName.c_str());
    text += "                         ==========================\n\n\n\n";
    text += format("Total No Of Backup Disks:    %d\n", disks);
    text += format("Total No Of Files Backed Up: %d\n", backedUp);
    text += format("Total K Backed Up:           %ld\n", static_cast<long>(totalK));
    // Integer averages, 0 when there are no disks: 10 files on 3 disks show 3.
    text += format("Average Files Per Disk:      %d\n", disks > 0 ? backedUp / disks : 0);
    text += format("Average K Per Disk:          %ld\n\n", static_cast<long>(disks > 0 ? totalK / disks : 0));
    text += "Disk No          No Files          Total Size(K)          Space Free(K)\n";
    text += "-------          --------          -------------          -------------\n\n";
    // Disks are listed from 1 although the catalog counts them from 0.
    for (int16_t disk = 0; disk < disks; ++disk) {
        text += format("%7d          %8d          %13ld          %13d\n", disk + 1,
                       catalog::countBlocksOnDisk(files, disk, catalog::BackedUp),
                       static_cast<long>(catalog::sumKOnDisk(files, disk)), media::getDiskFree(catalog.disks, disk));
    }
    text += FormFeed;
    return text;
}

void printSpecReport(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    // A nonzero answer from the prompt returns without building or printing the report.
    if (screen.promptBox("Press <ENTER> To Print File Specifications", 0) != 0) return;
    print(screen, specReportText(catalog));
}

void printDiskReport(catalog::Catalog& catalog, catalog::ScreenServices& screen) {
    // Checked before the prompt, so with no disks the user sees only the error box.
    if (catalog.disks.diskCount == 0) {
        screen.errorBox("No Disk Information To Print");
        return;
    }
    if (screen.promptBox("Press <ENTER> To Print Disk Information", 0) != 0) return;
    print(screen, diskReportText(catalog));
}

}  // namespace reports
