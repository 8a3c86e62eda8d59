// dirpick.cpp - the directory pick list and the local file-spec editor.
#include "shell/dirpick.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/picklist.h"
#include "platform/ui/screen.h"
#include "shell/boxes.h"
#include "shell/speceditor.h"

namespace shell {
namespace {

constexpr const char* PickTitle = "Select Directory";
constexpr int PickTop = 6, PickLeft = 2, PickBottom = 19;

// The right column of the pick list for the longest path of `longest` characters:
// w + 3, widened so that the title fits between the corners (the window cuts a longer
// title), and never past the screen's last column.
int pickRight(size_t longest) {
    const int title = static_cast<int>(std::string(PickTitle).size());
    const int fitsTitle = PickLeft + title + 1;  // width title + 2
    int right = longest > static_cast<size_t>(ui::ScreenColumns)
                    ? ui::ScreenColumns
                    : static_cast<int>(longest) + 3;
    if (right < fitsTitle) right = fitsTitle;
    if (right > ui::ScreenColumns - 1) right = ui::ScreenColumns - 1;
    return right;
}

}  // namespace

int16_t selectDirectory(catalog::DirectoryTable& table, const media::HostNames* names) {
    if (table.pickPosition < 0 || table.pickPosition >= table.count) table.pickPosition = 0;
    if (table.count <= 0) {
        errorBox("No Directories To Select");
        return -1;
    }
    std::vector<std::string> items = catalog::sortedPaths(table);
    if (names != nullptr)
        for (std::string& path : items) path = media::hostPathOf(*names, path);
    size_t longest = 0;
    for (const std::string& path : items) longest = std::max(longest, path.size());
    ui::PickListLook look;
    look.top = PickTop;
    look.left = PickLeft;
    look.bottom = PickBottom;
    look.right = pickRight(longest);
    look.border = ui::Border::Single;
    look.attr = 0x30;
    look.barAttr = 0x03;
    look.title = PickTitle;
    const int picked = ui::pickList(items, look, table.pickPosition);
    if (picked < 0 || picked >= table.count) {
        table.pickPosition = -1;
        return -1;
    }
    table.pickPosition = static_cast<int16_t>(picked);
    // The sorted view holds directory indexes: the entry at the picked position is the
    // very directory shown there.
    return table.sortedView[picked];
}

void editLocalSpecs(catalog::Catalog& cat) {
    for (;;) {
        const int16_t index = selectDirectory(cat.dirs, &cat.host);
        if (index < 0) return;
        const std::string caption = "Directory: " + media::hostPathOf(cat.host, catalog::directoryPath(cat.dirs, index));
        editSpecList(catalog::localSpecsOf(cat.dirs, index), caption.c_str());
    }
}

}  // namespace shell
