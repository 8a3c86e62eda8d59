// Tests of the grid, windows, borders, shadows and code page 437.
#include "kit_fixture.h"
#include "platform/cp437.h"

namespace {

using KitScreen = KitTest;

// Fills the screen with a pattern that no window draws, so restoring can be checked.
void paintPattern() {
    // The character depends on r * 7 + c and the attribute on r + c, so neighbouring cells and
    // rows differ, and a restore that shifted or skipped any cell would fail the comparison.
    for (int r = 0; r < ui::ScreenRows; ++r)
        for (int c = 0; c < ui::ScreenColumns; ++c)
            ui::putCell(r, c, static_cast<uint8_t>('A' + (r * 7 + c) % 26),
                        static_cast<uint8_t>((r + c) & 0x7F));
}

// The copy covers every cell of the grid, so comparing snapshots checks the whole screen, not just
// the windows' area.
std::vector<ui::Cell> snapshot() {
    const ui::Cell* cells = ui::screenCells();
    return std::vector<ui::Cell>(cells, cells + ui::ScreenRows * ui::ScreenColumns);
}

TEST_F(KitScreen, TextIsClippedAtTheRightEdgeAndNeverWraps) {
    // Starting at column 76, only "ABCD" fits before column 79; "EFG" is dropped instead of going
    // on to row 4.
    ui::putText(3, 76, 0x1E, "ABCDEFG");
    EXPECT_EQ(ui::textAt(3, 76, 4), "ABCD");
    EXPECT_EQ(ui::cellAt(4, 0).ch, ' ');
    EXPECT_EQ(ui::cellAt(3, 79).attr, 0x1E);
}

TEST_F(KitScreen, NestedWindowsRestoreWhatTheyCoveredShadowIncluded) {
    paintPattern();
    std::vector<ui::Cell> before = snapshot();
    // Windows are closed in the reverse order of opening, and each close puts back exactly what
    // that window and its shadow covered.
    ui::Window a = ui::openWindow(5, 10, 12, 40, ui::Border::Single, 0x30, 0x30);
    ui::addShadow(a);
    std::vector<ui::Cell> withA = snapshot();
    ui::Window b = ui::openWindow(8, 30, 20, 78, ui::Border::Double, 0x4F, 0x4F);
    ui::addShadow(b);  // clipped at the right edge
    EXPECT_EQ(ui::windowCount(), 2);
    ui::closeWindow();
    EXPECT_EQ(snapshot(), withA);
    ui::closeWindow();
    EXPECT_EQ(snapshot(), before);
    ui::closeWindow();  // nothing open: harmless
    EXPECT_EQ(snapshot(), before);
}

TEST_F(KitScreen, BorderTitleBottomTextAndShadowLook) {
    paintPattern();
    ui::Cell under = ui::cellAt(16, 66);
    ui::Window w = ui::openCentredWindow(7, 50, ui::Border::Single, 0x4F, 0x4F);
    // A 50-column window at left 15 and right 64 leaves 15 columns on each side of the 80-column
    // grid; its seven rows run from 9 to 15.
    EXPECT_EQ(w.top, 9);
    EXPECT_EQ(w.left, 15);
    EXPECT_EQ(w.bottom, 15);
    EXPECT_EQ(w.right, 64);
    ui::addShadow(w);
    ui::windowTitle(w, "E R R O R", 0x4F);
    ui::windowBottomText(w, 13, "Press Any Key To Continue", 0x4F);
    ui::windowCentre(w, 2, 0x4F, "Hello");
    EXPECT_EQ(ui::cellAt(9, 15).ch, dos::BoxTL);
    EXPECT_EQ(ui::cellAt(9, 64).ch, dos::BoxTR);
    EXPECT_EQ(ui::cellAt(15, 15).ch, dos::BoxBL);
    EXPECT_EQ(ui::cellAt(12, 64).ch, dos::BoxV);
    // The title is centred on the top border: 15 + (50 - 9) / 2 = 35.
    EXPECT_EQ(ui::textAt(9, 15 + (50 - 9) / 2, 9), "E R R O R");
    // The 13 counts from the window's left column, so the bottom-border text starts at 15 + 13 =
    // 28.
    EXPECT_EQ(ui::textAt(15, 28, 25), "Press Any Key To Continue");
    // Row 2 is counted inside the border (screen row 12), and the text is centred in the 48 inner
    // columns: 16 + (48 - 5) / 2 = 37.
    EXPECT_EQ(ui::textAt(12, 16 + (48 - 5) / 2, 5), "Hello");
    // Shadow: two columns right (rows 10-16) and the row below (columns 17-66) turn
    // 0x08; the characters under it stay; the cells just outside it do not change.
    for (int r = 10; r <= 16; ++r) {
        EXPECT_EQ(ui::cellAt(r, 65).attr, ui::ShadowAttr) << r;
        EXPECT_EQ(ui::cellAt(r, 66).attr, ui::ShadowAttr) << r;
        EXPECT_NE(ui::cellAt(r, 67).attr, ui::ShadowAttr) << r;
    }
    for (int c = 17; c <= 66; ++c) EXPECT_EQ(ui::cellAt(16, c).attr, ui::ShadowAttr) << c;
    EXPECT_NE(ui::cellAt(16, 16).attr, ui::ShadowAttr);
    EXPECT_NE(ui::cellAt(9, 65).attr, ui::ShadowAttr);
    EXPECT_EQ(ui::cellAt(16, 66).ch, under.ch);
}

TEST_F(KitScreen, DoubleBorderAndWindowRelativeDrawingClipsInside) {
    ui::Window w = ui::openWindow(5, 0, 20, 79, ui::Border::Double, 0x17, 0x17);
    EXPECT_EQ(ui::cellAt(5, 0).ch, dos::Box2TL);
    EXPECT_EQ(ui::cellAt(20, 79).ch, dos::Box2BR);
    // The double border takes one column on each side of 0 to 79, leaving 78 inner columns.
    EXPECT_EQ(ui::innerColumns(w), 78);
    // Relative column 75 is screen column 76, so "ABC" fills 76 to 78 and the clipping keeps the
    // border at column 79 intact.
    ui::windowText(w, 0, 75, 0x1F, "ABCDEF");
    EXPECT_EQ(ui::textAt(6, 76, 3), "ABC");
    EXPECT_EQ(ui::cellAt(6, 79).ch, dos::Box2V);
    // With no border, positions are relative to the window's own corner: row 0, column 1 is screen
    // cell (0, 23).
    ui::Window bare = ui::openWindow(0, 22, 0, 70, ui::Border::None, 0x30, 0x30);
    ui::windowText(bare, 0, 1, 0x30, "Backup");
    EXPECT_EQ(ui::textAt(0, 23, 6), "Backup");
}

TEST_F(KitScreen, PresentSendsOnlyWhenSomethingChanged) {
    // The first present sends what SetUp drew; a second present with nothing changed must send
    // nothing.
    ui::present();
    int presents = term.presents();
    ui::present();
    EXPECT_EQ(term.presents(), presents);
    ui::putCell(0, 0, 'x', 0x07);
    ui::present();
    EXPECT_EQ(term.presents(), presents + 1);
}

TEST(Cp437, GlyphsAreNeverControlCharactersAndRoundTrip) {
    EXPECT_EQ(dos::cp437ToUnicode(0xFE), U'\u25A0');
    EXPECT_EQ(dos::cp437ToUnicode(0xC4), U'\u2500');
    EXPECT_EQ(dos::cp437ToUnicode(0xCD), U'\u2550');
    EXPECT_EQ(dos::cp437ToUnicode(0xDA), U'\u250C');
    EXPECT_EQ(dos::cp437ToUnicode(0xBC), U'\u255D');
    EXPECT_EQ(dos::cp437ToUnicode(0x0D), U'\u266A');
    EXPECT_EQ(dos::cp437ToUnicode('A'), U'A');
    // Every glyph is at or above 0x20 and outside 0x7F to 0x9F, so no byte, control bytes
    // included, turns into a control character; 0x0D is one example.
    for (int b = 0; b < 256; ++b) {
        char32_t u = dos::cp437ToUnicode(static_cast<uint8_t>(b));
        EXPECT_GE(u, 0x20u) << b;
        EXPECT_FALSE(u >= 0x7F && u < 0xA0) << b;
        // The round trip is checked only for bytes 1 to 0xFE; bytes 0 and 0xFF are left out.
        if (b >= 1 && b <= 0xFE) {
            EXPECT_EQ(dos::unicodeToCp437(u), b) << b;
        }
    }
    // A character without a glyph in the table gives -1.
    EXPECT_EQ(dos::unicodeToCp437(U'\u4E00'), -1);
}

}  // namespace
