#pragma once
// A file written in place, whole or not at all. A write that fails, or a close that does
// (a network file system's write-back and a quota show there), leaves no cut file behind
// to pass for a whole one: the file is removed. Only a regular file this writer created or
// emptied is removed (through a symbolic link, the file it leads to, not the link), and
// only while its name still names it: a device such as /dev/full is never removed.
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace platform {

class OutputFile {
public:
    /// Opens `path` for writing, created or emptied; get() is null when it cannot be.
    explicit OutputFile(std::string path);
    /// Unless close() came first: closed and removed, as a file cut short.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// For the writes; null when the file could not be opened or is closed.
    std::FILE* get() const { return _file; }
    /// Flushes and closes; true when every write and the close succeeded, otherwise false
    /// with the file removed. False, doing nothing, when it was never opened or is closed.
    bool close();

private:
    /// Removes the file when it is still the regular file opened.
    void discard() const;

    std::string _path;      // once opened, the regular file's own name, past any link
    std::FILE* _file = nullptr;
    bool _regular = false;  // the path named a regular file when it was opened
    dev_t _device = 0;
    ino_t _inode = 0;
};

}  // namespace platform
