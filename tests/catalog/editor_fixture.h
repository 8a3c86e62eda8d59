// editor_fixture.h - the fixture of the catalog's editor tests: the kit's fixture (a
// headless terminal, the kit reset, an empty screen in 0x17) with the stand-in shell's
// records cleared and a probe run during the next key wait.
#pragma once

#include <functional>

#include "tests/catalog/fake_shell.h"
#include "tests/ui/kit_fixture.h"

class EditorTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fake_shell::errorBoxes().clear();
    }
    void TearDown() override {
        ui::setHotKey(ui::KeyF9, nullptr);
        KitTest::TearDown();
    }
    // Runs body while the next key is awaited (as the hot key F9).
    void probe(std::function<void()> body) { ui::setHotKey(ui::KeyF9, std::move(body)); }
};
