// Tests of the rules of one entry typed into the file-spec editor.
#include "catalog/specedit.h"

#include <gtest/gtest.h>

#include "tests/support/speclists.h"

namespace catalog {
namespace {

using test_support::listOf;
using test_support::shown;

// The list a shown() text stands for.
FileSpecList fromShown(const std::string& text) {
    FileSpecList list;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos) end = text.size();
        std::string mask = text.substr(start, end - start);
        const bool exclude = mask.back() == '-';
        if (exclude) mask.pop_back();
        appendSpec(list, mask, exclude ? Exclude : Include);
        start = end + 1;
    }
    return list;
}

TEST(ApplySpecText, Rules) {
    struct Case {
        const char* before;  // as shown()
        const char* typed;   // the field's 13 positions (shorter texts are padded)
        int16_t result;
        const char* after;
    };
    const Case cases[] = {
        {"", "*.OBJ-", 0, "*.OBJ-"},
        {"*.OBJ-", "*.OBJ", 0, ""},                   // opposite sign removes
        {"", "*.OBJ", 0, "*.OBJ"},
        {"*.OBJ", "*.OBJ", -1, "*.OBJ"},              // same sign: nothing
        {"*.OBJ-", "*.OBJ-", -1, "*.OBJ-"},
        {"*.OBJ", "*.OBJ-", 0, ""},
        {"*.*|*.BAK-", "*.BAK", 0, "*.*"},
        {"*.*|*.BAK-", "*.bak-", 0, "*.*|*.BAK-|*.bak-"},  // byte for byte
        {"*.*", "", -1, "*.*"},                       // empty field
        {"*.*", "            -", -1, "*.*"},          // a sign alone
        {"*.*", "-", -1, "*.*"},
        {"*.*", "-*.TMP", -1, "*.*"},                 // begins with "-"
        {"", "*.OBJ       -", 0, "*.OBJ-"},           // sign in the last position
        {"", "  *.O BJ     ", 0, "*.OBJ"},            // untyped positions are dropped
        {"", "A--", 0, "A--"},                        // one "-" is the sign
        {"", "ABCDEFGH.TXT-", 0, "ABCDEFGH.TXT-"},
        {"", "A-B", 0, "A-B"},
    };
    for (const Case& c : cases) {
        FileSpecList list = fromShown(c.before);
        std::string typed = c.typed;
        typed.resize(13, ' ');
        EXPECT_EQ(applySpecText(list, typed), c.result) << c.before << " + " << c.typed;
        EXPECT_EQ(shown(list), c.after) << c.before << " + " << c.typed;
    }
}

TEST(ApplySpecText, FirstEntryWithTheTextDecides) {
    // A list read from a catalog file may hold the same text twice.
    FileSpecList list = listOf({{"*.TMP", Include}, {"*.TMP", Exclude}});
    EXPECT_EQ(applySpecText(list, "*.TMP"), -1);
    EXPECT_EQ(shown(list), "*.TMP|*.TMP-");
    EXPECT_EQ(applySpecText(list, "*.TMP-"), 0);
    EXPECT_EQ(shown(list), "*.TMP-");
}

TEST(ApplySpecText, AFullListTakesNoThirteenthEntry) {
    FileSpecList list;
    for (int i = 0; i < 12; ++i) ASSERT_EQ(applySpecText(list, "*.X" + std::to_string(i)), 0);
    EXPECT_EQ(applySpecText(list, "*.NEW"), -1);
    EXPECT_EQ(list.count, 12);
    // Removing still works on a full list, and makes room.
    EXPECT_EQ(applySpecText(list, "*.X0-"), 0);
    EXPECT_EQ(applySpecText(list, "*.NEW"), 0);
    EXPECT_EQ(list.specs[11], "*.NEW");
}

}  // namespace
}  // namespace catalog
