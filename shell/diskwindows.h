// diskwindows.h - the windows of the menu items that look at disks: the estimate of the
// disks the catalog's data would fill, the number of a disk to refresh, and a look into
// a disk.
#pragma once

#include "catalog/catalog.h"
#include "catalog/screenservices.h"

namespace shell {

// "Disk Usage": a window with how many disks of each size the catalog's data would
// fill, until a key.
void showDiskUsage(catalog::Catalog& catalog);

// "Refresh Disk": "No Disks To Refresh" for an empty set; else asks for the disk number
// ("Enter Backup Disk No To Refresh") and refreshes that disk (engine::refreshBackupDisk).
void refreshDisk(catalog::Catalog& catalog, catalog::ScreenServices& screen);

// "Inspect Disk": asks for a drive letter (the backup drive's at first) and shows its
// root in the file picker, where the user moves through the tree; "Disk Is Blank" when
// the root holds nothing to list.
void inspectDisk(const catalog::Catalog& catalog);

}  // namespace shell
