/*
 * Gives each test a folder of its own, made with mkdtemp under the system temporary folder and
 * removed by the destructor unless the running test has failed, in which case the path is printed
 * and the files stay. Copying is deleted, so a single owner removes the folder. writeFile and
 * readFile handle whole files as raw bytes.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace brimwell::testing {

// A fresh folder per test under the system's temporary folder, removed afterwards unless
// the test failed, so a failure leaves its files to look at.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimwell-app-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, so afterwards pattern holds the path that
        // was made.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        if (::testing::Test::HasFailure()) {
            std::cerr << "scratch folder kept: " << path_ << '\n';
            return;
        }
        std::error_code ignored;
        // Removal errors are swallowed, so the destructor never throws.
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rest) const { return path_ / rest; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace brimwell::testing
