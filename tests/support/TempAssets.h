// A small asset folder written by a test: scene files and other text files by relative path.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testing_support {

class TempAssets {
public:
    TempAssets() {
        static int n = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("cake_assets_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~TempAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void write(const std::string& rel, const std::string& text) const {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string path() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

}  // namespace testing_support
