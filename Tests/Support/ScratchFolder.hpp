#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brimwell::testing {

// A fresh folder per test under the system's temporary folder, removed afterwards unless
// the test failed, so a failure leaves its files to look at. Shared by every test program
// that touches files.
class ScratchFolder {
public:
    // Makes the folder; throws std::runtime_error when the system cannot make one.
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimwell-test-XXXXXX").string();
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
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path `rest` inside the folder.
    std::filesystem::path operator/(const std::filesystem::path& rest) const { return path_ / rest; }

private:
    std::filesystem::path path_;
};

// Replaces `file` with `content`, making its parent folders first.
inline void writeFile(const std::filesystem::path& file, std::string_view content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

// Adds `content` at the end of `file`, making the file if it is missing.
inline void appendFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << content;
}

// The whole of `file`; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace brimwell::testing
