// Tests of picture fields and the entry-form loop.
#include "kit_fixture.h"

namespace {

using KitForm = KitTest;

// Each case gives a picture, a position, a key, whether the key is taken and how it is stored: U
// uppercases letters, Y takes only y or n, % takes digits, W keeps letters and wildcards but
// refuses space and the listed punctuation, P takes path signs but not wildcards.
TEST(Pictures, EachPositionAcceptsItsCharacters) {
    struct Case { const char* picture; int pos; uint8_t ch; bool accepted; uint8_t stored; };
    const Case cases[] = {
        {"U", 0, 'c', true, 'C'},   {"U", 0, ' ', true, ' '},   {"U", 0, '1', false, 0},
        {"Y", 0, 'y', true, 'Y'},   {"Y", 0, 'n', true, 'N'},   {"Y", 0, 'x', false, 0},
        {"Y", 0, ' ', false, 0},    {"%", 0, '7', true, '7'},   {"%", 0, ' ', true, ' '},
        {"%", 0, 'a', false, 0},    {"W", 0, '*', true, '*'},   {"W", 0, '?', true, '?'},
        {"W", 0, 'a', true, 'a'},   {"W", 0, ' ', false, 0},    {"W", 0, '"', false, 0},
        {"W", 0, ';', false, 0},    {"W", 0, '|', false, 0},    {"W", 0, '[', false, 0},
        {"P", 0, '\\', true, '\\'}, {"P", 0, ':', true, ':'},   {"P", 0, '*', false, 0},
        {"P", 0, '?', false, 0},    {"P", 0, ' ', false, 0},
        {"WWWWWWWWWWWW<- >", 12, '-', true, '-'}, {"WWWWWWWWWWWW<- >", 12, ' ', true, ' '},
        {"WWWWWWWWWWWW<- >", 12, 'x', false, 0},  {"WWWWWWWWWWWW<- >", 13, '-', false, 0},
        {"UU", 2, 'A', false, 0}};
    for (const Case& c : cases) {
        // The stored byte is reset for each case and compared only when the key is taken.
        uint8_t stored = 0;
        EXPECT_EQ(ui::pictureAccepts(c.picture, c.pos, c.ch, &stored), c.accepted)
            << c.picture << " " << c.pos << " '" << c.ch << "'";
        if (c.accepted) {
            EXPECT_EQ(stored, c.stored) << c.picture << " '" << c.ch << "'";
        }
    }
    // Twelve W positions plus the bracket group, which counts as a single position allowing '-' or
    // space, give 13; position 13 is past the end and refuses every key, and an unclosed group
    // makes the picture invalid, giving -1.
    EXPECT_EQ(ui::pictureLength("WWWWWWWWWWWW<- >"), 13);
    EXPECT_EQ(ui::pictureLength("%%%%"), 4);
    EXPECT_EQ(ui::pictureLength("W<-"), -1);
}

class KitFormRun : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Fields sit relative to the inner area, so row 2, column 36 lands on screen row 6+1+2 = 9
        // and column 10+1+36 = 47, where the tests read the first field.
        w = ui::openWindow(6, 10, 17, 68, ui::Border::Single, 0x30, 0x30);
        // Starting texts shorter than their picture are padded with spaces to its length, so "C"
        // reads "C    " afterwards.
        fields = {{2, 36, "UUUUU", "C"}, {3, 36, "Y", "Y"}, {4, 36, "%%%%", "4000"}};
    }
    ui::Window w;
    std::vector<ui::FormField> fields;
};

TEST_F(KitFormRun, FieldsShowInTheirAttributeAndRefusedKeysBeep) {
    std::string shown;
    uint8_t attr = 0;
    ui::setHotKey(ui::KeyF9, [&] {
        shown = ui::textAt(9, 47, 5);
        attr = ui::cellAt(9, 47).attr;
    });
    // field 1: "c" ok, "1" refused, " " ok, "d" ok; field 2: "x" refused, "n"; field 3 Enter.
    term.script({ui::KeyF9, ui::charKey('c'), ui::charKey('1'), ui::KeySpace, ui::charKey('d'),
                 ui::KeyTab, ui::charKey('x'), ui::charKey('n'), ui::KeyEnter, ui::KeyEnter});
    // U refuses '1' and Y refuses 'x', giving the two bells; 'c' and 'd' are uppercased and typing
    // starts at position 0, so 'c' overwrites the C; Enter in the middle field moves on and Enter
    // in the last accepts, returning 0.
    EXPECT_EQ(ui::runForm(w, fields, 0x1F), 0);
    EXPECT_EQ(shown, "C    ");
    // Fields are drawn in the form attribute 0x1F, not the window's 0x30.
    EXPECT_EQ(attr, 0x1F);
    EXPECT_EQ(term.bells(), 2);
    EXPECT_EQ(fields[0].text, "C D  ");
    EXPECT_EQ(fields[1].text, "N");
    EXPECT_EQ(fields[2].text, "4000");
    EXPECT_EQ(ui::textAt(9, 47, 5), "C D  ");
}

