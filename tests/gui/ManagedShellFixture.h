#pragma once
// The in-process main frame with the program's own tools under openbox on
// the test display: the suite starts the window manager once and stops it
// at its end; MaximizeFrame asks the window manager, through the toolkit, to
// maximize the frame and waits until it fills the screen's width.
#include "ShellFixture.h"
#include "WindowManager.h"

class ManagedShellFixture : public ShellFixture {
protected:
    static void SetUpTestSuite() {
        ShellFixture::SetUpTestSuite();
        Managed() = window_manager::COpenbox::Start();
    }
    static void TearDownTestSuite() { window_manager::COpenbox::Stop(); }

    void SetUp() override {
        ASSERT_TRUE(Managed()) << "no window manager on the test display";
        ShellFixture::SetUp();
        RestartWithProgramTools();
    }

    // Maximizes the frame and waits until it covers the screen's width.
    bool MaximizeFrame() {
        frame->Maximize();
        const bool maximized = PumpUntil([&] { return frame->IsMaximized() && frame->GetSize().x >= 1200; });
        Pump(5);
        return maximized;
    }

    static bool& Managed() {
        static bool managed = false;
        return managed;
    }
};
