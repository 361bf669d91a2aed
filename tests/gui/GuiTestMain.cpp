// Runs the GUI tests inside an initialised wxWidgets application (under
// Xvfb in `make test`). Listing the tests needs no display.
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {
bool IsListingTests(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    const bool listing = IsListingTests(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    // Keep the tests' settings away from the user's.
    std::string config = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                         "/zelk-gui-tests-" + std::to_string(getpid()) + ".ini";
    setenv("ZELK_CONFIG", config.c_str(), 1);
    // and their autosave files and editor slots away from the user's data.
    char data[] = "/tmp/zelk-gui-data-XXXXXX";
    if (mkdtemp(data) != nullptr) setenv("XDG_DATA_HOME", data, 1);

    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) return 2;
    wxTheApp->CallOnInit();
    int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::remove(config.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    return result;
}
