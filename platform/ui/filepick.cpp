// filepick.cpp - the file picker on the DOS directory search of the platform.
#include "platform/ui/filepick.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos.h"

namespace ui {
namespace {

// It ends in a backslash like the directory entries, so it must be tested before the
// trailing-backslash test.
constexpr const char* ParentEntry = "<parent>\\";

std::string join(const std::string& dir, const std::string& name) {
    // Adds a separator only when dir lacks one: "C:\" with "UTIL" gives "C:\UTIL", and "C:\UTIL"
    // with "A" gives "C:\UTIL\A".
    return dir + (!dir.empty() && dir.back() == '\\' ? "" : "\\") + name;
}

std::string parentOf(const std::string& dir) {
    size_t at = dir.find_last_of('\\');
    // A backslash at or before index 2 belongs to the drive root: "C:\UTIL" gives "C:\", while
    // "C:\UTIL\SUB" gives "C:\UTIL".
    if (at == std::string::npos || at <= 2) return dir.substr(0, 2) + "\\";
    return dir.substr(0, at);
}

// Lists one directory: sub-directories (with "\") and matching files, in name order.
// 0, or -2 when the directory cannot be searched.
int listDirectory(const std::string& dir, const std::string& mask,
                  std::vector<std::string>* dirs, std::vector<std::string>* files) {
    dos::FindData fd;
    int r = dos::findFirst(join(dir, "*.*").c_str(), dos::AttrDirectory, &fd);
    // Only -2 aborts; any other non-zero result just leaves the loop, meaning no entries.
    if (r == -2) return -2;
    for (; r == 0; r = dos::findNext(&fd)) {
        // A search that asks for directories also returns plain files, so these are filtered out
        // here.
        if (!(fd.attributes & dos::AttrDirectory)) continue;
        if (std::strcmp(fd.name, ".") == 0 || std::strcmp(fd.name, "..") == 0) continue;
        dirs->push_back(std::string(fd.name) + "\\");
    }
    r = dos::findFirst(join(dir, mask).c_str(), 0, &fd);
    if (r == -2) return -2;
    for (; r == 0; r = dos::findNext(&fd))
        if (!(fd.attributes & (dos::AttrDirectory | dos::AttrVolume)))
            files->push_back(fd.name);
    std::sort(dirs->begin(), dirs->end());
    std::sort(files->begin(), files->end());
    return 0;
}

}  // namespace

int pickFile(const char* pattern, const PickListLook& look, std::string* chosen) {
    // The mask is the last name; only the directory before it goes through fullPath
    // (which takes no wildcards).
    std::string text(pattern);
    size_t cut = text.find_last_of("\\:");
    std::string dirPart = cut == std::string::npos ? "." : text.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? text : text.substr(cut + 1);
    if (mask.empty()) mask = "*.*";
    if (dirPart.size() > 1 && dirPart.back() == '\\' && dirPart[dirPart.size() - 2] != ':')
        dirPart.pop_back();  // "C:\UTIL\" -> "C:\UTIL"; the root keeps its backslash
    // A bare drive such as "A:" becomes "A:.", so that fullPath resolves it to that drive's
    // current directory.
    if (dirPart.back() == ':') dirPart += ".";
    std::string dir;
    // A result shorter than "X:\" is refused, because the root test below relies on that form.
    if (dos::fullPath(dirPart.c_str(), &dir) != 0 || dir.size() < 3) return -2;
    for (bool first = true;; first = false) {
        std::vector<std::string> dirs, files, items;
        if (listDirectory(dir, mask, &dirs, &files) != 0) return -2;
        bool root = dir.size() <= 3;
        // An empty listing is refused only on the first pass; a later empty directory still shows
        // the parent entry.
        if (first && dirs.empty() && files.empty()) return -2;
        if (!root) items.push_back(ParentEntry);
        items.insert(items.end(), dirs.begin(), dirs.end());
        items.insert(items.end(), files.begin(), files.end());
        PickListLook shown = look;
        std::string title = " " + dir + " ";
        int room = look.right - look.left - 1;
        // Keeps the tail of the path: if room is 10 and the title has 15 characters, the first 5
        // are dropped.
        if (static_cast<int>(title.size()) > room) title = title.substr(title.size() - room);
        // This points into title, which lasts only for this pass, and the pointer is used only by
        // the pickList call below.
        shown.title = title.c_str();
        int picked = pickList(items, shown, 0);
        if (picked < 0) return -1;
        const std::string& item = items[picked];
        if (item == ParentEntry) {
            dir = parentOf(dir);
        } else if (item.back() == '\\') {
            dir = join(dir, item.substr(0, item.size() - 1));
        } else {
            *chosen = join(dir, item);
            return 0;
        }
    }
}

}  // namespace ui
