// menubar.cpp - the menu tree of tarnwick: entries, items, letters, hot keys,
// descriptions, frames around the operations, and the two toggles.
#include "shell/menubar.h"

#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "shell/boxes.h"
#include "shell/screen.h"
#include "shell/settings.h"

namespace shell {
namespace {

using Op = std::function<void()> MenuOperations::*;

// Runs an operation, or says that it is not in the program yet.
void perform(const MenuOperations& operations, Op op) {
    // Reads the chosen field through the pointer-to-member, so one helper serves every field of
    // MenuOperations; a field the main routine left empty gets the error box instead of a call.
    const std::function<void()>& f = operations.*op;
    if (f)
        f();
    else
        errorBox("Not Available Yet");
}

// Frames of the run actions.
enum Frame : unsigned {
    // Bits are OR-ed per item, e.g. Start Backup uses ClearWork | HoldMotor | Banner = 7; None
    // leaves the operation with no frame at all.
    None = 0,
    ClearWork = 1,   // clearWorkArea before
    HoldMotor = 2,   // holdDriveMotor / releaseDriveMotor around
    Banner = 4,      // showProductBanner after
    HideCursor = 8,  // hide the cursor after (forms)
};

// The steps nest in a fixed order: work area cleared, notice opened, motor held, operation, motor
// released, notice closed, banner, cursor hidden, Enter queued. The motor is released and the
// notice closed before the banner redraws. operations and screen are captured by reference and
// must outlive the menu; op, frame, notice and reopen are copied into the action.
std::function<void()> framed(const MenuOperations& operations, catalog::ScreenServices& screen, Op op,
                             unsigned frame, const char* notice = nullptr, bool reopen = true) {
    return [=, &operations, &screen] {
        if (frame & ClearWork) clearWorkArea();
        if (notice) noticeBox(notice);
        if (frame & HoldMotor) screen.holdDriveMotor();
        perform(operations, op);
        if (frame & HoldMotor) screen.releaseDriveMotor();
        if (notice) closeBox();
        if (frame & Banner) showProductBanner();
        if (frame & HideCursor) ui::setCursorShape(ui::CursorShape::Hidden);
        if (reopen) ui::queueKey(ui::KeyEnter);  // the pull-down opens again on this item
    };
}

// Every item also gets a highlight action that writes its description to the message line with an
// empty first part. run may be null, as for Exit and for the toggles until build sets them.
ui::MenuItem item(const char* text, char letter, ui::ItemKind kind, const char* description,
                  std::function<void()> run) {
    ui::MenuItem it;
    it.text = text;
    it.letter = letter;
    it.kind = kind;
    it.run = std::move(run);
    it.highlight = [description] { showMessage("", description); };
    return it;
}

// The items of one menu tree, all bound to the same operations and screen services.
struct ItemMaker {
    // References, so an ItemMaker must not outlive the operations and screen it was made from;
    // build holds one as const, which is why both makers are const.
    const MenuOperations& operations;
    catalog::ScreenServices& screen;

    // A Close item with the given frame and optional notice; reopen keeps its default true, so
    // Enter is queued after each run.
    ui::MenuItem close(const char* text, char letter, const char* description, Op op,
                       unsigned frame, const char* notice = nullptr) const {
        return item(text, letter, ui::ItemKind::Close, description,
                    framed(operations, screen, op, frame, notice));
    }

