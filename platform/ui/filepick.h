// filepick.h - the file picker: a pick list of one directory of a DOS drive, in which
// the user moves through the tree and chooses a file.
//
// The list shows "<parent>\" first (below a drive's root only), then the
// sub-directories with a trailing "\" and then the files matching the pattern's mask,
// each group in name order. Choosing a sub-directory or "<parent>\" lists that
// directory instead; choosing a file ends the picker. Hidden and system entries are not
// listed. The process's current directories are not changed.
#pragma once

#include <string>

#include "platform/ui/picklist.h"

namespace ui {

// pattern: a DOS path whose last name is a mask ("A:\*.*", "C:\UTIL\*.COM").
// 0: a file was chosen, *chosen is its full DOS path; -1: Escape; -2: the first
// directory held nothing to list or could not be searched (*chosen untouched).
// The look's title is ignored: the window shows the directory being listed.
int pickFile(const char* pattern, const PickListLook& look, std::string* chosen);

}  // namespace ui
