// Tests of the general setup form: its layout and field texts, the pictures, reading
// the fields back, Escape, and the refusal of capacities too small for the catalog.
#include "shell/setupform.h"
#include "shell_fixture.h"

namespace {

using SetupForm = ShellTest;

// The seven field texts on the screen (inner rows 2-8, inner column 36: screen rows
// 9-15 from column 47).
std::vector<std::string> shownFields() {
    // The widths are the lengths of the pictures. The drives take 20, the backup drive and the
    // three Y/N choices take one each, files take 4 and directories take 3. Each field starts at
    // screen column 47 on rows 9-15.
    const int widths[7] = {20, 1, 1, 1, 1, 4, 3};
    std::vector<std::string> texts;
    for (int i = 0; i < 7; ++i) texts.push_back(ui::textAt(9 + i, 47, widths[i]));
    return texts;
}

// The probe runs while the form awaits its first key, so everything captured is the form as first
// drawn. The following Escape leaves it with -1 and must close every window.
TEST_F(SetupForm, DefaultsLayoutAndColours) {
    std::vector<std::string> fields, labels;
    std::string title;
    uint8_t fieldAttr = 0, labelAttr = 0, shadow = 0;
    int row = -1, column = -1;
    probe([&] {
        fields = shownFields();
        for (int i = 0; i < 7; ++i) labels.push_back(ui::textAt(9 + i, 11, 35));
        title = ui::textAt(6, 10, 59);
        fieldAttr = ui::cellAt(9, 47).attr;
        labelAttr = ui::cellAt(9, 40).attr;
        shadow = ui::cellAt(18, 30).attr;
        row = ui::cursorRow();
        column = ui::cursorColumn();
    });
    term.script({ui::KeyF9, ui::KeyEscape});
    catalog::SetupRecord setup;
    EXPECT_EQ(shell::generalSetupForm(setup, 0, 0), -1);
    // The defaults are source drive C padded to 20, backup drive A, archive flag Y, hidden files
    // N, saving N, 4000 files and 300 directories.
    EXPECT_EQ(fields, (std::vector<std::string>{"C" + std::string(19, ' '), "A", "Y", "N", "N", "4000",
                                                "300"}));
    const char* expected[7] = {"Source Drive(s)", "Destn Drive", "Update File Archive Flag?",
                               "Backup Hidden Files?", "Save Data File After Each Disk?",
                               "Maximum No Of Files", "Maximum No Of Directories"};
    for (int i = 0; i < 7; ++i) {
        // Each label ends in inner column 34, one blank before its field.
        std::string label = expected[i];
        // Labels are right-aligned in 35 columns. "Source Drive(s)" has 15 characters, so it
        // follows 20 blanks and its last letter sits in inner column 34.
        EXPECT_EQ(labels[i], std::string(35 - label.size(), ' ') + label) << label;
    }
    // "Configure General Setup" has 23 characters, and (59 - 23) / 2 = 18. The captured row starts
    // at column 10 with the window's corner.
    EXPECT_EQ(title.find("Configure General Setup"), 18u);  // centred in 59 columns
    EXPECT_EQ(title[0], '\xDA');
    EXPECT_EQ(fieldAttr, 0x1F);
    EXPECT_EQ(labelAttr, 0x30);
    EXPECT_EQ(shadow, 0x08);
    // The cursor starts on the first position of the first field.
    EXPECT_EQ(row, 9);
    EXPECT_EQ(column, 47);
    EXPECT_EQ(ui::windowCount(), 0);
}

// Enter after the drives moves on to the backup drive, and Enter on the last field accepts. The
// fifth digit of "12345" overwrites the fourth position, giving 1235. "5" over "300" gives 500.
TEST_F(SetupForm, TypingEveryFieldAndAccepting) {
    // c, blank, d in the drives; b as the backup drive; a refused "x" in a choice;
    // "12345" in the files: four positions, the last typed over again; "5" over the
    // first of "300".
    term.scriptText("c d");
    term.script({ui::KeyEnter});
    term.scriptText("b");
    term.script({ui::KeyTab});
    term.scriptText("xn");
    term.script({ui::KeyDown});
    term.scriptText("y");
    term.script({ui::KeyDown});
    term.scriptText("Y");
    term.script({ui::KeyDown});
    term.scriptText("12345");
    term.script({ui::KeyDown});
    term.scriptText("5");
    term.script({ui::KeyEnter});
    catalog::SetupRecord setup;
    // 1235 and 500 are not below the held 10 files and 2 directories, so the capacity check lets
    // the form return 0.
    EXPECT_EQ(shell::generalSetupForm(setup, 10, 2), 0);
    // "c d" is read as C and D, which are drives 2 and 3. The blank is skipped and lowercase
    // counts as uppercase.
    EXPECT_EQ(setup.sourceDriveCount, 2);
    EXPECT_EQ(setup.sourceDrives[0], 2);
    EXPECT_EQ(setup.sourceDrives[1], 3);
    EXPECT_EQ(setup.destDrive, 1);
    EXPECT_EQ(setup.updateArchiveFlag, 0);
    EXPECT_EQ(setup.backupHiddenFiles, 1);
    EXPECT_EQ(setup.saveAfterEachDisk, 1);
    EXPECT_EQ(setup.maxFiles, 1235);
    EXPECT_EQ(setup.maxDirectories, 500);
    EXPECT_EQ(term.bells(), 1);  // the refused "x"
}

// Letters are read left to right into drive numbers counted from A, skipping blanks and keeping
// duplicates ("CC" gives 2, 2). Reading stops at the first non-letter, so "AB1C" gives only 0 and
// 1. Twenty letters fill all twenty entries, 0 to 19.
TEST_F(SetupForm, ReadingFieldTextsBack) {
    struct Case { const char* drives; std::vector<int16_t> expected; };
    const Case cases[] = {{"C D", {2, 3}},          {"", {}},
                          {"                    ", {}},
                          {"  A  ", {0}},           {"CC", {2, 2}},
                          {"AB1C", {0, 1}},         {"ABCDEFGHIJKLMNOPQRST", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
                          {"c", {2}}};
    for (const Case& c : cases) {
        catalog::SetupRecord setup;
        std::vector<ui::FormField> fields = shell::setupFormFields(setup);
        fields[shell::FieldSourceDrives].text = c.drives;
        shell::readSetupFields(fields, setup);
        // ASSERT ends the case when the count differs, so the loop never compares entries beyond
        // those read.
        ASSERT_EQ(setup.sourceDriveCount, static_cast<int16_t>(c.expected.size())) << c.drives;
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(setup.sourceDrives[i], c.expected[i]) << c.drives;
    }
    struct Capacity { const char* text; int16_t value; };
    // A capacity is read as leading blanks skipped, then digits up to the first non-digit. "1 2 "
    // gives 1 and an all-blank field gives 0.
    for (const Capacity& c : {Capacity{"4000", 4000}, {" 12 ", 12}, {"1 2 ", 1}, {"    ", 0},
                              {"9999", 9999}, {"  7", 7}}) {
        catalog::SetupRecord setup;
        std::vector<ui::FormField> fields = shell::setupFormFields(setup);
        fields[shell::FieldMaxFiles].text = c.text;
        fields[shell::FieldMaxDirectories].text = c.text;
        shell::readSetupFields(fields, setup);
        EXPECT_EQ(setup.maxFiles, c.value) << c.text;
        EXPECT_EQ(setup.maxDirectories, c.value) << c.text;
    }
    catalog::SetupRecord setup;
    std::vector<ui::FormField> fields = shell::setupFormFields(setup);
    fields[shell::FieldDestDrive].text = " ";
    fields[shell::FieldHiddenFiles].text = "Y";
    shell::readSetupFields(fields, setup);
    // The backup drive is stored as the typed character minus 'A', even for a blank, so ' '
    // becomes -33.
    EXPECT_EQ(setup.destDrive, ' ' - 'A');  // a blank backup drive is kept as it is typed
    EXPECT_EQ(setup.backupHiddenFiles, 1);
}

// Turning a record into field texts: drive numbers become letters in record order (3, 2, 25 give
// "DCZ"). Flags become Y or N. Capacities become decimal text without padding, so 7 is "7". The
// pictures' lengths (20, 4 and 3) match the widths the screen shows.
TEST_F(SetupForm, FieldTextsOfARecord) {
    catalog::SetupRecord setup;
    setup.sourceDrives = {3, 2, 25};
    setup.sourceDriveCount = 3;
    setup.destDrive = 1;
    setup.updateArchiveFlag = 0;
    setup.backupHiddenFiles = 1;
    setup.saveAfterEachDisk = 1;
    setup.maxFiles = 9999;
    setup.maxDirectories = 7;
    std::vector<ui::FormField> fields = shell::setupFormFields(setup);
    std::vector<std::string> texts;
    for (const ui::FormField& f : fields) texts.push_back(f.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"DCZ", "B", "N", "Y", "Y", "9999", "7"}));
    EXPECT_EQ(fields[shell::FieldSourceDrives].picture, std::string(20, 'U'));
    EXPECT_EQ(fields[shell::FieldMaxFiles].picture, "%%%%");
    EXPECT_EQ(fields[shell::FieldMaxDirectories].picture, "%%%");
}

