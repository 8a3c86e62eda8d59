// A backup run killed at a random moment (the program's process ends with SIGKILL,
// whatever it was doing) loses nothing: the catalog file still loads, and a new start
// (logging, a run to its end) leaves disks that agree with the catalog, from which the
// restore tool gives back every file's latest content.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "catalog/catalogfile.h"
#include "platform/shelf.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

class Killed : public EngineTest {
protected:
    void save() {
        ASSERT_EQ(catalog::saveCatalog(cat, DriveD, startDirectory, screen, bufferA.data(), bufferA.size()), 0);
    }

    // A new start of the program: the catalog as its file holds it, and the operator's
    // knowledge of which shelf disk is disk N rebuilt from the disks' marker files
    // (the newest disk with a marker, where a killed run left an older one behind).
    void restart() {
        catalog::Catalog loaded;
        ASSERT_EQ(catalog::loadCatalog(loaded, 0, 0, screen, bufferA.data(), bufferA.size()), 0);
        cat = std::move(loaded);
        std::vector<dos::ShelfDisk> disks;
        ASSERT_EQ(dos::shelfList(DriveA, &disks), 0);
        setDisks.clear();
        for (const dos::ShelfDisk& disk : disks) {  // sorted by name: the newest last
            if (disk.marker.rfind("TARNWICK.", 0) == 0) setDisks[std::atoi(disk.marker.c_str() + 9)] = disk.name;
        }
    }

    // Runs logging and a backup in a child process and kills it after the delay.
    void runAndKill(std::chrono::microseconds delay) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            log();
            backup();
            _exit(0);
        }
        usleep(static_cast<useconds_t>(delay.count()));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
};

TEST_F(Killed, ARunKilledAtAnyMomentLosesNothing) {
    // --gtest_shuffle --gtest_random_seed=N varies the moments (without them: the usual ones).
    std::mt19937 random(7u + static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
    for (int i = 0; i < 8; ++i)
        put("DIR" + std::to_string(i % 3) + "/F" + std::to_string(i) + ".DAT",
            i % 2 ? randomBytes(100 * 1024 + 5000 * i, i) : textBytes(250 * 1024 + 7000 * i, i));
    log();
    ASSERT_EQ(backup(), 0);
    save();

    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        cat.setup.saveAfterEachDisk = static_cast<int16_t>(round % 2);
        save();
        // Changes: a file rewritten, one grown, a new one.
        put("DIR0/F0.DAT", textBytes(260 * 1024 + static_cast<size_t>(round) * 1000, 100u + round));
        put("DIR1/F1.DAT", randomBytes(400 * 1024 + static_cast<size_t>(round) * 3000, 200u + round));
        put("NEW/N" + std::to_string(round) + ".DAT", randomBytes(150 * 1024, 300u + round));
        // A run takes some milliseconds here: the kill lands anywhere in it, or after it.
        runAndKill(std::chrono::microseconds(random() % 15000));
        restart();
        log();
        screen.boxes.clear();
        // The killed run may have finished and saved its work: then nothing is left.
        const int16_t result = backup();
        const std::vector<std::string> errors = screen.texts(test_support::Box::Error);
        if (result != 0) {
            EXPECT_EQ(errors, std::vector<std::string>{"No Files To Backup"});
        } else {
            EXPECT_TRUE(errors.empty()) << errors[0] << " " << screen.messages[screen.messages.size() - 2];
        }
        save();
        checkDisks();
        const std::map<std::string, Bytes> source = selectedSourceFiles();
        const std::map<std::string, Bytes> restored = restoreWithTool();
        for (const auto& [path, bytes] : source) {
            auto found = restored.find(path);
            ASSERT_NE(found, restored.end()) << path;
            EXPECT_TRUE(found->second == bytes) << path;
        }
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace engine_test