TEST_F(KitFormRun, NavigationWrapsAndCtrlEnterAccepts) {
    int beeps = 0;
    ui::setFormBeep([&] { ++beeps; });
    // Up from the first field goes to the last; Shift-Tab back to the middle; Down to
    // the last again; Ctrl-Enter accepts there... from the middle field.
    term.script({ui::KeyUp, ui::charKey('9'), ui::KeyShiftTab, ui::charKey('y'),
                 ui::KeyCtrlEnter});
    // No key here is refused, so nothing sounds; '9' overwrote the first digit of 4000.
    EXPECT_EQ(ui::runForm(w, fields, 0x1F), 0);
    EXPECT_EQ(fields[2].text, "9000");
    EXPECT_EQ(fields[1].text, "Y");
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(term.bells(), 0);  // the installed beep replaces the bell
}

TEST_F(KitFormRun, EscapeRestoresEveryField) {
    term.script({ui::charKey('x'), ui::KeyDown, ui::charKey('n'), ui::KeyDown, ui::charKey('1'),
                 ui::KeyDelete, ui::KeyEscape});
    // Escape returns -1 after every field was edited, and both the texts and the screen get their
    // starting values back.
    EXPECT_EQ(ui::runForm(w, fields, 0x1F), -1);
    EXPECT_EQ(fields[0].text, "C    ");
    EXPECT_EQ(fields[1].text, "Y");
    EXPECT_EQ(fields[2].text, "4000");
    EXPECT_EQ(ui::textAt(9, 47, 5), "C    ");
    EXPECT_EQ(ui::textAt(11, 47, 4), "4000");
}

TEST_F(KitFormRun, AFormCanStartOnAnyField) {
    // Started on the last field: typing goes there and Enter accepts at once. A first
    // field outside the form starts on the first one.
    int row = -1;
    ui::setHotKey(ui::KeyF9, [&] { row = ui::cursorRow(); });
    term.script({ui::KeyF9, ui::charKey('5'), ui::KeyEnter});
    // Start index 2 puts the cursor on the third field at screen row 6+1+4 = 11, and '5' replaces
    // the first digit of 4000.
    EXPECT_EQ(ui::runForm(w, fields, 0x1F, 2), 0);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(fields[2].text, "5000");
    for (int outside : {-1, 3}) {
        term.script({ui::charKey('d'), ui::KeyCtrlEnter});
        EXPECT_EQ(ui::runForm(w, fields, 0x1F, outside), 0) << outside;
        EXPECT_EQ(fields[0].text, "D    ") << outside;
        // Put back the short starting text; the next run pads it again.
        fields[0].text = "C";
    }
}

TEST_F(KitFormRun, EditingKeysInsideAField) {
    fields = {{0, 0, "WWWWWWWWWWWW<- >", ""}};
    term.scriptText("*.OBJ");
    term.script({ui::KeyEnd, ui::charKey('-'), ui::KeyHome, ui::KeyDelete, ui::KeyRight,
                 ui::KeyBackspace, ui::KeyEnter});
    // Typing fills positions 0 to 4; End goes to the last position 12, which takes '-'; Home and
    // Delete remove '*' and shift every later position left, leaving '-' at 11 and a space at 12;
    // Right then Backspace blanks position 0 without shifting.
    EXPECT_EQ(ui::runForm(w, fields, 0x1F), 0);
    EXPECT_EQ(fields[0].text, " OBJ       - ");  // Delete pulled the rest left
    EXPECT_EQ(ui::cursorShape(), ui::CursorShape::Hidden);  // the shape before the form
}

}  // namespace
