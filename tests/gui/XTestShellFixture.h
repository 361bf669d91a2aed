#pragma once
// The managed main frame driven as a person drives it: ManagedShellFixture
// with a display connection of the test's own and an XTest driver on it,
// for keys and mouse that go through the X server.
#include <memory>

#include "ManagedShellFixture.h"
// After the program's headers: Xlib's macros clash with names there.
#include "XTestDriver.h"

class XTestShellFixture : public ManagedShellFixture {
protected:
    void SetUp() override {
        ManagedShellFixture::SetUp();
        if (HasFatalFailure()) return;
        xDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(xDisplay, nullptr);
        x = std::make_unique<xtest::CXTestDriver>(xDisplay);
    }
    void TearDown() override {
        x.reset();
        if (xDisplay != nullptr) XCloseDisplay(xDisplay);
        xDisplay = nullptr;
        ShellFixture::TearDown();
    }

    Display* xDisplay = nullptr;
    std::unique_ptr<xtest::CXTestDriver> x;
};