// The F9 scripted after the first Escape is read by a second call on the same record. Its probe
// therefore sees fields built from the record that the first call left alone.
TEST_F(SetupForm, EscapeAfterChangingEveryFieldChangesNothing) {
    catalog::SetupRecord setup;
    setup.sourceDrives = {2, 4};
    setup.sourceDriveCount = 2;
    setup.maxFiles = 120;
    const catalog::SetupRecord before = setup;
    std::vector<std::string> restored;
    probe([&] { restored = shownFields(); });
    term.scriptText("xyz");
    for (const char* typed : {"d", "y", "y", "y", "9", "9"}) {
        term.script({ui::KeyTab});
        term.scriptText(typed);
    }
    term.script({ui::KeyEscape, ui::KeyF9});
    // The probe runs in a second form on the same record: the fields as they were.
    EXPECT_EQ(shell::generalSetupForm(setup, 0, 0), -1);
    term.script({ui::KeyEscape});
    EXPECT_EQ(shell::generalSetupForm(setup, 0, 0), -1);
    // On screen a field is padded to its picture's width: drives 2 and 4 show as "CE" and 18
    // blanks, and 120 as "120 ".
    EXPECT_EQ(restored[0], "CE" + std::string(18, ' '));
    EXPECT_EQ(restored[5], "120 ");
    EXPECT_EQ(setup.sourceDrives, before.sourceDrives);
    EXPECT_EQ(setup.sourceDriveCount, before.sourceDriveCount);
    EXPECT_EQ(setup.destDrive, before.destDrive);
    EXPECT_EQ(setup.updateArchiveFlag, before.updateArchiveFlag);
    EXPECT_EQ(setup.backupHiddenFiles, before.backupHiddenFiles);
    EXPECT_EQ(setup.saveAfterEachDisk, before.saveAfterEachDisk);
    EXPECT_EQ(setup.maxFiles, before.maxFiles);
    EXPECT_EQ(setup.maxDirectories, before.maxDirectories);
}

