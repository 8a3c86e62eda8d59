// editor_fixture.h - the fixture of the catalog's editor tests: the kit's fixture (a
// headless terminal, the kit reset, an empty screen in 0x17), a recording screen for
// the editors' boxes and a probe run during the next key wait.
#pragma once

#include <functional>

#include "tests/support/recording_screen.h"
#include "tests/ui/kit_fixture.h"

class EditorTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
    }
    void TearDown() override {
        ui::setHotKey(ui::KeyF9, nullptr);
        KitTest::TearDown();
    }
    // Runs body while the next key is awaited (as the hot key F9).
    void probe(std::function<void()> body) { ui::setHotKey(ui::KeyF9, std::move(body)); }
    test_support::RecordingScreen screen;
};
