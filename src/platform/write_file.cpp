#include "platform/write_file.hpp"

#include <cstdio>

#include "platform/internal/output_file.hpp"

namespace platform {

bool writeFile(const std::string& path, std::span<const std::byte> bytes) {
    OutputFile out(path);
    if (!out.get()) return false;
    // A short write leaves the file to the destructor, which removes it.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) return false;
    return out.close();
}

}  // namespace platform
