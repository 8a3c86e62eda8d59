// specedit.cpp - the file-spec editor: a window showing the list and one
// entry field read again and again until Escape.
#include "catalog/specedit.h"

#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/window.h"

namespace catalog {
namespace {

constexpr int EditorRows = 9, EditorColumns = 45;
constexpr uint8_t EditorAttr = 0x30, FieldAttr = 0x1F;
constexpr int FieldRow = 6, FieldColumn = 15;

// The text an entry is shown with: its mask, and "-" after an Exclude mask.
std::string shownText(const FileSpecList& list, int i) {
    std::string text = list.specs[i];
    if (list.kinds[i] != Include) text += '-';
    return text;
}

// Clears the window and shows every entry: entry i at inner row 1 + i / 3, column
// 1 + 14 * (i % 3).
void showEntries(const ui::Window& w, const FileSpecList& list) {
    ui::windowClear(w);
    for (int i = 0; i < list.count && i < list.capacity; ++i) {
        ui::windowText(w, 1 + i / 3, 1 + 14 * (i % 3), EditorAttr, shownText(list, i).c_str());
    }
}

}  // namespace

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

void editSpecList(FileSpecList& list, const char* caption) {
    ui::Window w = ui::openCentredWindow(EditorRows, EditorColumns, ui::Border::Single,
                                         EditorAttr, EditorAttr);
    ui::windowTitle(w, caption, EditorAttr);
    for (;;) {
        showEntries(w, list);
        std::vector<ui::FormField> fields(1);
        fields[0].row = FieldRow;
        fields[0].column = FieldColumn;
        fields[0].picture = SpecFieldPicture;
        if (ui::runForm(w, fields, FieldAttr) != 0) break;
        applySpecText(list, fields[0].text);
    }
    ui::closeWindowsTo(w);
}

}  // namespace catalog
