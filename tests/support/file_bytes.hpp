#pragma once
// A file a test reads back whole: what a child wrote, what an encoder made.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

/// The file's bytes as they are; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace test_support
