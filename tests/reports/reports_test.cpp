// The printed reports: both texts byte for byte as they reach the printer (carriage
// return and line feed at every line end, a form feed at the end), Escape at the prompt,
// a printer that cannot be opened, and a printer that fails in the middle.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalog/filespecs.h"
#include "catalog/filetable.h"
#include "reports/reports.h"
#include "platform/dos.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using test_support::Box;

class Reports : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        printerFile = root / "printer.txt";
        setenv("MORVANTA_PRINTER", printerFile.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("MORVANTA_PRINTER");
        EngineTest::TearDown();
    }
    std::string printed() const {
        std::ifstream in(printerFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A catalog of two disks: disk 1 holds one file in blocks of 300K and 120K and has
    // 293K free, disk 2 is marked for refresh.
    void twoDisks() {
        catalog::recordLoggedFile(cat.files, "BIG.DAT", 0, 419 * 1024, false, 1, 1);
        for (int16_t row = 0; row < 2; ++row) {
            cat.files.diskIndex[row] = 0;
            catalog::markBlockWritten(cat.files, row);
        }
        cat.disks.diskCount = 2;
        cat.disks.diskFreeK[0] = 293;
        cat.disks.diskFreeK[1] = -1;
    }
    static std::string crlf(const std::string& text) {
        std::string out;
        for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        return out;
    }

    fs::path printerFile;
};

TEST_F(Reports, TheDiskReportByteForByte) {
    twoDisks();
    reports::printDiskReport(cat, screen);
    EXPECT_EQ(screen.texts(Box::Prompt), std::vector<std::string>{"Press <ENTER> To Print Disk Information"});
    EXPECT_EQ(printed(),
              crlf("MORVANTA Plus            REPORT OF DISK INFORMATION          TARNWICK.DAT\n"
                   "                         ==========================\n\n\n\n"
                   "Total No Of Backup Disks:    2\n"
                   "Total No Of Files Backed Up: 1\n"
                   "Total K Backed Up:           420\n"
                   "Average Files Per Disk:      0\n"
                   "Average K Per Disk:          210\n\n"
                   "Disk No          No Files          Total Size(K)          Space Free(K)\n"
                   "-------          --------          -------------          -------------\n\n"
                   "      1                 2                    420                    293\n"
                   "      2                 0                      0                     -1\n") +
                  "\f");
}

TEST_F(Reports, TheSpecificationReportByteForByte) {
    catalog::createDirectoryTable(cat.dirs, 10);
    const int16_t util = catalog::addDirectory(cat.dirs, "C:\\UTIL");
    catalog::addDirectory(cat.dirs, "C:\\");
    catalog::appendSpec(catalog::localSpecsOf(cat.dirs, util), "*.EXE", catalog::Include);
    catalog::appendSpec(catalog::localSpecsOf(cat.dirs, util), "*.TMP", catalog::Exclude);
    reports::printSpecReport(cat, screen);
    EXPECT_EQ(printed(), crlf("MORVANTA Plus           REPORT OF FILE SPECIFICATIONS        TARNWICK.DAT\n"
                              "                        =============================\n\n\n\n"
                              "Global File Specifications:\n\n"
                              "*.*            *.BAK-       \n"
                              "\n\nFile Specifications For: C:\\UTIL\n\n"
                              "*.EXE          *.TMP-       \n") +
                             "\f");
}

TEST_F(Reports, NothingIsPrintedWithoutDisksOrAfterEscape) {
    reports::printDiskReport(cat, screen);
    EXPECT_EQ(screen.texts(Box::Error), std::vector<std::string>{"No Disk Information To Print"});
    twoDisks();
    beforeAnswer = [](Box, const std::string&) -> int16_t { return -1; };
    reports::printDiskReport(cat, screen);
    reports::printSpecReport(cat, screen);
    EXPECT_FALSE(fs::exists(printerFile));
}

TEST_F(Reports, APrinterThatCannotBeOpenedIsOfferedAgain) {
    twoDisks();
    setenv("MORVANTA_PRINTER", (root / "no-such-folder" / "printer.txt").c_str(), 1);
    int offered = 0;
    beforeAnswer = [&](Box box, const std::string& text) -> int16_t {
        if (box != Box::HardwareError) return 1;
        EXPECT_EQ(text, "Unable To Access Printer");
        if (++offered == 2) setenv("MORVANTA_PRINTER", printerFile.c_str(), 1);  // switched on
        return offered < 3 ? 0 : -1;
    };
    reports::printDiskReport(cat, screen);
    EXPECT_EQ(offered, 2);
    EXPECT_NE(printed().find("REPORT OF DISK INFORMATION"), std::string::npos);
}

// A printer that stops in the middle, the error answered with Escape: the report ends
// there instead of bringing the box back for every line that follows.
TEST_F(Reports, APrinterErrorEndsTheReport) {
    twoDisks();
    setenv("MORVANTA_PRINTER", "/dev/full", 1);
    int asked = 0;
    dos::setCriticalErrorHandler([&](int code, int) {
        EXPECT_EQ(code, dos::CritPrinterOutOfPaper);
        ++asked;
        screen.hardwareAbortFlag = 1;
        return dos::CriticalAnswer::Fail;
    });
    for (int i = 0; i < 40; ++i) catalog::appendSpec(catalog::globalSpecs(cat.dirs), "*.X" + std::to_string(i), 1);
    reports::printSpecReport(cat, screen);
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace engine_test
