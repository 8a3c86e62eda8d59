// specedit.h - what the file-spec editor (shell/speceditor.h) does with a typed mask.
//
// The editor is a 9 x 45 window centred on the screen (single border, 0x30) with the
// list's caption in its top border. The entries are shown three to a row, 14 columns
// apart, an Exclude entry with a "-" after its text; under them one entry field of 13
// positions (twelve file-name characters and a final "-" or blank) takes one mask at a
// time. A mask typed with the sign of an entry already in the list leaves the list as
// it is; with the opposite sign it takes that entry away; a new mask is appended
// (silently not, when the list is full).
#pragma once

#include <cstdint>
#include <string>

#include "catalog/filespecs.h"

namespace catalog {

// The picture of the entry field: twelve file-name characters (no blank, no '"', none
// of ;,=+<>|/[] ; "*" and "?" allowed), then "-" or a blank.
constexpr const char* SpecFieldPicture = "WWWWWWWWWWWW<- >";

// Applies one text taken from the entry field to the list. Blanks in the text are the
// field's untyped positions (the picture accepts no blank in a name) and are dropped
// wherever they are. An empty text or one beginning with "-" changes nothing. A final
// "-" makes the mask an Exclude entry, otherwise Include. The first entry with the same
// text (byte for byte) decides: of the other kind it is removed, of the same kind
// nothing happens; without one the mask is appended unless the list is full.
// 0 when the list changed, -1 when it did not.
int16_t applySpecText(FileSpecList& list, const std::string& fieldText);

}  // namespace catalog
