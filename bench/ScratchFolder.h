#pragma once
// A folder of this run's own under the temporary folder, removed with what
// it holds when the program ends: a run beside this one (another build's)
// writes elsewhere, and no file is left behind for later runs.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class CScratchFolder {
public:
    // prefix: the start of the folder's name, e.g. "zelk-ms3d".
    explicit CScratchFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~CScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    // The folder, or "." when none could be made.
    std::string Path() const { return m_path.empty() ? std::string(".") : m_path; }

private:
    std::string m_path;
};

}  // namespace bench
