// matchspec.h - the DOS-style file-name mask matcher shared by tarnwick (file
// specifications) and mvpull (the files to restore).
//
// Masks are compared byte for byte, case-sensitive: "*.BAK" matches X.BAK but not
// X.bak. "?" matches one character but never the dot; "*" runs to the next dot or the
// end of the name, so "*" and "A*" match only names without an extension, while "*.*"
// matches every name.
#pragma once

namespace media {

// True when the zero-terminated file name (an 8.3 name, no path) matches the
// zero-terminated mask. A mask without "*" or "?" matches only the identical name.
// Never reads past either terminating zero.
bool matchSpec(const char* name, const char* mask);

}  // namespace media
