// matchspec.h - the DOS-style file-name mask matcher shared by tarnwick (file
// specifications) and mvpull (the files to restore).
//
// Masks are compared byte for byte, case-sensitive: "*.BAK" matches X.BAK but not
// X.bak. "?" matches one character but never the dot; "*" runs to the next dot or the
// end of the name, so "*" and "A*" match only names without an extension, while "*.*"
// matches every name.
#pragma once

#include <string>

namespace media {

// True when the zero-terminated file name (an 8.3 name, no path) matches the
// zero-terminated mask. A mask without "*" or "?" matches only the identical name.
// Never reads past either terminating zero.
bool matchSpec(const char* name, const char* mask);

// True when a host path ("C:\My Documents\notes.txt") matches a specification written
// with host names, case as the host has it: a specification with a folder part must name
// the path's folder exactly; its last part (or the whole specification without a
// folder) is matched against the path's last part, "*" standing for any run of
// characters and "?" for one, and "*.*" for every name as on DOS.
bool matchHostSpec(const std::string& hostPath, const std::string& spec);

}  // namespace media
