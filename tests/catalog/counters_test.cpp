// The cached FileCounters against a plain recount after every step of randomised
// sequences of every kind of file-table operation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "catalog/filetable.h"
#include "catalog/tagging.h"

namespace catalog {
namespace {

// The count countFiles promises, computed from scratch: a live row with the flag
// counts when it is a first block or the previous live row is of the same file and
// lacks the flag.
int16_t recount(const FileTable& t, uint16_t flag) {
    int16_t n = 0;
    int16_t previous = -1;
    for (int16_t i = 0; i < t.count; ++i) {
        if (t.blockOffsetK[i] == -1) continue;
        if (t.state[i] & flag) {
            const bool firstOfRun = t.blockOffsetK[i] == 0 ||
                                    (previous >= 0 && t.dirIndex[previous] == t.dirIndex[i] &&
                                     std::strcmp(t.name[previous].data(), t.name[i].data()) == 0 &&
                                     !(t.state[previous] & flag));
            if (firstOfRun) ++n;
        }
        previous = i;
    }
    return n;
}

int32_t resum(const FileTable& t) {
    int32_t sum = 0;
    for (int16_t i = 0; i < t.count; ++i) {
        if (t.blockOffsetK[i] != -1) sum += t.blockSizeK[i];
    }
    return sum;
}

int16_t liveRows(const FileTable& t) {
    int16_t n = 0;
    for (int16_t i = 0; i < t.count; ++i) n += t.blockOffsetK[i] != -1;
    return n;
}

// Every counter that is not stale equals a fresh count.
void expectCountersExact(const FileTable& t, const std::string& step) {
    const FileCounters& c = t.counters;
    if (c.toAdd >= 0) {
        EXPECT_EQ(c.toAdd, recount(t, ToAdd)) << step;
    }
    if (c.query >= 0) {
        EXPECT_EQ(c.query, recount(t, Query)) << step;
    }
    if (c.toRestore >= 0) {
        EXPECT_EQ(c.toRestore, recount(t, ToRestore)) << step;
    }
    if (c.backedUp >= 0) {
        EXPECT_EQ(c.backedUp, recount(t, BackedUp)) << step;
    }
    if (c.totalK >= 0) {
        EXPECT_EQ(c.totalK, resum(t)) << step;
    }
}

class RandomOps {
public:
    explicit RandomOps(uint32_t seed) : rng_(seed) { createFileTable(t_, 60); }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    int16_t anyRow() { return static_cast<int16_t>(t_.count == 0 ? 0 : pick(t_.count + 1) - 1); }

    // Logs one file of the pool, keeping clear of "Out Of File Space".
    void logOne() {
        const int file = pick(8);
        const std::string name = "F" + std::to_string(file);
        const int16_t dir = static_cast<int16_t>(file % 3);
        const uint32_t bytes = pick(4) == 0 ? 0 : static_cast<uint32_t>(pick(1300)) * 1024 + pick(1024);
        const int needed = static_cast<int>((bytes + 1024) / 1024 + 299) / 300;
        if (liveRows(t_) + needed > t_.capacity) return;
        if (t_.count + needed > t_.capacity) {
            // Growth inserts rows without clearing dead ones; make room as a caller would.
            for (int16_t i = static_cast<int16_t>(t_.count - 1); i >= 0; --i) {
                if (t_.blockOffsetK[i] == -1) removeRow(t_, i);
            }
        }
        const uint16_t time = static_cast<uint16_t>(pick(3));
        recordLoggedFile(t_, name.c_str(), dir, bytes, pick(5) == 0, time, 1);
    }

    void step(int op) {
        const int16_t row = anyRow();
        const int16_t disk = static_cast<int16_t>(pick(3));
        switch (op) {
            case 0: markAllUnseen(t_); break;
            case 1: logOne(); break;
            case 2: dropVanishedFiles(t_); break;
            case 3:
                if (row >= 0 && t_.diskIndex[row] == -1) t_.diskIndex[row] = disk;
                markBlockWritten(t_, row);
                break;
            case 4: markBlockUnwritten(t_, row); break;
            case 5: killBlock(t_, row); break;
            case 6: restoreDone(t_, row); break;
            case 7: restoreFailed(t_, row); break;
            case 8: clearBackedUp(t_, row); break;
            case 9: setToAdd(t_, row); break;
            case 10: clearCompressible(t_, row); break;
            case 11: setDiskSubdir(t_, row, static_cast<int16_t>(pick(40))); break;
            case 12: tagFileForRestore(t_, row); break;
            case 13: tagFileForDeletion(t_, row); break;
            case 14: tagDirectoryForRestore(t_, static_cast<int16_t>(pick(3))); break;
            case 15: tagDirectoryForDeletion(t_, static_cast<int16_t>(pick(3))); break;
            case 16: tagQueriesForRestore(t_); break;
            case 17: tagAllForRestore(t_); break;
            case 18: recreateQueries(t_); break;
            case 19:
                redirectDirectoryRestore(t_, static_cast<int16_t>(pick(3)),
                                         static_cast<int16_t>(pick(4)));
                break;
            case 20: assignBlocksToDisk(t_, disk, static_cast<int16_t>(pick(1500))); break;
            case 21: if (pick(10) == 0) abandonBackup(t_); break;
            case 22: releaseDisk(t_, disk); break;
            case 23: refreshDisk(t_, disk); break;
            case 24: if (row >= 0) killFileRows(t_, t_.name[row].data(), t_.dirIndex[row]); break;
            case 25: removeRow(t_, row); break;
            case 26: renumberDirectories(t_, static_cast<int16_t>(pick(3))); break;
            case 27:
                // A whole logging pass over part of the pool.
                markAllUnseen(t_);
                for (int k = pick(10); k > 0; --k) logOne();
                dropVanishedFiles(t_);
                break;
            default: break;
        }
        // Fill the caches again most of the time, so the next steps adjust live counts.
        if (pick(4) != 0) {
            for (uint16_t flag : {ToAdd, Query, ToRestore, BackedUp}) countFiles(t_, flag);
            totalK(t_);
        }
    }

