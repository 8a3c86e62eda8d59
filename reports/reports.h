// reports.h - the two printed reports: the file specs in force, and the backup
// disk set with one line per disk. Both go to the printer device as text (every line end
// a carriage return and a line feed) and end with a form feed.
#pragma once

#include <string>

#include "catalog/catalog.h"
#include "catalog/screenservices.h"

namespace reports {

// The text of the file-specs report, with "\n" line ends and the closing form
// feed: the heading, then the global list and every non-empty local list.
std::string specReportText(catalog::Catalog& catalog);

// The text of the disk report, with "\n" line ends and the closing form feed: the
// heading, the totals and averages, and one line per disk of the set. The set must hold
// at least one disk.
std::string diskReportText(catalog::Catalog& catalog);

// "File Specs": after a prompt, prints specReportText. A printer that cannot be opened
// is offered again and again (Enter) until Escape; a device error answered with Escape
// ends the report at the next line.
void printSpecReport(catalog::Catalog& catalog, catalog::ScreenServices& screen);

// "Disk Info": as printSpecReport with diskReportText; "No Disk Information To Print"
// for an empty set.
void printDiskReport(catalog::Catalog& catalog, catalog::ScreenServices& screen);

}  // namespace reports
