#pragma once
// A fresh folder per test, removed with everything in it when the object goes.
// One owner per folder: it cannot be copied (a copy would remove the folder
// under the original) and a moved-from object removes nothing. The emulator's
// tests and the program's tests both use this one.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace rk2emu::testing {

class TempDir {
public:
    // A folder that did not exist before, so that no two objects share one.
    TempDir() {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        do path = base / ("test-" + std::to_string(rd()) + std::to_string(rd()));
        while (!std::filesystem::create_directory(path));
    }
    // Read-only files go too: Windows refuses to delete them as they are.
    ~TempDir() {
        if (path.empty()) return;
        std::error_code ec, ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&& other) noexcept : path(std::exchange(other.path, {})) {}
    TempDir& operator=(TempDir&&) = delete;
    // The folder's name as the narrow file functions take it.
    std::string Path() const { return path.string(); }
    // The name's bytes are kept as given (a code-page name stays one on Windows).
    std::string File(const std::string& name) const {
        return Path() + static_cast<char>(std::filesystem::path::preferred_separator) + name;
    }

private:
    std::filesystem::path path;
};

inline std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace rk2emu::testing
