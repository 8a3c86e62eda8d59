// Tests of the bar menu: keys on the bar and in pull-downs, letters, hot keys (with
// decoys), remembered highlights, reopening after Close items, texts kept in width.
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "platform/ui/menu.h"

namespace {

// Builds a three-entry bar menu whose highlight and run callbacks append lines to log, so each
// test can check the exact order in which items were highlighted and run.
class KitMenu : public KitTest {
protected:
    // File (2) | Edit (8, hot key Alt-Q, not Alt-E) | Misc (14)
    ui::BarMenu build() {
        ui::BarMenu m;
        m.row = 0;
        m.left = 1;
        m.right = 30;
        // Every item logs "lit <text>" when highlighted and "run <text>" when run. A Close item
        // also queues Enter, which the bar reads to reopen the same pull-down on the same item;
        // that is why each Close run in the logs is followed by a second "lit" of that item.
        auto item = [&](const char* text, char letter, ui::ItemKind kind, uint16_t hot = 0) {
            ui::MenuItem it;
            it.text = text;
            it.letter = letter;
            it.kind = kind;
            it.hotKey = hot;
            std::string name = text;
            it.highlight = [this, name] { log.push_back("lit " + name); };
            it.run = [this, name, kind] {
                log.push_back("run " + name);
                if (kind == ui::ItemKind::Close) ui::queueKey(ui::KeyEnter);
            };
            return it;
        };
        // The four numbers frame the pull-down: for Edit (1, 7, 5, 18) PullDownDraws finds its
        // items from row 2, column 9, and its shadow cell at row 6, column 20.
        ui::BarEntry file{"File", 2, 'F', ui::altKey('F'), {1, 1, 5, 12, {}, 0}};
        file.pullDown.items = {item("Open", 'O', ui::ItemKind::Close),
                               item("Save", 'S', ui::ItemKind::Stay),
                               item("Exit", 'x', ui::ItemKind::End, ui::altKey('X'))};
        ui::BarEntry edit{"Edit", 8, 'E', ui::altKey('Q'), {1, 7, 5, 18, {}, 0}};
        edit.pullDown.items = {item("Cut", 'C', ui::ItemKind::Close),
                               item("Copy", 'o', ui::ItemKind::Stay),
                               item("Clear", 'C', ui::ItemKind::Close)};
        ui::BarEntry misc{"Misc", 14, 'M', ui::altKey('M'), {1, 13, 4, 26, {}, 0}};
        // "Sound On " ends in a blank so the item is nine columns wide, the width the toggle's
        // texts are kept to. Decoy holds Alt-E, so Alt-E must reach Misc's item and not open Edit
        // through its letter.
        misc.pullDown.items = {item("Sound On ", 'o', ui::ItemKind::Stay),
                               item("Decoy", 'D', ui::ItemKind::Close, ui::altKey('E'))};
        m.entries = {file, edit, misc};
        m.onOpen = [this] { log.push_back("open bar"); };
        // The toggle: replaces its text, keeping the width.
        m.entries[2].pullDown.items[0].run = [this, &m] {
            sound = !sound;
            ui::setItemText(m, 2, 0, sound ? "Sound On" : "Sound Off");
        };
        return m;
    }
    // Every way out of the menu, Escape or an End item, must close all its windows, bar included.
    int run(ui::BarMenu& m) {
        int r = ui::runBarMenu(m);
        EXPECT_EQ(ui::windowCount(), 0);
        return r;
    }
    std::vector<std::string> log;
    bool sound = true;
};

TEST_F(KitMenu, EscapeOnTheBarReturnsNonzero) {
    ui::BarMenu m = build();
    term.script({ui::KeyEscape});
    // Escape on the bar gives -1; onOpen runs once when the bar appears, and nothing is
    // highlighted before a pull-down opens.
    EXPECT_EQ(run(m), -1);
    EXPECT_EQ(log, std::vector<std::string>{"open bar"});
}

TEST_F(KitMenu, HotKeyOfAnEndItemWorksFromTheBar) {
    ui::BarMenu m = build();
    // The bar starts on Edit instead of File, so F9 sees Edit highlighted.
    m.current = 1;
    uint8_t lit = 0, letter = 0;
    ui::setHotKey(ui::KeyF9, [&] {
        lit = ui::cellAt(0, 8).attr;     // "Edit", highlighted
        letter = ui::cellAt(0, 2).attr;  // the "F" of "File"
    });
    term.script({ui::KeyF9, ui::altKey('X')});
    // Alt-X reaches File's Exit without opening File's pull-down; the End item is highlighted,
    // then run, and its run ends the menu with 0.
    EXPECT_EQ(run(m), 0);
    EXPECT_EQ(lit, 0x03);
    EXPECT_EQ(letter, 0x34);
    EXPECT_EQ(log, (std::vector<std::string>{"open bar", "lit Exit", "run Exit"}));
}

TEST_F(KitMenu, PullDownDrawsItsItemsHighlightAndLetters) {
    ui::BarMenu m = build();
    uint8_t bar = 0, letter = 0, plain = 0, barEdge = 0, shadow = 0;
    std::string text;
    ui::setHotKey(ui::KeyF9, [&] {
        text = ui::textAt(2, 9, 4) + "|" + ui::textAt(3, 9, 4);
        bar = ui::cellAt(2, 9).attr;        // "Cut", highlighted
        barEdge = ui::cellAt(2, 17).attr;   // highlight spans the inner width
        letter = ui::cellAt(3, 10).attr;    // the "o" of "Copy"
        plain = ui::cellAt(3, 9).attr;
        shadow = ui::cellAt(6, 20).attr;
    });
    // Right moves the bar from File to Edit, Down opens Edit's pull-down on Cut, the first Escape
    // closes the pull-down and the second leaves the bar.
    term.script({ui::KeyRight, ui::KeyDown, ui::KeyF9, ui::KeyEscape, ui::KeyEscape});
    EXPECT_EQ(run(m), -1);
    // "Cut " shows that the item is padded with blanks in the row rather than followed by whatever
    // was there.
    EXPECT_EQ(text, "Cut |Copy");
    EXPECT_EQ(bar, 0x03);
    EXPECT_EQ(barEdge, 0x03);
    EXPECT_EQ(letter, 0x34);
    EXPECT_EQ(plain, 0x30);
    EXPECT_EQ(shadow, ui::ShadowAttr);
    EXPECT_EQ(log, (std::vector<std::string>{"open bar", "lit Cut"}));
}

TEST_F(KitMenu, CloseItemReopensItsPullDownOnTheItem) {
    ui::BarMenu m = build();
    // Enter opens File on Open and Enter runs it; the queued Enter reopens the pull-down on Open;
    // Down, Down and Enter reach Exit and end the menu with 0.
    term.script({ui::KeyEnter, ui::KeyEnter, ui::KeyDown, ui::KeyDown, ui::KeyEnter});
    EXPECT_EQ(run(m), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"open bar", "lit Open", "run Open", "lit Open",
                                             "lit Save", "lit Exit", "run Exit"}));
}

