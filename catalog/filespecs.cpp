// filespecs.cpp - file-spec lists, their verdicts and their printed layout.
#include "catalog/filespecs.h"

#include <cstdio>

#include "catalog/dirtable.h"
#include "media/matchspec.h"

namespace catalog {

int16_t appendSpec(FileSpecList& list, const std::string& text, int16_t kind) {
    // Both limits are checked, so even a capacity field set above SpecCapacity cannot write past
    // the twelve array slots.
    if (list.count >= list.capacity || list.count >= SpecCapacity) return -1;
    list.specs[list.count] = text;
    list.kinds[list.count] = kind;
    ++list.count;
    return 0;
}

void removeSpec(FileSpecList& list, int16_t index) {
    if (index < 0 || index >= list.count) return;
    // Texts are moved and kinds are copied as pairs, so each entry keeps its kind and the rest
    // keep their order.
    for (int16_t i = index; i + 1 < list.count; ++i) {
        list.specs[i] = std::move(list.specs[i + 1]);
        list.kinds[i] = list.kinds[i + 1];
    }
    --list.count;
    // The vacated last slot is reset to an empty text and kind 0, which is Exclude.
    list.specs[list.count].clear();
    list.kinds[list.count] = 0;
}

void clearSpecs(FileSpecList& list) {
    for (int16_t i = 0; i < list.count; ++i) {
        list.specs[i].clear();
        list.kinds[i] = 0;
    }
    list.count = 0;
}

void copySpecs(FileSpecList& target, const FileSpecList& source) {
    // Without this check, clearing target first would also empty source. The capacity field is
    // never copied.
    if (&target == &source) return;
    clearSpecs(target);
    for (int16_t i = 0; i < source.count; ++i) {
        target.specs[i] = source.specs[i];
        target.kinds[i] = source.kinds[i];
    }
    target.count = source.count;
}

int16_t specVerdict(const FileSpecList& list, const char* name) {
    int16_t verdict = 0;
    for (int16_t i = 0; i < list.count; ++i) {
        if (media::matchSpec(name, list.specs[i].c_str())) {
            // There is no early exit, so later matches overwrite earlier ones and the last match
            // decides. With the default global list, a name matched by both "*.*" and "*.BAK" ends
            // at -1.
            verdict = list.kinds[i] == Include ? 1 : -1;
        }
    }
    return verdict;
}

bool fileSelected(const DirectoryTable& dirs, const char* name, int16_t dirIndex) {
    const int16_t global = specVerdict(dirs.globalSpecs, name);
    const int16_t local = dirIndex >= 0 && dirIndex < dirs.count
                              ? specVerdict(dirs.localSpecs[dirIndex], name)
                              : 0;
    // A global +1 selects the file unless the local verdict is -1. A global 0 or -1 selects it
    // only on a local +1, so a local Include overrides a global Exclude.
    if (global == 1) return local != -1;
    return local == 1;
}

bool fileCompressed(const FileSpecList& compressionSpecs, const char* name) {
    return specVerdict(compressionSpecs, name) == 1;
}

void printSpecList(const FileSpecList& list, std::string* out) {
    for (int16_t i = 0; i < list.count; ++i) {
        std::string text = list.specs[i];
        if (list.kinds[i] != Include) text += '-';
        // A line ends after positions 4, 9 and so on, and after the last entry. Seven entries
        // print as five on one line and two on the next.
        const bool lineEnds = i % 5 == 4 || i == list.count - 1;
        char field[64];
        // Texts are padded to 13 columns. The 64-byte buffer cuts off anything longer than it can
        // hold.
        std::snprintf(field, sizeof field, lineEnds ? "%-13s\n" : "%-13s  ", text.c_str());
        out->append(field);
    }
}

FileSpecList defaultGlobalSpecs() {
    FileSpecList list;
    appendSpec(list, "*.*", Include);
    appendSpec(list, "*.BAK", Exclude);
    return list;
}

}  // namespace catalog