// The reported field is the first capacity below the held count or below 1, with files checked
// before directories, and -1 when both pass. "119 " against 120 held refuses files. "0   " with
// nothing held still refuses. "50  " and "5  " fail both but report files.
TEST_F(SetupForm, CapacitiesBelowWhatTheCatalogHoldsAreRefused) {
    struct Case { const char* files; const char* dirs; int16_t filesHeld, dirsHeld; int field; };
    const Case cases[] = {
        {"120 ", "9  ", 120, 9, -1},  {"119 ", "9  ", 120, 9, shell::FieldMaxFiles},
        {"120 ", "8  ", 120, 9, shell::FieldMaxDirectories},
        {"0   ", "1  ", 0, 0, shell::FieldMaxFiles},  // 0 leaves no room at all
        {"1   ", "0  ", 0, 0, shell::FieldMaxDirectories},
        {"    ", "300", 0, 0, shell::FieldMaxFiles},  // a blank field is 0
        {"1   ", "1  ", 0, 0, -1},
        {"50  ", "5  ", 120, 9, shell::FieldMaxFiles}};  // files first
    for (const Case& c : cases) {
        catalog::SetupRecord setup;
        std::vector<ui::FormField> fields = shell::setupFormFields(setup);
        fields[shell::FieldMaxFiles].text = c.files;
        fields[shell::FieldMaxDirectories].text = c.dirs;
        EXPECT_EQ(shell::checkCapacities(fields, c.filesHeld, c.dirsHeld).field, c.field)
            << c.files << "|" << c.dirs;
    }
    // The minimum named is the held count, or 1 when nothing is held, in which case the count is
    // not mentioned. A count of 1 takes the singular "File Entry" or "Directory".
    shell::CapacityRefusal files{shell::FieldMaxFiles, "", 120};
    EXPECT_EQ(shell::capacityExplanation(files), "The Catalog Already Holds 120 File Entries: Enter At Least 120");
    shell::CapacityRefusal dirs{shell::FieldMaxDirectories, "", 9};
    EXPECT_EQ(shell::capacityExplanation(dirs), "The Catalog Already Holds 9 Directories: Enter At Least 9");
    EXPECT_EQ(shell::capacityExplanation({shell::FieldMaxFiles, "", 0}), "Enter At Least 1");
    EXPECT_EQ(shell::capacityExplanation({shell::FieldMaxDirectories, "", 1}),
              "The Catalog Already Holds 1 Directory: Enter At Least 1");
    EXPECT_EQ(shell::capacityExplanation({shell::FieldMaxFiles, "", 1}),
              "The Catalog Already Holds 1 File Entry: Enter At Least 1");
}

