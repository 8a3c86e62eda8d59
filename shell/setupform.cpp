// setupform.cpp - the general setup form: its layout, the texts to and from the setup
// record, and the capacity check on acceptance.
#include "shell/setupform.h"

#include <cctype>
#include <string>

#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "shell/boxes.h"
#include "shell/screen.h"

namespace shell {
namespace {

constexpr uint8_t FormAttr = 0x30;
constexpr uint8_t FieldAttr = 0x1F;
constexpr int FormRows = 12;
constexpr int FormColumns = 59;
constexpr int FieldColumn = 36;

struct FieldLayout {
    const char* label;
    int labelColumn;  // the label ends in inner column 34
    const char* picture;
};

// Indexed by SetupField, so the labels, pictures and the field texts from setupFormFields line up
// by position. The capacity pictures give 4 and 3 positions.
constexpr FieldLayout Layout[SetupFieldCount] = {
    {"Source Drive(s)", 20, "UUUUUUUUUUUUUUUUUUUU"},
    {"Destn Drive", 24, "U"},
    {"Update File Archive Flag?", 10, "Y"},
    {"Backup Hidden Files?", 15, "Y"},
    {"Save Data File After Each Disk?", 4, "Y"},
    {"Maximum No Of Files", 16, "%%%%"},
    {"Maximum No Of Directories", 10, "%%%"}};

// Field i and its label share inner row FirstRow + i, that is rows 2-8.
constexpr int FirstRow = 2;

// Any nonzero value shows as "Y".
std::string yesNo(int16_t value) { return value != 0 ? "Y" : "N"; }

// The decimal value of a capacity field: leading blanks skipped, digits up to the
// first other character, 0 without digits.
int16_t capacityValue(const std::string& text) {
    // For example, "  57x" gives 57, and "" or "  " gives 0.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int32_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    return static_cast<int16_t>(value);
}

}  // namespace

std::vector<ui::FormField> setupFormFields(const catalog::SetupRecord& setup) {
    std::string drives;
    // The stored drive numbers become letters, 0 as 'A'. At most MaxSourceDrives are shown, even
    // if sourceDriveCount claims more.
    for (int i = 0; i < setup.sourceDriveCount && i < catalog::MaxSourceDrives; ++i)
        drives.push_back(static_cast<char>('A' + setup.sourceDrives[i]));
    const std::string texts[SetupFieldCount] = {
        drives,
        std::string(1, static_cast<char>('A' + setup.destDrive)),
        yesNo(setup.updateArchiveFlag),
        yesNo(setup.backupHiddenFiles),
        yesNo(setup.saveAfterEachDisk),
        std::to_string(setup.maxFiles),
        std::to_string(setup.maxDirectories)};
    std::vector<ui::FormField> fields;
    // The fields are pushed in SetupField order, which readSetupFields, checkCapacities and
    // destinationIsSource rely on when they index by field.
    for (int i = 0; i < SetupFieldCount; ++i)
        fields.push_back({FirstRow + i, FieldColumn, Layout[i].picture, texts[i]});
    return fields;
}

void readSetupFields(const std::vector<ui::FormField>& fields, catalog::SetupRecord& setup) {
    // A vector of another size leaves the record untouched.
    if (static_cast<int>(fields.size()) != SetupFieldCount) return;
    const std::string& drives = fields[FieldSourceDrives].text;
    int16_t count = 0;
    // The limit counts characters of the field, blanks included, not drives found. Letters are
    // upper-cased and repeats are kept.
    for (size_t i = 0; i < drives.size() && i < static_cast<size_t>(catalog::MaxSourceDrives); ++i) {
        unsigned char ch = static_cast<unsigned char>(drives[i]);
        if (ch == ' ') continue;
        if (!std::isalpha(ch)) break;
        setup.sourceDrives[count++] = static_cast<int16_t>(std::toupper(ch) - 'A');
    }
    setup.sourceDriveCount = count;
    const std::string& dest = fields[FieldDestDrive].text;
    // The character is used as typed. A blank or empty field gives ' ' - 'A' = -33, which
    // openBackupDriveShelf reports as "Drive ?:".
    setup.destDrive = static_cast<int16_t>((dest.empty() ? ' ' : dest[0]) - 'A');
    // Only the exact text "Y" stores 1; "y", "N" or a blank all store 0.
    setup.updateArchiveFlag = fields[FieldUpdateArchive].text == "Y" ? 1 : 0;
    setup.backupHiddenFiles = fields[FieldHiddenFiles].text == "Y" ? 1 : 0;
    setup.saveAfterEachDisk = fields[FieldSaveEachDisk].text == "Y" ? 1 : 0;
    setup.maxFiles = capacityValue(fields[FieldMaxFiles].text);
    setup.maxDirectories = capacityValue(fields[FieldMaxDirectories].text);
}

CapacityRefusal checkCapacities(const std::vector<ui::FormField>& fields, int16_t filesHeld,
                                int16_t dirsHeld) {
    // Saved, a capacity below what the catalog holds would end every later start before
    // the user could change it back; 0 leaves no room for the first file or directory.
    struct Check {
        int field;
        int16_t held;
        const char* title;
    };
    const Check checks[2] = {
        {FieldMaxFiles, filesHeld, "Maximum No Of Files Is Too Small"},
        {FieldMaxDirectories, dirsHeld, "Maximum No Of Directories Is Too Small"}};
    for (const Check& check : checks) {
        // Worked case: held 57 sets needed 57, so "56" is refused. Held 0 sets needed 1, so only
        // "0" or a field without digits is refused.
        int16_t needed = check.held > 1 ? check.held : 1;  // 0 is never taken
        // Files are checked before directories, so only the first refusal is reported. The size
        // test keeps a short vector from being indexed.
        if (static_cast<int>(fields.size()) > check.field &&
            capacityValue(fields[check.field].text) < needed)
            return CapacityRefusal{check.field, check.title, check.held};
    }
    return CapacityRefusal{};
}

bool destinationIsSource(const std::vector<ui::FormField>& fields) {
    // An empty destination field counts as no clash.
    if (static_cast<int>(fields.size()) <= FieldDestDrive || fields[FieldDestDrive].text.empty()) return false;
    const char dest = static_cast<char>(std::toupper(static_cast<unsigned char>(fields[FieldDestDrive].text[0])));
    // Both sides are upper-cased, so "b" clashes with "B". Every character of the source field is
    // compared.
    for (char ch : fields[FieldSourceDrives].text)
        if (static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) == dest) return true;
    return false;
}

