// matchspec.cpp - the file-name mask matcher.
//
// The walk follows the DOS matcher step by step: n walks the name, m walks the mask,
// and a cursor is at its end when it stands on the terminating zero.
#include "media/matchspec.h"

#include <cstring>

namespace media {
namespace {

// The rest of the mask completes a match once the name has ended: nothing, ".*" or ".".
bool restOfMaskEndsMatch(const char* m) {
    return *m == '\0' || std::strcmp(m, ".*") == 0 || std::strcmp(m, ".") == 0;
}

}  // namespace

bool matchSpec(const char* name, const char* mask) {
    if (std::strchr(mask, '*') == nullptr && std::strchr(mask, '?') == nullptr) {
        return std::strcmp(name, mask) == 0;
    }
    const char* n = name;
    const char* m = mask;
    while (*n != '\0' && *m != '\0') {
        if (*m == '.') {
            if (*n != '.') return false;
            ++n;
            ++m;
            continue;
        }
        if (*m == '?' && *n == '.') {
            ++m;  // a "?" matches nothing at the dot
            continue;
        }
        if (*m == '?' || *m == *n) {
            ++n;
            ++m;
            if (*n == '\0') {
                if (restOfMaskEndsMatch(m)) return true;
                break;
            }
            continue;
        }
        if (*m == '*') {
            while (*n != '\0' && *n != '.') ++n;
            while (*m != '\0' && *m != '.') ++m;
            if (*n == '\0') {
                if (restOfMaskEndsMatch(m)) return true;
                break;
            }
            continue;
        }
        return false;
    }
    while (*m == '?') ++m;
    return *n == '\0' && (*m == '\0' || *m == '*');
}

}  // namespace media
