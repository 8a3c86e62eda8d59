// A model-based test of logging, backing up and restoring: random sequences of changes
// to a tree (create, grow, shrink past a block boundary, change, delete, hide), logging
// passes, backup runs (some ended with Escape, some without logging first), answers to
// the queries, restore runs (some ended with Escape or with a disk skipped) and Create
// Queries, on virtual disks of a random format, answered by the scripted operator.
// After every run the disks must agree with the catalog and the files; after every
// full backup the restore tool must give back each selected file's latest content; and
// after every restore no file of the tree with a backup's stamp may hold other bytes
// than that version (no half file), and every file counted as restored is there.
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <tuple>

#include "catalog/filetable.h"
#include "catalog/tagging.h"
#include "engine/restore.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using Params = std::tuple<int, unsigned>;  // disk format in K, seed

class Model : public EngineTest, public ::testing::WithParamInterface<Params> {
protected:
    Model() : EngineTest(std::get<0>(GetParam())), random_(std::get<1>(GetParam())) {}

    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    // A size that often lands near a block boundary.
    size_t someSize() {
        const size_t k = 1024;
        switch (pick(5)) {
            case 0: return pick(3000);
            case 1: return 299 * k + pick(2 * k);
            case 2: return 300 * k * (1 + pick(2)) - k + pick(2 * k);
            case 3: return pick(150) * k;
            default: return pick(800) * k + pick(k);
        }
    }

    Bytes contentOf(size_t n) { return pick(2) ? textBytes(n, random_()) : randomBytes(n, random_()); }

    std::string someFile() {
        static const char* const folders[] = {"", "A/", "A/SUB/", "B/"};
        return std::string(folders[pick(4)]) + "F" + std::to_string(pick(12)) + (pick(2) ? ".DAT" : "");
    }

    // One change to the tree.
    void changeTree() {
        const std::string file = someFile();
        const bool exists = fs::exists(c / file);
        switch (exists ? pick(6) : 0) {
            case 0: put(file, contentOf(someSize())); break;  // create (or rewrite)
            case 1: {  // grow past the next block boundary
                Bytes bytes = readFile(file);
                bytes.resize(bytes.size() + 300 * 1024 + pick(2048), 'g');
                put(file, bytes);
                break;
            }
            case 2: {  // shrink below a block boundary
                Bytes bytes = readFile(file);
                bytes.resize(bytes.size() > 300 * 1024 ? bytes.size() - 300 * 1024 : bytes.size() / 2);
                put(file, bytes);
                break;
            }
            case 3: put(file, contentOf(readFile(file).size())); break;  // change, same size
            case 4: remove(file); break;
            default: {  // hide: the name starts with a dot, logging no longer selects it
                const fs::path from = c / file;
                fs::rename(from, from.parent_path() / ("." + from.filename().string()));
                break;
            }
        }
    }

