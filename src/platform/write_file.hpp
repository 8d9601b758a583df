#pragma once
// Writing a whole file in place.
#include <cstddef>
#include <span>
#include <string>

namespace platform {

/// Writes `bytes` to the file at `path`, created or emptied first. False when it cannot be
/// opened, or a write or the close fails (a full disk, a size limit, a quota, a network
/// file system's write-back): the regular file it created or emptied is then removed, so
/// that no cut file stands for a whole one (through a symbolic link, the file the link
/// leads to). A device at the path, such as /dev/full, is never removed.
bool writeFile(const std::string& path, std::span<const std::byte> bytes);

}  // namespace platform