TEST_F(KitMenu, StayItemKeepsThePullDownAndTheTextWidth) {
    ui::BarMenu m = build();
    std::string shown1, shown2;
    int windows = 0;
    ui::setHotKey(ui::KeyF9, [&] {
        (shown1.empty() ? shown1 : shown2) = ui::textAt(2, 15, 10);
        windows = ui::windowCount();
    });
    // The toggle's run replaces the logging run, so this test checks texts and windows instead of
    // the log.
    term.script({ui::altKey('M'), ui::KeyEnter, ui::KeyF9, ui::KeyEnter, ui::KeyF9,
                 ui::KeyEscape, ui::KeyEscape});
    EXPECT_EQ(run(m), -1);
    EXPECT_EQ(shown1, "Sound Off ");  // exactly the 9 columns of "Sound On "
    EXPECT_EQ(shown2, "Sound On  ");  // padded: "Sound On" + the kept blank
    EXPECT_EQ(m.entries[2].pullDown.items[0].text, "Sound On ");
    EXPECT_EQ(windows, 2);  // bar and pull-down still open
}

TEST_F(KitMenu, LetterSearchStartsAfterTheHighlight) {
    ui::BarMenu m = build();
    // Edit opens on "Cut"; "c" skips it and chooses "Clear"; it reopens on "Clear" and
    // "c" then wraps round to "Cut".
    term.script({ui::charKey('e'), ui::charKey('c'), ui::charKey('C'), ui::KeyEscape,
                 ui::KeyEscape});
    EXPECT_EQ(run(m), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"open bar", "lit Cut", "lit Clear", "run Clear",
                                             "lit Clear", "lit Cut", "run Cut", "lit Cut"}));
}

TEST_F(KitMenu, HotKeysAreTheirOwnNotAltOfTheFirstLetter) {
    ui::BarMenu m = build();
    // Alt-E belongs to the decoy item of Misc, not to Edit; Alt-U to nothing.
    term.script({ui::altKey('U'), ui::altKey('E'), ui::KeyEscape, ui::altKey('Q'),
                 ui::KeyEscape, ui::KeyEscape});
    // Alt-U is ignored. Alt-E runs Decoy, and the queued Enter reopens Misc on Decoy. Escape
    // closes that pull-down, Alt-Q opens Edit on Cut, and two Escapes leave the menu.
    EXPECT_EQ(run(m), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"open bar", "lit Decoy", "run Decoy", "lit Decoy",
                                             "lit Cut"}));
}

TEST_F(KitMenu, LeftAndRightWrapAndPullDownsRememberTheirItem) {
    ui::BarMenu m = build();
    // Enter opens File on Open and Down moves to Save. Left wraps from File to Misc, which opens
    // on its first item. Down moves to Decoy. Right wraps back to File, which reopens on the
    // remembered Save. Right again opens Edit on Cut.
    term.script({ui::KeyEnter, ui::KeyDown, ui::KeyLeft, ui::KeyDown, ui::KeyRight,
                 ui::KeyRight, ui::KeyEscape, ui::KeyEscape});
    EXPECT_EQ(run(m), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"open bar", "lit Open", "lit Save", "lit Sound On ",
                                             "lit Decoy", "lit Save", "lit Cut"}));
}

TEST_F(KitMenu, HotKeyFromAPullDownReachesAnItemElsewhere) {
    ui::BarMenu m = build();
    // Alt-Q opens Edit on Cut; Alt-X, pressed inside that pull-down, still reaches Exit in File
    // and ends the menu with 0.
    term.script({ui::altKey('Q'), ui::altKey('X')});
    EXPECT_EQ(run(m), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"open bar", "lit Cut", "lit Exit", "run Exit"}));
}

}  // namespace
