#pragma once
// Every file the platform reads by name: only a regular file, opened so that nothing can
// block. A named pipe with no writer blocks a plain open for ever, and a device may never
// end; both, and a directory, are refused like a file that cannot be read.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class RegularFile {
public:
    /// The file at `path` when it is a regular file that can be opened for reading; none
    /// with the reason in *why ("cannot open the file (...)") otherwise.
    static std::optional<RegularFile> open(const std::string& path, std::string* why);

    RegularFile(RegularFile&& other) noexcept : _fd(other._fd), _size(other._size) { other._fd = -1; }
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int fd() const { return _fd; }
    /// Its size when it was opened.
    std::uint64_t size() const { return _size; }
    /// Reads exactly n bytes at `at` (the file offset is left as it is); false when the
    /// file holds fewer.
    bool readAt(std::uint64_t at, void* out, std::size_t n) const;
    /// The whole file; none when it cannot be read.
    std::optional<std::string> readAll() const;

private:
    RegularFile(int fd, std::uint64_t size) : _fd(fd), _size(size) {}
    int _fd;
    std::uint64_t _size;
};

}  // namespace platform