    // A Stay item runs its operation with no frame, no notice and no queued Enter.
    ui::MenuItem stay(const char* text, char letter, const char* description, Op op) const {
        return item(text, letter, ui::ItemKind::Stay, description,
                    framed(operations, screen, op, None, nullptr, false));
    }
};

// The pull-down always starts on row 1, under the bar on row 0. In every entry built here bottom
// is the item count plus 2: Backup's six items give 8, and Reports' two give 4.
ui::BarEntry entry(const char* text, int column, char letter, uint16_t hotKey, int bottom,
                   int left, int right) {
    ui::BarEntry e;
    e.text = text;
    e.column = column;
    e.letter = letter;
    e.hotKey = hotKey;
    e.pullDown.top = 1;
    e.pullDown.bottom = bottom;
    e.pullDown.left = left;
    e.pullDown.right = right;
    return e;
}

// Positions in m.entries and in Setup's items, counted from 0. Setup is entry 1, and its verify
// and sound toggles are items 4 and 5. Reordering the entries or the Setup items without changing
// these points the toggle actions at other items.
constexpr int SetupEntry = 1, VerifyItem = 4, SoundItem = 5;

// Replaces the fixed texts given in build with the live state of both settings; build installs it
// as onOpen.
void showToggles(ui::BarMenu& m) {
    ui::setItemText(m, SetupEntry, VerifyItem, dosVerify() ? "Verify Flag On" : "Verify Flag Off");
    ui::setItemText(m, SetupEntry, SoundItem, soundOn() ? "Sound On" : "Sound Off");
}

void build(ui::BarMenu& m, const MenuOperations& operations, catalog::ScreenServices& screen) {
    using M = MenuOperations;
    const ItemMaker make{operations, screen};
    m.row = 0;
    m.left = 22;
    m.right = 70;
    // Colour attributes for the pull-downs, their hot letters and the bar.
    m.attr = 0x30;
    m.letterAttr = 0x34;
    m.barAttr = 0x03;

    ui::BarEntry backup = entry("Backup", 23, 'B', ui::altKey('B'), 8, 22, 42);
    backup.pullDown.items = {
        make.close("Start Backup", 'B', "Add Any Tagged Files To The Backup Disks", &M::startBackup,
                  ClearWork | HoldMotor | Banner),
        make.close("Answer Queries", 'Q', "Decide Whether To Restore Or Remove Files Tagged As Queries",
                  &M::answerQueries, Banner),
        make.close("Restore Tagged", 'T', "Restore Only Those Files Tagged For Restoration",
                  &M::restoreTagged, HoldMotor | Banner),
        make.close("Restore Queries", 'Q', "Restore Files Tagged As Queries", &M::restoreQueries,
                  HoldMotor | Banner),
        make.close("Restore All", 'A', "Restore All Files On Backup Disks", &M::restoreAll,
                  HoldMotor | Banner),
        make.close("Restore Directory", 'D', "Restore Specified Directory Only",
                  &M::restoreDirectory, HoldMotor | Banner)};

    ui::BarEntry setup = entry("Setup", 31, 'S', ui::altKey('S'), 8, 30, 50);
    setup.pullDown.items = {
        make.close("Global File Specs", 'G',
                  "Configure File Specifications To Be Applied To All Directories",
                  &M::globalFileSpecs, HideCursor),
        make.close("Local File Specs", 'F', "Configure File Specifications For A Specific Directory",
                  &M::localFileSpecs, HideCursor),
        make.close("Comp File Specs", 'C',
                  "Configure File Specifications To Determine File Compression", &M::compFileSpecs,
                  HideCursor),
        make.close("General Setup", 'e', "Configure General Setup Parameters", &M::generalSetup,
                  HideCursor),
        item("Verify Flag Off  ", 'V', ui::ItemKind::Stay, "Switch DOS Verify Flag On And Off",
             nullptr),
        item("Sound On ", 'o', ui::ItemKind::Stay, "Switch Sound Effects On And Off", nullptr)};

    ui::BarEntry utilities = entry("Utilities", 38, 'U', ui::altKey('Q'), 9, 37, 54);
    utilities.pullDown.items = {
        make.close("Re-Log Disk(s)", 'L', "Re-Log Hard Disk Drive(s)", &M::relogDrives,
                  ClearWork | Banner),
        make.stay("Disk Usage", 'D', "Estimate Total No Of Backup Disks Required", &M::diskUsage),
        make.close("Check Disk", 'C', "Check Files On A Backup Disk", &M::checkDisk, Banner),
        make.close("Refresh Disk", 'R', "Refresh A Specified Backup Disk", &M::refreshDisk, None),
        make.close("Compact Backup", 'o',
                  "Attempt To Re-Locate Files From Final Backup Disk Onto Others",
                  &M::compactBackup, None),
        make.close("Create Queries", 'Q',
                  "Recreate Queries From Files Tagged For Deletion Or Restoration",
                  &M::createQueries, Banner),
        make.close("Abandon Backup", 'A', "Abandon Current Backup Disks And Start With Fresh Set",
                  &M::abandonBackup, None)};

    ui::BarEntry reports = entry("Reports", 49, 'R', ui::altKey('R'), 4, 48, 63);
    reports.pullDown.items = {
        make.stay("File Specs", 'S', "Print File Specifications", &M::printSpecReport),
        make.stay("Disk Info", 'D', "Print Backup Disk Information", &M::printDiskReport)};

    ui::BarEntry dosEntry = entry("DOS", 58, 'D', ui::altKey('D'), 5, 57, 72);
    // Exit has kind End and no run, and it gets Alt+X as a hot key of its own.
    ui::MenuItem exitItem = item("Exit", 'x', ui::ItemKind::End,
                                 "Exit From MORVANTA Plus And Return To DOS", nullptr);
    exitItem.hotKey = ui::altKey('X');
    // Inspect and Erase keep a please-wait notice box up for the whole run and close it
    // afterwards; frame None means no banner is redrawn.
    dosEntry.pullDown.items = {
        make.close("Inspect Disk", 'I', "Inspect Contents Of A Disk", &M::inspectDisk, None,
                  "Please Wait: Inspecting Disk"),
        make.close("Erase Disk", 'E', "Erase Floppy Disk", &M::eraseDisk, None,
                  "Please Wait: Erasing Disk"),
        exitItem};

    // The entries are copied into m, so the toggle actions below must be set on m.entries; setting
    // them on the local setup would have no effect.
    m.entries = {backup, setup, utilities, reports, dosEntry};

    // The toggles change their own text; the menu outlives these actions.
    ui::BarMenu* menu = &m;
    // Each toggle flips its setting and rewrites only its own label. It captures a pointer to m,
    // which is valid while runMenuBar's local menu lives.
    m.entries[SetupEntry].pullDown.items[VerifyItem].run = [menu] {
        bool on = !dosVerify();
        setDosVerify(on);
        ui::setItemText(*menu, SetupEntry, VerifyItem, on ? "Verify Flag On" : "Verify Flag Off");
    };
    m.entries[SetupEntry].pullDown.items[SoundItem].run = [menu] {
        bool on = !soundOn();
        setSoundOn(on);
        ui::setItemText(*menu, SetupEntry, SoundItem, on ? "Sound On" : "Sound Off");
    };
    // Refreshes the toggle labels each time the menu opens.
    m.onOpen = [menu] { showToggles(*menu); };
}

}  // namespace

// The menu is a local built anew on each call, so no highlight or state carries over between
// calls. Any nonzero result of runBarMenu is reported as 1.
int16_t runMenuBar(const MenuOperations& operations, catalog::ScreenServices& screen) {
    showProductBanner();
    ui::BarMenu menu;
    build(menu, operations, screen);
    return ui::runBarMenu(menu) == 0 ? 0 : 1;
}

}  // namespace shell
