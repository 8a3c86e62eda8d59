// Tests of the command line and the catalog name taken from it.
#include <gtest/gtest.h>

#include <vector>

#include "shell/application.h"
#include "shell/settings.h"

namespace {

// One row of the table: the arguments after the program name, the expected return value and switch
// values, and the expected catalog name.
struct Case {
    std::vector<const char*> args;
    int result;
    int16_t alarm, files, dirs;
    const char* name;  // catalogName after setCatalogName; nullptr: unchanged
};

// A switch is / or - plus a letter in either case and "=value"; ":" or no value leaves 0. A value
// stops at its first non-digit ("12abc" gives 12), and 70000 ends as 4464 (70000 - 65536). An
// unknown switch gives -1 and stops the parse, so /F=9 after /Q is never read. A name is
// upper-cased, cut at its first dot and at 8 characters, and the last usable one wins.
TEST(CommandLine, SwitchesAndNames) {
    const Case cases[] = {
        {{}, 0, 0, 0, 0, nullptr},
        {{"/A=0"}, 0, 0, 0, 0, nullptr},
        {{"/A=7"}, 0, 7, 0, 0, nullptr},
        {{"-f=5000"}, 0, 0, 5000, 0, nullptr},
        {{"/F=5000"}, 0, 0, 5000, 0, nullptr},
        {{"/F"}, 0, 0, 0, 0, nullptr},
        {{"/F:5000"}, 0, 0, 0, 0, nullptr},
        {{"/F=5000", "/F:7"}, 0, 0, 5000, 0, nullptr},
        {{"/F=70000"}, 0, 0, 4464, 0, nullptr},
        {{"/d=50", "/a= -3"}, 0, -3, 0, 50, nullptr},
        {{"/D=12abc", "/F=x"}, 0, 0, 0, 12, nullptr},
        {{"my.dat"}, 0, 0, 0, 0, "MY"},
        {{"accounts1990"}, 0, 0, 0, 0, "ACCOUNTS"},
        {{"first", "second.x.y"}, 0, 0, 0, 0, "SECOND"},
        // A later argument that leaves no name (empty, or only an extension) does not
        // throw away the name given before it.
        {{"first", ".dat"}, 0, 0, 0, 0, "FIRST"},
        {{"first", ""}, 0, 0, 0, 0, "FIRST"},
        {{".dat"}, 0, 0, 0, 0, nullptr},
        {{"/X"}, -1, 0, 0, 0, nullptr},
        {{"/"}, -1, 0, 0, 0, nullptr},
        {{"-"}, -1, 0, 0, 0, nullptr},
        {{"/A=5", "/Q", "/F=9"}, -1, 5, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // argv[0] stands for the program name; only the entries after it are parsed.
        std::vector<const char*> argv = {"tarnwick"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        shell::CommandLine line;
        EXPECT_EQ(shell::parseCommandLine(static_cast<int>(argv.size()), argv.data(), &line),
                  c.result) << shown;
        EXPECT_EQ(line.alarmDays, c.alarm) << shown;
        EXPECT_EQ(line.fileCapacity, c.files) << shown;
        EXPECT_EQ(line.dirCapacity, c.dirs) << shown;
        // Restores the default name so each row starts from TARNWICK.
        shell::resetSettings();
        if (!line.catalogName.empty()) shell::setCatalogName(line.catalogName.c_str());
        EXPECT_STREQ(shell::catalogName(), c.name ? c.name : "TARNWICK") << shown;
    }
}

TEST(CommandLine, UsageText) {
    ::testing::internal::CaptureStderr();
    // The usage text goes to standard error, not standard output.
    shell::printUsage();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\nMORVANTA Plus(TM) Version 1.01\n\n\nUsage:\n\nTARNWICK /[ADF]=x datafile\n\n"
              "\t/A=x - Backup Alarm After x Days\n\t/D=x - Allocate Space For x Directories\n"
              "\t/F=x - Allocate Space For x Files\n\n");
}

}  // namespace