    FileTable t_;

private:
    std::mt19937 rng_;
};

TEST(FileCounters, EqualAFreshCountAfterEveryRandomStep) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        RandomOps ops(seed);
        for (int i = 0; i < 600; ++i) {
            const int op = ops.pick(28);
            ops.step(op);
            expectCountersExact(ops.t_, "seed " + std::to_string(seed) + " step " +
                                            std::to_string(i) + " op " + std::to_string(op));
            // countFiles itself must agree with the recount, cached or not.
            ASSERT_EQ(countFiles(ops.t_, ToAdd), recount(ops.t_, ToAdd));
            if (HasFailure()) return;
        }
    }
}

// A table of rows given as (name, blockOffsetK, state), all in directory 0.
FileTable rowsOf(std::initializer_list<std::tuple<const char*, int16_t, uint16_t>> rows) {
    FileTable t;
    createFileTable(t, 10);
    for (const auto& [name, offset, state] : rows) {
        setRow(t, appendRow(t),
               {.name = nameBuffer(name), .blockOffsetK = offset, .blockSizeK = 1, .diskIndex = 0,
                .state = state});
    }
    for (uint16_t flag : {ToAdd, Query, ToRestore, BackedUp}) countFiles(t, flag);
    return t;
}

// Rows of one file parted by another file's row (as a damaged catalog may hold them):
// a change to one row can change how its distant partner counts.
TEST(FileCounters, StayExactWhenAFileIsParted) {
    FileTable killed = rowsOf({{"A", 0, BackedUp}, {"B", 0, BackedUp}, {"A", 300, ToAdd}});
    EXPECT_EQ(countFiles(killed, ToAdd), 0);
    killBlock(killed, 1);  // A's rows now meet: the 300 row starts a ToAdd run
    expectCountersExact(killed, "kill between");
    EXPECT_EQ(countFiles(killed, ToAdd), 1);

    FileTable written = rowsOf({{"A", 0, ToAdd}, {"X", -1, ToAdd}, {"A", 300, ToAdd}});
    EXPECT_EQ(countFiles(written, ToAdd), 1);
    markBlockWritten(written, 0);  // the dead row hides the neighbour from isMultiBlock
    expectCountersExact(written, "write across a dead row");
    EXPECT_EQ(countFiles(written, ToAdd), 1);
}

TEST(FileCounters, MultiBlockTransitionsGoStale) {
    FileTable t;
    createFileTable(t, 10);
    recordLoggedFile(t, "A", 0, 699 * 1024, false, 1, 1);
    EXPECT_EQ(countFiles(t, ToAdd), 1);
    EXPECT_EQ(countFiles(t, BackedUp), 0);
    t.diskIndex[1] = 0;
    markBlockWritten(t, 1);
    EXPECT_LT(t.counters.toAdd, 0);
    EXPECT_LT(t.counters.backedUp, 0);
    EXPECT_EQ(countFiles(t, ToAdd), 2);  // rows 0 and 2 start two runs
    recordLoggedFile(t, "B", 0, 0, false, 1, 1);
    EXPECT_EQ(countFiles(t, ToAdd), 3);
    EXPECT_EQ(totalK(t), 701);
    EXPECT_EQ(countFiles(t, BackedUp), 1);
    t.diskIndex[3] = 0;
    markBlockWritten(t, 3);  // a single-block file: adjusted, not stale
    EXPECT_EQ(t.counters.toAdd, 2);
    EXPECT_EQ(t.counters.backedUp, 2);
    killBlock(t, 3);
    EXPECT_EQ(t.counters.backedUp, 1);
    EXPECT_EQ(t.counters.totalK, 700);
}

}  // namespace
}  // namespace catalog
