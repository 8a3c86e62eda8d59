// kit_fixture.h - the fixture of the kit's tests: a headless terminal, an empty screen
// in 0x17, no windows, no hot keys; at the end the key script must not have run out.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/form.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::setTerminal(&term);
        ui::resetWindows();
        ui::resetKeys();
        ui::setFormBeep(nullptr);
        ui::clearScreen(0x17);
        ui::setCursorShape(ui::CursorShape::Hidden);
    }
    void TearDown() override {
        EXPECT_EQ(term.exhaustedReads(), 0) << "the key script ran out";
        ui::setTerminal(nullptr);
    }
    ui::HeadlessTerminal term;
};