std::string capacityExplanation(const CapacityRefusal& refusal) {
    int16_t held = refusal.held;
    // held 0 has no count worth naming, so the plain minimum is shown.
    if (held <= 0) return "Enter At Least 1";
    std::string number = std::to_string(held);
    // For example, a held count of 1 file gives "The Catalog Already Holds 1 File Entry: Enter At
    // Least 1".
    const char* kind = refusal.field == FieldMaxFiles ? (held == 1 ? " File Entry" : " File Entries")
                                                      : (held == 1 ? " Directory" : " Directories");
    return "The Catalog Already Holds " + number + kind + ": Enter At Least " + number;
}

int16_t generalSetupForm(catalog::SetupRecord& setup, int16_t filesHeld, int16_t dirsHeld) {
    // The form edits these copies. The record is written only through readSetupFields after
    // acceptance, so Escape after any number of refusals leaves it unchanged.
    std::vector<ui::FormField> fields = setupFormFields(setup);
    ui::Window w = ui::openCentredWindow(FormRows, FormColumns, ui::Border::Single, FormAttr, FormAttr);
    ui::addShadow(w);
    ui::windowTitle(w, "Configure General Setup", FormAttr);
    for (int i = 0; i < SetupFieldCount; ++i)
        ui::windowText(w, FirstRow + i, Layout[i].labelColumn, FormAttr, Layout[i].label);
    int first = 0;
    int16_t result = 0;
    for (;;) {
        // first picks the field the form resumes on. It is 0 on the first pass, then the field
        // that was refused.
        if (ui::runForm(w, fields, FieldAttr, first) != 0) {
            result = -1;
            break;
        }
        // The drive check comes before the capacity check, so a form with both faults shows the
        // drive error first.
        if (destinationIsSource(fields)) {
            showMessage("", "The Backup Disks Are Never Backed Up: Leave The Destination Drive Out");
            errorBox("Destination Drive Is A Source Drive");
            first = FieldSourceDrives;
            continue;
        }
        CapacityRefusal refusal = checkCapacities(fields, filesHeld, dirsHeld);
        if (refusal.field < 0) break;
        showMessage("", capacityExplanation(refusal).c_str());
        errorBox(refusal.title);
        first = refusal.field;
    }
    if (result == 0) readSetupFields(fields, setup);
    // Called on both the accept and Escape paths, after the record has been written.
    closeBox();
    return result;
}

}  // namespace shell
