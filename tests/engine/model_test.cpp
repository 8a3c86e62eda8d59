// A model-based test of logging and backing up: random sequences of changes to a tree
// (create, grow, shrink past a block boundary, change, delete, hide), logging passes
// and backup runs (some ended with Escape, some without logging first) on virtual
// disks of a random format, answered by the scripted operator. After every run the
// disks must agree with the catalog and the files; after every full run the restore
// tool must give back each selected file's latest content.
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <tuple>

#include "catalog/filetable.h"
#include "platform/ui/keys.h"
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
            if (++polls == after) screen.keys.push_back(ui::KeyEscape);
        };
        backup();
        screen.onPoll = nullptr;
        screen.keys.clear();
    }

    // After a full run right after logging: every selected file is backed up, and the
    // restore tool gives back its bytes; what else it gives back is a query.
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
            EXPECT_TRUE(cat.files.state[row] & catalog::Query) << path << " restored but no query";
        }
    }

    // Whether the last run wrote everything it had to: no error box but the one for a
    // run with nothing to add.
    bool ranThrough() const {
        for (const std::string& text : screen.texts(test_support::Box::Error))
            if (text != "No Files To Backup") return false;
        return true;
    }

    std::mt19937 random_;
};

TEST_P(Model, RandomChangesLogsAndRunsKeepDisksAndCatalogInStep) {
    for (int i = 0; i < 6; ++i) changeTree();
    for (int step = 0; step < 24; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const unsigned what = pick(10);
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
        } else {
            log();
            checkDisks();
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
                                           Params{720, 5}));

}  // namespace
}  // namespace engine_test
