/*
 * Opens a file by name only when it is regular, and reads it at absolute offsets. open checks the
 * path before opening, so no device's open runs, and opens without blocking, so a pipe with no
 * writer cannot stall it. It then checks again through the descriptor and turns blocking back on
 * for reads. The size comes from that second check, and readAll reads that many bytes through
 * readAt. Moves hand over the descriptor and leave -1 behind, so only one owner closes it.
 */
#include "platform/internal/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

std::string cannotOpen(const std::string& detail) { return "cannot open the file (" + detail + ")"; }

/// What a file that is not regular is, for the reason.
std::string notRegular(mode_t mode) {
    // Character and block devices share one wording; any other non-regular type falls to the last
    // case.
    const char* what = S_ISDIR(mode)                      ? "a directory"
                       : S_ISFIFO(mode)                   ? "a named pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode)   ? "a device"
                       : S_ISSOCK(mode)                   ? "a socket"
                                                          : "something else";
    return cannotOpen(std::string("it is ") + what + ", not a regular file");
}

}  // namespace

std::optional<RegularFile> RegularFile::open(const std::string& path, std::string* why) {
    // Looked at before it is opened, so that no device's open runs at all; looked at again
    // through the descriptor, which is the file actually read.
    auto refuse = [why](std::string reason) -> std::optional<RegularFile> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return refuse(cannotOpen(std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return refuse(notRegular(st.st_mode));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return refuse(cannotOpen(std::strerror(errno)));
    // Made before the checks below, so every later refusal closes the descriptor when file is
    // destroyed.
    RegularFile file(fd, 0);
    if (::fstat(fd, &st) != 0) return refuse(cannotOpen(std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return refuse(notRegular(st.st_mode));
    // Regular after all: reads may block as on any file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(cannotOpen(std::strerror(errno)));
    file._size = static_cast<std::uint64_t>(st.st_size);
    return file;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        // Closes its own descriptor before taking the other's, so it does not leak.
        if (_fd >= 0) ::close(_fd);
        _fd = other._fd;
        _size = other._size;
        other._fd = -1;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (_fd >= 0) ::close(_fd);
}

bool RegularFile::readAt(std::uint64_t at, void* out, std::size_t n) const {
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t got = ::pread(_fd, p, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        // Zero means end of file came before n bytes: the file is shorter than at + n.
        if (got <= 0) return false;
        p += got;
        at += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<std::string> RegularFile::readAll() const {
    // Sized from the length seen at open: a file that has since shrunk fails, and one that grew is
    // cut to the old length.
    std::string bytes(static_cast<std::size_t>(_size), '\0');
    if (!readAt(0, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace platform
