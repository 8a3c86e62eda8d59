// speclists.h - file-spec lists written as text, for the tests of the spec editor.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "catalog/filespecs.h"

namespace test_support {

// A list of the entries given, each with its kind (Include or Exclude).
inline catalog::FileSpecList listOf(std::initializer_list<std::pair<const char*, int16_t>> entries) {
    catalog::FileSpecList list;
    for (const auto& [text, kind] : entries) catalog::appendSpec(list, text, kind);
    return list;
}

// The list as one text: each entry, "-" after an Exclude entry, separated by "|".
inline std::string shown(const catalog::FileSpecList& list) {
    std::string text;
    for (int i = 0; i < list.count; ++i) {
        if (i) text += '|';
        text += list.specs[i];
        if (list.kinds[i] != catalog::Include) text += '-';
    }
    return text;
}

}  // namespace test_support
