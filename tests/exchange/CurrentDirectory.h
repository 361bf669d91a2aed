#pragma once
// A test's own current directory: set for as long as the object lives, the
// one before put back also when the test leaves early. The directory of a
// test process is otherwise the build folder, which every test process of
// a parallel run shares; and what runs after a test in the same process (a
// shard of the sanitizer build runs many tests in one) must not find itself
// in a folder that went with that test's temporary folder.

#include <filesystem>
#include <string>
#include <system_error>

class CCurrentDirectory {
public:
    explicit CCurrentDirectory(const std::string& folder) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    CCurrentDirectory(const CCurrentDirectory&) = delete;
    CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};
