// specedit.cpp - one text of the file-spec editor's entry field applied to a list.
#include "catalog/specedit.h"

namespace catalog {

int16_t applySpecText(FileSpecList& list, const std::string& fieldText) {
    std::string text;
    for (char c : fieldText) {
        if (c != ' ') text += c;
    }
    if (text.empty() || text[0] == '-') return -1;
    int16_t kind = Include;
    if (text.back() == '-') {
        text.pop_back();
        kind = Exclude;
    }
    for (int16_t i = 0; i < list.count; ++i) {
        if (list.specs[i] != text) continue;
        // The first entry with this text decides.
        if ((list.kinds[i] == Include) == (kind == Include)) return -1;
        removeSpec(list, i);
        return 0;
    }
    return appendSpec(list, text, kind) == 0 ? 0 : -1;
}

}  // namespace catalog