// The backup disks are never backed up: the destination drive may not be a source drive.
TEST_F(SetupForm, TheDestinationDriveAmongTheSourcesIsRefused) {
    // The backup drive letter is compared with each source letter regardless of case, so "cd" with
    // "D" is refused. A blank backup drive matches no source.
    struct Case { const char* sources; const char* dest; bool refused; };
    for (const Case c : {Case{"C", "A", false}, Case{"CDA", "A", true}, Case{"cd", "D", true}, Case{"C", " ", false}}) {
        catalog::SetupRecord setup;
        std::vector<ui::FormField> fields = shell::setupFormFields(setup);
        fields[shell::FieldSourceDrives].text = c.sources;
        fields[shell::FieldDestDrive].text = c.dest;
        EXPECT_EQ(shell::destinationIsSource(fields), c.refused) << c.sources << " " << c.dest;
    }
}

// The first probe run (box still empty) captures the refusal box and the explanation on row 23.
// The later run records the cursor row after the box has closed.
TEST_F(SetupForm, ARefusedCapacityShowsTheBoxAndTheFieldAgain) {
    std::string box, explanation;
    int cursorRow = -1;
    probe([&] {
        if (box.empty()) {
            box = ui::textAt(12, 16, 48);
            explanation = ui::textAt(23, 1, 78);
        } else {
            cursorRow = ui::cursorRow();
        }
    });
    // To the files field, "50", Ctrl-Enter: refused (the box, a key), then back in the
    // files field: "200", Ctrl-Enter.
    term.script({ui::KeyDown, ui::KeyDown, ui::KeyDown, ui::KeyDown, ui::KeyDown});
    term.scriptText("50  ");
    term.script({ui::KeyCtrlEnter, ui::KeyF9, ui::KeySpace, ui::KeyF9});
    term.scriptText("200");
    term.script({ui::KeyCtrlEnter});
    catalog::SetupRecord setup;
    EXPECT_EQ(shell::generalSetupForm(setup, 120, 9), 0);
    EXPECT_NE(box.find("Maximum No Of Files Is Too Small"), std::string::npos) << box;
    EXPECT_NE(explanation.find("The Catalog Already Holds 120 File Entries: Enter At Least 120"),
              std::string::npos) << explanation;
    EXPECT_EQ(cursorRow, 14);  // the files field again
    EXPECT_EQ(setup.maxFiles, 200);
    // The single bell comes with the refusal.
    EXPECT_EQ(term.bells(), 1);
    EXPECT_EQ(ui::windowCount(), 0);

    // Refused, then Escape: the record keeps every value it had.
    term.script({ui::KeyUp, ui::KeyUp});
    term.scriptText("0  ");
    term.script({ui::KeyCtrlEnter, ui::KeySpace, ui::KeyEscape});
    EXPECT_EQ(shell::generalSetupForm(setup, 120, 9), -1);
    EXPECT_EQ(setup.maxFiles, 200);
    EXPECT_EQ(setup.maxDirectories, 300);
}

// The menu's general setup operation runs the form. Alt-S and 'e' open it, three Downs reach
// "Backup Hidden Files?", and Ctrl-Enter accepts. The probe then runs on the pull-down, and the
// two Escapes leave the pull-down and the menu bar.
TEST_F(SetupForm, GeneralSetupFromTheMenu) {
    catalog::SetupRecord setup;
    ops.generalSetup = [&] { shell::generalSetupForm(setup, 0, 0); };
    std::string description;
    bool cursorHidden = false;
    probe([&] {
        description = ui::textAt(23, 1, 78);
        cursorHidden = ui::cursorShape() == ui::CursorShape::Hidden;
    });
    // Setup, "e" (General Setup), to "Backup Hidden Files?", "y", Ctrl-Enter; back on the
    // pull-down on the item.
    term.script({ui::altKey('S'), ui::charKey('e'), ui::KeyDown, ui::KeyDown, ui::KeyDown,
                 ui::charKey('y'), ui::KeyCtrlEnter, ui::KeyF9, ui::KeyEscape, ui::KeyEscape});
    EXPECT_NE(shell::runMenuBar(ops, screen), 0);
    EXPECT_EQ(setup.backupHiddenFiles, 1);
    EXPECT_NE(description.find("Configure General Setup Parameters"), std::string::npos);
    EXPECT_TRUE(cursorHidden);
}

}  // namespace
