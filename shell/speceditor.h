// speceditor.h - the window that edits one file-spec list (catalog/specedit.h says what
// a typed mask does to the list).
#pragma once

#include "catalog/filespecs.h"

namespace shell {

// Runs the editor on the list until the user presses Escape; the window is closed
// before returning. The caption is the window's title (cut by the window when it is
// wider than 43 columns). Each accepted field is applied with applySpecText.
void editSpecList(catalog::FileSpecList& list, const char* caption);

}  // namespace shell
