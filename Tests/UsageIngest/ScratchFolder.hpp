/*
 * Gives each test a fresh temporary folder and two helpers that write or append a file's bytes
 * inside it. The folder is made when the object is built and removed when it is destroyed, unless
 * the running test has failed by then, in which case its path is printed and the folder is kept.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brimwell::testing {

// A fresh folder per test, removed afterwards unless the test failed (then it is kept for a look).
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brimwell-ingest-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a mutable buffer
        // that ends in six X's. On failure it throws, so no test runs with an empty path.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // HasFailure is read in the destructor, so only failures recorded before the folder goes
        // out of scope keep it. remove_all reports into ec, so a failed removal never throws from
        // the destructor.
        if (!::testing::Test::HasFailure()) {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        } else {
            std::cerr << "scratch folder kept: " << path_ << "\n";
        }
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& file, std::string_view content) {
    // Missing parent folders are made first, so tests can name nested paths. appendFile does not
    // do this, so its folder must already exist.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

inline void appendFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << content;
}

} // namespace brimwell::testing
