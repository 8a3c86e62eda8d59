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

namespace {

// Whether name matches the glob pattern: "*" any run of characters, "?" one.
bool globMatch(const char* name, const char* pattern) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace

bool matchHostSpec(const std::string& hostPath, const std::string& spec) {
    const size_t pathSlash = hostPath.rfind('\\');
    const std::string name = pathSlash == std::string::npos ? hostPath : hostPath.substr(pathSlash + 1);
    const size_t specSlash = spec.rfind('\\');
    std::string mask = specSlash == std::string::npos ? spec : spec.substr(specSlash + 1);
    if (specSlash != std::string::npos &&
        (pathSlash != specSlash || hostPath.compare(0, pathSlash, spec, 0, specSlash) != 0))
        return false;
    if (mask == "*.*") mask = "*";
    return globMatch(name.c_str(), mask.c_str());
}

}  // namespace media
