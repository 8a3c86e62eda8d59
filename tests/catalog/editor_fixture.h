// editor_fixture.h - the fixture of the catalog's editor tests: a headless terminal,
// the kit reset, an empty screen in 0x17, the stand-in shell's records cleared. At the
// end the key script must not have run out.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/form.h"
#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "tests/catalog/fake_shell.h"

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::setTerminal(&term);
        ui::resetWindows();
        ui::resetKeys();
        ui::setFormBeep(nullptr);
        ui::clearScreen(0x17);
        ui::setCursorShape(ui::CursorShape::Hidden);
        fake_shell::errorBoxes().clear();
    }
    void TearDown() override {
        EXPECT_EQ(term.exhaustedReads(), 0) << "the key script ran out";
        ui::setHotKey(ui::KeyF9, nullptr);
        ui::setTerminal(nullptr);
    }
    // Runs body while the next key is awaited (as the hot key F9).
    void probe(std::function<void()> body) { ui::setHotKey(ui::KeyF9, std::move(body)); }
    ui::HeadlessTerminal term;
};
