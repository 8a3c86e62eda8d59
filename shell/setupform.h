// setupform.h - the general setup form: the source drives, the backup drive, three
// yes/no choices and the two table capacities of the setup record, edited in an entry
// form (12 x 59, centred, "Configure General Setup"). The form changes the record only
// when it ends; it neither saves the catalog file nor resizes the tables in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/setup.h"
#include "platform/ui/form.h"

namespace shell {

// The positions of the seven fields in setupFormFields.
enum SetupField : int {
    FieldSourceDrives = 0,
    FieldDestDrive,
    FieldUpdateArchive,
    FieldHiddenFiles,
    FieldSaveEachDisk,
    FieldMaxFiles,
    FieldMaxDirectories,
    SetupFieldCount
};

// The seven fields (inner rows 2-8, inner column 36) with their pictures and the texts
// made from the record: the source drive letters without separators, the backup drive
// letter, "Y" or "N" for each choice, the capacities in decimal.
std::vector<ui::FormField> setupFormFields(const catalog::SetupRecord& setup);

// Writes the field texts back into the record: the letters of the source drives field
// (blanks skipped, up to the first other character) become sourceDrives and
// sourceDriveCount; destDrive is the backup drive character - 'A'; a choice is 1 for
// "Y", else 0; a capacity is the decimal value of its text (leading blanks skipped,
// up to the first non-digit, 0 without digits).
void readSetupFields(const std::vector<ui::FormField>& fields, catalog::SetupRecord& setup);

// A capacity field refused on acceptance.
struct CapacityRefusal {
    int field = -1;        // FieldMaxFiles or FieldMaxDirectories; -1: nothing refused
    const char* title = "";  // the error box's text
    int16_t held = 0;      // what the catalog holds of that kind
};

// The first capacity field (files, then directories) whose value is below what the
// catalog holds now (filesHeld live rows of the file table, dirsHeld directories) or
// is 0; field -1 when both are large enough.
CapacityRefusal checkCapacities(const std::vector<ui::FormField>& fields, int16_t filesHeld,
                                int16_t dirsHeld);

// Whether the destination drive field names a drive the source drives field holds too.
bool destinationIsSource(const std::vector<ui::FormField>& fields);

// The refusal's explanation for the message line: "The Catalog Already Holds 57
// Directories: Enter At Least 57" ("... File Entries ..." for files, the singular for
// one); "Enter At Least 1" when the catalog holds none.
std::string capacityExplanation(const CapacityRefusal& refusal);

// Runs the form on the record. Enter on the last field or Ctrl-Enter accepts; a
// destination drive among the source drives is then refused with errorBox "Destination
// Drive Is A Source Drive" (the form goes on at the source drives), a
// capacity below what the catalog holds (or 0) with errorBox
// "Maximum No Of Files Is Too Small" / "Maximum No Of Directories Is Too Small" (its
// explanation on the message line) and the form goes on at that field. Escape puts
// every field back as it was when the form opened and leaves the record unchanged.
// 0 when accepted (the record changed), -1 after Escape.
int16_t generalSetupForm(catalog::SetupRecord& setup, int16_t filesHeld, int16_t dirsHeld);

}  // namespace shell
