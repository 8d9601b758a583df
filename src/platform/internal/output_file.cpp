#include "platform/internal/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {

OutputFile::OutputFile(std::string path) : _path(std::move(path)) {
    // As fopen's "wb" opens it, so that the file's mode is the same.
    const int fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        _regular = true;
        _device = st.st_dev;
        _inode = st.st_ino;
        // Removed by its own name: through a link, the file emptied is the one it leads to.
        std::error_code ec;
        std::string real = std::filesystem::canonical(_path, ec).string();
        if (!ec) _path = std::move(real);
    }
    _file = ::fdopen(fd, "wb");
    if (!_file) {
        ::close(fd);
        discard();
    }
}

OutputFile::~OutputFile() {
    if (!_file) return;
    std::fclose(_file);
    discard();
}

bool OutputFile::close() {
    if (!_file) return false;
    // A write that failed left the error flag; fclose writes what is buffered and reports
    // the close itself.
    const bool written = std::ferror(_file) == 0;
    const bool closed = std::fclose(std::exchange(_file, nullptr)) == 0;
    if (written && closed) return true;
    discard();
    return false;
}

void OutputFile::discard() const {
    // Only while the name still leads to the file opened, not to another put there since.
    struct stat st {};
    if (_regular && ::lstat(_path.c_str(), &st) == 0 && st.st_dev == _device && st.st_ino == _inode)
        ::unlink(_path.c_str());
}

}  // namespace platform
