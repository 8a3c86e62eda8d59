// speceditor.cpp - the file-spec editor: a window showing the list and one entry field
// read again and again until Escape.
#include "shell/speceditor.h"

#include <vector>

#include "catalog/specedit.h"
#include "platform/ui/form.h"
#include "platform/ui/window.h"

namespace shell {
namespace {

using catalog::FileSpecList;
using catalog::Include;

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

void editSpecList(catalog::FileSpecList& list, const char* caption) {
    ui::Window w = ui::openCentredWindow(EditorRows, EditorColumns, ui::Border::Single,
                                         EditorAttr, EditorAttr);
    ui::windowTitle(w, caption, EditorAttr);
    for (;;) {
        showEntries(w, list);
        std::vector<ui::FormField> fields(1);
        fields[0].row = FieldRow;
        fields[0].column = FieldColumn;
        fields[0].picture = catalog::SpecFieldPicture;
        if (ui::runForm(w, fields, FieldAttr) != 0) break;
        catalog::applySpecText(list, fields[0].text);
    }
    ui::closeWindowsTo(w);
}

}  // namespace shell
