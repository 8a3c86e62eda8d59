// Tests of BIOS key codes, the key queue, type-ahead flushing and hot keys.
#include "kit_fixture.h"

namespace {

using KitKeys = KitTest;

// Each code holds a scan code in its high byte and the character in its low byte: 'B' and 'b'
// share 0x30 above and differ below, 0x7F gives the same code as Backspace 0x08, and 0x82 has a
// zero high byte.
TEST(Keys, CharactersAndAltKeysHaveTheirBiosCodes) {
    struct Case { uint8_t ch; uint16_t key; };
    const Case chars[] = {{'B', 0x3042}, {'b', 0x3062}, {' ', 0x3920}, {'1', 0x0231},
                          {'0', 0x0B30}, {'\r', 0x1C0D}, {'\n', 0x1C0A}, {0x1B, 0x011B},
                          {'\t', 0x0F09}, {0x7F, 0x0E08}, {0x08, 0x0E08}, {3, 0x2E03},
                          {'q', 0x1071}, {'-', 0x0C2D}, {'*', 0x092A}, {'?', 0x353F},
                          {'\\', 0x2B5C}, {0x82, 0x0082}};
    for (const Case& c : chars) EXPECT_EQ(ui::charKey(c.ch), c.key) << int(c.ch);
    // Alt codes keep only a high byte, so letter case does not matter; '-' has no Alt code and
    // gives 0.
    const Case alts[] = {{'B', 0x3000}, {'d', 0x2000}, {'Q', 0x1000}, {'r', 0x1300},
                         {'S', 0x1F00}, {'x', 0x2D00}, {'U', 0x1600}, {'1', 0x7800},
                         {'0', 0x8100}, {'-', 0}};
    for (const Case& c : alts) EXPECT_EQ(ui::altKey(c.ch), c.key) << c.ch;
}

// Queued keys are read before anything typed, in the order they were queued.
TEST_F(KitKeys, QueuedKeysComeFirstInOrder) {
    term.script({ui::KeyF3});
    ui::queueKey(ui::KeyEnter);
    ui::queueKey(ui::KeyEscape);
    EXPECT_EQ(ui::getKey(), ui::KeyEnter);
    EXPECT_EQ(ui::getKey(), ui::KeyEscape);
    EXPECT_EQ(ui::getKey(), ui::KeyF3);
}

// Type-ahead keys are already waiting when the call starts, while scripted keys arrive later:
// waitFreshKey drops the waiting Enter and Space and the queued Enter, then returns the later 'y'.
TEST_F(KitKeys, FreshWaitDiscardsTypeAheadAndQueueButNotLaterKeys) {
    term.typeAhead({ui::KeyEnter, ui::KeySpace});
    term.script({ui::charKey('y')});
    ui::queueKey(ui::KeyEnter);
    EXPECT_TRUE(ui::keyWaiting());
    EXPECT_EQ(ui::waitFreshKey(), ui::charKey('y'));
    EXPECT_FALSE(ui::keyWaiting());
}

TEST_F(KitKeys, KeyWaitingTakesNothing) {
    EXPECT_FALSE(ui::keyWaiting());
    term.typeAhead({ui::KeyEscape});
    // Asking twice still reports the key, because keyWaiting does not take it.
    EXPECT_TRUE(ui::keyWaiting());
    EXPECT_TRUE(ui::keyWaiting());
    EXPECT_EQ(ui::getKey(), ui::KeyEscape);
    EXPECT_FALSE(ui::keyWaiting());
}

TEST_F(KitKeys, HotKeyRunsDuringAWaitAndTheWaitGoesOn) {
    int runs = 0;
    std::vector<uint16_t> inside;
    ui::setHotKey(ui::KeyF1, [&] {
        ++runs;
        inside.push_back(ui::getKey());  // the action's own wait: F1 here is ordinary
    });
    // The first F1 runs the action, which reads the second F1 as data; the third F1 runs it again
    // and it reads 'x'; 'a' is what the outer wait returns, so runs ends at 2.
    term.script({ui::KeyF1, ui::KeyF1, ui::KeyF1, ui::charKey('x'), ui::charKey('a')});
    EXPECT_EQ(ui::getKey(), ui::charKey('a'));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(inside, (std::vector<uint16_t>{ui::KeyF1, ui::charKey('x')}));
    // A null action removes the hot key, so F1 comes back as an ordinary key.
    ui::setHotKey(ui::KeyF1, nullptr);
    term.script({ui::KeyF1});
    EXPECT_EQ(ui::getKey(), ui::KeyF1);
}

TEST_F(KitKeys, HotKeyWorksInsideAFreshWait) {
    int runs = 0;
    ui::setHotKey(ui::KeyF2, [&] { ++runs; });
    term.typeAhead({ui::KeyF2});  // typed before: flushed, not run
    term.script({ui::KeyF2, ui::KeyEnter});
    // Only the scripted F2 runs the action; the wait then goes on and returns Enter.
    EXPECT_EQ(ui::waitFreshKey(), ui::KeyEnter);
    EXPECT_EQ(runs, 1);
}

}  // namespace

namespace {

TEST_F(KitKeys, PollKeyNeverWaitsAndRunsHotKeys) {
    int runs = 0;
    ui::setHotKey(ui::KeyF1, [&] { ++runs; });
    term.script({ui::KeyEscape});  // typed later: poll must not wait for it
    EXPECT_EQ(ui::pollKey(), 0);
    term.typeAhead({ui::KeyF1});
    // A waiting F1 runs its action and is consumed, and pollKey still gives 0 because no ordinary
    // key remains.
    EXPECT_EQ(ui::pollKey(), 0);
    EXPECT_EQ(runs, 1);
    term.typeAhead({ui::KeyF1, ui::KeyEscape});
    // With F1 and Escape waiting, the action runs and Escape is returned, while the scripted
    // Escape stays unread.
    EXPECT_EQ(ui::pollKey(), ui::KeyEscape);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ui::getKey(), ui::KeyEscape);  // the scripted one
}

}  // namespace
