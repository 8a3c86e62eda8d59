// lock_test.cpp - run locks: held against other processes until released or killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "tests/platform/platform_fixture.h"

namespace {

// What a take in another process came to.
struct Outcome {
    int result = 99;     // takeRunLock's result (99: the child did not get that far)
    int error = 0;       // lastError after it
    std::string heldBy;  // the holder it was told of
};

// Runs steps in a forked child, as the user "nobody" when asOrdinaryUser and the tests run
// as root (root writes into read-only folders), and collects the Outcome the child returns.
Outcome inChild(const std::function<Outcome()>& steps, bool asOrdinaryUser = false) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (asOrdinaryUser && geteuid() == 0 &&
            (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
            _exit(1);
        const Outcome outcome = steps();
        const std::string text = std::to_string(outcome.result) + " " +
                                 std::to_string(outcome.error) + " " + outcome.heldBy;
        const ssize_t sent = write(channel[1], text.data(), text.size());
        _exit(sent == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    Outcome outcome;
    int used = 0;
    if (std::sscanf(text.c_str(), "%d %d %n", &outcome.result, &outcome.error, &used) < 2)
        return {};
    outcome.heldBy = text.substr(static_cast<size_t>(used));
    return outcome;
}

// takeRunLock in a forked child, which ends at once (its lock going with it).
Outcome takeInChild(const char* path, bool asOrdinaryUser = false) {
    return inChild(
        [path] {
            dos::RunLock lock;
            Outcome outcome;
            outcome.result = dos::takeRunLock(path, "child", &lock, &outcome.heldBy);
            outcome.error = dos::lastError();
            return outcome;
        },
        asOrdinaryUser);
}

class RunLockTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder("c");
        load("C=" + top + "/c", top + "/c");
    }
    void TearDown() override {
        dos::releaseRunLock(&lock);
        PlatformTest::TearDown();
    }
    dos::RunLock lock;
    std::string heldBy;
};

TEST_F(RunLockTest, AnotherProcessIsToldWhoHoldsTheLockUntilItIsReleased) {
    const std::string holder = "tarnwick, process 1234, since 2026-12-13 10:40";
    ASSERT_EQ(dos::takeRunLock("TARNWICK.LCK", holder, &lock, &heldBy), 0);
    EXPECT_EQ(read("c/TARNWICK.LCK"), holder + "\n");
    uint8_t attributes = 0xFF;
    ASSERT_EQ(dos::getAttributes("C:\\TARNWICK.LCK", &attributes), 0);
    // Hidden and system: no listing of the folder (a backup of it) shows the lock file.
    EXPECT_EQ(attributes & (dos::AttrReadOnly | dos::AttrHidden | dos::AttrSystem), dos::AttrHidden | dos::AttrSystem);
    dos::FindData found;
    EXPECT_EQ(dos::findFirst("C:\\*.*", dos::AttrHidden | dos::AttrDirectory, &found), -1);
    EXPECT_NE(fcntl(lock.fd, F_GETFD) & FD_CLOEXEC, 0);  // no program started from here holds it

    const Outcome refused = takeInChild("c:\\tarnwick.lck");
    EXPECT_EQ(refused.result, -2);
    EXPECT_EQ(refused.error, dos::ErrAccessDenied);
    EXPECT_EQ(refused.heldBy, holder);
    EXPECT_EQ(read("c/TARNWICK.LCK"), holder + "\n");  // the refused take wrote nothing

    dos::releaseRunLock(&lock);
    EXPECT_EQ(lock.fd, -1);
    EXPECT_EQ(takeInChild("TARNWICK.LCK").result, 0);
    EXPECT_EQ(read("c/TARNWICK.LCK"), "child\n");  // the old, longer text is gone
    // The child has ended: its lock went with it.
    EXPECT_EQ(dos::takeRunLock("TARNWICK.LCK", "again", &lock, &heldBy), 0);
}

TEST_F(RunLockTest, TheHolderTextIsTrimmedAndAnEmptyOneIsAnotherProgram) {
    const struct {
        std::string written, told;
    } cases[] = {
        {"mvbackup, process 7\n", "mvbackup, process 7"},
        {"  tarnwick \t", "tarnwick"},
        {"", "another program"},
        {" \r\n ", "another program"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(dos::takeRunLock("RUN.LCK", c.written, &lock, &heldBy), 0) << c.written;
        const Outcome refused = takeInChild("RUN.LCK");
        EXPECT_EQ(refused.result, -2) << c.written;
        EXPECT_EQ(refused.heldBy, c.told) << c.written;
        dos::releaseRunLock(&lock);
    }
}

TEST_F(RunLockTest, AKilledHolderLeavesTheLockFree) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
        close(ready[0]);
        dos::RunLock held;
        std::string ignored;
        const char result = static_cast<char>(
            dos::takeRunLock("RUN.LCK", "holder " + std::to_string(getpid()), &held, &ignored));
        if (write(ready[1], &result, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char result = 99;
    EXPECT_EQ(::read(ready[0], &result, 1), 1);
    close(ready[0]);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dos::takeRunLock("RUN.LCK", "parent", &lock, &heldBy), -2);
    EXPECT_EQ(heldBy, "holder " + std::to_string(holder));

    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dos::takeRunLock("RUN.LCK", "parent", &lock, &heldBy), 0);
    EXPECT_EQ(read("c/RUN.LCK"), "parent\n");
}

TEST_F(RunLockTest, ASecondLockInOneProcessIsRefusedAndRetakingIsNot) {
    ASSERT_EQ(dos::takeRunLock("RUN.LCK", "first", &lock, &heldBy), 0);
    dos::RunLock second;
    EXPECT_EQ(dos::takeRunLock("RUN.LCK", "second", &second, &heldBy), -2);
    EXPECT_EQ(heldBy, "first");
    EXPECT_EQ(second.fd, -1);
    EXPECT_EQ(dos::takeRunLock("RUN.LCK", "second", &second, nullptr), -2);  // not told who
    // The same record taken again lets its own lock go first.
    EXPECT_EQ(dos::takeRunLock("RUN.LCK", "first again", &lock, &heldBy), 0);
    EXPECT_EQ(read("c/RUN.LCK"), "first again\n");
}

TEST_F(RunLockTest, ALockThatCannotBeMadeOrOpenedFails) {
    folder("c/DIR.LCK");
    file("c/RO.LCK");
    chmod((top + "/c/RO.LCK").c_str(), 0444);
    fs::create_symlink("RO.LCK", top + "/c/LINK.LCK");
    const struct {
        const char* path;
        int error;
    } cases[] = {
        {"Q:\\RUN.LCK", dos::ErrNotReady},         // an unmapped drive
        {"C:\\NOWHERE\\RUN.LCK", dos::ErrPathNotFound},
        {"C:\\DIR.LCK", dos::ErrAccessDenied},     // a folder
        {"C:\\LINK.LCK", dos::ErrAccessDenied},    // a symbolic link
        {"C:\\RO.LCK", dos::ErrAccessDenied},      // a read-only file, even for root
        {"C:\\", dos::ErrAccessDenied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos::takeRunLock(c.path, "x", &lock, &heldBy), -1) << c.path;
        EXPECT_EQ(dos::lastError(), c.error) << c.path;
        EXPECT_EQ(lock.fd, -1) << c.path;
    }
}

// A read-only folder: as root the take runs as "nobody", since root may write there.
TEST_F(RunLockTest, AReadOnlyFolderFails) {
    folder("c/RO");
    chmod(top.c_str(), 0755);
    chmod((top + "/c/RO").c_str(), 0555);
    const Outcome refused = takeInChild("C:\\RO\\RUN.LCK", true);
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.error, dos::ErrAccessDenied);
    EXPECT_FALSE(fs::exists(top + "/c/RO/RUN.LCK"));
}

TEST(RunLockText, NamesTheProgramThisProcessAndWhenItStarted) {
    const std::string text = dos::runLockHolderText("mvbackup");
    const std::string start = "mvbackup, process " + std::to_string(getpid()) + ", since ";
    ASSERT_EQ(text.substr(0, start.size()), start);
    const std::regex minute("20[0-9]{2}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]");
    EXPECT_TRUE(std::regex_match(text.substr(start.size()), minute)) << text;
}

}  // namespace