    Bytes readFile(const std::string& relative) {
        std::ifstream in(c / relative, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // A backup run that the operator ends with Escape after a few blocks.
    void backupWithEscape() {
        const unsigned after = 1 + pick(6);
        unsigned polls = 0;
        screen.onPoll = [&] {
            if (++polls == after) screen.keys.push_back(test_support::RecordingScreen::EscapeKey);
        };
        backup();
        screen.onPoll = nullptr;
        screen.keys.clear();
    }

    // After a full run right after logging: every selected file is backed up, and the
    // restore tool gives back its bytes; what else it gives back is a query or a file
    // waiting for a restore.
    void expectEverythingBackedUp() {
        EXPECT_EQ(catalog::countBlocks(cat.files, catalog::ToAdd), 0);
        const std::map<std::string, Bytes> source = selectedSourceFiles();
        const std::map<std::string, Bytes> restored = restoreWithTool();
        for (const auto& [path, bytes] : source) {
            auto found = restored.find(path);
            ASSERT_NE(found, restored.end()) << path << " not restored";
            EXPECT_TRUE(found->second == bytes) << path << " restored with other bytes";
        }
        for (const auto& [path, bytes] : restored) {
            if (source.count(path) != 0) continue;
            const int16_t row = firstRow(dosPath(path));
            ASSERT_GE(row, 0) << path << " restored but unknown to the catalog";
            EXPECT_TRUE(cat.files.state[row] & (catalog::Query | catalog::ToRestore))
                << path << " restored but neither a query nor waiting for a restore";
        }
    }

    // Answers every query at random: Restore, Delete or Skip, for the whole file.
    void answerQueries() {
        for (int16_t row = 0; row < cat.files.count; ++row) {
            if (cat.files.blockOffsetK[row] != 0 || !(cat.files.state[row] & catalog::Query)) continue;
            switch (pick(3)) {
                case 0: catalog::tagFileForRestore(cat.files, row); break;
                case 1: catalog::tagFileForDeletion(cat.files, row); break;
                default: break;
            }
        }
    }

    // A restore run, of the tagged files or of all, ended early or with a disk skipped
    // now and then. Afterwards every file of the tree with a backup's stamp holds that
    // version, and every file the catalog now counts as restored is there with it.
    void restore() {
        const unsigned how = pick(4);
        unsigned polls = 0;
        const unsigned escapeAfter = 1 + pick(5);
        if (how == 0) {
            screen.onPoll = [&] {
                if (++polls == escapeAfter) screen.keys.push_back(test_support::RecordingScreen::EscapeKey);
            };
        }
        bool skipped = false;
        if (how == 1) {
            beforeAnswer = [&](test_support::Box box, const std::string& text) -> int16_t {
                if (box != test_support::Box::Prompt || skipped || text.find("Insert Disk No") == std::string::npos)
                    return 1;
                skipped = true;
                return -1;
            };
        }
        std::vector<std::pair<std::string, int16_t>> before;  // tagged files: path, first row
        for (int16_t row = 0; row < cat.files.count; ++row)
            if (cat.files.blockOffsetK[row] == 0 && (cat.files.state[row] & catalog::ToRestore))
                before.push_back({fullPathOf(row), row});
        if (how == 3)
            engine::restoreAll(work_);
        else
            engine::restoreRun(work_);
        screen.onPoll = nullptr;
        beforeAnswer = nullptr;
        screen.keys.clear();
        std::vector<std::string> matching;
        expectFilesMatchTheirVersions(&matching);
        for (const auto& [path, row] : before) {
            const int16_t first = firstRow(path);
            if (first < 0) continue;
            bool restored = true;
            for (uint16_t state : statesOf(path)) restored &= (state & (catalog::ToRestore | catalog::Query)) == 0;
            if (restored) {
                EXPECT_NE(std::find(matching.begin(), matching.end(), path), matching.end())
                    << path << " counts as restored but is not there as a backed-up version";
            }
        }
    }

    std::string fullPathOf(int16_t row) const {
        std::string path = catalog::directoryPath(cat.dirs, cat.files.dirIndex[row]);
        if (path.back() != '\\') path += '\\';
        return path + catalog::rowName(cat.files, row);
    }

    // Whether the disks hold exactly what the catalog backs up: the last run wrote
    // everything it had to (no error box but the one for a run with nothing to add),
    // and no block waits for removal (a run with nothing to add removes nothing, and the
    // restore tool would take the old tail of a shrunk file for part of it).
    bool ranThrough() const {
        for (const std::string& text : screen.texts(test_support::Box::Error))
            if (text != "No Files To Backup") return false;
        return catalog::countBlocks(cat.files, catalog::ToDelete) == 0;
    }

    std::mt19937 random_;
};

TEST_P(Model, RandomChangesLogsAndRunsKeepDisksAndCatalogInStep) {
    for (int i = 0; i < 6; ++i) changeTree();
    for (int step = 0; step < 24; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const unsigned what = pick(14);
        if (what < 4) {
            changeTree();
            continue;
        }
        if (what < 7) {
            log();
            backup();
            checkDisks();
            if (HasFailure()) return;
            if (ranThrough()) expectEverythingBackedUp();
        } else if (what < 8) {
            log();
            backupWithEscape();
            checkDisks();
        } else if (what < 9) {
            changeTree();  // changed after logging: the run must not take it for the logged one
            backup();
            checkDisks();
        } else if (what < 10) {
            log();
            checkDisks();
        } else if (what < 12) {
            answerQueries();
            restore();
            checkDisks();
        } else if (what < 13) {
            restore();
            checkDisks();
        } else {
            catalog::recreateQueries(cat.files);
        }
        screen.boxes.clear();
        if (HasFailure()) return;
    }
    log();
    backup();
    checkDisks();
    if (ranThrough()) expectEverythingBackedUp();
}

INSTANTIATE_TEST_SUITE_P(Formats, Model,
                         ::testing::Values(Params{360, 1}, Params{720, 2}, Params{1200, 3}, Params{1440, 4},
                                           Params{720, 5}, Params{360, 118}, Params{720, 141}));

}  // namespace
}  // namespace engine_test
