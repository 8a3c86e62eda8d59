// shell_fixture.h - the fixture of the shell's tests: a headless terminal, the kit
// reset, the shell's own settings at their defaults, no menu operations, the main
// screen drawn, and the program's screen services on a catalog of the test's. At the
// end the key script must not have run out.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/form.h"
#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "shell/boxes.h"
#include "shell/menubar.h"
#include "shell/programscreen.h"
#include "shell/screen.h"
#include "shell/settings.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::setTerminal(&term);
        ui::resetWindows();
        ui::resetKeys();
        ui::setFormBeep(shell::beep);
        shell::resetSettings();
        shell::drawMainScreen();
    }
    void TearDown() override {
        EXPECT_EQ(term.exhaustedReads(), 0) << "the key script ran out";
        ui::setTerminal(nullptr);
    }
    // Runs body while the next key is awaited (as the hot key F9).
    void probe(std::function<void()> body) { ui::setHotKey(ui::KeyF9, std::move(body)); }
    ui::HeadlessTerminal term;
    shell::MenuOperations ops;           // the menu's operations: none unless a test sets them
    catalog::Catalog shownCatalog;       // the catalog whose figures the status panel shows
    shell::ProgramScreen screen{shownCatalog};
};
